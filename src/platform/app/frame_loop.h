#pragma once
// The windowed game's frame loop. On the desktop it is a plain loop; in a browser the page must
// get control back between frames, so the backend calls `frame` once per animation frame
// instead and RunFrameLoop returns at once. Either way `frame` runs until it returns false, then
// `done` runs once; whatever the frames use must live in what the two functions hold, never on
// the caller's stack.
#include <functional>
#include <string>

namespace bh {

void RunFrameLoop(std::function<bool()> frame, std::function<void()> done);

// True where RunFrameLoop returns before the frames have run (the browser).
bool FrameLoopReturnsAtOnce();

// False where no thread can be started (the browser build has no shared memory): work meant for
// a background thread must then run on the game thread.
bool BackgroundThreadsAvailable();

// One frame's times in seconds: the real time it stepped the game by, and how long its logic
// (the engine's step) and its drawing (up to the buffer swap) took. The browser backend keeps
// the latest frames for the page (a test reads them); the desktop's ignores them.
struct FrameTimes {
    double step = 0, logic = 0, draw = 0;
};
void PublishFrameTimes(const FrameTimes& times);

// What the page around a browser build may ask of the running game between frames: the state
// of every object written as a snapshot file (to the path given; true once written). The desktop
// has no page, so nothing calls it there. An empty function takes the hook away.
void SetSnapshotHook(std::function<bool(const std::string& path)> write);

}  // namespace bh
