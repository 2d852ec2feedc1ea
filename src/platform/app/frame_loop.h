#pragma once
// The windowed game's frame loop. On the desktop it is a plain loop; in a browser the page must
// get control back between frames, so the backend calls `frame` once per animation frame
// instead and RunFrameLoop returns at once. Either way `frame` runs until it returns false, then
// `done` runs once; whatever the frames use must live in what the two functions hold, never on
// the caller's stack.
#include <functional>

namespace bh {

void RunFrameLoop(std::function<bool()> frame, std::function<void()> done);

// True where RunFrameLoop returns before the frames have run (the browser).
bool FrameLoopReturnsAtOnce();

// False where no thread can be started (the browser build has no shared memory): work meant for
// a background thread must then run on the game thread.
bool BackgroundThreadsAvailable();

}  // namespace bh
