// The web end to end: a headless player run whose script (a test module's WebRoundTrip) talks to a
// loopback HTTP server that the test itself starts: a form posted and echoed, a PNG downloaded as
// a texture, a bundle downloaded and opened through WWW.assetBundle. The run quits by itself.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"
#include "Tests/Support/LoopbackHttpServer.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines that start with "web: ", without that prefix.
std::vector<std::string> WebLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("web: ", 0) == 0)
            lines.push_back(line.substr(5));
    return lines;
}

// A PNG of `width` x `height` opaque pixels.
std::string EncodePng(int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0xFF);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

class WebRequestProgram : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-web-program-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        s_DataProblem = ProvideProjectData(s_Root / "bundle" / "Data");
        // A bundle of one text asset and one prefab, as the builder makes them.
        const fs::path sources = s_Root / "sources" / "fleet";
        fs::create_directories(sources / "prefabs");
        std::ofstream(sources / "Ships.txt") << "frigate";
        std::ofstream(sources / "prefabs" / "Frigate.json") << R"({"objects": [{"name": "Frigate"}]})";
        const std::string bundle = std::string(QUELLIN_CONTENT_BUILDER) + " --bundle " +
                                   (s_Root / "fleet.bundle").string() + " " + sources.string() + " > /dev/null";
        if (std::system(bundle.c_str()) != 0)
            s_DataProblem += "the content builder failed: " + bundle;
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override { ASSERT_EQ(s_DataProblem, ""); }

    // The web test player against `server`, headless; answers the exit status and the output.
    static std::pair<int, std::string> Run(const LoopbackHttpServer& server, const std::string& name)
    {
        const fs::path folder = s_Root / name;
        fs::create_directories(folder / "home");
        const fs::path outputPath = folder / "output.txt";
        const std::string base = server.url("");
        // A frame bound far above what the run needs: the script quits once it is through.
        const int status =
            RunChildProgram({QUELLIN_WEB_TEST_PLAYER, "-bundle", (s_Root / "bundle").string(), "-container",
                             (folder / "container").string(), "-headless", "-frames", "100000"},
                            outputPath, folder / "home", [base] { setenv("QUELLIN_TEST_WEB_URL", base.c_str(), 1); });
        return {status, ReadFile(outputPath)};
    }

    static fs::path s_Root;
    static std::string s_DataProblem;
};

fs::path WebRequestProgram::s_Root;
std::string WebRequestProgram::s_DataProblem;

TEST_F(WebRequestProgram, AScriptPostsAFormDownloadsATextureAndABundleThenQuits)
{
    LoopbackHttpServer server;
    const std::string png = EncodePng(5, 3);
    ASSERT_FALSE(png.empty());
    server.setRoute("/flag.png", 200, {{"Content-Type", "image/png"}}, png);
    server.setRoute("/fleet.bundle", 200, {{"Content-Type", "application/octet-stream"}},
                    ReadFile(s_Root / "fleet.bundle"));

    const auto [status, output] = Run(server, "round-trip");
    ASSERT_EQ(status, 0) << output;
    const std::vector<std::string> expected = {
        "post done: true, error: (null)",
        "post text: POST|",
        "post status: HTTP/1.1 200 no error", // the status text the shell gives
        "post content type: text/plain",
        "image done: true, error: (null)",
        "texture: 5x3",
        "bundle done: true, error: (null)",
        "bundle asset: Ships",
        "bundle asset: Frigate",
        "finished",
    };
    const std::vector<std::string> lines = WebLines(output);
    ASSERT_EQ(lines.size(), expected.size()) << output;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (i == 1)
            EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
        else
            EXPECT_EQ(lines[i], expected[i]);
    }
    // The echo shows what went on the wire: the form, its content type and the engine's version.
    EXPECT_NE(lines[1].find("||ship=Aurora&crew=12+sailors"), std::string::npos) << lines[1];
    const std::vector<LoopbackHttpServer::Request> posts = server.requests("/echo");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].body, "ship=Aurora&crew=12+sailors");
    EXPECT_EQ(posts[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(posts[0].header("X-Quellin-Version"), "5.5.0p2");
    EXPECT_EQ(server.requestCount("/flag.png"), 1);
    EXPECT_EQ(server.requestCount("/fleet.bundle"), 1);
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
}
} // namespace
