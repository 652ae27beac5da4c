#pragma once
// Hands the engine's scene events to script code: after a scene has loaded (and its objects
// woke), after a scene was unloaded and when the active scene changed, the matching static method
// of QuellinEngine.SceneManagement.SceneManager is called with the scene handles (and load mode).
// The engine start-up installs it once the script runtime is there and removes it at shut-down.
//
//     InstallSceneEventsForScripts(true);
//     ...
//     InstallSceneEventsForScripts(false);
//
// Without the script class or the runtime the events are dropped silently. Main thread only.

void InstallSceneEventsForScripts(bool install);
