// The render engine: delivery, descriptors, input values and hints, the output queue, the
// picture cache and its budget, worker threads and release while computing.
#include <atomic>
#include <future>
#include <thread>

#include "Kits/ProceduralTextures/Tests/ProcTexTestKit.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
using namespace proctextest;

// Two outputs: "rough" = levels(noise) with its gain bound to input "contrast"; "tiles" =
// invert(checker). The input feeds only the first.
struct TwoOutputs
{
    Package package;
    uint32_t rough, tiles, contrast;
};

TwoOutputs MakeTwoOutputs()
{
    TwoOutputs t;
    t.package.graphs.push_back(MakeGraph("Two"));
    Graph& g = t.package.graphs[0];
    const uint32_t contrast = AddInput(g, "contrast", kSubstanceKindFloat, {1.0f});
    t.contrast = g.inputs[contrast].id;
    const uint32_t noise = AddNode(g, NodeType::Noise, 0, {}, {{"scale", {4}}});
    const uint32_t levels = AddNode(g, NodeType::Levels, 0, {noise});
    Bind(g, levels, ParamSlot(NodeType::Levels, 1), contrast); // inHigh
    const uint32_t checker = AddNode(g, NodeType::Checker, 0, {});
    const uint32_t invert = AddNode(g, NodeType::Invert, 0, {checker});
    t.rough = AddOutput(g, "rough", levels, ChannelMode::Red);
    t.tiles = AddOutput(g, "tiles", invert, ChannelMode::Rgb);
    return t;
}

TEST(SubstanceEngine, OnlyPushedOutputsArriveWithTheirDescriptor)
{
    const TwoOutputs t = MakeTwoOutputs();
    Rig rig;
    rig.Start(t.package);
    const std::vector<Delivered> d = rig.Compute({t.tiles});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].id, t.tiles);
    EXPECT_EQ(d[0].Width(), 64);
    EXPECT_EQ(d[0].Height(), 64);
    EXPECT_EQ(d[0].Format(), kSubstanceFormatRGBA8);
    EXPECT_EQ(d[0].Mips(), 1);
    EXPECT_EQ(d[0].descriptor >> 56, 0u);
    EXPECT_EQ((d[0].descriptor >> 40) & 0xFF, 0u);
    EXPECT_EQ(d[0].bytes.size(), 64u * 64u * 4u);
    // Nothing pushed: nothing computed.
    rig.delivered.clear();
    EXPECT_EQ(SubstanceEngine::HandleCompute(rig.handle, 0), 0);
    EXPECT_TRUE(rig.delivered.empty());
}

TEST(SubstanceEngine, DescriptorsOfFormatsSizesAndMipChains)
{
    struct Case
    {
        int32_t format;
        int32_t log2W, log2H;
        int32_t mipmaps;
        size_t bytes;
        int32_t mips;
    };
    // PVRTC levels hold at least 2 x 2 blocks; DXT levels at least one block.
    const Case cases[] = {
        {kSubstanceFormatRGBA8, 3, 2, 0, 8 * 4 * 4, 1},  {kSubstanceFormatRGBA8, 2, 1, 1, (8 + 2 + 1) * 4, 3},
        {kSubstanceFormatDXT1, 3, 3, 0, 4 * 8, 1},       {kSubstanceFormatDXT5, 3, 3, 1, (4 + 1 + 1 + 1) * 16, 4},
        {kSubstanceFormatPVRTC4, 4, 3, 0, 4 * 2 * 8, 1}, {kSubstanceFormatPVRTC4, 3, 3, 1, 4 * 4 * 8, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " at " << c.log2W << ", " << c.log2H);
        Package package;
        package.graphs.push_back(MakeGraph("Formats"));
        Graph& g = package.graphs[0];
        const uint32_t source = AddOutput(g, "checker", AddNode(g, NodeType::Checker, 0, {}));
        Rig rig;
        rig.StartLinker();
        ASSERT_EQ(rig.Push(package), 0);
        SubstanceLinkerChannel channels[4];
        for (int k = 0; k < 4; ++k)
            channels[k] = {source, k, 0.0f, 1.0f};
        uint32_t id = 0;
        ASSERT_EQ(SubstanceLinker::HandleCreateOutput(rig.linker, c.format, c.mipmaps, kSubstanceCreateOutputChannels,
                                                      channels, 0, &id),
                  0);
        ASSERT_EQ(rig.Link({id}), 0);
        ASSERT_EQ(rig.SetInts(g.inputs[0].id, kSubstanceInputInt2, {c.log2W, c.log2H}), 0);
        const Delivered d = rig.ComputeOne(id);
        EXPECT_EQ(d.Width(), 1 << c.log2W);
        EXPECT_EQ(d.Height(), 1 << c.log2H);
        EXPECT_EQ(d.Format(), c.format);
        EXPECT_EQ(d.Mips(), c.mips);
        EXPECT_EQ(d.bytes.size(), c.bytes);
    }
}

TEST(SubstanceEngine, MipLevelsAreTwoByTwoBoxes)
{
    Package package;
    package.graphs.push_back(MakeGraph("Mips", 3));
    Graph& g = package.graphs[0];
    const uint32_t ramp = AddNode(g, NodeType::Gradient, 0, {}, {{"start", {0, 0}}, {"end", {1, 1}}});
    const uint32_t source = AddOutput(g, "ramp", ramp);
    Rig rig;
    rig.StartLinker();
    ASSERT_EQ(rig.Push(package), 0);
    SubstanceLinkerChannel channels[4];
    for (int k = 0; k < 4; ++k)
        channels[k] = {source, k, 0.0f, 1.0f};
    uint32_t id = 0;
    ASSERT_EQ(SubstanceLinker::HandleCreateOutput(rig.linker, 0, 1, kSubstanceCreateOutputChannels, channels, 0, &id),
              0);
    ASSERT_EQ(rig.Link({id}), 0);
    const Delivered d = rig.ComputeOne(id);
    ASSERT_EQ(d.Mips(), 4);
    const uint8_t* level0 = d.bytes.data();
    const uint8_t* level1 = level0 + 8 * 8 * 4;
    const uint8_t* level3 = level1 + (4 * 4 + 2 * 2) * 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            auto at = [&](int px, int py) { return int(level0[(py * 8 + px) * 4]); };
            const int box =
                (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4;
            EXPECT_EQ(int(level1[(y * 4 + x) * 4]), box) << x << ", " << y;
        }
    EXPECT_NEAR(int(level3[0]), 128, 2); // the mean of a symmetric ramp
    EXPECT_EQ(d.bytes.size(), size_t(8 * 8 + 4 * 4 + 2 * 2 + 1) * 4);
}

TEST(SubstanceEngine, InputsByIndexWithTypeChecks)
{
    const TwoOutputs t = MakeTwoOutputs();
    Rig rig;
    rig.Start(t.package);
    const int32_t index = rig.InputIndex(t.contrast);
    ASSERT_GE(index, 0);
    SubstanceInputDesc desc;
    ASSERT_EQ(SubstanceEngine::HandleOpD(rig.handle, uint32_t(index), &desc), 0);
    EXPECT_EQ(desc.type, kSubstanceInputFloat);
    EXPECT_EQ(desc.defaultValue.f[0], 1.0f);
    EXPECT_EQ(SubstanceEngine::HandleOpD(rig.handle, 3, &desc), kSubstanceErrorIndexOutOfRange);

    const float half[4] = {0.5f, 0, 0, 0};
    struct Case
    {
        const char* name;
        uint32_t flags, index;
        int32_t type;
        int32_t expected;
    };
    const Case cases[] = {
        {"matching type", 0, uint32_t(index), kSubstanceInputFloat, kSubstanceSuccess},
        {"an int for a float", 0, uint32_t(index), kSubstanceInputInt, kSubstanceErrorTypeMismatch},
        {"a float2 for a float", 0, uint32_t(index), kSubstanceInputFloat2, kSubstanceErrorTypeMismatch},
        {"hint without value", kSubstanceHint, uint32_t(index), kSubstanceInputFloat, kSubstanceSuccess},
        {"hint of the wrong type", kSubstanceHint, uint32_t(index), kSubstanceInputInt4, kSubstanceErrorTypeMismatch},
        {"unknown flags", 0x1, uint32_t(index), kSubstanceInputFloat, kSubstanceErrorUnknownOperation},
        {"past the last input", 0, 3, kSubstanceInputFloat, kSubstanceErrorIndexOutOfRange},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubstanceEngine::HandleOpC(rig.handle, c.flags, c.index, c.type,
                                             c.flags == kSubstanceHint ? nullptr : half, nullptr),
                  c.expected)
            << c.name;
    // $outputsize clamps to 0-11.
    ASSERT_EQ(rig.SetInts(t.package.graphs[0].inputs[0].id, kSubstanceInputInt2, {-3, 1}), 0);
    const Delivered d = rig.ComputeOne(t.tiles);
    EXPECT_EQ(d.Width(), 1);
    EXPECT_EQ(d.Height(), 2);
}

TEST(SubstanceEngine, ChangingAnInputRecomputesOnlyWhatDependsOnIt)
{
    const TwoOutputs t = MakeTwoOutputs();
    struct Case
    {
        const char* name;
        uint64_t budget;
        uint64_t afterChange; // node evaluations of the second computation
    };
    const Case cases[] = {{"default budget", 64ull << 20, 1}, {"budget 1 keeps nothing", 1, 4}, {"no limit", 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Start(t.package);
        rig.Workers(2, c.budget);
        EXPECT_EQ(rig.Compute({t.rough, t.tiles}).size(), 2u);
        EXPECT_EQ(rig.Evaluations(), 4u);
        const std::vector<uint8_t> before = rig.delivered[0].bytes;
        ASSERT_EQ(rig.SetFloats(t.contrast, kSubstanceInputFloat, {0.5f}), 0);
        const std::vector<Delivered> d = rig.Compute({t.rough, t.tiles});
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(rig.Evaluations() - 4, c.afterChange);
        EXPECT_NE(d[0].bytes, before);
        // Nothing changed: only a budget that keeps nothing evaluates again.
        rig.Compute({t.tiles});
        EXPECT_EQ(rig.Evaluations() - 4 - c.afterChange, c.budget == 1 ? 2u : 0u);
    }
}

TEST(SubstanceEngine, HintedOutputsComeAfterTheRestAndOpADropsTheQueue)
{
    const TwoOutputs t = MakeTwoOutputs();
    Rig rig;
    rig.Start(t.package);
    ASSERT_EQ(SubstanceEngine::HandlePushOutputs(rig.handle, kSubstancePushIdentifiers | kSubstanceHint, &t.rough, 1,
                                                 nullptr),
              0);
    ASSERT_EQ(SubstanceEngine::HandlePushOutputs(rig.handle, kSubstancePushIdentifiers, &t.tiles, 1, nullptr), 0);
    // A hint for an output already queued changes nothing.
    ASSERT_EQ(SubstanceEngine::HandlePushOutputs(rig.handle, kSubstancePushIdentifiers | kSubstanceHint, &t.tiles, 1,
                                                 nullptr),
              0);
    ASSERT_EQ(SubstanceEngine::HandleCompute(rig.handle, 0), 0);
    ASSERT_EQ(rig.delivered.size(), 2u);
    EXPECT_EQ(rig.delivered[0].id, t.tiles);
    EXPECT_EQ(rig.delivered[1].id, t.rough);

    rig.delivered.clear();
    ASSERT_EQ(SubstanceEngine::HandlePushOutputs(rig.handle, kSubstancePushIdentifiers, &t.tiles, 1, nullptr), 0);
    ASSERT_EQ(SubstanceEngine::HandleOpA(rig.handle), 0);
    ASSERT_EQ(SubstanceEngine::HandleCompute(rig.handle, 0), 0);
    EXPECT_TRUE(rig.delivered.empty());

    EXPECT_EQ(SubstanceEngine::HandlePushOutputs(rig.handle, 0, &t.tiles, 1, nullptr), kSubstanceErrorUnknownOperation);
    EXPECT_EQ(SubstanceEngine::HandleCompute(rig.handle, 1), kSubstanceErrorUnknownOperation);
}

// A graph like the sample materials: noise through a gradient map blended with bricks, and its
// normal map.
Package Material(uint32_t& diffuse, uint32_t& normal, int32_t log2Size)
{
    Package package;
    package.graphs.push_back(MakeGraph("Material", log2Size));
    Graph& g = package.graphs[0];
    const uint32_t noise = AddNode(g, NodeType::Noise, 0, {}, {{"scale", {4}}, {"octaves", {4}}});
    const uint32_t map =
        AddNode(g, NodeType::GradientMap, 0, {noise}, {},
                {{0, {0.2f, 0.1f, 0.05f, 1}}, {0.6f, {0.6f, 0.4f, 0.2f, 1}}, {1, {0.9f, 0.8f, 0.6f, 1}}});
    const uint32_t bricks = AddNode(g, NodeType::Bricks, 0, {}, {{"randomLength", {0.6f}}});
    const uint32_t blend = AddNode(g, NodeType::Blend, 1, {map, bricks});
    const uint32_t bump = AddNode(g, NodeType::Normal, 0, {bricks}, {{"intensity", {0.05f}}});
    diffuse = AddOutput(g, "diffuse", blend);
    normal = AddOutput(g, "normal", bump, ChannelMode::Rgb, kSubstanceFormatRGBA8, kSubstanceUsageNormal);
    return package;
}

TEST(SubstanceEngine, SameBytesForOneAndEightWorkersAndAcrossHandles)
{
    uint32_t diffuse, normal;
    const Package package = Material(diffuse, normal, 8);
    std::vector<std::vector<uint8_t>> runs;
    for (int32_t workers : {1, 8, 3})
    {
        Rig rig;
        rig.Start(package);
        rig.Workers(workers);
        const std::vector<Delivered> d = rig.Compute({diffuse, normal});
        ASSERT_EQ(d.size(), 2u);
        std::vector<uint8_t> bytes = d[0].bytes;
        bytes.insert(bytes.end(), d[1].bytes.begin(), d[1].bytes.end());
        runs.push_back(bytes);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

TEST(SubstanceEngine, ReleaseWhileAnotherThreadComputesAnswersBusy)
{
    uint32_t diffuse, normal;
    const Package package = Material(diffuse, normal, 6);
    Rig rig;
    rig.Start(package);
    std::promise<void> inCallback, released;
    std::shared_future<void> releasedDone = released.get_future().share();
    std::atomic<bool> first{true};
    rig.onDeliver = [&] {
        if (first.exchange(false))
        {
            inCallback.set_value();
            releasedDone.wait();
        }
    };
    ASSERT_EQ(SubstanceEngine::HandlePushOutputs(rig.handle, kSubstancePushIdentifiers, &diffuse, 1, nullptr), 0);
    std::thread computing([&] { EXPECT_EQ(SubstanceEngine::HandleCompute(rig.handle, 0), 0); });
    inCallback.get_future().wait();
    EXPECT_EQ(SubstanceEngine::HandleRelease(rig.handle), kSubstanceErrorBusy);
    EXPECT_EQ(SubstanceEngine::HandleCompute(rig.handle, 0), kSubstanceErrorBusy);
    EXPECT_EQ(SubstanceEngine::ContextRelease(rig.context), kSubstanceErrorBusy);
    released.set_value();
    computing.join();
    EXPECT_EQ(rig.delivered.size(), 1u);
}

TEST(SubstanceEngine, CompressedOutputsDecodeCloseToTheRgbaOutput)
{
    uint32_t diffuse, normal;
    const Package package = Material(diffuse, normal, 7);
    struct Case
    {
        int32_t kitFormat, textureFormat;
        double meanLimit; // mean absolute error per channel, of 255
    };
    const Case cases[] = {{kSubstanceFormatPVRTC4, kTexFormatPVRTC_RGBA4, 12.0},
                          {kSubstanceFormatDXT1, kTexFormatDXT1, 6.0},
                          {kSubstanceFormatDXT5, kTexFormatDXT5, 6.0}};
    for (const Case& c : cases)
        for (uint32_t source : {diffuse, normal})
        {
            SCOPED_TRACE(testing::Message() << "format " << c.kitFormat << " output " << source);
            Rig rig;
            rig.StartLinker();
            ASSERT_EQ(rig.Push(package), 0);
            SubstanceLinkerChannel channels[4];
            for (int k = 0; k < 4; ++k)
                channels[k] = {source, k, 0.0f, 1.0f};
            uint32_t id = 0;
            ASSERT_EQ(SubstanceLinker::HandleCreateOutput(rig.linker, c.kitFormat, 0, kSubstanceCreateOutputChannels,
                                                          channels, 0, &id),
                      0);
            ASSERT_EQ(rig.Link({source, id}), 0);
            const std::vector<Delivered> d = rig.Compute({source, id});
            ASSERT_EQ(d.size(), 2u);
            std::vector<uint8_t> decoded(d[0].bytes.size());
            ASSERT_TRUE(DecompressNativeTextureFormat(c.textureFormat, kTexFormatRGBA32, 128, 128, d[1].bytes.data(),
                                                      d[1].bytes.size(), 128, 128, decoded.data()));
            double total = 0;
            for (size_t i = 0; i < decoded.size(); ++i)
                total += std::abs(int(decoded[i]) - int(d[0].bytes[i]));
            const double mean = total / double(decoded.size());
            EXPECT_LE(mean, c.meanLimit);
            EXPECT_GT(mean, 0.0) << "a lossy format is not a copy";
        }
}
} // namespace
