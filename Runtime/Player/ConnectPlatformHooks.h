#pragma once
// What the connect and analytics layer learns from the player: the graphics device's
// description and capability bits, the screen and the active VR device for the device
// information and the hardware report; the save of the player preferences; and the script
// notification of new remote preferences (QuellinEngine.RemoteSettings.CallOnUpdate).
//
//     InstallConnectPlatformHooks(true);    // the engine's start-up; false at shut-down

void InstallConnectPlatformHooks(bool install);
