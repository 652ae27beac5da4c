// Bad input: truncated, oversized and bit-flipped assemblies and linked data, references that
// would make a cycle or dangle, unknown operations, and allocation failures; every one answers an
// error code and leaves nothing allocated.
#include <cmath>

#include "Kits/ProceduralTextures/Tests/ProcTexTestKit.h"

namespace
{
using namespace proctextest;

Package Sample()
{
    Package package;
    package.graphs.push_back(MakeGraph("Sample", 4));
    Graph& g = package.graphs[0];
    const uint32_t tint = AddInput(g, "tint", kSubstanceKindColor3, {0.5f, 0.5f, 0.5f});
    AddInput(g, "style", kSubstanceKindEnum);
    g.inputs.back().choices = {{0, "plain"}, {1, "fancy"}};
    const uint32_t noise = AddNode(g, NodeType::Noise, 0, {}, {{"scale", {2}}});
    const uint32_t colour = AddNode(g, NodeType::Constant, 0, {});
    Bind(g, colour, 0, tint, 0);
    Bind(g, colour, 1, tint, 1);
    const uint32_t map = AddNode(g, NodeType::GradientMap, 0, {noise}, {}, {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}});
    const uint32_t blend = AddNode(g, NodeType::Blend, 1, {map, colour});
    AddOutput(g, "out", blend);
    AddOutput(g, "height", noise, ChannelMode::Red, kSubstanceFormatDXT1);
    return package;
}

int32_t PushBytes(const std::vector<uint8_t>& bytes)
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    EXPECT_EQ(SubstanceLinker::ContextInit(&context, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform), 0);
    EXPECT_EQ(SubstanceLinker::HandleInit(context, &handle), 0);
    const int32_t r = substanceLinkerHandlePushAssemblyMemory(handle, bytes.data(), bytes.size());
    SubstanceLinker::HandleOpA(handle);
    SubstanceLinker::ContextRelease(context);
    return r;
}

// Makes a handle on `bytes` (copied to aligned storage) and releases it; answers the result.
int32_t InitLinked(Rig& rig, const std::vector<uint8_t>& bytes)
{
    std::vector<uint64_t> aligned((bytes.size() + 7) / 8 + 1);
    std::memcpy(aligned.data(), bytes.data(), bytes.size());
    SubstanceHandle* handle = nullptr;
    const int32_t r = substanceHandleInit(&handle, rig.context, aligned.data(), bytes.size(), nullptr);
    EXPECT_EQ(r == 0, handle != nullptr);
    if (handle)
    {
        EXPECT_EQ(SubstanceEngine::HandleRelease(handle), 0);
    }
    return r;
}

TEST(ProcTexCorruptData, TruncatedOversizedAndFlippedAssemblies)
{
    const std::vector<uint8_t> good = WriteAssembly(Sample());
    ASSERT_EQ(PushBytes(good), 0);
    for (size_t n = 0; n < good.size(); ++n)
        ASSERT_NE(PushBytes(std::vector<uint8_t>(good.begin(), good.begin() + long(n))), 0) << "truncated to " << n;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_EQ(PushBytes(longer), kSubstanceErrorCorruptData);
    std::vector<uint8_t> version = good;
    version[4] = 2;
    EXPECT_EQ(PushBytes(version), kSubstanceErrorUnsupportedVersion);
    // Every single-bit flip either still reads (a value changed) or is refused; none may crash.
    size_t refused = 0;
    for (size_t bit = 0; bit < good.size() * 8; ++bit)
    {
        std::vector<uint8_t> flipped = good;
        flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
        refused += PushBytes(flipped) != 0;
    }
    EXPECT_GT(refused, good.size()); // counts, kinds, indices and types are checked
}

TEST(ProcTexCorruptData, TruncatedOversizedAndFlippedLinkedData)
{
    Rig rig;
    rig.Start(Sample());
    const std::vector<uint8_t> good = rig.linked;
    ASSERT_EQ(InitLinked(rig, good), 0);
    for (size_t n = 0; n < good.size(); ++n)
        ASSERT_NE(InitLinked(rig, std::vector<uint8_t>(good.begin(), good.begin() + long(n))), 0) << n;
    std::vector<uint8_t> longer = good;
    longer.insert(longer.end(), 8, 0);
    EXPECT_EQ(InitLinked(rig, longer), kSubstanceErrorCorruptData);
    size_t refused = 0;
    for (size_t bit = 0; bit < good.size() * 8; ++bit)
    {
        std::vector<uint8_t> flipped = good;
        flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
        refused += InitLinked(rig, flipped) != 0;
    }
    EXPECT_GT(refused, good.size());
    // Misaligned or with extra data.
    std::vector<uint64_t> aligned(good.size() / 8 + 2);
    std::memcpy(reinterpret_cast<uint8_t*>(aligned.data()) + 1, good.data(), good.size());
    SubstanceHandle* handle = nullptr;
    EXPECT_EQ(
        substanceHandleInit(&handle, rig.context, reinterpret_cast<uint8_t*>(aligned.data()) + 1, good.size(), nullptr),
        kSubstanceErrorMisaligned);
    EXPECT_EQ(substanceHandleInit(&handle, rig.context, rig.linked.data(), good.size(), &handle),
              kSubstanceErrorInvalidArgument);
}

TEST(ProcTexCorruptData, CyclicDanglingAndMistypedReferences)
{
    struct Case
    {
        const char* name;
        std::function<void(Package&)> damage;
        int32_t expected;
    };
    const Case cases[] = {
        {"a node that refers to itself", [](Package& p) { p.graphs[0].nodes[2].refs[0] = 2; },
         kSubstanceErrorCorruptData},
        {"a node that refers to a later node (a cycle through it)",
         [](Package& p) { p.graphs[0].nodes[2].refs[0] = 3; }, kSubstanceErrorCorruptData},
        {"a reference past the last node", [](Package& p) { p.graphs[0].nodes[3].refs[1] = 99; },
         kSubstanceErrorCorruptData},
        {"a required reference left out", [](Package& p) { p.graphs[0].nodes[3].refs[1] = kNoNode; },
         kSubstanceErrorCorruptData},
        {"an output of a missing node", [](Package& p) { p.graphs[0].outputs[0].node = 4; },
         kSubstanceErrorCorruptData},
        {"an output in format 11", [](Package& p) { p.graphs[0].outputs[0].format = 11; },
         kSubstanceErrorUnsupportedFormat},
        {"an unknown node type", [](Package& p) { p.graphs[0].nodes[1].type = NodeType::Count; },
         kSubstanceErrorCorruptData},
        {"a mode past the node's modes", [](Package& p) { p.graphs[0].nodes[3].mode = 9; }, kSubstanceErrorCorruptData},
        {"a binding to a missing input", [](Package& p) { p.graphs[0].nodes[1].params[0].input = 40; },
         kSubstanceErrorCorruptData},
        {"a binding past the input's components", [](Package& p) { p.graphs[0].nodes[1].params[0].component = 3; },
         kSubstanceErrorCorruptData},
        {"a kind that does not match the type", [](Package& p) { p.graphs[0].inputs[2].type = kSubstanceInputFloat; },
         kSubstanceErrorCorruptData},
        {"an input with identifier 0", [](Package& p) { p.graphs[0].inputs[2].id = 0; }, kSubstanceErrorCorruptData},
        {"stops on a node without stops", [](Package& p) { p.graphs[0].nodes[0].stops.resize(1); },
         kSubstanceErrorCorruptData},
    };
    for (const Case& c : cases)
    {
        Package package = Sample();
        c.damage(package);
        EXPECT_EQ(PushBytes(WriteAssembly(package)), c.expected) << c.name;
    }
}

TEST(ProcTexCorruptData, UnknownOperationsAndArguments)
{
    const Package package = Sample();
    Rig rig;
    rig.Start(package);
    const uint32_t id = package.graphs[0].outputs[0].id;
    uint8_t block[kSubstanceResourcesSize] = {};
    EXPECT_EQ(SubstanceEngine::HandleOpB(rig.handle, 1, block, nullptr, 0), kSubstanceErrorUnknownOperation);
    EXPECT_EQ(SubstanceEngine::HandleOpB(rig.handle, 0, block, block, 0), kSubstanceErrorInvalidArgument);
    EXPECT_EQ(SubstanceEngine::HandlePushOutputs(rig.handle, 0x4 | kSubstancePushIdentifiers, &id, 1, nullptr),
              kSubstanceErrorUnknownOperation);
    EXPECT_EQ(SubstanceEngine::HandleOpC(rig.handle, 0x2, 0, kSubstanceInputInt2, nullptr, nullptr),
              kSubstanceErrorUnknownOperation);
    EXPECT_EQ(SubstanceEngine::HandleOpC(rig.handle, 0, 0, kSubstanceInputInt2, nullptr, nullptr),
              kSubstanceErrorInvalidArgument);
    const float nan[4] = {std::nanf(""), 0, 0, 0};
    const int32_t tint = rig.InputIndex(package.graphs[0].inputs[2].id);
    ASSERT_GE(tint, 0);
    EXPECT_EQ(SubstanceEngine::HandleOpC(rig.handle, 0, uint32_t(tint), kSubstanceInputFloat3, nan, nullptr),
              kSubstanceErrorInvalidArgument);
    SubstanceContext* context = nullptr;
    const SubstanceEngineCallbacks none{};
    EXPECT_EQ(SubstanceEngine::ContextInit(&context, &none), kSubstanceErrorInvalidArgument);
    EXPECT_EQ(context, nullptr);
    EXPECT_STREQ(SubstanceKitErrorText(kSubstanceErrorCorruptData), "corrupt data");
    EXPECT_STREQ(SubstanceKitErrorText(12345), "unknown error");
}

TEST(ProcTexCorruptData, FailedAllocationsLeaveNothingBehind)
{
    const Package package = Sample();
    const uint32_t out = package.graphs[0].outputs[0].id, height = package.graphs[0].outputs[1].id;
    // Fail the n-th allocation for every n a full computation makes; each run either computes
    // or answers out of memory, and the rig's reset checks that every block came back.
    for (long n = 0; n < 12; ++n)
    {
        SCOPED_TRACE(n);
        Rig rig;
        rig.Start(package);
        rig.allocator.failAfter = rig.allocator.made + n;
        const uint32_t ids[2] = {out, height};
        ASSERT_EQ(SubstanceEngine::HandlePushOutputs(rig.handle, kSubstancePushIdentifiers, ids, 2, nullptr), 0);
        const int32_t r = SubstanceEngine::HandleCompute(rig.handle, 0);
        EXPECT_TRUE(r == kSubstanceSuccess || r == kSubstanceErrorOutOfMemory) << r;
        rig.allocator.failAfter = -1;
        // The handle still works after the failure.
        EXPECT_EQ(rig.Compute({out}).size(), 1u);
    }
    Rig rig;
    rig.StartLinker();
    ASSERT_EQ(rig.Push(package), 0);
    rig.allocator.failAfter = 0;
    EXPECT_EQ(rig.Link({out}), kSubstanceErrorOutOfMemory);
}
} // namespace
