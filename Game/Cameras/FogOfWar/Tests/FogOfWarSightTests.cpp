// The sight computation on small hand-made grids: rounding and clamping, height bytes, line of
// sight over walls, the three reveal modes (bounds, edges, the cached mask), the blur with its edge
// weights and its alternating arrays, and the explored accumulation.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Game/Cameras/FogOfWar/Tests/FogGrid.h"

namespace FogTest
{
namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::string Rows(std::initializer_list<const char*> rows)
{
    std::string out;
    for (const char* row : rows)
        (out += row) += '\n';
    return out;
}
} // namespace

class FogOfWarSight : public FogGrid
{
};

TEST_F(FogOfWarSight, NearestHalvesToEvenAndClampsOutsideNumbers)
{
    const struct
    {
        float v;
        int32_t expected;
    } cases[] = {{0.5f, 0}, {1.5f, 2},        {2.5f, 2},           {-0.5f, 0},      {-1.5f, -2},  {2.49f, 2},
                 {kNaN, 0}, {1e20f, 1 << 30}, {-kInf, -(1 << 30)}, {kInf, 1 << 30}, {127.5f, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(FogOfWar::Nearest(c.v), c.expected) << c.v;
}

TEST_F(FogOfWarSight, HeightBytesScaleTheAbsoluteHeightByTheSpanAndClamp)
{
    Make(8, 8, 100.0f);
    fog->heightRange = QuellinEngine::Vector2{20, 120}; // the lower end is not subtracted
    const struct
    {
        float y;
        int32_t expected;
    } cases[] = {{0, 0}, {50, 128}, {100, 255}, {-5, 0}, {400, 255}, {kNaN, 0}, {kInf, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(fog->HeightToByte(c.y), c.expected) << c.y;
}

TEST_F(FogOfWarSight, LineOfSightComparesEachCellOnTheWayWithTheSightLine)
{
    // Eye at (2, 6), target (8, 6) on the ground, one wall cell at (5, 6) halfway.
    const struct
    {
        int32_t eye, wall, tolerance;
        bool visible;
    } cases[] = {
        {0, 10, 0, false},                     // a wall above a line on the ground
        {0, 0, 0, true},    {20, 10, 0, true}, // the line is at 10 halfway: equal does not block
        {20, 11, 0, false}, {20, 11, 1, true}, {0, 3, 3, true}, {0, 4, 3, false},
    };
    for (const auto& c : cases)
    {
        Make(12);
        SetHeight(5, 6, c.wall);
        EXPECT_EQ(fog->HasLineOfSight(2, 6, 8, 6, c.eye, c.tolerance, 6.0f), c.visible)
            << "eye " << c.eye << " wall " << c.wall << " tolerance " << c.tolerance;
    }
    Make(12);
    SetHeight(8, 6, 200);
    EXPECT_TRUE(fog->HasLineOfSight(2, 6, 8, 6, 0, 0, 6.0f)) << "the target itself is never tested";
    SetHeight(2, 6, 200);
    EXPECT_FALSE(fog->HasLineOfSight(2, 6, 8, 6, 0, 0, 6.0f)) << "the start cell is tested";
    EXPECT_TRUE(fog->HasLineOfSight(4, 4, 4, 4, 0, 0, 0.0f)) << "a walk of no steps reaches its target";
}

TEST_F(FogOfWarSight, CircleAndLiveSightMarkTheSameDiscOnFlatGround)
{
    const std::string disc =
        Rows({"............", "............", "............", "....#####...", "....#####...", "....#####...",
              "....#####...", "....#####...", "............", "............", "............", "............"});
    for (const int32_t mode : {FogOfWar::kCircle, FogOfWar::kLiveSight, 7})
    {
        Make(12);
        RevealOnce(Eye(mode, Vector3{6, 0, 6}, 0, 3));
        EXPECT_EQ(Picture(), disc) << "mode " << mode;
    }
    // Circle sets the red byte alone; the sight modes write white.
    Make(12);
    RevealOnce(Eye(FogOfWar::kCircle, Vector3{6, 0, 6}, 0, 3));
    EXPECT_EQ(Cell(6, 6).g, 0);
    Make(12);
    RevealOnce(Eye(FogOfWar::kLiveSight, Vector3{6, 0, 6}, 0, 3));
    EXPECT_EQ(Cell(6, 6).g, 255);
    EXPECT_EQ(Cell(6, 6).a, 255);
}

TEST_F(FogOfWarSight, OnlyCircleAndCachedSightReachTheLastRowAndColumn)
{
    const struct
    {
        int32_t mode;
        bool lastCell;
    } cases[] = {{FogOfWar::kCircle, true}, {FogOfWar::kCachedSight, true}, {FogOfWar::kLiveSight, false}};
    for (const auto& c : cases)
    {
        Make(12);
        RevealOnce(Eye(c.mode, Vector3{11.6f, 0, 11.6f}, 0, 2));
        EXPECT_EQ(Red(11, 11) == 255, c.lastCell) << "mode " << c.mode;
        EXPECT_EQ(Red(10, 10), 255) << "mode " << c.mode;
    }
}

TEST_F(FogOfWarSight, AWallHidesWhatLiesBehindItButNotItselfNorTheInnerRing)
{
    Make(12);
    for (int32_t z = 0; z < 12; ++z)
        SetHeight(5, z, 10);
    RevealOnce(Eye(FogOfWar::kLiveSight, Vector3{2, 0, 6}, 0, 9));
    for (int32_t z = 0; z < 11; ++z)
        for (int32_t x = 0; x < 11; ++x)
        {
            const int32_t q = (x - 2) * (x - 2) + (z - 6) * (z - 6);
            EXPECT_EQ(Red(x, z) == 255, x <= 5 && q < 81) << x << "," << z;
        }
    // With an inner radius of 2 the walls inside it are seen past: the sight line starts at its edge.
    Make(12);
    SetHeight(3, 6, 255);
    RevealOnce(Eye(FogOfWar::kLiveSight, Vector3{2, 0, 6}, 2, 9));
    EXPECT_EQ(Red(3, 6), 255) << "inside the inner ring";
    EXPECT_EQ(Red(6, 6), 255) << "the line starts at (4, 6), beyond the wall";
    RevealOnce(Eye(FogOfWar::kLiveSight, Vector3{2, 0, 6}, 0, 9));
    EXPECT_EQ(Red(6, 6), 0) << "without the inner ring the wall hides it";
    // A high eye sees over a low wall.
    Make(12);
    for (int32_t z = 0; z < 12; ++z)
        SetHeight(5, z, 10);
    RevealOnce(Eye(FogOfWar::kLiveSight, Vector3{2, 40, 6}, 0, 9));
    EXPECT_EQ(Red(8, 6), 255);
}

TEST_F(FogOfWarSight, ACachedSightKeepsItsMaskWhenMovedUntilItIsInvalidated)
{
    Make(16);
    Ref<FogOfWar::Revealer> eye = Eye(FogOfWar::kCachedSight, Vector3{4, 0, 4}, 0, 2);
    RevealOnce(eye);
    EXPECT_TRUE(eye->sightValid);
    EXPECT_EQ(eye->maskSize, 4);
    EXPECT_EQ(eye->maskX, 2);
    EXPECT_EQ(eye->maskZ, 2);
    Ref<scriptrt::Array<bool>> mask = eye->sightMask;
    EXPECT_EQ(Red(4, 4), 255);
    EXPECT_EQ(Red(5, 5), 255);
    eye->position = Vector3{10, 0, 10};
    RevealOnce(eye);
    EXPECT_EQ(Red(4, 4), 255) << "the old area stays revealed";
    EXPECT_EQ(Red(10, 10), 0);
    eye->sightValid = false;
    RevealOnce(eye);
    EXPECT_EQ(Red(4, 4), 0);
    EXPECT_EQ(Red(10, 10), 255);
    EXPECT_TRUE(ReferenceEquals(eye->sightMask, mask)) << "a mask of the same size is reused";
    eye->outerRadius = 3;
    eye->sightValid = false;
    RevealOnce(eye);
    EXPECT_EQ(eye->maskSize, 6);
    EXPECT_EQ(eye->sightMask->get_Length(), 36);
}

TEST_F(FogOfWarSight, OutsideRadiiRevealNothingOrTheGridWithoutHugeMasks)
{
    const float radii[] = {kNaN, kInf, 1e30f, -5.0f};
    for (const float R : radii)
        for (const int32_t mode : {FogOfWar::kCircle, FogOfWar::kCachedSight, FogOfWar::kLiveSight})
        {
            Make(8);
            Ref<FogOfWar::Revealer> eye = Eye(mode, Vector3{4, 0, 4}, 0, R);
            RevealOnce(eye);
            if (eye->sightMask != nullptr)
            {
                EXPECT_LE(eye->sightMask->get_Length(), 64 * 64) << R;
            }
        }
}

TEST_F(FogOfWarSight, OneBlurPassSpreadsACellOverItsNeighboursAndWeighsEdgesTwice)
{
    Make(8);
    Cell(3, 3).r = 255;
    Cell(0, 0).r = 255;
    (*fog->scratchCells)[5 + 5 * 8].g = 77;
    Ref<FogOfWar::CellArray> former = fog->scratchCells;
    fog->Blur();
    EXPECT_TRUE(ReferenceEquals(fog->currentCells, former)) << "after a pass current and scratch trade places";
    const std::string expected =
        Rows({"........", "........", "........", "..+++...", "..+++...", "..+++...", "++......", "++......"});
    EXPECT_EQ(Picture(), expected);
    for (int32_t z = 2; z <= 4; ++z)
        for (int32_t x = 2; x <= 4; ++x)
            EXPECT_EQ(Red(x, z), 28) << x << "," << z;
    EXPECT_EQ(Red(0, 0), 113); // four of the nine summed cells are the corner
    EXPECT_EQ(Red(1, 0), 56);
    EXPECT_EQ(Red(0, 1), 56);
    EXPECT_EQ(Red(1, 1), 28);
    EXPECT_EQ(Cell(5, 5).g, 77) << "the destination keeps its own green byte";
}

TEST_F(FogOfWarSight, ExploredBytesFollowTheLargestRedByte)
{
    Make(8);
    const struct
    {
        uint8_t r, g, expected;
    } cases[] = {{200, 100, 200}, {100, 200, 200}, {0, 0, 0}, {255, 254, 255}};
    for (int32_t i = 0; i < 4; ++i)
    {
        Cell(i, 0).r = cases[i].r;
        Cell(i, 0).g = cases[i].g;
    }
    fog->AccumulateExplored();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Cell(i, 0).g, cases[i].expected) << i;
}
} // namespace FogTest
