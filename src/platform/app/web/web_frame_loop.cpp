// The browser's frame loop: one frame per animation frame (requestAnimationFrame), so the page
// never blocks. The loop's state is kept on the heap; the call returns at once.
#include <emscripten/emscripten.h>

#include <memory>

#include "platform/app/frame_loop.h"

namespace bh {
namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<void()> done;
};

Loop* gLoop = nullptr;

void OneFrame() {
    if (!gLoop) return;
    if (gLoop->frame()) return;
    emscripten_cancel_main_loop();
    std::unique_ptr<Loop> ended(gLoop);
    gLoop = nullptr;
    if (ended->done) ended->done();
}

}  // namespace

void RunFrameLoop(std::function<bool()> frame, std::function<void()> done) {
    delete gLoop;
    gLoop = new Loop{std::move(frame), std::move(done)};
    // 0 frames a second: the browser's own animation frames pace the loop.
    emscripten_set_main_loop(OneFrame, 0, 0);
}

bool BackgroundThreadsAvailable() { return false; }

bool FrameLoopReturnsAtOnce() { return true; }

}  // namespace bh
