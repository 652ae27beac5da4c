#include "Classes/PlayerSwitches.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "Kits/SystemShell/Foundation/PropertyList.h"
#include "Kits/SystemShell/Foundation/Utf8.h"
#include "Kits/SystemShell/UIKit/LocalNotifications.h"
#include "Kits/SystemShell/UIKit/Motion.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
PlayerSwitches s_Switches;

// Every switch the help lists, in its groups (docs/player.md keeps the same groups). `expects`
// says what a value must be: a bad or missing one is reported with it.
const PlayerSwitchInfo kSwitches[] = {
    {"Data and folders", "-bundle", "DIR", "a folder",
     "the application bundle; the data is DIR/Data (default: $QUELLIN_BUNDLE, then the program's folder)"},
    {"Data and folders", "-container", "DIR", "a folder",
     "the container: documents, library, caches, preferences (default: $QUELLIN_CONTAINER, then the XDG folders)"},
    {"Running", "-frames", "N", "a frame count (a whole number, 0 or more)", "end with status 0 after N frames"},
    {"Running", "-clock", "virtual|paced|real", "virtual, paced or real",
     "the frame clock (virtual: 30 frames a second of game time, as fast as the machine runs; paced: the same"
     " steps, never ahead of the wall clock, for online runs)"},
    {"Running", "-headless", "", "",
     "no window: OpenGL ES on a surfaceless Mesa context into an off-screen framebuffer; the virtual clock"},
    {"Running", "-gfx-none", "", "", "no window and no graphics device; the virtual clock unless -clock real"},
    {"Device and screen", "-device", "iphone|ipad|small", "iphone, ipad or small",
     "the hardware model the device queries answer and its screen (default: iphone)"},
    {"Device and screen", "-screen", "WxH[@S]", "a size in points with an optional scale, as 667x375@2",
     "the main screen in points and its scale (pixels = points x scale)"},
    {"Device and screen", "-orientation", "1-4", "1, 2, 3 or 4",
     "the orientation at launch (1 portrait, 2 upside down, 3 and 4 landscape)"},
    {"Device and screen", "-window-scale", "F", "a number from 0.1 to 4",
     "the window's pixels per screen pixel (default: 1)"},
    {"Device and screen", "-external-screen", "WxH[@S]", "a size in pixels with an optional scale, as 1920x1080@1",
     "a second screen connected at launch (a second window)"},
    {"Device and screen", "-gles2-context", "", "", "OpenGL ES contexts are made at version 2.0"},
    {"Captures", "-screenshot", "DIR", "a folder", "PNG captures of presented frames as DIR/frame-%06d.png"},
    {"Captures", "-screenshot-frames", "LIST", "frame numbers from 1 separated by commas, as 1,30,60",
     "which frames are captured (default: every frame)"},
    {"Captures", "-screenshot-every", "K", "a frame interval (a whole number, 1 or more)", "capture every K-th frame"},
    {"Input and sensors", "-input-script", "FILE", "a readable input-script file",
     "frame-keyed input lines: touches, text, keys, controllers, sensors, rotations, notifications"},
    {"Input and sensors", "-launch-url", "URL", "a URL, as quellin-test://hello",
     "the application is launched to open the URL (its delegate hears it before it becomes active)"},
    {"Input and sensors", "-sensor-replay", "FILE", "a readable sensor-replay file",
     "frame-keyed sensor readings: accel, gyro, heading, location"},
    {"Input and sensors", "-location", "LAT,LON", "a latitude and a longitude in degrees, as 48.85,2.35",
     "the device's location"},
    {"Sound", "-audio-out", "null|wav:FILE[:float]|sdl", "null, sdl, wav:FILE or wav:FILE:float",
     "where the audio mix goes (default: null headless, sdl in a window); lockstep under the virtual clock"},
    {"Sound", "-audio-out-window", "FROM:SECONDS", "a start and a length in seconds, as 2:5",
     "a WAV output keeps only that window of the run"},
    {"Services", "-gamecenter", "fake[:FILE]", "fake or fake:FILE",
     "the file-backed social service (default file: <container>/Library/gamecenter.json)"},
    {"Services", "-room-server", "HOST:PORT", "a host and a port from 1 to 65535, as 127.0.0.1:5155",
     "the room server multiplayer connects to in this run, in place of the server settings' host and port"},
    {"Services", "-backend-db", "FILE", "a file path",
     "the game backend's database, shared by every player run on it (default: <persistent "
     "data>/Backend/backend.sqlite)"},
    {"Services", "-backend-test-device", "NAME", "letters, digits, '-' and '_'",
     "the backend client signs in with a test device identifier made from NAME (players sharing one machine)"},
    {"Services", "-reachability", "wifi|carrier|none", "wifi, carrier or none",
     "what the internet reachability answers in this run, in place of the machine's interfaces"},
    {"Engine switches (read by the engine, passed on unchanged)", "-batchmode", "", "",
     "not interactive: WaitForEndOfFrame never resumes"},
    {"Engine switches (read by the engine, passed on unchanged)", "-automated", "", "",
     "not interactive, as -batchmode, for the device set-up"},
    {"Engine switches (read by the engine, passed on unchanged)", "-force-gfx-direct", "", "",
     "the graphics device without a client in front of it"},
    {"Engine switches (read by the engine, passed on unchanged)", "-force-gfx-st", "", "",
     "the device client without a render thread"},
    {"Engine switches (read by the engine, passed on unchanged)", "-force-gfx-mt", "", "",
     "the threaded device client with its render thread"},
    {"Engine switches (read by the engine, passed on unchanged)", "-force-gfx-jobs", "", "",
     "graphics jobs on, whatever the settings say"},
    {"Engine switches (read by the engine, passed on unchanged)", "-force-clamped", "", "",
     "OpenGL ES: keep to the version's core capabilities"},
    {"Engine switches (read by the engine, passed on unchanged)", "-no-extensions", "", "",
     "OpenGL ES: use no extension"},
    {"Engine switches (read by the engine, passed on unchanged)", "-force-desktop-glcontext", "", "",
     "OpenGL ES: treat the context as a desktop one"},
    {"Engine switches (read by the engine, passed on unchanged)", "-debugallocator", "[0|1|2]", "",
     "the guarding allocator (0 no guard pages, 1 read-only ones, otherwise inaccessible ones)"},
    {"Engine switches (read by the engine, passed on unchanged)", "-stackTraceLogType", "None|ScriptOnly|Full", "",
     "the stack traces logged with every message"},
    {"Engine switches (read by the engine, passed on unchanged)", "-ios-version", "V", "",
     "the system version the device queries answer (default: 10.0)"},
    {"Engine switches (read by the engine, passed on unchanged)", "-vrmode", "NAMES", "",
     "VR devices to try first, comma-separated, before the build's enabled list (a build that enables none ignores "
     "it)"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-QuickBattle", "SCENE", "",
     "the menu plays a quick battle on the scene (OpenSea, Narrows), both fleets by the computer"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-BattleSeed", "N", "",
     "the game's random seed, set at start-up (the same seed and input, the same battle)"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-BattleRounds", "N", "",
     "the round limit of the quick battle and of an autoplayed one (default: the game's own)"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-Autoplay", "1", "",
     "a battle started from the menu is played by the computer on both sides and returns 3 s after its end"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-BattleBudget", "N", "",
     "the budget of each random fleet (default: 600)"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-BattleDifficulty", "N", "",
     "the computer opponent's difficulty, 0 to 2 (default: 1)"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-BattleFaction", "N", "",
     "the faction the quick battle is set up with, 1 to 4 (default: 1)"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-BattleHuman", "1", "",
     "player 0 of the quick battle is played on this device (HUD, touches, -console lines), the computer plays player "
     "1"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-BattleHud", "0", "",
     "for measuring: the battle's HUD canvas draws nothing and the unit status displays stay off"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-BattleImageEffects", "0", "",
     "for measuring: the battle camera's image effects (the fog of war's pass, the highlight) stay off"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-OpeningHeading", "D", "",
     "with -OpeningPower: the first unit turn is steered to heading D"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-OpeningPower", "P", "",
     "with -OpeningHeading: the first unit turn's power P"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-LogNotices", "1", "",
     "a developer's switch: the engine log's warnings and errors are shown as notices too"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-BattleSoundLog", "1", "",
     "every call the sound-group hub takes as a \"[sound] <seconds> play|fade|stop|playlist <name>\" line"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-console", "FILE", "",
     "console lines to run one after another, each answered by a \"[console] \" line (stdin: standard input)"},
    {"Game settings for one run (-Key value overrides the preference Key)", "-StartScene", "SCENE", "",
     "the boot scene opens SCENE of the build settings (SoundDemo: the sound package's demonstration) in place of the "
     "menu; an unknown name ends the run with an error"},
    {"Help", "-h", "", "", "print this help and exit 0 (also --help)"},
};

const PlayerSwitchInfo* FindSwitch(std::string_view name)
{
    for (const PlayerSwitchInfo& info : kSwitches)
        if (name == info.name)
            return &info;
    return nullptr;
}

// "-frames expects a frame count (a whole number, 0 or more), not 'x'"
std::string BadValue(std::string_view name, const char* value)
{
    const PlayerSwitchInfo* info = FindSwitch(name);
    return std::string(name) + " expects " + (info != nullptr ? info->expects : "a value") + ", not " +
           QuoteForMessage(value, kMessageQuoteLimit, '\'');
}

bool ParseFrames(const char* text, int64_t& out)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    out = value;
    return true;
}

// The payload of an input script's remote notification: a property-list dictionary, read when
// the switches are parsed so a bad file stops the launch with its reason. `path` is relative to
// the script's folder unless absolute.
bool ReadRemoteNotificationPayload(const std::string& scriptPath, const std::string& path, plat::Value& out,
                                   std::string& reason)
{
    std::filesystem::path file(path);
    if (file.is_relative())
        file = std::filesystem::path(scriptPath).parent_path() / file;
    const std::string quoted = QuoteForMessage(file.string(), kMessageQuoteLimit, '\'');
    std::string error;
    bool missing = false;
    if (!plat::PropertyList::readFile(file.string(), out, &error, &missing))
    {
        reason = missing ? "cannot read " + quoted + ": " + error : quoted + " is not a property list: " + error;
        return false;
    }
    if (!out.isDictionary())
    {
        reason = quoted + " does not hold a dictionary";
        return false;
    }
    return true;
}
// A local notification of the input script: the property list of its fields (fireDate, alertBody,
// userInfo, ...), read when the switches are parsed.
bool ReadLocalNotificationFile(const std::string& scriptPath, const std::string& path, plat::Value& out,
                               std::string& reason)
{
    if (!ReadRemoteNotificationPayload(scriptPath, path, out, reason))
        return false;
    plat::LocalNotification notification;
    if (!plat::LocalNotification::fromValue(out, notification))
    {
        reason = "'" + path + "' does not hold a notification";
        return false;
    }
    out = notification.toValue();
    return true;
}

// The rest of a line after its command, without surrounding blanks.
std::string RestOfLine(std::istringstream& words)
{
    std::string rest;
    std::getline(words >> std::ws, rest);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    return rest;
}
} // namespace

bool IsInputScriptLifeCycleCommand(const std::string& command)
{
    static const char* const kCommands[] = {"resign-active",  "become-active", "enter-background",   "enter-foreground",
                                            "memory-warning", "open-url",      "local-notification", "terminate"};
    for (const char* name : kCommands)
        if (command == name)
            return true;
    return false;
}

bool ParsePlayerSwitches(int argc, const char* const* argv, PlayerSwitches& out, std::string& error)
{
    out = PlayerSwitches();
    // Help wins wherever it stands (but as a switch's value it is that value): nothing else is
    // read, so a bad switch beside it does not hide the list.
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view name = argv[i] != nullptr ? argv[i] : "";
        if (name == "-h" || name == "--help")
        {
            out.help = true;
            return true;
        }
        const PlayerSwitchInfo* info = FindSwitch(name);
        if (info != nullptr && *info->expects != '\0')
            ++i;
    }
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view name = argv[i] != nullptr ? argv[i] : "";
        if (name == "-gles2-context")
            out.gles2Context = true;
        if (name == "-headless" || name == "-gfx-none")
            out.headless = true;
        // The player's own switches with a value; the engine's pass by unread.
        const PlayerSwitchInfo* info = FindSwitch(name);
        if (info == nullptr || *info->expects == '\0')
            continue;
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr)
        {
            error = std::string(name) + " needs a value: " + info->expects;
            return false;
        }
        ++i;
        if (name == "-frames")
        {
            if (!ParseFrames(value, out.frames))
            {
                error = BadValue(name, value);
                return false;
            }
        }
        else if (name == "-clock")
        {
            if (std::strcmp(value, "virtual") != 0 && std::strcmp(value, "paced") != 0 &&
                std::strcmp(value, "real") != 0)
            {
                error = BadValue(name, value);
                return false;
            }
        }
        else if (name == "-device")
        {
            if (std::strcmp(value, "iphone") != 0 && std::strcmp(value, "ipad") != 0 &&
                std::strcmp(value, "small") != 0)
            {
                error = BadValue(name, value);
                return false;
            }
            out.device = value;
        }
        else if (name == "-screen")
        {
            int32_t width = 0, height = 0;
            if (!MainDisplayPixelSize(nullptr, value, width, height))
            {
                error = BadValue(name, value);
                return false;
            }
            out.screen = value;
        }
        else if (name == "-screenshot")
        {
            if (*value == '\0')
            {
                error = BadValue(name, value);
                return false;
            }
            out.screenshotDirectory = value;
        }
        else if (name == "-screenshot-frames")
        {
            out.screenshotFrames.clear();
            std::string list = value;
            size_t start = 0;
            while (start <= list.size())
            {
                const size_t comma = std::min(list.find(',', start), list.size());
                int64_t frame = 0;
                if (!ParseFrames(list.substr(start, comma - start).c_str(), frame) || frame < 1)
                {
                    error = BadValue(name, value);
                    return false;
                }
                out.screenshotFrames.push_back(frame);
                start = comma + 1;
            }
        }
        else if (name == "-window-scale")
        {
            char* end = nullptr;
            const double scale = std::strtod(value, &end);
            if (end == value || *end != '\0' || !(scale >= 0.1 && scale <= 4.0))
            {
                error = BadValue(name, value);
                return false;
            }
            out.windowScale = scale;
        }
        else if (name == "-orientation")
        {
            if (std::strlen(value) != 1 || value[0] < '1' || value[0] > '4')
            {
                error = BadValue(name, value);
                return false;
            }
            out.orientation = value[0] - '0';
        }
        else if (name == "-external-screen")
        {
            double w = 0, h = 0, scale = 0;
            if (!ParseExternalScreen(value, w, h, scale))
            {
                error = BadValue(name, value);
                return false;
            }
            out.externalScreen = value;
        }
        else if (name == "-input-script")
        {
            std::ifstream file(value);
            if (!file)
            {
                error = BadValue(name, value);
                return false;
            }
            std::string line;
            int lineNumber = 0;
            // A bad line names its number, what is wrong with it and the script it is in: a run may
            // take more than one script, and "line 4" alone leaves the reader guessing which.
            const std::string scriptName = QuoteForMessage(value, kMessageQuoteLimit, '\'');
            const auto badLine = [&](const std::string& reason) {
                return "bad -input-script line " + std::to_string(lineNumber) + ": " + reason + " (in " + scriptName +
                       ")";
            };
            while (std::getline(file, line))
            {
                ++lineNumber;
                std::istringstream words(line);
                std::string frameText, command;
                if (!(words >> frameText) || frameText[0] == '#')
                    continue;
                int64_t frame = 0;
                if (!ParseFrames(frameText.c_str(), frame))
                {
                    error = badLine(QuoteForMessage(frameText.c_str(), kMessageQuoteLimit, '\'') +
                                    " is not a frame number");
                    return false;
                }
                if (!(words >> command))
                {
                    error = badLine("frame " + frameText + " names no command");
                    return false;
                }
                if (command == "remote-notification")
                {
                    // The rest of the line names the file, spaces included.
                    std::string path;
                    std::getline(words >> std::ws, path);
                    while (!path.empty() && (path.back() == ' ' || path.back() == '\t' || path.back() == '\r'))
                        path.pop_back();
                    plat::Value payload;
                    std::string reason = "no file named";
                    if (path.empty() || !ReadRemoteNotificationPayload(value, path, payload, reason))
                    {
                        error = badLine(reason);
                        return false;
                    }
                    out.remoteNotifications.push_back({frame, std::move(payload)});
                    continue;
                }
                if (IsInputScriptLifeCycleCommand(command))
                {
                    PlayerSwitches::LifeCycleEvent event{frame, command, {}, {}};
                    const std::string rest = RestOfLine(words);
                    std::string reason;
                    bool good = true;
                    if (command == "open-url")
                    {
                        good = !rest.empty() && rest.find(' ') == std::string::npos;
                        reason = "open-url needs one URL";
                        event.text = rest;
                    }
                    else if (command == "local-notification")
                    {
                        reason = "no file named";
                        good = !rest.empty() && ReadLocalNotificationFile(value, rest, event.notification, reason);
                    }
                    else
                    {
                        good = rest.empty();
                        reason = command + " takes nothing after it";
                    }
                    if (!good)
                    {
                        error = badLine(reason);
                        return false;
                    }
                    out.lifeCycleEvents.push_back(std::move(event));
                    continue;
                }
                if (IsInputScriptDeviceCommand(command))
                {
                    // A bad device line is skipped: the rest of the script still runs.
                    PlayerSwitches::InputEvent event;
                    std::string reason;
                    if (!ParseInputScriptCommand(command, words, event, reason))
                    {
                        std::fprintf(stderr, "%s\n", badLine(reason).c_str());
                        continue;
                    }
                    event.frame = frame;
                    event.lineNumber = lineNumber;
                    // A movie's relative path is from the script's folder.
                    if (command == "video" && event.text.find("://") == std::string::npos &&
                        std::filesystem::path(event.text).is_relative())
                        event.text = (std::filesystem::path(value).parent_path() / event.text).string();
                    out.inputEvents.push_back(std::move(event));
                    continue;
                }
                // Lines this player does not know are passed by: a script may serve a newer one.
                if (command != "rotate")
                    continue;
                int32_t orientation = 0;
                std::string rest;
                if (!(words >> orientation) || orientation < 1 || orientation > 4 || (words >> rest))
                {
                    error = badLine("rotate needs one orientation, 1 to 4");
                    return false;
                }
                out.rotations.push_back({frame, orientation});
            }
            std::stable_sort(
                out.rotations.begin(), out.rotations.end(),
                [](const PlayerSwitches::Rotation& a, const PlayerSwitches::Rotation& b) { return a.frame < b.frame; });
            std::stable_sort(out.inputEvents.begin(), out.inputEvents.end(),
                             [](const PlayerSwitches::InputEvent& a, const PlayerSwitches::InputEvent& b) {
                                 return a.frame < b.frame;
                             });
            std::stable_sort(out.lifeCycleEvents.begin(), out.lifeCycleEvents.end(),
                             [](const PlayerSwitches::LifeCycleEvent& a, const PlayerSwitches::LifeCycleEvent& b) {
                                 return a.tick < b.tick;
                             });
            std::stable_sort(out.remoteNotifications.begin(), out.remoteNotifications.end(),
                             [](const PlayerSwitches::RemoteNotification& a,
                                const PlayerSwitches::RemoteNotification& b) { return a.frame < b.frame; });
        }
        else if (name == "-sensor-replay")
        {
            std::vector<std::string> problems;
            if (!plat::ReadSensorReplay(value, out.sensorReplay, error, &problems))
                return false;
            // A bad line is skipped: the rest of the replay still runs.
            for (const std::string& problem : problems)
                std::fprintf(stderr, "%s\n", problem.c_str());
        }
        else if (name == "-location")
        {
            double latitude = 0, longitude = 0;
            int used = 0;
            if (std::sscanf(value, "%lf,%lf%n", &latitude, &longitude, &used) != 2 || value[used] != '\0' ||
                !(std::fabs(latitude) <= 90.0) || !(std::fabs(longitude) <= 180.0))
            {
                error = BadValue(name, value);
                return false;
            }
            out.hasLocation = true;
            out.latitude = latitude;
            out.longitude = longitude;
        }
        else if (name == "-gamecenter")
        {
            // The service itself is installed at launch (InstallGameCenterFromArguments).
            if (std::strcmp(value, "fake") != 0 && std::strncmp(value, "fake:", 5) != 0)
            {
                error = BadValue(name, value);
                return false;
            }
        }
        else if (name == "-backend-db")
        {
            // The engine opens the file when the game's backend client first signs in.
            if (*value == '\0')
            {
                error = BadValue(name, value);
                return false;
            }
        }
        else if (name == "-backend-test-device")
        {
            bool plain = *value != '\0';
            for (const char* c = value; *c; ++c)
                plain = plain && (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_');
            if (!plain)
            {
                error = BadValue(name, value);
                return false;
            }
        }
        else if (name == "-reachability")
        {
            if (std::strcmp(value, "wifi") != 0 && std::strcmp(value, "carrier") != 0 &&
                std::strcmp(value, "none") != 0)
            {
                error = BadValue(name, value);
                return false;
            }
        }
        else if (name == "-launch-url")
        {
            if (*value == '\0' || std::strchr(value, ' ') != nullptr)
            {
                error = BadValue(name, value);
                return false;
            }
            out.launchURL = value;
        }
        else if (name == "-room-server")
        {
            // The engine reads the value itself when the game connects; here it is only checked.
            const std::string text = value;
            const size_t colon = text.rfind(':');
            char* end = nullptr;
            const long port = colon == std::string::npos ? 0 : std::strtol(text.c_str() + colon + 1, &end, 10);
            if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || *end != '\0' || port < 1 ||
                port > 65535)
            {
                error = BadValue(name, value);
                return false;
            }
        }
        else if (name == "-audio-out")
        {
            const std::string text = value;
            out.audioWavPath.clear();
            out.audioWavFloat = false;
            if (text == "null" || text == "sdl")
            {
                out.audioOut = text;
            }
            else if (text.rfind("wav:", 0) == 0 && text.size() > 4)
            {
                std::string path = text.substr(4);
                const std::string floatSuffix = ":float";
                if (path.size() > floatSuffix.size() &&
                    path.compare(path.size() - floatSuffix.size(), floatSuffix.size(), floatSuffix) == 0)
                {
                    path.resize(path.size() - floatSuffix.size());
                    out.audioWavFloat = true;
                }
                out.audioOut = "wav";
                out.audioWavPath = path;
            }
            else
            {
                error = BadValue(name, value);
                return false;
            }
        }
        else if (name == "-audio-out-window")
        {
            double from = 0, seconds = 0;
            int used = 0;
            if (std::sscanf(value, "%lf:%lf%n", &from, &seconds, &used) != 2 || value[used] != '\0' || !(from >= 0) ||
                !(seconds > 0) || !std::isfinite(from) || !std::isfinite(seconds))
            {
                error = BadValue(name, value);
                return false;
            }
            out.audioWindowFrom = from;
            out.audioWindowSeconds = seconds;
        }
        else if (name == "-screenshot-every")
        {
            if (!ParseFrames(value, out.screenshotEvery) || out.screenshotEvery < 1)
            {
                error = BadValue(name, value);
                return false;
            }
        }
    }
    return true;
}

std::string PlayerSwitchErrorLine(const std::string& error)
{
    return "quellin-player: " + error + " (quellin-player --help lists the switches)";
}

std::vector<PlayerSwitchInfo> PlayerSwitchList()
{
    return std::vector<PlayerSwitchInfo>(std::begin(kSwitches), std::end(kSwitches));
}

std::string PlayerHelpText()
{
    std::string text = "usage: quellin-player [-bundle DIR] [switches] [engine switches] [-Key value ...]\n"
                       "\n"
                       "Runs the game on the data in DIR/Data: in a window on $DISPLAY, or without one under\n"
                       "-headless or -gfx-none. Exit status: 0 when the run ends (-frames, Application.Quit, a\n"
                       "closed window, SIGINT or SIGTERM), 1 when it cannot start, 2 on a bad switch.\n"
                       "The whole guide: docs/player.md.\n";
    const char* group = "";
    for (const PlayerSwitchInfo& info : kSwitches)
    {
        if (std::strcmp(group, info.group) != 0)
        {
            group = info.group;
            text += std::string("\n") + group + ":\n";
        }
        // The switch in a column of 30, its description wrapped at 100 beside it.
        const size_t kColumn = 30, kWidth = 100;
        std::string line = std::string("  ") + info.name + (*info.value != '\0' ? " " : "") + info.value;
        if (line.size() >= kColumn)
        {
            text += line + "\n";
            line.clear();
        }
        line.resize(kColumn, ' ');
        std::istringstream words(info.description);
        std::string word;
        bool first = true;
        while (words >> word)
        {
            if (!first && line.size() + 1 + word.size() > kWidth)
            {
                text += line + "\n";
                line.assign(kColumn, ' ');
                first = true;
            }
            line += (first ? "" : " ") + word;
            first = false;
        }
        text += line + "\n";
    }
    return text;
}

bool IsScreenshotFrame(const PlayerSwitches& switches, int64_t frame)
{
    if (switches.screenshotDirectory.empty() || frame < 1)
        return false;
    if (switches.screenshotEvery > 0)
        return frame % switches.screenshotEvery == 0;
    if (switches.screenshotFrames.empty())
        return true;
    return std::find(switches.screenshotFrames.begin(), switches.screenshotFrames.end(), frame) !=
           switches.screenshotFrames.end();
}

void ApplyPlayerSwitches(const PlayerSwitches& switches)
{
    s_Switches = switches;
}

const PlayerSwitches& GetPlayerSwitches()
{
    return s_Switches;
}

bool ParseExternalScreen(const std::string& text, double& width, double& height, double& scale)
{
    int w = 0, h = 0, used = 0;
    if (std::sscanf(text.c_str(), "%dx%d%n", &w, &h, &used) != 2)
        return false;
    float s = 1.0f;
    if (text[size_t(used)] == '@')
    {
        int more = 0;
        if (std::sscanf(text.c_str() + used, "@%f%n", &s, &more) != 1)
            return false;
        used += more;
    }
    if (size_t(used) != text.size() || w <= 0 || h <= 0 || w > 8192 || h > 8192 || !(s > 0.0f && s <= 4.0f))
        return false;
    width = w;
    height = h;
    scale = s;
    return true;
}

bool MainScreenMetrics(const char* device, const char* screen, double& widthPoints, double& heightPoints, double& scale)
{
    struct Model
    {
        const char* name;
        int32_t width, height; // landscape points
        int32_t scale;
    };
    static const Model kModels[] = {{"iphone", 667, 375, 2}, {"ipad", 1024, 768, 2}, {"small", 568, 320, 2}};
    const Model* model = &kModels[0];
    for (const Model& m : kModels)
        if (device != nullptr && std::strcmp(device, m.name) == 0)
            model = &m;
    widthPoints = model->width;
    heightPoints = model->height;
    scale = model->scale;
    if (screen == nullptr || *screen == '\0')
        return true;
    return ParseExternalScreen(screen, widthPoints, heightPoints, scale) &&
           int32_t(float(widthPoints) * float(scale)) > 0 && int32_t(float(heightPoints) * float(scale)) > 0;
}

bool MainDisplayPixelSize(const char* device, const char* screen, int32_t& width, int32_t& height)
{
    double w = 0, h = 0, scale = 1;
    if (!MainScreenMetrics(device, screen, w, h, scale))
        return false;
    width = int32_t(float(w) * float(scale));
    height = int32_t(float(h) * float(scale));
    return width > 0 && height > 0;
}

namespace
{
bool ReadNumber(std::istringstream& words, double& out)
{
    std::string word;
    if (!(words >> word))
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(word.c_str(), &end);
    return errno == 0 && end != word.c_str() && *end == '\0' && std::isfinite(out);
}

bool ReadInteger(std::istringstream& words, int64_t& out)
{
    std::string word;
    if (!(words >> word))
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || end == word.c_str() || *end != '\0')
        return false;
    out = value;
    return true;
}

bool AtEnd(std::istringstream& words)
{
    std::string rest;
    return !(words >> rest);
}

// "..." with \" and \\ escapes, then nothing but blanks.
bool ReadQuoted(std::istringstream& words, std::string& out, std::string& reason)
{
    std::string rest;
    std::getline(words >> std::ws, rest);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
    {
        reason = "the text must be in double quotes";
        return false;
    }
    out.clear();
    for (size_t i = 1; i + 1 < rest.size(); ++i)
    {
        char c = rest[i];
        if (c == '\\' && i + 2 < rest.size())
            c = rest[++i];
        else if (c == '"')
        {
            reason = "a double quote inside the text must be escaped";
            return false;
        }
        out.push_back(c);
    }
    if (!plat::IsValidUtf8(out))
    {
        reason = "the text is not UTF-8";
        return false;
    }
    return true;
}
} // namespace

bool IsInputScriptDeviceCommand(const std::string& command)
{
    static const char* const kCommands[] = {"touch-down",     "touch-move",        "touch-up", "text",       "key",
                                            "controller-add", "controller-remove", "axis",     "button",     "accel",
                                            "heading",        "location",          "video",    "wait-signal"};
    for (const char* name : kCommands)
        if (command == name)
            return true;
    return false;
}

bool ParseInputScriptCommand(const std::string& command, std::istringstream& words, PlayerSwitches::InputEvent& out,
                             std::string& reason)
{
    out.command = command;
    reason = "expected " + command;
    if (command == "touch-down" || command == "touch-move" || command == "touch-up")
    {
        reason += " FINGER X Y";
        if (!ReadInteger(words, out.id) || !ReadNumber(words, out.x) || !ReadNumber(words, out.y) || !AtEnd(words))
            return false;
        if (out.id < 0 || out.id > 0xFFFFFFFFll)
        {
            reason = "finger id out of range";
            return false;
        }
        return true;
    }
    if (command == "text")
        return ReadQuoted(words, out.text, reason);
    if (command == "wait-signal")
    {
        reason = "wait-signal takes nothing after it";
        return AtEnd(words);
    }
    if (command == "key")
    {
        reason += " return|escape";
        return (words >> out.text) && (out.text == "return" || out.text == "escape") && AtEnd(words);
    }
    if (command == "controller-add")
    {
        reason += " [basic|extended]";
        if (!(words >> out.text))
            out.text = "extended";
        return (out.text == "basic" || out.text == "extended") && AtEnd(words);
    }
    if (command == "controller-remove")
    {
        reason += " CONTROLLER";
        if (!ReadInteger(words, out.id) || !AtEnd(words))
            return false;
        if (out.id < 1 || out.id > 11)
        {
            reason = "controller out of range (1-11)";
            return false;
        }
        return true;
    }
    if (command == "axis" || command == "button")
    {
        reason += command == "axis" ? " CONTROLLER AXIS VALUE" : " CONTROLLER BUTTON 0|1";
        if (!ReadInteger(words, out.id) || !ReadInteger(words, out.index) || !ReadNumber(words, out.x) || !AtEnd(words))
            return false;
        if (out.id < 1 || out.id > 11)
        {
            reason = "controller out of range (1-11)";
            return false;
        }
        if (command == "axis" && (out.index < 0 || out.index > 5 || out.x < -1.0 || out.x > 1.0))
        {
            reason = "axis out of range (0-5, value -1 to 1)";
            return false;
        }
        if (command == "button" && (out.index < 0 || out.index > 14 || (out.x != 0.0 && out.x != 1.0)))
        {
            reason = "button out of range (0-14, state 0 or 1)";
            return false;
        }
        return true;
    }
    if (command == "accel")
    {
        reason += " X Y Z";
        return ReadNumber(words, out.x) && ReadNumber(words, out.y) && ReadNumber(words, out.z) && AtEnd(words);
    }
    if (command == "heading")
    {
        reason += " DEGREES";
        return ReadNumber(words, out.x) && AtEnd(words);
    }
    if (command == "location")
    {
        reason += " LATITUDE LONGITUDE";
        if (!ReadNumber(words, out.x) || !ReadNumber(words, out.y) || !AtEnd(words))
            return false;
        if (out.x < -90.0 || out.x > 90.0 || out.y < -180.0 || out.y > 180.0)
        {
            reason = "location out of range";
            return false;
        }
        return true;
    }
    if (command == "video")
    {
        // id: the kind (0 mp, 1 avkit); index: bit 0 cancel on touch, bit 1 aspect fill.
        reason += " FILE [mp|avkit] [cancel] [fill]";
        if (!(words >> out.text))
            return false;
        std::string word;
        while (words >> word)
        {
            if (word == "mp")
                out.id = 0;
            else if (word == "avkit")
                out.id = 1;
            else if (word == "cancel")
                out.index |= 1;
            else if (word == "fill")
                out.index |= 2;
            else
                return false;
        }
        return true;
    }
    reason = "unknown command " + command;
    return false;
}
