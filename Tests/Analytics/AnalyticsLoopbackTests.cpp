// End to end: the analytics session of a player run. The probe player runs a two-scene test
// project (session/: the first scene holds an AnalyticsTracker sent at Start and a probe that
// sends a custom event with three values, listens to RemoteSettings.Updated and loads the
// second scene):
// - without addresses, the events stay in the archive of the run's container: in block order
//   they equal session-events.log (time stamps, durations, load times and the device's values
//   masked); a second run within half an hour continues the session (no install, no device
//   information). QUELLIN_UPDATE_ANALYTICS_GOLDEN=1 rewrites the listing.
// - in test mode against a loopback server, the configuration is downloaded with its entity tag
//   (the second run asks with "If-None-Match" and gets 304), its preferences raise Updated in the
//   script, and the events arrive in format 1 under their header.
// Each run is 75 frames on the real clock (the session counts whole seconds), about 2-4 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/LoopbackHttpServer.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kContent = QUELLIN_CONTENT_SOURCES;
const fs::path kFolder = QUELLIN_ANALYTICS_FOLDER;

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The event line with what changes from run to run masked: time stamps, durations and load
// times; of the device information every value (its members are what is checked).
std::string Masked(const std::string& line)
{
    if (line.find("\"type\":\"deviceInfo\"") != std::string::npos)
        return std::regex_replace(line, std::regex(R"re(("(?!type")[a-z_]+":)("[^"]*"|[^,}]+))re"), "$1#");
    return std::regex_replace(
        line,
        std::regex(
            R"re(("(ts|duration|local_time_offset|background_time|integrate_time|ts_integrate_time|total_time)":)-?[0-9.e+-]+)re"),
        "$1#");
}

class AnalyticsLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("quellin-analytics-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "home");
        fs::create_directories(root / "container");
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(root);
    }

    // The test project: the project's engine-wide sources, the session's two scenes, its cloud
    // project "proj" and the connect settings given.
    void Build(const std::string& connectSettings)
    {
        const fs::path content = root / "content";
        for (const char* part : {"engine", "shaders", "contract", "lists", "art/builtin", "art/particles",
                                 "materials/particles", "fonts/builtin"})
        {
            fs::create_directories((content / part).parent_path());
            fs::copy(kContent / part, content / part, fs::copy_options::recursive);
        }
        fs::copy(kFolder / "session" / "scenes", content / "scenes", fs::copy_options::recursive);
        const fs::path buildSettings = content / "engine" / "BuildSettings.json";
        const std::string settings =
            std::regex_replace(ReadWholeFile(buildSettings), std::regex(R"re("scenes": *\[[^\]]*\])re"),
                               R"("scenes": ["Assets/Scenes/Main.quellin", "Assets/Scenes/Second.quellin"])");
        std::ofstream(buildSettings) << settings;
        const fs::path player = content / "engine" / "PlayerSettings.json";
        const std::string withProject = Replace(ReadWholeFile(player), "{", "{\n    \"cloudProjectId\": \"proj\",");
        std::ofstream(player) << withProject;
        std::ofstream(content / "engine" / "QuellinConnectSettings.json") << connectSettings;
        const int status =
            RunChildProgram({QUELLIN_CONTENT_BUILDER, content.string(), (root / "bundle" / "Data").string()},
                            root / "build.log", root / "home");
        ASSERT_EQ(status, 0) << ReadWholeFile(root / "build.log");
    }

    // One run; its output.
    std::string Run(int number)
    {
        const fs::path output = root / ("run" + std::to_string(number) + ".log");
        const int status =
            RunChildProgram({QUELLIN_PROBE_PLAYER, "-bundle", (root / "bundle").string(), "-gfx-none", "-clock", "real",
                             "-frames", "75", "-container", (root / "container").string()},
                            output, root / "home");
        EXPECT_EQ(status, 0) << ReadWholeFile(output);
        return ReadWholeFile(output);
    }

    // The archived event lines of the blocks not seen before, blocks in the order of their names
    // (their identifiers count up with the time they were made), lines in their block's order,
    // masked.
    std::vector<std::string> NewlyArchived()
    {
        std::vector<fs::path> blocks;
        for (const auto& entry : fs::recursive_directory_iterator(root / "container"))
            if (entry.is_directory() && entry.path().parent_path().filename() == "ArchivedEvents")
                blocks.push_back(entry.path());
        std::sort(blocks.begin(), blocks.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
        std::vector<std::string> lines;
        for (const fs::path& block : blocks)
        {
            if (std::find(seenBlocks.begin(), seenBlocks.end(), block) != seenBlocks.end())
                continue;
            seenBlocks.push_back(block);
            for (const std::string& line : SplitLines(ReadWholeFile(block / "e")))
                lines.push_back(Masked(line));
        }
        return lines;
    }

    fs::path root;
    std::vector<fs::path> seenBlocks;
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST(AnalyticsLoopbackMask, TimesAndTheDeviceValuesAreMaskedAndTheRestKept)
{
    EXPECT_EQ(Masked(R"({"type":"appRunning","ts":1798698714061,"duration":3,"local_time_offset":-3600000})"),
              R"({"type":"appRunning","ts":#,"duration":#,"local_time_offset":#})");
    EXPECT_EQ(Masked(R"((2){"type":"deviceInfo","ts":17,"os_ver":"iOS 10.0","cpu_count":15,"debug_build":true})"),
              R"((2){"type":"deviceInfo","ts":#,"os_ver":#,"cpu_count":#,"debug_build":#})");
    EXPECT_EQ(Masked(R"({"type":"custom","ts":5,"name":"probe_event","custom_params":{"level":3,"won":true}})"),
              R"({"type":"custom","ts":#,"name":"probe_event","custom_params":{"level":3,"won":true}})");
}

TEST_F(AnalyticsLoopback, TheArchiveHoldsTheKeptSessionAndASecondRunContinuesIt)
{
    ASSERT_NO_FATAL_FAILURE(
        Build(R"({"m_Enabled": true, "m_TestMode": false, "QuellinAnalyticsSettings": {"m_Enabled": true}})"));
    std::string listing;
    for (int run = 1; run <= 2; ++run)
    {
        const std::string output = Run(run);
        EXPECT_EQ(Count(output, "analytics: custom event 0"), 1u) << output;
        std::vector<std::string> lines = NewlyArchived();
        listing += "== run " + std::to_string(run) + "\n";
        for (const std::string& line : lines)
            listing += line + "\n";
    }
    const fs::path golden = kFolder / "session-events.log";
    if (std::getenv("QUELLIN_UPDATE_ANALYTICS_GOLDEN") != nullptr)
        std::ofstream(golden) << listing;
    EXPECT_EQ(listing, ReadWholeFile(golden)) << "rewrite with QUELLIN_UPDATE_ANALYTICS_GOLDEN=1 when on purpose";
}

TEST_F(AnalyticsLoopback, TestModeFetchesTheConfigurationOnceAndSendsTheEventsUnderTheirHeader)
{
    LoopbackHttpServer server;
    const std::string config = R"({"connect":{"session":{"grouping":{"max_num_in_group":50}}},)"
                               R"("prefs":{"speed":3,"title":"Quellin"}})";
    server.setHandler("/config/proj.json", [config](const LoopbackHttpServer::Request& request) {
        if (request.header("If-None-Match") == "\"tag-1\"")
            return std::string("HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return "HTTP/1.1 200 OK\r\nETag: \"tag-1\"\r\nContent-Length: " + std::to_string(config.size()) +
               "\r\nConnection: close\r\n\r\n" + config;
    });
    server.setRoute("/v1/events", 200, {{"Content-Type", "application/json"}}, "{}");
    ASSERT_NO_FATAL_FAILURE(Build(R"({"m_Enabled": true, "m_TestMode": true, "m_TestConfigUrl": ")" +
                                  server.url("/config") + R"(", "m_TestEventUrl": ")" + server.url("/v1/events") +
                                  R"(", "QuellinAnalyticsSettings": {"m_Enabled": true, "m_TestMode": true}})"));

    const std::string first = Run(1);
    EXPECT_EQ(Count(first, "analytics: remote settings updated, speed 3"), 1u) << first;
    ASSERT_EQ(server.requests("/config/proj.json").size(), 1u);
    EXPECT_FALSE(server.requests("/config/proj.json")[0].hasHeader("If-None-Match"));

    const std::string second = Run(2);
    ASSERT_EQ(server.requests("/config/proj.json").size(), 2u);
    EXPECT_EQ(server.requests("/config/proj.json")[1].header("If-None-Match"), "\"tag-1\"");
    // The unchanged configuration is read from the cache and raises Updated all the same.
    EXPECT_EQ(Count(second, "analytics: remote settings updated, speed 3"), 1u) << second;

    // Every event of the first run arrived, in format 1 under the session's header.
    std::string uploaded;
    for (const auto& request : server.requests("/v1/events"))
    {
        EXPECT_EQ(request.body.rfind("{\"header\":{\"appid\":\"proj\",", 0), 0u) << request.body;
        uploaded += request.body;
    }
    for (const char* type : {"appStart", "appInstall", "deviceInfo", "appRunning", "appStop"})
        EXPECT_GE(Count(uploaded, std::string("\"type\":\"") + type + "\""), 1u) << type;
    EXPECT_GE(
        Count(uploaded, "\"name\":\"probe_event\",\"custom_params\":{\"level\":3,\"ship\":\"Kestrel\",\"won\":true}"),
        1u)
        << uploaded;
    EXPECT_GE(Count(uploaded, "\"name\":\"scene_ready\",\"custom_params\":{\"object\":\"Tracker\"}"), 1u);
}
