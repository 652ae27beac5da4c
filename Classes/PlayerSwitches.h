#pragma once
// The player program's own switches (the engine reads its switches from the same command line
// and ignores these):
//   -bundle DIR       the application bundle (data in DIR/Data)
//   -container DIR    the application's container (documents, library, caches, preferences)
//   -headless         no window; the virtual clock
//   -gfx-none         no graphics device; the virtual clock unless "-clock real"
//   -clock virtual|real
//   -frames N         terminate after N frames with status 0
//   -device iphone|ipad|small   the hardware model the device queries answer
//   -screen WxH[@S]   the main screen's size in points and its scale (pixels = points x scale)
//   -gles2-context    OpenGL ES contexts are made at version 2.0
//   -screenshot DIR   PNG captures of presented frames ("frame-%06d.png", frames counted from 1)
//   -screenshot-frames 1,30,60 | -screenshot-every K   which frames (default: every frame)
//   -window-scale F   the window's pixels per screen pixel (0.1 to 4; default 1)
//   -orientation N    the device's orientation at launch (1 portrait, 2 upside down, 3 and 4 landscape)
//   -external-screen WxH[@S]   an external screen connected at launch (pixels, scale)
//   -input-script FILE  frame-keyed lines ("30 rotate 3": the device turns before frame 30;
//                       "12 remote-notification push.plist": that property list arrives as a
//                       remote notification before frame 12, a relative path from FILE's folder;
//                       "30 touch-down 1 120 200", "touch-move", "touch-up": finger 1 at view
//                       pixels (origin top left); "text \"abc\"", "key return|escape" for the
//                       on-screen keyboard; "controller-add [basic]", "axis J A V", "button J B 0|1",
//                       "accel X Y Z", "heading D", "location LAT LON"). A malformed line of these
//                       is reported with its number on standard error and skipped. Controller
//                       lines: "controller-add [basic]", "controller-remove J", SDL's "axis J 0-5 V"
//                       and "button J 0-14 0|1" of controller J (from 1).
//   -sensor-replay FILE frame-keyed sensor readings ("12 accel 0 -1 0", "gyro", "heading", "location")
//   -location LAT,LON   the device's location
//   -audio-out null|wav:FILE[:float]|sdl   where the audio kit's mix goes (default: null headless,
//                       sdl in a window); paced in lockstep whenever the shell clock is virtual
//   -audio-out-window FROM:SECONDS   a WAV output keeps only that window of the run
//
// Without "-headless" or "-gfx-none" the player opens a window (SDL on X11, $DISPLAY).
//
//     PlayerSwitches switches;
//     std::string error;
//     if (!ParsePlayerSwitches(argc, argv, switches, error))
//         fprintf(stderr, "%s\n", PlayerUsageLine(error).c_str());

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Value.h"
#include "Kits/SystemShell/UIKit/Motion.h"

struct PlayerSwitches
{
    int64_t frames = -1; // -1: until the application ends
    std::string device;  // empty: the machine's own model
    std::string screen;  // empty: the model's screen
    bool gles2Context = false;
    std::string screenshotDirectory; // empty: no captures
    std::vector<int64_t> screenshotFrames;
    int64_t screenshotEvery = 0; // 0: the listed frames only (every frame when none is listed)
    bool headless = false;       // -headless or -gfx-none: no window
    double windowScale = 1.0;
    int32_t orientation = 0; // 0: the screen's own shape decides
    std::string externalScreen;
    // Device rotations of the input script: before frame `frame`, to `orientation`.
    struct Rotation
    {
        int64_t frame;
        int32_t orientation;
    };
    std::vector<Rotation> rotations;
    // Remote notifications of the input script: before frame `frame`, the payload (the
    // dictionary a push service would deliver) read from the script's property-list file.
    struct RemoteNotification
    {
        int64_t frame;
        plat::Value payload;
    };
    std::vector<RemoteNotification> remoteNotifications;
    // The input script's device input (touches, text, keys, controllers, sensors), in frame order.
    struct InputEvent
    {
        int64_t frame;
        std::string command; // "touch-down", "touch-move", "touch-up", "text", "key", ...
        int64_t id = 0;      // finger, controller (from 1)
        int64_t index = 0;   // axis or button number
        double x = 0, y = 0, z = 0;
        std::string text; // "text": UTF-8; "key": "return" or "escape"; "controller-add": "basic" or ""
        int lineNumber = 0;
    };
    std::vector<InputEvent> inputEvents;
    // "-sensor-replay FILE": its readings in frame order; "-location LAT,LON".
    std::vector<plat::SensorReplayLine> sensorReplay;
    bool hasLocation = false;
    double latitude = 0, longitude = 0;
    // "-audio-out": "null", "sdl" or "wav"; empty: the default for the window. "wav:FILE[:float]"
    // fills the path and the float flag.
    std::string audioOut;
    std::string audioWavPath;
    bool audioWavFloat = false;
    // "-audio-out-window FROM:SECONDS"; seconds below 0: the whole run.
    double audioWindowFrom = 0, audioWindowSeconds = -1;
};

// One device-input line of the input script after its frame ("touch-down 1 120 200"); false with
// the reason when malformed.
bool ParseInputScriptCommand(const std::string& command, std::istringstream& words, PlayerSwitches::InputEvent& out,
                             std::string& reason);
// Whether `command` is one of the device-input commands.
bool IsInputScriptDeviceCommand(const std::string& command);

// The external screen's size for "-external-screen" (and Ctrl+E): pixels and scale; false when
// malformed.
bool ParseExternalScreen(const std::string& text, double& width, double& height, double& scale);
// The main screen's size in points and its scale for "-device" and "-screen" (see
// MainDisplayPixelSize); false for a malformed "-screen".
bool MainScreenMetrics(const char* device, const char* screen, double& widthPoints, double& heightPoints,
                       double& scale);

// Whether frame `frame` (counted from 1) is captured under the switches.
bool IsScreenshotFrame(const PlayerSwitches& switches, int64_t frame);

// False with the reason when a shell switch has a bad or missing value.
bool ParsePlayerSwitches(int argc, const char* const* argv, PlayerSwitches& out, std::string& error);
// One line: the usage, then the reason.
std::string PlayerUsageLine(const std::string& error);
// Makes the switches the running program's (GetPlayerSwitches).
void ApplyPlayerSwitches(const PlayerSwitches& switches);
const PlayerSwitches& GetPlayerSwitches();
