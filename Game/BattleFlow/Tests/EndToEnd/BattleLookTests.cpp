// The battle as a player sees it: the seeded quick battle on OpenSea run headless on Mesa's
// llvmpipe at 320x180 (the smallest 16:9 screen where the fleets, the banner and the HUD still
// show; llvmpipe shades on one core, so pixels are most of a frame's cost), drawn through the
// battle camera, captured at frames of its opening (the fleets on the sea under the sky as the
// first unit is chosen, then the camera closing on the acting units), and once in the boot scene
// before it (its backdrop). One run gives every capture, and one test checks them all: each
// capture is compared with its reference (look/frame-NNNNNN.png, within the render scenes'
// tolerance) and checked for what any frame of a battle must show: many colours, ships on the sea
// and, while the camera looks at the horizon, the sky above it; the fog of war darkens what the
// side on turn cannot see. Drawing changes nothing of the rules: the turn log the run prints is the
// start of seed 7's kept log. QUELLIN_UPDATE_BATTLE_LOOK=1 writes the captures as the references
// instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"
#include "Tools/ImageDiff/ImageDiff.h"

namespace fs = std::filesystem;

namespace
{
// The frames captured and the last one run: the opening of the battle, bounded so the run stays
// well under a minute on two cores.
const std::vector<int> kFrames = {150, 300, 450, 600};
// A frame of the boot scene, before the battle loads: its backdrop.
constexpr int kBootFrame = 10;
constexpr const char* kFrameList = "10,150,300,450,600";
constexpr const char* kLastFrame = "601";
// The screen the run draws, in pixels.
constexpr int kWidth = 320, kHeight = 180;

const fs::path kReferences = fs::path(QUELLIN_BATTLE_GOLDEN_FOLDER) / "look";

struct Pixel
{
    int r, g, b;
};
Pixel At(const DiffImage& image, int x, int y)
{
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// The error material's magenta, also darkened by the fog of war or hazed: red and blue alike and
// well above green. Nothing of the battle's own look has that colour.
bool IsErrorMagenta(const Pixel& p)
{
    return p.r > 2 * p.g + 40 && p.b > 2 * p.g + 40 && std::abs(p.r - p.b) < 48;
}

class CameraController : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-battle-look-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        s_DataProblem = ProvideProjectData(s_Root / "bundle" / "Data");
        if (!s_DataProblem.empty())
            return;
        fs::create_directories(s_Root / "run" / "home");
        fs::create_directories(s_Root / "captures");
        s_Status = RunChildProgram({QUELLIN_PLAYER_PROGRAM,
                                    "-bundle",
                                    (s_Root / "bundle").string(),
                                    "-headless",
                                    "-screen",
                                    std::to_string(kWidth) + "x" + std::to_string(kHeight) + "@1",
                                    "-clock",
                                    "virtual",
                                    "-container",
                                    (s_Root / "run" / "container").string(),
                                    "-QuickBattle",
                                    "OpenSea",
                                    "-BattleSeed",
                                    "7",
                                    "-BattleRounds",
                                    "12",
                                    "-frames",
                                    kLastFrame,
                                    "-screenshot",
                                    (s_Root / "captures").string(),
                                    "-screenshot-frames",
                                    kFrameList},
                                   s_Root / "run" / "output.txt", s_Root / "run" / "home");
        for (const std::string& line : SplitLines(ReadWholeFile(s_Root / "run" / "output.txt")))
            if (line.rfind("[battle] ", 0) == 0)
                s_BattleLog += line + "\n";
    }
    // The captures stay for a look when any test of the suite failed (the suite's own teardown
    // cannot ask the tests, which have ended by then).
    static void TearDownTestSuite()
    {
        if (!s_AnyFailed)
            fs::remove_all(s_Root);
    }
    void SetUp() override
    {
        ASSERT_EQ(s_DataProblem, "");
        ASSERT_EQ(s_Status, 0) << ReadWholeFile(s_Root / "run" / "output.txt");
    }
    void TearDown() override { s_AnyFailed = s_AnyFailed || HasFailure(); }

public:
    static fs::path Capture(int frame)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%06d.png", frame);
        return s_Root / "captures" / name;
    }

protected:
    static fs::path s_Root;
    static std::string s_DataProblem;
    static int s_Status;
    static std::string s_BattleLog;
    static bool s_AnyFailed;
};

fs::path CameraController::s_Root;
std::string CameraController::s_DataProblem;
int CameraController::s_Status = -1;
std::string CameraController::s_BattleLog;
bool CameraController::s_AnyFailed = false;

// What every frame shows whatever the references hold: the frame is drawn (no black screen, many
// colours), nothing is drawn with the error material, the sea fills its lower part, ships stand
// out of the sea, and while the camera sees the horizon the sky lies above it, lighter than the
// water.
void ExpectEveryFrameShowsTheSeaAndShipsAndTheSkyAboveTheHorizon()
{
    for (int frame : kFrames)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        DiffImage image;
        ASSERT_EQ(ReadDiffImage(CameraController::Capture(frame).string(), image), "");
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        std::set<std::tuple<int, int, int>> colours;
        int shipPixels = 0;
        int magenta = 0, magentaX = 0, magentaY = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const Pixel p = At(image, x, y);
                colours.insert({p.r, p.g, p.b});
                // Sea and sky are blue; hulls, decks and upperworks are grey or brown.
                if (p.r + 8 >= p.b)
                    ++shipPixels;
                if (IsErrorMagenta(p) && magenta++ == 0)
                    magentaX = x, magentaY = y;
            }
        // Under the fog of war (the camera over ships of the side not on turn) a frame keeps fewer.
        EXPECT_GT(colours.size(), 200u);
        EXPECT_GT(shipPixels, 100);
        EXPECT_EQ(magenta, 0) << "pixels of the error material, the first at " << magentaX << "," << magentaY;
        const Pixel bottom = At(image, image.width / 2, image.height - 1);
        EXPECT_GT(bottom.b, bottom.r + 40) << "the sea at the bottom";
        const Pixel top = At(image, image.width / 2, 0);
        const bool horizon = top.r + top.g + top.b > bottom.r + bottom.g + bottom.b + 120;
        if (frame == kFrames.front())
        {
            EXPECT_TRUE(horizon) << "the opening looks over the fleets to the horizon";
            EXPECT_GT(colours.size(), 1000u);
        }
        if (horizon)
        {
            EXPECT_GT(top.b, top.r) << "a blue sky above the horizon";
        }
    }
}

// The boot scene is drawn too: the harbour backdrop (a ship on the sea under the sky), not black.
void ExpectTheBootSceneShowsItsBackdrop()
{
    DiffImage image;
    ASSERT_EQ(ReadDiffImage(CameraController::Capture(kBootFrame).string(), image), "");
    std::set<std::tuple<int, int, int>> colours;
    int magenta = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const Pixel p = At(image, x, y);
            colours.insert({p.r, p.g, p.b});
            magenta += IsErrorMagenta(p) ? 1 : 0;
        }
    EXPECT_GT(colours.size(), 1000u);
    EXPECT_EQ(magenta, 0);
    const Pixel top = At(image, image.width / 2, 0);
    const Pixel bottom = At(image, image.width / 2, image.height - 1);
    EXPECT_GT(top.b, top.r + 40) << "the sky overhead";
    EXPECT_GT(bottom.b, bottom.r + 40) << "the sea below";
    EXPECT_GT(top.r + top.g + top.b, 150) << "not black";
}

// Each capture of the opening against its reference, or written as it with `update`.
void ExpectTheOpeningAsItsReferencesShowIt(bool update)
{
    for (int frame : kFrames)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const fs::path capture = CameraController::Capture(frame);
        const fs::path reference = kReferences / capture.filename();
        if (update)
        {
            fs::create_directories(kReferences);
            fs::copy_file(capture, reference, fs::copy_options::overwrite_existing);
            continue;
        }
        DiffImage got, want;
        ASSERT_EQ(ReadDiffImage(capture.string(), got), "");
        ASSERT_EQ(ReadDiffImage(reference.string(), want), "") << "make it with QUELLIN_UPDATE_BATTLE_LOOK=1";
        const ImageComparison result = CompareImages(got, want);
        EXPECT_TRUE(result.matches) << DescribeComparison(got, want, result) << "; the capture is " << capture;
    }
}

// The captures against their references; what every frame shows whatever the references hold;
// the boot scene's backdrop; and the turn log, which drawing leaves as it is.
TEST_F(CameraController, TheOpeningIsDrawnAsItsReferencesShowIt)
{
    const bool update = std::getenv("QUELLIN_UPDATE_BATTLE_LOOK") != nullptr;
    ExpectTheOpeningAsItsReferencesShowIt(update);
    ExpectEveryFrameShowsTheSeaAndShipsAndTheSkyAboveTheHorizon();
    ExpectTheBootSceneShowsItsBackdrop();
    // Drawing changes nothing of the turn log.
    const std::string kept = ReadWholeFile(fs::path(QUELLIN_BATTLE_GOLDEN_FOLDER) / "OpenSea-seed7.log");
    ASSERT_FALSE(s_BattleLog.empty());
    EXPECT_EQ(kept.compare(0, s_BattleLog.size(), s_BattleLog), 0) << s_BattleLog;
    if (update)
        GTEST_SKIP() << "rewrote the references in " << kReferences;
}
} // namespace
