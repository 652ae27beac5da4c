// quellin-proctex end to end: the sample graphs against their golden PNGs through
// quellin-imagediff, and the exit status and messages of bad command lines and packages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Tests/Support/ChildProcess.h"
#include "Tools/ImageDiff/ImageDiff.h"

namespace
{
namespace fs = std::filesystem;

const std::string kSamples = std::string(QUELLIN_PROCTEX_SAMPLES) + "/Samples.json";

class ProcTexTool : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("quellin_proctex_tool_" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "home");
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    // Runs the tool with `arguments`; its output lands in `output`.
    int Run(std::vector<std::string> arguments, std::string& output)
    {
        arguments.insert(arguments.begin(), QUELLIN_PROCTEX_PROGRAM);
        const int status = RunChildProgram(arguments, m_Folder / "output.txt", m_Folder / "home");
        output = ReadWholeFile(m_Folder / "output.txt");
        return status;
    }

    fs::path m_Folder;
};

TEST_F(ProcTexTool, SampleGraphsMatchTheirGoldenImages)
{
    struct Sample
    {
        const char* graph;
        std::vector<const char*> outputs;
    };
    const Sample samples[] = {{"Planks", {"diffuse", "normal", "height"}},
                              {"Stone", {"diffuse", "normal", "roughness"}},
                              {"Badge", {"diffuse"}}};
    for (const Sample& s : samples)
    {
        SCOPED_TRACE(s.graph);
        std::string output;
        ASSERT_EQ(Run({kSamples, "--graph", s.graph, "--size", "128", "--out", (m_Folder / "out").string()}, output), 0)
            << output;
        for (const char* name : s.outputs)
        {
            const std::string file = std::string(s.graph) + "_" + name + ".png";
            const fs::path golden = fs::path(QUELLIN_PROCTEX_SAMPLES) / file;
            std::string report;
            const int status =
                RunChildProgram({QUELLIN_IMAGEDIFF_PROGRAM, (m_Folder / "out" / file).string(), golden.string()},
                                m_Folder / "diff.txt", m_Folder / "home");
            EXPECT_EQ(status, 0) << file << ": " << ReadWholeFile(m_Folder / "diff.txt");
        }
    }
}

TEST_F(ProcTexTool, SameBytesEveryRunAndSettingsChangeThePicture)
{
    std::string output;
    const std::string first = (m_Folder / "first").string(), second = (m_Folder / "second").string();
    ASSERT_EQ(Run({kSamples, "--graph", "Stone", "--size", "64", "--out", first}, output), 0) << output;
    ASSERT_EQ(Run({kSamples, "--graph", "Stone", "--size", "64", "--out", second}, output), 0) << output;
    EXPECT_EQ(ReadWholeFile(fs::path(first) / "Stone_diffuse.png"),
              ReadWholeFile(fs::path(second) / "Stone_diffuse.png"));
    ASSERT_EQ(
        Run({kSamples, "--graph", "Stone", "--size", "64", "--time", "1.5", "--set", "style=Flags", "--out", second},
            output),
        0)
        << output;
    DiffImage a, b;
    ASSERT_EQ(ReadDiffImage((fs::path(first) / "Stone_diffuse.png").string(), a), "");
    ASSERT_EQ(ReadDiffImage((fs::path(second) / "Stone_diffuse.png").string(), b), "");
    EXPECT_FALSE(CompareImages(a, b).matches) << "$time scrolls the dirt";
    ASSERT_EQ(Run({kSamples, "--graph", "Planks", "--size", "32", "--seed", "5", "--set", "tint=0.2,0.3,0.9", "--set",
                   "rows=4", "--format", "pvrtc", "--out", second},
                  output),
              0)
        << output;
    EXPECT_NE(output.find("Planks_diffuse.png 32x32 pvrtc"), std::string::npos) << output;
    ASSERT_EQ(ReadDiffImage((fs::path(second) / "Planks_diffuse.png").string(), b), "");
    EXPECT_EQ(b.width, 32);
}

TEST_F(ProcTexTool, BadInputExitsTwoNamingFileAndMember)
{
    const fs::path bad = m_Folder / "bad.json";
    std::ofstream(bad) << R"({"graphs": [{"name": "G", "nodes": [{"name": "x", "type": "fractal"}],
                                           "outputs": [{"name": "o", "usage": "diffuse", "node": "x"}]}]})";
    struct Case
    {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{bad.string(), "--graph", "G"}, bad.string() + ": graph 'G', nodes.x.type: unknown node type 'fractal'"},
        {{(m_Folder / "missing.json").string(), "--graph", "G"}, "missing.json: cannot be read"},
        {{kSamples, "--graph", "Nope"}, "--graph: no graph 'Nope' (graphs: Planks, Stone, Badge)"},
        {{kSamples, "--graph", "Planks", "--set", "rows=abc"}, "graph 'Planks', --set rows: 'abc' is not an integer"},
        {{kSamples, "--graph", "Planks", "--set", "tint=1,2"}, "--set tint: expects 3 number(s)"},
        {{kSamples, "--graph", "Planks", "--set", "colour=1"}, "--set colour: no such input"},
        {{kSamples, "--graph", "Stone", "--set", "style=Marble"}, "--set style: expects one of Cobbles, Flags"},
        {{kSamples, "--graph", "Planks", "--time", "2"}, "--time: the graph has no $time input"},
        {{kSamples, "--graph", "Planks", "--size", "100"}, "--size: '100' is not a power of two from 1 to 2048"},
        {{kSamples, "--graph", "Planks", "--format", "etc"}, "--format: 'etc' is not rgba, dxt1, dxt5 or pvrtc"},
        {{kSamples, "--graph"}, "--graph needs a value"},
        {{kSamples}, "usage: quellin-proctex"},
    };
    for (const Case& c : cases)
    {
        std::string output;
        EXPECT_EQ(Run(c.arguments, output), 2) << c.message;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    std::string output;
    EXPECT_EQ(Run({"--help"}, output), 0);
    EXPECT_NE(output.find("usage: quellin-proctex"), std::string::npos);
}
} // namespace
