// The browser's frame loop: one frame per animation frame (requestAnimationFrame), so the page
// never blocks. The loop's state is kept on the heap; the call returns at once.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "platform/app/frame_loop.h"

namespace bh {
namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<void()> done;
};

Loop* gLoop = nullptr;
std::function<bool(const std::string&)> gSnapshot;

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

// The page's Module.bhFrameTimes: [step, logic, draw] of the latest frames, in milliseconds.
void PublishFrameTimes(const FrameTimes& t) {
    EM_ASM(
        {
            var f = Module["bhFrameTimes"] || (Module["bhFrameTimes"] = []);
            f.push([ $0, $1, $2 ]);
            if (f.length > 1200) f.splice(0, f.length - 1200);
        },
        t.step * 1000, t.logic * 1000, t.draw * 1000);
}

void SetSnapshotHook(std::function<bool(const std::string&)> write) { gSnapshot = std::move(write); }

}  // namespace bh

// Called by the page (Module.ccall) between frames: 1 once the snapshot is written to `path`.
extern "C" EMSCRIPTEN_KEEPALIVE int bh_write_snapshot(const char* path) {
    return path && bh::gSnapshot && bh::gSnapshot(path) ? 1 : 0;
}
