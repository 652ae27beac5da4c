#pragma once
// The player's bridge from the VR device's controllers to the VR controller package: each frame's
// controller records, as the device reports them, fill the package's input source, so the game's
// controllers, pointer and buttons follow a real (or the test) headset. Installed once by main;
// without a VR device nothing is heard and the source keeps the null device's picture.
void InstallVrControllerFeed();
