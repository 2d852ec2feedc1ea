// The desktop frame loop: frames back to back (the window's vsync paces them).
#include "platform/app/frame_loop.h"

namespace bh {

void RunFrameLoop(std::function<bool()> frame, std::function<void()> done) {
    while (frame()) {}
    if (done) done();
}

bool BackgroundThreadsAvailable() { return true; }

bool FrameLoopReturnsAtOnce() { return false; }

void PublishFrameTimes(const FrameTimes&) {}

void SetSnapshotHook(std::function<bool(const std::string&)>) {}

}  // namespace bh
