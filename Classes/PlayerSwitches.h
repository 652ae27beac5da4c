#pragma once
// The player program's own switches, checked before anything starts; the engine reads its
// switches from the same command line and the player passes them by. PlayerHelpText lists them
// all in groups (docs/player.md keeps the same groups and says more of each).
//
// Without "-headless" or "-gfx-none" the player opens a window (SDL on X11, $DISPLAY).
//
//     PlayerSwitches switches;
//     std::string error;
//     if (!ParsePlayerSwitches(argc, argv, switches, error))
//         fprintf(stderr, "%s\n", PlayerSwitchErrorLine(error).c_str()); // and exit 2
//     else if (switches.help)
//         fputs(PlayerHelpText().c_str(), stdout);                      // and exit 0

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Value.h"
#include "Kits/SystemShell/UIKit/Motion.h"

// One switch of the help: its group, name, value (empty: none) and what a value must be (empty:
// the player does not read it; an engine or game switch).
struct PlayerSwitchInfo
{
    const char* group;
    const char* name;
    const char* value;
    const char* expects;
    const char* description;
};

struct PlayerSwitches
{
    bool help = false;   // -h or --help: print the help, start nothing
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
    // The input script's life-cycle lines, keyed by display-link tick (they must reach an
    // application that runs no frames while inactive): "resign-active", "become-active",
    // "enter-background", "enter-foreground", "memory-warning", "open-url" (the URL in `text`),
    // "local-notification" (the notification read from its property-list file) and "terminate".
    struct LifeCycleEvent
    {
        int64_t tick;
        std::string command;
        std::string text;
        plat::Value notification;
    };
    std::vector<LifeCycleEvent> lifeCycleEvents;
    // "-launch-url URL": the application is launched to open it.
    std::string launchURL;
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
// Whether `command` is one of the life-cycle commands.
bool IsInputScriptLifeCycleCommand(const std::string& command);
// Whether `command` is one of the device-input commands.
bool IsInputScriptDeviceCommand(const std::string& command);

// The external screen's size for "-external-screen" (and Ctrl+E): pixels and scale; false when
// malformed.
bool ParseExternalScreen(const std::string& text, double& width, double& height, double& scale);
// The main screen's size in points and its scale for "-device" and "-screen" (see
// MainDisplayPixelSize); false for a malformed "-screen".
bool MainScreenMetrics(const char* device, const char* screen, double& widthPoints, double& heightPoints,
                       double& scale);
// The screen's size in pixels for the hardware model of "-device" ("iphone", "ipad", "small",
// empty: the machine's own, which answers like "iphone") and an optional "-screen WxH@S" that
// overrides it (points times scale). False for a malformed "-screen" value.
bool MainDisplayPixelSize(const char* device, const char* screen, int32_t& width, int32_t& height);

// Whether frame `frame` (counted from 1) is captured under the switches.
bool IsScreenshotFrame(const PlayerSwitches& switches, int64_t frame);

// False with the reason when a shell switch has a bad or missing value: the reason names the
// switch and what it expects ("-frames expects a frame count (a whole number, 0 or more), not 'x'").
// "-h" or "--help" stops the reading with `help` set.
bool ParsePlayerSwitches(int argc, const char* const* argv, PlayerSwitches& out, std::string& error);
// The one line a bad command line prints: the program, the reason, where the list is.
std::string PlayerSwitchErrorLine(const std::string& error);
// The help: the usage, the exit statuses and every switch in its group, one a line.
std::string PlayerHelpText();
// The switches the help lists, in its order.
std::vector<PlayerSwitchInfo> PlayerSwitchList();
// Makes the switches the running program's (GetPlayerSwitches).
void ApplyPlayerSwitches(const PlayerSwitches& switches);
const PlayerSwitches& GetPlayerSwitches();
