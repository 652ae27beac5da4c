#include "Classes/PlayerSwitches.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Kits/SystemShell/Foundation/PropertyList.h"

namespace
{
bool Parse(std::vector<const char*> arguments, PlayerSwitches& out, std::string& error)
{
    arguments.insert(arguments.begin(), "quellin-player");
    return ParsePlayerSwitches(static_cast<int>(arguments.size()), arguments.data(), out, error);
}
} // namespace

TEST(PlayerSwitches, GoodValuesAreTakenAndEngineSwitchesPass)
{
    PlayerSwitches switches;
    std::string error;
    ASSERT_TRUE(
        Parse({"-bundle", "b", "-batchmode", "-frames", "60", "-clock", "real", "-device", "ipad"}, switches, error));
    EXPECT_EQ(switches.frames, 60);
    EXPECT_EQ(switches.device, "ipad");
    EXPECT_TRUE(Parse({"-clock", "paced"}, switches, error)) << error;
    EXPECT_TRUE(Parse({"-room-server", "reef.example:5155"}, switches, error)) << error;
    EXPECT_TRUE(Parse({"-room-server", "::1:5155"}, switches, error)) << error;
    EXPECT_TRUE(
        Parse({"-backend-db", "/tmp/shared.sqlite", "-backend-test-device", "player_2-b", "-reachability", "none"},
              switches, error))
        << error;
    ASSERT_TRUE(Parse({}, switches, error));
    EXPECT_EQ(switches.frames, -1);
}

TEST(PlayerSwitches, ScreenAndCaptureSwitches)
{
    PlayerSwitches switches;
    std::string error;
    ASSERT_TRUE(Parse({"-screen", "568x320@2", "-gles2-context", "-screenshot", "out", "-screenshot-frames", "1,30,60"},
                      switches, error))
        << error;
    EXPECT_EQ(switches.screen, "568x320@2");
    EXPECT_TRUE(switches.gles2Context);
    EXPECT_EQ(switches.screenshotFrames, (std::vector<int64_t>{1, 30, 60}));
    const struct
    {
        int64_t frame;
        bool captured;
    } listed[] = {{0, false}, {1, true}, {2, false}, {30, true}, {60, true}, {61, false}};
    for (const auto& row : listed)
        EXPECT_EQ(IsScreenshotFrame(switches, row.frame), row.captured) << row.frame;

    ASSERT_TRUE(Parse({"-screenshot", "out", "-screenshot-every", "10"}, switches, error));
    EXPECT_FALSE(IsScreenshotFrame(switches, 5));
    EXPECT_TRUE(IsScreenshotFrame(switches, 20));
    ASSERT_TRUE(Parse({"-screenshot", "out"}, switches, error));
    EXPECT_TRUE(IsScreenshotFrame(switches, 7)); // every frame when none is listed
    ASSERT_TRUE(Parse({"-screenshot-frames", "3"}, switches, error));
    EXPECT_FALSE(IsScreenshotFrame(switches, 3)); // no directory: no captures
}

TEST(MainDisplayPixelSize, FollowsTheModelAndTheScreenSwitch)
{
    const struct
    {
        const char* device;
        const char* screen;
        bool valid;
        int32_t width, height;
    } cases[] = {
        {"", "", true, 1334, 750},           {"ipad", "", true, 2048, 1536},      {"small", "", true, 1136, 640},
        {"iphone", "100x50", true, 100, 50}, {"", "667x375@3", true, 2001, 1125}, {"", "667x", false, 0, 0},
        {"", "0x10@2", false, 0, 0},         {"", "10x10@2z", false, 0, 0},       {"", "10x10@0", false, 0, 0},
    };
    for (const auto& c : cases)
    {
        int32_t width = 0, height = 0;
        EXPECT_EQ(MainDisplayPixelSize(c.device, c.screen, width, height), c.valid) << c.screen;
        if (c.valid)
        {
            EXPECT_EQ(width, c.width) << c.screen;
            EXPECT_EQ(height, c.height) << c.screen;
        }
    }
}

TEST(PlayerSwitches, BadValuesAreRefusedWithTheReason)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"-frames", "x"}, "-frames expects a frame count (a whole number, 0 or more), not 'x'"},
        {{"-frames", "-3"}, "-frames expects a frame count (a whole number, 0 or more), not '-3'"},
        {{"-frames", "12a"}, "-frames expects a frame count (a whole number, 0 or more), not '12a'"},
        {{"-frames"}, "-frames needs a value: a frame count (a whole number, 0 or more)"},
        {{"-clock", "fast"}, "-clock expects virtual, paced or real, not 'fast'"},
        {{"-device", "watch"}, "-device expects iphone, ipad or small, not 'watch'"},
        {{"-bundle"}, "-bundle needs a value: a folder"},
        {{"-screen", "big"}, "-screen expects a size in points with an optional scale, as 667x375@2, not 'big'"},
        {{"-screenshot-frames", "1,,3"},
         "-screenshot-frames expects frame numbers from 1 separated by commas, as 1,30,60, not '1,,3'"},
        {{"-screenshot-frames", "0"},
         "-screenshot-frames expects frame numbers from 1 separated by commas, as 1,30,60, not '0'"},
        {{"-screenshot-every", "0"}, "-screenshot-every expects a frame interval (a whole number, 1 or more), not '0'"},
        {{"-screen", "667x375junk"},
         "-screen expects a size in points with an optional scale, as 667x375@2, not '667x375junk'"},
        {{"-screen", "667x375@"},
         "-screen expects a size in points with an optional scale, as 667x375@2, not '667x375@'"},
        {{"-window-scale", "0"}, "-window-scale expects a number from 0.1 to 4, not '0'"},
        {{"-window-scale", "2x"}, "-window-scale expects a number from 0.1 to 4, not '2x'"},
        {{"-window-scale", "nan"}, "-window-scale expects a number from 0.1 to 4, not 'nan'"},
        {{"-orientation", "5"}, "-orientation expects 1, 2, 3 or 4, not '5'"},
        {{"-external-screen", "1920x"},
         "-external-screen expects a size in pixels with an optional scale, as 1920x1080@1, not '1920x'"},
        {{"-external-screen", "1920x1080@9"},
         "-external-screen expects a size in pixels with an optional scale, as 1920x1080@1, not '1920x1080@9'"},
        {{"-location", "north"}, "-location expects a latitude and a longitude in degrees, as 48.85,2.35, not 'north'"},
        {{"-gamecenter", "real"}, "-gamecenter expects fake or fake:FILE, not 'real'"},
        {{"-gamecenter"}, "-gamecenter needs a value: fake or fake:FILE"},
        {{"-room-server", "127.0.0.1"},
         "-room-server expects a host and a port from 1 to 65535, as 127.0.0.1:5155, not '127.0.0.1'"},
        {{"-room-server", ":5155"},
         "-room-server expects a host and a port from 1 to 65535, as 127.0.0.1:5155, not ':5155'"},
        {{"-room-server", "host:0"},
         "-room-server expects a host and a port from 1 to 65535, as 127.0.0.1:5155, not 'host:0'"},
        {{"-room-server", "host:70000"},
         "-room-server expects a host and a port from 1 to 65535, as 127.0.0.1:5155, not 'host:70000'"},
        {{"-room-server", "host:51x"},
         "-room-server expects a host and a port from 1 to 65535, as 127.0.0.1:5155, not 'host:51x'"},
        {{"-reachability", "lan"}, "-reachability expects wifi, carrier or none, not 'lan'"},
        {{"-backend-test-device", "two words"},
         "-backend-test-device expects letters, digits, '-' and '_', not 'two words'"},
        {{"-backend-db", ""}, "-backend-db expects a file path, not ''"},
        {{"-screenshot", ""}, "-screenshot expects a folder, not ''"},
        {{"-frames", "10", "-orientation"}, "-orientation needs a value: 1, 2, 3 or 4"},
        {{"-input-script", "/nonexistent/quellin-script"},
         "-input-script expects a readable input-script file, not '/nonexistent/quellin-script'"},
    };
    for (const Case& c : cases)
    {
        PlayerSwitches switches;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, switches, error)) << c.reason;
        EXPECT_EQ(error, c.reason);
        const std::string line = PlayerSwitchErrorLine(error);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line, "quellin-player: " + std::string(c.reason) + " (quellin-player --help lists the switches)");
    }
}

TEST(PlayerSwitches, HelpWinsWhereverItStandsButNotAsAValue)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool help;
    };
    const Case cases[] = {
        {{"-h"}, true},
        {{"--help"}, true},
        {{"-gfx-none", "-frames", "60", "--help"}, true},
        {{"-frames", "x", "-h"}, true},
        {{"-h", "-clock"}, true},
        {{"-bundle", "--help"}, false},
        {{"-help"}, false},
        {{"-batchmode", "-QuickBattle", "OpenSea", "-BattleSeed", "7"}, false},
    };
    for (const Case& c : cases)
    {
        PlayerSwitches switches;
        std::string error;
        EXPECT_TRUE(Parse(c.arguments, switches, error)) << c.arguments.back() << ": " << error;
        EXPECT_EQ(switches.help, c.help) << c.arguments.back();
    }
}

// The help is the list the parser works from: a switch it lists with a value is refused without
// one, the others (the engine's and the game's) pass unread.
TEST(PlayerSwitches, HelpListsEverySwitchTheParserKnowsInItsGroup)
{
    const std::string help = PlayerHelpText();
    EXPECT_EQ(help.rfind("usage: quellin-player", 0), 0u);
    std::vector<std::string> groups;
    for (const PlayerSwitchInfo& info : PlayerSwitchList())
    {
        const std::string line = std::string("\n  ") + info.name + (*info.value != '\0' ? " " : "") + info.value;
        EXPECT_NE(help.find(line), std::string::npos) << info.name;
        if (groups.empty() || groups.back() != info.group)
            groups.push_back(info.group);
        if (std::string(info.name) == "-h")
            continue;
        PlayerSwitches switches;
        std::string error;
        const bool parsed = Parse({info.name}, switches, error);
        if (*info.expects != '\0')
            EXPECT_EQ(error, std::string(info.name) + " needs a value: " + info.expects);
        else
            EXPECT_TRUE(parsed) << info.name << ": " << error;
    }
    // Each group is one block: its heading appears once.
    for (const std::string& group : groups)
    {
        const std::string heading = "\n" + group + ":\n";
        const size_t first = help.find(heading);
        EXPECT_NE(first, std::string::npos) << group;
        EXPECT_EQ(help.find(heading, first + 1), std::string::npos) << group;
    }
}

TEST(PlayerSwitches, ALongBadValueIsQuotedCutWithItsLength)
{
    const std::string value = "fast" + std::string(1u << 20, 'x') + "slow";
    PlayerSwitches switches;
    std::string error;
    EXPECT_FALSE(Parse({"-clock", value.c_str()}, switches, error));
    EXPECT_EQ(error.rfind("-clock expects virtual, paced or real, not 'fastxx", 0), 0u) << error.substr(0, 300);
    EXPECT_NE(error.find("xx...xx"), std::string::npos) << error.substr(0, 300);
    EXPECT_NE(error.find("xxslow' (1048584 bytes)"), std::string::npos) << error.substr(0, 300);
    EXPECT_LT(error.size(), 300u);
}

TEST(PlayerSwitches, WindowSwitchesAndTheInputScriptsRotations)
{
    const std::string script = testing::TempDir() + "quellin-input-script.txt";
    {
        FILE* file = std::fopen(script.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("# comment\n30 rotate 3\n40 touch-down 1 120 200\n\n50 rotate 1\n", file);
        std::fclose(file);
    }
    PlayerSwitches switches;
    std::string error;
    ASSERT_TRUE(Parse({"-window-scale", "0.5", "-orientation", "4", "-external-screen", "1920x1080@1", "-input-script",
                       script.c_str()},
                      switches, error))
        << error;
    EXPECT_FALSE(switches.headless);
    EXPECT_EQ(switches.windowScale, 0.5);
    EXPECT_EQ(switches.orientation, 4);
    ASSERT_EQ(switches.rotations.size(), 2u);
    EXPECT_EQ(switches.rotations[0].frame, 30);
    EXPECT_EQ(switches.rotations[0].orientation, 3);
    EXPECT_EQ(switches.rotations[1].frame, 50);
    ASSERT_TRUE(Parse({"-gfx-none"}, switches, error));
    EXPECT_TRUE(switches.headless);
    // A line that stops the launch names its number, what is wrong and the script it is in.
    const struct
    {
        const char* line;
        const char* reason;
    } stopping[] = {
        {"31 rotate 9", "rotate needs one orientation, 1 to 4"},
        {"x tap 1 2", "'x' is not a frame number"},
        {"31", "frame 31 names no command"},
    };
    for (const auto& c : stopping)
    {
        {
            FILE* file = std::fopen(script.c_str(), "w");
            std::fputs((std::string("30 rotate 3\n") + c.line + "\n").c_str(), file);
            std::fclose(file);
        }
        EXPECT_FALSE(Parse({"-input-script", script.c_str()}, switches, error)) << c.line;
        EXPECT_EQ(error, std::string("bad -input-script line 2: ") + c.reason + " (in '" + script + "')") << c.line;
    }
    std::remove(script.c_str());

    double w = 0, h = 0, scale = 0;
    EXPECT_TRUE(ParseExternalScreen("1280x720", w, h, scale));
    EXPECT_EQ(scale, 1.0);
    EXPECT_TRUE(ParseExternalScreen("1280x720@2", w, h, scale));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(scale, 2.0);
}

// "N wait-signal" is a device line of its own, kept in frame order with the touches (the player
// holds the script there until a SIGUSR1); one with anything after it is skipped.
TEST(PlayerSwitches, InputScriptWaitSignalLinesKeepTheirPlaceAmongTheTouches)
{
    const std::string script = testing::TempDir() + "quellin-input-script-wait.txt";
    {
        FILE* file = std::fopen(script.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("50 touch-down 1 10 10\n40 wait-signal\n40 touch-up 1 10 10\n45 wait-signal now\n", file);
        std::fclose(file);
    }
    PlayerSwitches switches;
    std::string error;
    ASSERT_TRUE(Parse({"-input-script", script.c_str()}, switches, error)) << error;
    std::remove(script.c_str());
    ASSERT_EQ(switches.inputEvents.size(), 3u);
    EXPECT_EQ(switches.inputEvents[0].command, "wait-signal");
    EXPECT_EQ(switches.inputEvents[0].frame, 40);
    EXPECT_EQ(switches.inputEvents[1].command, "touch-up") << "a line of the same frame stays after the wait";
    EXPECT_EQ(switches.inputEvents[2].command, "touch-down");
}

// "N remote-notification FILE" reads the property list when the switches are parsed (relative to
// the script's folder, spaces in the name kept) and keeps its payload for frame N; a file that
// cannot be read, is no property list or holds no dictionary stops the launch naming the line.
TEST(PlayerSwitches, InputScriptRemoteNotificationsCarryTheirPayloads)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / "quellin-input-script-push";
    fs::create_directories(folder);
    const auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    std::string xml;
    ASSERT_TRUE(plat::PropertyList::writeXml(
        plat::Value::dictionary({{"aps", plat::Value::dictionary({{"alert", plat::Value::string("Convoy")}})}}), xml,
        nullptr));
    write(folder / "convoy push.plist", xml);
    std::string list;
    ASSERT_TRUE(plat::PropertyList::writeXml(plat::Value::array({plat::Value::string("x")}), list, nullptr));
    write(folder / "list.plist", list);
    write(folder / "garbage.plist", "not a property list");
    const fs::path script = folder / "script.txt";

    PlayerSwitches switches;
    std::string error;
    write(script, "9 remote-notification convoy push.plist  \n4 remote-notification " +
                      (folder / "convoy push.plist").string() + "\n6 rotate 2\n");
    ASSERT_TRUE(Parse({"-input-script", script.c_str()}, switches, error)) << error;
    ASSERT_EQ(switches.remoteNotifications.size(), 2u);
    EXPECT_EQ(switches.remoteNotifications[0].frame, 4);
    EXPECT_EQ(switches.remoteNotifications[1].frame, 9);
    for (const PlayerSwitches::RemoteNotification& n : switches.remoteNotifications)
        EXPECT_EQ(n.payload.dictionaryValue().at("aps").dictionaryValue().at("alert").stringValue(), "Convoy");
    EXPECT_EQ(switches.rotations.size(), 1u);

    const struct
    {
        const char* line;
        const char* errorStart;
    } bad[] = {
        {"3 remote-notification", "bad -input-script line 2: no file named"},
        {"3 remote-notification missing.plist", "bad -input-script line 2: cannot read '"},
        {"3 remote-notification .", "bad -input-script line 2: '"},
        {"3 remote-notification garbage.plist", "bad -input-script line 2: '"},
        {"3 remote-notification list.plist", "bad -input-script line 2: '"},
    };
    for (const auto& c : bad)
    {
        write(script, std::string("# first\n") + c.line + "\n");
        EXPECT_FALSE(Parse({"-input-script", script.c_str()}, switches, error)) << c.line;
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.line << ": " << error;
    }
    EXPECT_NE(error.find("does not hold a dictionary"), std::string::npos) << error;
    fs::remove_all(folder);
}

// The life-cycle lines are kept in tick order with their URL or notification; a malformed one stops
// the launch naming its line. "-launch-url" takes one URL.
TEST(PlayerSwitches, InputScriptLifeCycleLinesAndTheLaunchUrl)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / "quellin-input-script-lifecycle";
    fs::create_directories(folder);
    const auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    std::string xml;
    ASSERT_TRUE(plat::PropertyList::writeXml(
        plat::Value::dictionary({{"alertBody", plat::Value::string("Fleet")}, {"fireDate", plat::Value::date(10.0)}}),
        xml, nullptr));
    write(folder / "fleet.plist", xml);
    const fs::path script = folder / "script.txt";
    write(script, "90 terminate\n30 resign-active\n40 become-active\n50 memory-warning\n"
                  "60 open-url quellin-test://hello\n70 enter-background\n80 enter-foreground\n"
                  "65 local-notification fleet.plist\n");
    PlayerSwitches switches;
    std::string error;
    ASSERT_TRUE(Parse({"-input-script", script.c_str(), "-launch-url", "quellin-test://start"}, switches, error))
        << error;
    EXPECT_EQ(switches.launchURL, "quellin-test://start");
    std::vector<std::string> seen;
    for (const PlayerSwitches::LifeCycleEvent& e : switches.lifeCycleEvents)
        seen.push_back(std::to_string(e.tick) + " " + e.command + (e.text.empty() ? "" : " " + e.text));
    EXPECT_EQ(seen, (std::vector<std::string>{"30 resign-active", "40 become-active", "50 memory-warning",
                                              "60 open-url quellin-test://hello", "65 local-notification",
                                              "70 enter-background", "80 enter-foreground", "90 terminate"}));
    EXPECT_EQ(switches.lifeCycleEvents[4].notification.dictionaryValue().at("alertBody").stringValue(), "Fleet");

    const struct
    {
        const char* line;
        const char* errorPart;
    } bad[] = {
        {"3 open-url", "open-url needs one URL"},
        {"3 open-url a b", "open-url needs one URL"},
        {"3 terminate now", "terminate takes nothing after it"},
        {"3 local-notification", "no file named"},
        {"3 local-notification missing.plist", "cannot read"},
    };
    for (const auto& c : bad)
    {
        write(script, std::string("# first\n") + c.line + "\n");
        EXPECT_FALSE(Parse({"-input-script", script.c_str()}, switches, error)) << c.line;
        EXPECT_EQ(error.rfind("bad -input-script line 2: ", 0), 0u) << c.line << ": " << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.line << ": " << error;
    }
    EXPECT_FALSE(Parse({"-launch-url", "two words"}, switches, error));
    EXPECT_NE(error.find("-launch-url expects a URL"), std::string::npos) << error;
    fs::remove_all(folder);
}

TEST(PlayerSwitches, InputScriptDeviceLinesAreReadAndBadOnesSkippedWithTheirNumber)
{
    const std::string script = testing::TempDir() + "quellin-input-devices.txt";
    {
        std::ofstream file(script);
        file << "20 touch-up 1 120 200\n"
                "10 touch-down 1 120.5 200\n"
                "11 touch-move 1 x 200\n"
                "12 text \"caf\xc3\xa9 \\\"quoted\\\"\"\n"
                "13 text \"\xff\xfe\"\n"
                "14 key return\n"
                "15 key tab\n"
                "16 controller-add basic\n"
                "17 axis 1 1 -0.5\n"
                "18 axis 1 28 0.5\n"
                "19 button 2 17 1\n"
                "21 touch-down -3 1 1\n"
                "22 location 48.85 2.35\n"
                "23 accel 0 0 -1 4\n";
    }
    PlayerSwitches switches;
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Parse({"-input-script", script.c_str()}, switches, error)) << error;
    const std::string reported = testing::internal::GetCapturedStderr();
    for (const char* line : {"line 3:", "line 5: the text is not UTF-8", "line 7:", "line 10: axis out of range",
                             "line 11: button out of range", "line 12: finger id out of range", "line 14:"})
        EXPECT_NE(reported.find(std::string("bad -input-script ") + line), std::string::npos) << line;
    std::vector<std::string> kept;
    for (const PlayerSwitches::InputEvent& event : switches.inputEvents)
        kept.push_back(std::to_string(event.frame) + " " + event.command);
    // In frame order, whatever the order of the lines.
    EXPECT_EQ(kept, (std::vector<std::string>{"10 touch-down", "12 text", "14 key", "16 controller-add", "17 axis",
                                              "20 touch-up", "22 location"}));
    EXPECT_EQ(switches.inputEvents[0].x, 120.5);
    EXPECT_EQ(switches.inputEvents[1].text, "caf\xc3\xa9 \"quoted\"");
    EXPECT_EQ(switches.inputEvents[3].text, "basic");
    EXPECT_EQ(switches.inputEvents[4].x, -0.5);
    EXPECT_EQ(switches.inputEvents[4].lineNumber, 9);
    std::remove(script.c_str());
}

TEST(PlayerSwitches, SensorReplayAndLocation)
{
    const std::string replay = testing::TempDir() + "quellin-sensor-replay.txt";
    {
        std::ofstream file(replay);
        file << "# frame kind values\n"
                "20 heading 90\n"
                "10 accel 0 -1 0\n"
                "11 accel 0 x 0\n"
                "12 wind 3\n"
                "13 location 95 0\n"
                "14 gyro 0.1 0 0\n";
    }
    PlayerSwitches switches;
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Parse({"-sensor-replay", replay.c_str(), "-location", "48.85,2.35"}, switches, error)) << error;
    const std::string reported = testing::internal::GetCapturedStderr();
    for (const char* line : {"bad -sensor-replay line 4:", "bad -sensor-replay line 5: unknown kind wind",
                             "bad -sensor-replay line 6: location out of range"})
        EXPECT_NE(reported.find(line), std::string::npos) << line << "\n" << reported;
    ASSERT_EQ(switches.sensorReplay.size(), 3u);
    EXPECT_EQ(switches.sensorReplay[0].kind, "accel");
    EXPECT_EQ(switches.sensorReplay[0].b, -1.0);
    EXPECT_EQ(switches.sensorReplay[1].kind, "gyro");
    EXPECT_EQ(switches.sensorReplay[2].frame, 20);
    EXPECT_TRUE(switches.hasLocation);
    EXPECT_EQ(switches.latitude, 48.85);
    for (const char* bad : {"48.85", "91,0", "1,2,3", "a,b"})
    {
        EXPECT_FALSE(Parse({"-location", bad}, switches, error)) << bad;
        EXPECT_EQ(error.rfind("-location expects", 0), 0u) << error;
    }
    EXPECT_FALSE(Parse({"-sensor-replay", "/nonexistent/replay"}, switches, error));
    std::remove(replay.c_str());
}

TEST(PlayerSwitches, AudioOutputAndItsWindow)
{
    struct Case
    {
        std::vector<const char*> args;
        bool ok;
        const char* kind;
        const char* path;
        bool isFloat;
        double from, seconds;
    } cases[] = {
        {{}, true, "", "", false, 0, -1},
        {{"-audio-out", "null"}, true, "null", "", false, 0, -1},
        {{"-audio-out", "sdl"}, true, "sdl", "", false, 0, -1},
        {{"-audio-out", "wav:run.wav"}, true, "wav", "run.wav", false, 0, -1},
        {{"-audio-out", "wav:out/run.wav:float", "-audio-out-window", "2.5:3"},
         true,
         "wav",
         "out/run.wav",
         true,
         2.5,
         3},
        {{"-audio-out", "wav:"}, false, "", "", false, 0, -1},
        {{"-audio-out", "speakers"}, false, "", "", false, 0, -1},
        {{"-audio-out-window", "3"}, false, "", "", false, 0, -1},
        {{"-audio-out-window", "-1:2"}, false, "", "", false, 0, -1},
        {{"-audio-out-window", "1:0"}, false, "", "", false, 0, -1},
        {{"-audio-out-window", "1:nan"}, false, "", "", false, 0, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv{"quellin-player"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        PlayerSwitches switches;
        std::string error;
        EXPECT_EQ(ParsePlayerSwitches(static_cast<int>(argv.size()), argv.data(), switches, error), c.ok)
            << (c.args.empty() ? "" : c.args.back());
        if (!c.ok)
        {
            EXPECT_NE(error.find("-audio-out"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(switches.audioOut, c.kind);
        EXPECT_EQ(switches.audioWavPath, c.path);
        EXPECT_EQ(switches.audioWavFloat, c.isFloat);
        EXPECT_EQ(switches.audioWindowFrom, c.from);
        EXPECT_EQ(switches.audioWindowSeconds, c.seconds);
    }
}
