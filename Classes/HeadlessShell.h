#pragma once
// The application shell of the headless player: the shell side of the seam
// (Kits/SystemShell/Seam/ShellFunctions.h) for a run without a window, a display link or a
// graphics back end. It answers as a device with one display, asks for the device-less graphics
// client under "-gfx-none", and remembers the engine's quit request for the program's frame loop.

// True once the engine asked to quit or to unload (after it shut itself down).
bool HeadlessShellQuitRequested();
