// Node outputs at 64 x 64, pixels worked out by hand from each node's definition.
#include <cmath>
#include <functional>

#include "Kits/ProceduralTextures/Tests/ProcTexTestKit.h"

namespace
{
using namespace proctextest;

int To8(double v)
{
    return int(std::floor(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5));
}

// Texture coordinate of the centre of texel x at 64 texels.
double U(int x)
{
    return (x + 0.5) / 64.0;
}

struct Probe
{
    int x, y;
    int rgba[4]; // -1: not checked
};

struct NodeCase
{
    const char* name;
    // Builds the graph and answers the node the output shows.
    std::function<uint32_t(Graph&)> build;
    std::vector<Probe> probes;
};

uint32_t Constant(Graph& g, float r, float gr, float b, float a = 1.0f)
{
    return AddNode(g, NodeType::Constant, 0, {}, {{"color", {r, gr, b, a}}});
}

uint32_t Blend(Graph& g, uint16_t mode, float opacity = 1.0f)
{
    const uint32_t a = Constant(g, 0.2f, 0.4f, 0.6f), b = Constant(g, 0.5f, 0.5f, 0.5f);
    return AddNode(g, NodeType::Blend, mode, {a, b}, {{"opacity", {opacity}}});
}

uint32_t Ramp(Graph& g)
{
    return AddNode(g, NodeType::Gradient, 0, {}, {{"start", {0, 0.5f}}, {"end", {1, 0.5f}}});
}

const NodeCase kCases[] = {
    {"constant", [](Graph& g) { return Constant(g, 0.2f, 0.4f, 0.6f, 0.8f); }, {{5, 9, {51, 102, 153, 204}}}},
    {"gradient linear stops black, red at 0.5, white",
     [](Graph& g) {
         return AddNode(g, NodeType::Gradient, 0, {}, {},
                        {{0, {0, 0, 0, 1}}, {0.5f, {1, 0, 0, 1}}, {1, {1, 1, 1, 1}}});
     },
     {{10, 3, {To8(U(10) / 0.5), 0, 0, 255}},
      {31, 60, {To8(U(31) / 0.5), 0, 0, 255}},
      {40, 0, {255, To8((U(40) - 0.5) / 0.5), To8((U(40) - 0.5) / 0.5), 255}}}},
    {"gradient radial from the centre to the right edge",
     [](Graph& g) { return AddNode(g, NodeType::Gradient, 1, {}, {{"start", {0.5f, 0.5f}}, {"end", {1, 0.5f}}}); },
     {{32, 32, {To8(std::sqrt(2.0) * 0.5 / 64 / 0.5), -1, -1, 255}}, {0, 32, {To8((0.5 - U(0)) / 0.5), -1, -1, 255}}}},
    {"checker 8 x 8", [](Graph& g) { return AddNode(g, NodeType::Checker, 0, {}, {{"count", {8, 8}}}); },
     {{0, 0, {255, 255, 255, 255}}, {7, 7, {255, -1, -1, -1}}, {8, 0, {0, 0, 0, 255}}, {8, 8, {255, -1, -1, -1}},
      {63, 0, {0, -1, -1, -1}}}},
    {"stripes 4 with duty 0.25",
     [](Graph& g) { return AddNode(g, NodeType::Stripes, 0, {}, {{"count", {4}}, {"duty", {0.25f}}}); },
     {{0, 5, {255, -1, -1, -1}}, {3, 5, {255, -1, -1, -1}}, {4, 5, {0, -1, -1, -1}}, {15, 5, {0, -1, -1, -1}},
      {16, 5, {255, -1, -1, -1}}}},
    {"stripes horizontal",
     [](Graph& g) { return AddNode(g, NodeType::Stripes, 1, {}, {{"count", {2}}, {"duty", {0.5f}}}); },
     {{40, 0, {255, -1, -1, -1}}, {40, 16, {0, -1, -1, -1}}, {40, 32, {255, -1, -1, -1}}}},
    {"bricks 2 x 2, mortar a quarter brick (4 texels a side)",
     [](Graph& g) {
         return AddNode(g, NodeType::Bricks, 0, {},
                        {{"rows", {2}}, {"columns", {2}}, {"offset", {0}}, {"mortar", {0.25f}}, {"bevel", {0}}});
     },
     {{3, 10, {0, -1, -1, -1}},
      {4, 10, {255, -1, -1, -1}},
      {16, 3, {0, -1, -1, -1}},
      {16, 4, {255, -1, -1, -1}},
      {28, 16, {0, -1, -1, -1}},
      {27, 16, {255, -1, -1, -1}}}},
    {"bricks with bevel: height rises over the bevel width",
     [](Graph& g) {
         return AddNode(g, NodeType::Bricks, 0, {},
                        {{"rows", {2}}, {"columns", {2}}, {"offset", {0}}, {"mortar", {0.25f}}, {"bevel", {0.25f}}});
     },
     {{8, 16, {To8((8.5 / 32 - 0.125) / 0.25), -1, -1, -1}}, {16, 16, {255, -1, -1, -1}}}},
    {"bricks row offset shifts odd rows by half a brick",
     [](Graph& g) {
         return AddNode(g, NodeType::Bricks, 0, {},
                        {{"rows", {2}}, {"columns", {2}}, {"offset", {0.5f}}, {"mortar", {0.25f}}, {"bevel", {0}}});
     },
     {{1, 48, {255, -1, -1, -1}}, {16, 48, {0, -1, -1, -1}}}},
    {"blend mix", [](Graph& g) { return Blend(g, 0); }, {{1, 1, {128, 128, 128, 255}}}},
    {"blend mix at opacity 0.5", [](Graph& g) { return Blend(g, 0, 0.5f); }, {{1, 1, {To8(0.35), To8(0.45), To8(0.55), 255}}}},
    {"blend multiply", [](Graph& g) { return Blend(g, 1); }, {{1, 1, {To8(0.1), To8(0.2), To8(0.3), 255}}}},
    {"blend add", [](Graph& g) { return Blend(g, 2); }, {{1, 1, {To8(0.7), To8(0.9), 255, 255}}}},
    {"blend subtract", [](Graph& g) { return Blend(g, 3); }, {{1, 1, {0, 0, To8(0.1), 255}}}},
    {"blend screen", [](Graph& g) { return Blend(g, 4); }, {{1, 1, {To8(0.6), To8(0.7), To8(0.8), 255}}}},
    {"blend overlay", [](Graph& g) { return Blend(g, 5); }, {{1, 1, {To8(0.2), To8(0.4), To8(0.6), 255}}}},
    {"blend min", [](Graph& g) { return Blend(g, 6); }, {{1, 1, {To8(0.2), To8(0.4), To8(0.5), 255}}}},
    {"blend max", [](Graph& g) { return Blend(g, 7); }, {{1, 1, {To8(0.5), To8(0.5), To8(0.6), 255}}}},
    {"blend difference", [](Graph& g) { return Blend(g, 8); }, {{1, 1, {To8(0.3), To8(0.1), To8(0.1), 255}}}},
    {"blend through a checker mask",
     [](Graph& g) {
         const uint32_t a = Constant(g, 0.2f, 0.4f, 0.6f), b = Constant(g, 1, 0, 0);
         const uint32_t mask = AddNode(g, NodeType::Checker, 0, {}, {{"count", {2, 2}}});
         return AddNode(g, NodeType::Blend, 0, {a, b, mask});
     },
     {{0, 0, {255, 0, 0, 255}}, {40, 0, {To8(0.2), To8(0.4), To8(0.6), 255}}}},
    {"levels 0-0.5 with gamma 2 into 0.2-1",
     [](Graph& g) {
         const uint32_t in = Constant(g, 0.25f, 0.25f, 0.6f, 0.5f);
         return AddNode(g, NodeType::Levels, 0, {in},
                        {{"inLow", {0}}, {"inHigh", {0.5f}}, {"gamma", {2}}, {"outLow", {0.2f}}, {"outHigh", {1}}});
     },
     {{7, 7, {To8(0.2 + 0.8 * std::sqrt(0.5)), To8(0.2 + 0.8 * std::sqrt(0.5)), 255, 128}}}},
    {"gradient map of grey 0.25",
     [](Graph& g) {
         const uint32_t in = Constant(g, 0.25f, 0.25f, 0.25f);
         return AddNode(g, NodeType::GradientMap, 0, {in}, {}, {{0, {0, 0, 0, 1}}, {1, {1, 0.5f, 0, 0.5f}}});
     },
     {{3, 3, {To8(0.25), To8(0.125), 0, To8(1 - 0.5 * 0.25)}}}},
    {"invert keeps alpha",
     [](Graph& g) { return AddNode(g, NodeType::Invert, 0, {Constant(g, 0.2f, 0.4f, 0.6f, 0.5f)}); },
     {{0, 0, {To8(0.8), To8(0.6), To8(0.4), 128}}}},
    {"grayscale of red",
     [](Graph& g) { return AddNode(g, NodeType::Grayscale, 0, {Constant(g, 1, 0, 0)}); },
     {{0, 0, {To8(77.0 / 256), To8(77.0 / 256), To8(77.0 / 256), 255}}}},
    {"hsl turns red a third round to green",
     [](Graph& g) { return AddNode(g, NodeType::Hsl, 0, {Constant(g, 1, 0, 0)}, {{"hue", {1.0f / 3.0f}}}); },
     {{0, 0, {0, 255, 0, 255}}}},
    {"channels: red from blue of one node, green filled",
     [](Graph& g) {
         const uint32_t a = Constant(g, 0.1f, 0.2f, 0.3f, 0.4f), b = Constant(g, 0.9f, 0.8f, 0.7f, 0.6f);
         return AddNode(g, NodeType::Channels, 0, {a, kNoNode, b, a},
                        {{"from", {2, 0, 0, 3}}, {"fill", {0, 0.5f, 0, 0}}});
     },
     {{0, 0, {To8(0.3), 128, To8(0.9), To8(0.4)}}}},
    {"blur of an impulse spreads 1/9 over 3 x 3",
     [](Graph& g) {
         const uint32_t dot = AddNode(g, NodeType::Shape, 1, {},
                                      {{"size", {1.0f / 64}}, {"softness", {0}}, {"center", {32.5f / 64, 32.5f / 64}}});
         return AddNode(g, NodeType::Blur, 0, {dot}, {{"radius", {1.0f / 64}}});
     },
     {{32, 32, {To8(1.0 / 9), -1, -1, 255}},
      {31, 33, {To8(1.0 / 9), -1, -1, -1}},
      {33, 31, {To8(1.0 / 9), -1, -1, -1}},
      {30, 32, {0, -1, -1, -1}},
      {32, 34, {0, -1, -1, -1}}}},
    {"transform offset a quarter, wrapping",
     [](Graph& g) {
         const uint32_t half = AddNode(g, NodeType::Stripes, 0, {}, {{"count", {1}}, {"duty", {0.5f}}});
         return AddNode(g, NodeType::Transform, 0, {half}, {{"offset", {0.25f, 0}}});
     },
     {{0, 0, {0, -1, -1, -1}}, {15, 0, {0, -1, -1, -1}}, {16, 0, {255, -1, -1, -1}}, {47, 0, {255, -1, -1, -1}},
      {48, 0, {0, -1, -1, -1}}}},
    {"transform offset a quarter, clamping at the edge",
     [](Graph& g) {
         const uint32_t half = AddNode(g, NodeType::Stripes, 0, {}, {{"count", {1}}, {"duty", {0.5f}}});
         return AddNode(g, NodeType::Transform, 1, {half}, {{"offset", {0.25f, 0}}});
     },
     {{0, 0, {255, -1, -1, -1}}, {47, 0, {255, -1, -1, -1}}, {48, 0, {0, -1, -1, -1}}}},
    {"transform scale 2 about the centre shows the middle half",
     [](Graph& g) {
         const uint32_t half = AddNode(g, NodeType::Stripes, 0, {}, {{"count", {1}}, {"duty", {0.5f}}});
         return AddNode(g, NodeType::Transform, 0, {half}, {{"scale", {2, 1}}});
     },
     {{0, 0, {255, -1, -1, -1}}, {20, 0, {255, -1, -1, -1}}, {34, 0, {0, -1, -1, -1}}}},
    {"tile twice repeats the ramp",
     [](Graph& g) { return AddNode(g, NodeType::Tile, 0, {Ramp(g)}, {{"count", {2, 2}}}); },
     {{0, 0, {To8(U(0)), -1, -1, -1}}, {16, 0, {To8(U(32)), -1, -1, -1}}, {32, 0, {To8(U(0)), -1, -1, -1}},
      {48, 5, {To8(U(32)), -1, -1, -1}}}},
    {"normal of a ramp rising to the right tilts left",
     [](Graph& g) { return AddNode(g, NodeType::Normal, 0, {Ramp(g)}); },
     {{32, 32, {To8(0.5 - 0.5 / std::sqrt(2.0)), 128, To8(0.5 + 0.5 / std::sqrt(2.0)), 255}}}},
    {"normal of a ramp rising downwards tilts up",
     [](Graph& g) {
         const uint32_t ramp = AddNode(g, NodeType::Gradient, 0, {}, {{"start", {0.5f, 0}}, {"end", {0.5f, 1}}});
         return AddNode(g, NodeType::Normal, 0, {ramp}, {{"intensity", {0.5f}}});
     },
     {{20, 30, {128, To8(0.5 + 0.5 * 0.5 / std::sqrt(1.25)), To8(0.5 + 0.5 / std::sqrt(1.25)), 255}}}},
    {"shape disc", [](Graph& g) { return AddNode(g, NodeType::Shape, 0, {}, {{"softness", {0}}}); },
     {{32, 32, {255, -1, -1, -1}}, {0, 0, {0, -1, -1, -1}}, {32, 6, {255, -1, -1, -1}}, {32, 5, {0, -1, -1, -1}}}},
    {"shape ring is hollow",
     [](Graph& g) { return AddNode(g, NodeType::Shape, 2, {}, {{"softness", {0}}, {"thickness", {0.1f}}}); },
     {{32, 32, {0, -1, -1, -1}}, {32, 8, {255, -1, -1, -1}}}},
};

TEST(ProcTexNodes, PixelsMatchTheNodeDefinitions)
{
    for (const NodeCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Package package;
        package.graphs.push_back(MakeGraph("Case"));
        Graph& g = package.graphs[0];
        const uint32_t node = c.build(g);
        const uint32_t id = AddOutput(g, "out", node);
        Rig rig;
        rig.Start(package);
        const Delivered d = rig.ComputeOne(id);
        ASSERT_EQ(d.Width(), 64);
        ASSERT_EQ(d.Height(), 64);
        for (const Probe& p : c.probes)
            for (int k = 0; k < 4; ++k)
            {
                if (p.rgba[k] >= 0)
                {
                    EXPECT_NEAR(int(d.Pixel(p.x, p.y)[k]), p.rgba[k], 1)
                        << "texel " << p.x << ", " << p.y << " channel " << k;
                }
            }
    }
}

// The largest change between neighbours inside the picture and across each wrapped edge.
struct EdgeSteps
{
    int inside = 0;
    int acrossX = 0;
    int acrossY = 0;
};

EdgeSteps Steps(const Delivered& d)
{
    EdgeSteps s;
    const int w = d.Width(), h = d.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int v = d.Pixel(x, y)[0];
            const int right = d.Pixel((x + 1) % w, y)[0], down = d.Pixel(x, (y + 1) % h)[0];
            const int dx = std::abs(v - right), dy = std::abs(v - down);
            if (x + 1 < w)
                s.inside = std::max(s.inside, dx);
            else
                s.acrossX = std::max(s.acrossX, dx);
            if (y + 1 < h)
                s.inside = std::max(s.inside, dy);
            else
                s.acrossY = std::max(s.acrossY, dy);
        }
    return s;
}

struct SeededCase
{
    const char* name;
    std::function<uint32_t(Graph&)> build;
    bool tiles;
};

const SeededCase kSeeded[] = {
    {"noise",
     [](Graph& g) {
         return AddNode(g, NodeType::Noise, 0, {}, {{"scale", {3}}, {"octaves", {4}}});
     },
     true},
    {"noise with a non-integer lacunarity",
     [](Graph& g) {
         return AddNode(g, NodeType::Noise, 0, {}, {{"scale", {2.5f}}, {"lacunarity", {2.7f}}});
     },
     true},
    {"cells nearest distance",
     [](Graph& g) {
         return AddNode(g, NodeType::Cells, 0, {}, {{"scale", {5}}});
     },
     true},
    {"cells borders",
     [](Graph& g) {
         return AddNode(g, NodeType::Cells, 1, {}, {{"scale", {5}}});
     },
     true},
    {"cells random values",
     [](Graph& g) {
         return AddNode(g, NodeType::Cells, 2, {}, {{"scale", {5}}});
     },
     true},
    {"noise not tileable",
     [](Graph& g) {
         return AddNode(g, NodeType::Noise, 0, {}, {{"scale", {3.5f}}, {"tileable", {0}}});
     },
     false},
};

TEST(ProcTexNodes, NoiseAndCellsTileAndFollowTheSeed)
{
    for (const SeededCase& c : kSeeded)
    {
        SCOPED_TRACE(c.name);
        Package package;
        package.graphs.push_back(MakeGraph("Seeded"));
        Graph& g = package.graphs[0];
        const uint32_t id = AddOutput(g, "out", c.build(g));
        const uint32_t seedId = g.inputs[1].id;
        Rig rig;
        rig.Start(package);
        const Delivered first = rig.ComputeOne(id);
        const EdgeSteps steps = Steps(first);
        EXPECT_GT(steps.inside, 0);
        if (c.tiles)
        {
            // Opposite edges continue: the step across the wrap is no larger than the steps inside.
            EXPECT_LE(steps.acrossX, steps.inside);
            EXPECT_LE(steps.acrossY, steps.inside);
        }
        else
            EXPECT_GT(std::max(steps.acrossX, steps.acrossY), steps.inside);
        ASSERT_EQ(rig.SetInts(seedId, kSubstanceInputInt, {1}), 0);
        const Delivered other = rig.ComputeOne(id);
        size_t differing = 0;
        for (size_t i = 0; i < first.bytes.size(); i += 4)
            differing += first.bytes[i] != other.bytes[i];
        EXPECT_GT(differing, first.bytes.size() / 4 / 4) << "another seed gives another picture";
        ASSERT_EQ(rig.SetInts(seedId, kSubstanceInputInt, {0}), 0);
        EXPECT_EQ(rig.ComputeOne(id).bytes, first.bytes) << "the same seed gives the same bytes";
    }
}

TEST(ProcTexNodes, TimeScrollsANoise)
{
    Package package;
    package.graphs.push_back(MakeGraph("Scroll"));
    Graph& g = package.graphs[0];
    const uint32_t time = AddInput(g, "$time", kSubstanceKindFloat, {0});
    const uint32_t noise = AddNode(g, NodeType::Noise, 0, {}, {{"scale", {4}}});
    // offset x = $time * 0.25: at time 1 the picture moves a quarter (16 texels) to the left.
    Bind(g, noise, ParamSlot(NodeType::Noise, 5), time, 0, 0.25f, 0.0f);
    const uint32_t id = AddOutput(g, "out", noise);
    Rig rig;
    rig.Start(package);
    const Delivered still = rig.ComputeOne(id);
    ASSERT_EQ(rig.SetFloats(g.inputs[time].id, kSubstanceInputFloat, {1.0f}), 0);
    const Delivered moved = rig.ComputeOne(id);
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 5)
            EXPECT_NEAR(int(moved.Pixel(x, y)[0]), int(still.Pixel((x + 16) % 64, y)[0]), 1) << x << ", " << y;
}

TEST(ProcTexNodes, ImageInputIsSampledWithWrapping)
{
    Package package;
    package.graphs.push_back(MakeGraph("Picture", 1)); // 2 x 2: texel centres meet the image's
    Graph& g = package.graphs[0];
    const uint32_t input = AddInput(g, "photo", kSubstanceKindImage);
    const uint32_t node = AddNode(g, NodeType::Image, 0, {});
    Bind(g, node, 0, input);
    const uint32_t id = AddOutput(g, "out", node);
    Rig rig;
    rig.Start(package);
    // Before a value the node is opaque black.
    EXPECT_EQ(rig.ComputeOne(id).bytes, std::vector<uint8_t>({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    // Rows of 12 bytes (4 padding) for a 2 x 2 image.
    const uint8_t pixels[24] = {10, 20, 30, 40, 50, 60, 70, 80, 0, 0, 0, 0, 90, 100, 110, 120, 130, 140, 150, 160};
    const SubstanceImageDesc image{2, 2, pixels, 12};
    const int32_t index = rig.InputIndex(g.inputs[input].id);
    ASSERT_GE(index, 0);
    EXPECT_EQ(SubstanceEngine::HandleOpC(rig.handle, 0, uint32_t(index), kSubstanceInputFloat, &image, nullptr),
              kSubstanceErrorTypeMismatch);
    ASSERT_EQ(SubstanceEngine::HandleOpC(rig.handle, 0, uint32_t(index), kSubstanceInputImage, &image, nullptr), 0);
    const Delivered d = rig.ComputeOne(id);
    EXPECT_EQ(d.bytes, std::vector<uint8_t>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160}));
}
} // namespace
