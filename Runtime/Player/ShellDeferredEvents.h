#pragma once
// ShellDeferredEvents: what the shell's callbacks raise for the engine and the player loop
// delivers on the main thread in the next frame (phase 28). Shell callbacks never run script code
// themselves: they set a pending flag here.
//
//     SetWillResignActivePending();      // the application is about to pause
//     ...
//     ProcessDeferredShellEvents();      // next frame: "OnApplicationPause" true, flag cleared
//
// The keyboard's show request is taken by the display-link tick, not by the loop.

struct ShellDeferredEvents
{
    bool displaysChanged = false;
    bool willResignActive = false;
    bool didBecomeActive = false;
    bool keyboardShowPending = false;
};

// The process-wide flags.
ShellDeferredEvents& GetShellDeferredEvents();

void SetDisplaysChangedPending();
void SetWillResignActivePending();
void SetDidBecomeActivePending();

// In order, each only when pending and each flag cleared after its action: the script side's
// "FireDisplaysUpdated" of its display class (when the script API has one), "OnApplicationPause"
// true to every active game object, then "OnApplicationPause" false.
void ProcessDeferredShellEvents();
