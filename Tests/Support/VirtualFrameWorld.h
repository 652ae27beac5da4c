#pragma once
// The frame world of a running player on a virtual clock, for tests that step frames by hand:
// the time and delayed-call managers (and a tag manager when none is loaded and one is asked
// for), the world marked as playing, and one frame run so that the first test frame is not the
// player's first.
//
//     VirtualFrameWorld world;
//     world.Start(true);
//     world.Run(2.0);          // 100 frames of 0.02 s
//     ...                      // the test's own scene clean-up
//     world.Stop();

#include "Kits/SystemShell/Foundation/Clock.h"

class DelayedCallManager;
class TagManager;
class TimeManager;

class VirtualFrameWorld
{
public:
    void Start(bool withTagManager);
    // Puts back what Start changed; the scene's objects are the caller's to clear first.
    void Stop();
    // One player-loop frame after the clock moves by `seconds`.
    void Frame(double seconds = 0.02);
    // Frames of `step` seconds until `seconds` have passed.
    void Run(double seconds, double step = 0.02);

    plat::Clock clock{plat::Clock::Kind::Virtual};
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    TagManager* tags = nullptr; // only when Start made it
};

// Destroys every scene object that is not kept through scene loads, as a single-mode load does
// (the kept ones are hidden from the destruction for its length), and activates the first scene.
void ReplaceSceneAsSingleLoad();
