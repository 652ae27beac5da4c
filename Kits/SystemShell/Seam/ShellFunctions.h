#pragma once
// The seam, engine to shell: the plain functions the engine calls on the application shell.
// The shell (Classes/) implements them; engine-side tests link quellin_shell_fake instead,
// which records each call (Seam/Fakes/ShellFake.h). Later work adds its functions here and to
// both implementations.
//
//     ShellFramerateChangeCallback(30);      // engine: the target frame rate changed
//
// Main thread only.

#include <cstdint>

// Graphics are ready (called once the graphics device exists).
void ShellGfxInitedCallback();
// The player's target frame rate changed (frames per second; -1 = no target).
void ShellFramerateChangeCallback(int32_t framesPerSecond);
// Either graphics back end created its device: prepare the main display's rendering.
void ShellInitMainDisplayRendering();
// The Metal back end presented a frame.
void ShellEndFrame();
// The rendering API the shell selected: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal, 0 none yet.
int32_t QuellinSelectedRenderingAPI();
int32_t ShellGetRenderingValue();
