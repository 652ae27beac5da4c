// The linker: contexts, identifier collisions of repeated pushes, composed outputs, fixed inputs,
// selection and its errors.
#include <set>

#include "Kits/ProceduralTextures/Tests/ProcTexTestKit.h"

namespace
{
using namespace proctextest;

// One graph: a constant colour (0.2, 0.4, 0.6, 0.8) and a noise, each an output; an input "tint".
struct Sample
{
    Package package;
    uint32_t colour, noise, tint;
};

Sample MakeSample()
{
    Sample s;
    s.package.graphs.push_back(MakeGraph("Sample"));
    Graph& g = s.package.graphs[0];
    const uint32_t tint = AddInput(g, "tint", kSubstanceKindFloat, {0.5f});
    s.tint = g.inputs[tint].id;
    const uint32_t constant = AddNode(g, NodeType::Constant, 0, {}, {{"color", {0.2f, 0.4f, 0.6f, 0.8f}}});
    const uint32_t noise = AddNode(g, NodeType::Noise, 0, {}, {{"scale", {4}}});
    s.colour = AddOutput(g, "colour", constant);
    s.noise = AddOutput(g, "noise", noise);
    return s;
}

struct Collision
{
    uint32_t kind, previous, next;
};

void Record(void* user, uint32_t kind, uint32_t previous, uint32_t next)
{
    static_cast<std::vector<Collision>*>(user)->push_back({kind, previous, next});
}

TEST(SubstanceLinker, ContextRefusesOtherVersionsAndPlatforms)
{
    struct Case
    {
        uint32_t version, platform;
        int32_t expected;
    };
    const Case cases[] = {{kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform, kSubstanceSuccess},
                          {0x10000, kSubstanceLinkerPlatform, kSubstanceErrorUnsupportedVersion},
                          {kSubstanceLinkerApiVersion, 26, kSubstanceErrorUnsupportedPlatform}};
    for (const Case& c : cases)
    {
        SubstanceLinkerContext* context = reinterpret_cast<SubstanceLinkerContext*>(1);
        EXPECT_EQ(SubstanceLinker::ContextInit(&context, c.version, c.platform), c.expected);
        EXPECT_EQ(context != nullptr, c.expected == kSubstanceSuccess);
        if (context)
        {
            EXPECT_EQ(SubstanceLinker::ContextSetCallback(context, 3, nullptr), kSubstanceErrorUnknownOperation);
            EXPECT_EQ(SubstanceLinker::ContextRelease(context), 0);
        }
    }
}

TEST(SubstanceLinker, SecondPushReplacesEveryCollidingIdentifierOnce)
{
    const Sample s = MakeSample();
    Rig rig;
    rig.StartLinker();
    std::vector<Collision> collisions;
    ASSERT_EQ(SubstanceLinker::ContextSetUserData(rig.linkerContext, &collisions), 0);
    ASSERT_EQ(SubstanceLinker::ContextSetCallback(rig.linkerContext, kSubstanceLinkerCallbackCollision,
                                                  reinterpret_cast<void*>(&Record)),
              0);
    ASSERT_EQ(rig.Push(s.package), 0);
    EXPECT_TRUE(collisions.empty());
    ASSERT_EQ(rig.Push(s.package), 0);

    // Every identifier of the copy collides: 2 outputs (kind 0) and 3 inputs (kind 1), each once,
    // replaced by the next unused identifiers above the largest in the handle.
    const Graph& g = s.package.graphs[0];
    uint32_t largest = 0;
    std::map<uint32_t, uint32_t> kinds;
    for (const Output& o : g.outputs)
    {
        kinds[o.id] = 0;
        largest = std::max(largest, o.id);
    }
    for (const Input& in : g.inputs)
    {
        kinds[in.id] = 1;
        largest = std::max(largest, in.id);
    }
    ASSERT_EQ(collisions.size(), kinds.size());
    std::set<uint32_t> seen;
    std::map<uint32_t, uint32_t> replaced;
    for (size_t i = 0; i < collisions.size(); ++i)
    {
        const Collision& c = collisions[i];
        EXPECT_EQ(c.kind, kinds[c.previous]) << c.previous;
        EXPECT_TRUE(seen.insert(c.previous).second) << "reported twice: " << c.previous;
        EXPECT_EQ(c.next, largest + 1 + i);
        replaced[c.previous] = c.next;
    }

    // Both copies link into one handle and compute alike.
    ASSERT_EQ(rig.Link({s.colour, replaced[s.colour]}), 0);
    const std::vector<Delivered> d = rig.Compute({s.colour, replaced[s.colour]});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].id, s.colour);
    EXPECT_EQ(d[1].id, replaced[s.colour]);
    EXPECT_EQ(d[0].bytes, d[1].bytes);
    // The copy's inputs carry the replaced identifiers.
    EXPECT_GE(rig.InputIndex(s.tint), 0);
    EXPECT_GE(rig.InputIndex(replaced[s.tint]), 0);
}

TEST(SubstanceLinker, ComposedOutputWithLevelsOneToZeroFlipsGreen)
{
    const Sample s = MakeSample();
    Rig rig;
    rig.StartLinker();
    ASSERT_EQ(rig.Push(s.package), 0);
    const SubstanceLinkerChannel channels[4] = {
        {s.colour, 0, 0.0f, 1.0f}, {s.colour, 1, 1.0f, 0.0f}, {s.colour, 2, 0.0f, 1.0f}, {s.colour, 3, 0.0f, 1.0f}};
    uint32_t composed = 0;
    ASSERT_EQ(SubstanceLinker::HandleCreateOutput(rig.linker, kSubstanceFormatRGBA8, 1, kSubstanceCreateOutputChannels,
                                                  channels, 1, &composed),
              0);
    EXPECT_NE(composed, s.colour);
    // Swizzle: red from blue, alpha from red, without levels.
    const SubstanceLinkerChannel swizzle[4] = {
        {s.colour, 2, 0.0f, 1.0f}, {s.colour, 1, 0.0f, 1.0f}, {s.colour, 0, 0.0f, 1.0f}, {s.colour, 0, 0.0f, 1.0f}};
    uint32_t swizzled = 0;
    ASSERT_EQ(SubstanceLinker::HandleCreateOutput(rig.linker, kSubstanceFormatRGBA8, 0, kSubstanceCreateOutputChannels,
                                                  swizzle, 0, &swizzled),
              0);
    ASSERT_EQ(rig.Link({composed, swizzled}), 0);
    const std::vector<Delivered> d = rig.Compute({composed, swizzled});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].Mips(), 7); // 64, 32, ... 1
    const uint8_t* p = d[0].Pixel(3, 3);
    EXPECT_EQ(p[0], 51);
    EXPECT_EQ(p[1], 153); // 1 - 0.4
    EXPECT_EQ(p[2], 153);
    EXPECT_EQ(p[3], 204);
    const uint8_t* q = d[1].Pixel(3, 3);
    EXPECT_EQ(std::vector<int>(q, q + 4), std::vector<int>({153, 102, 51, 51}));
}

TEST(SubstanceLinker, FixedRandomSeedLeavesTheInputsAndEqualsComputingWithIt)
{
    const Sample s = MakeSample();
    const uint32_t seedId = s.package.graphs[0].inputs[1].id;
    Rig fixed;
    fixed.StartLinker();
    ASSERT_EQ(fixed.Push(s.package), 0);
    const int32_t seven[4] = {7, 0, 0, 0};
    ASSERT_EQ(SubstanceLinker::HandleOpD(fixed.linker, seedId, seven), 0);
    ASSERT_EQ(fixed.Link({s.noise}), 0);
    EXPECT_LT(fixed.InputIndex(seedId), 0) << "the fixed seed is no longer an input";
    EXPECT_GE(fixed.InputIndex(s.tint), 0);
    uint32_t count = 0;
    SubstanceInputDesc desc;
    while (SubstanceEngine::HandleOpD(fixed.handle, count, &desc) == 0)
        ++count;
    EXPECT_EQ(count, 2u); // $outputsize and tint

    Rig free;
    free.Start(s.package, {s.noise});
    const Delivered unseeded = free.ComputeOne(s.noise);
    ASSERT_EQ(free.SetInts(seedId, kSubstanceInputInt, {7}), 0);
    const Delivered seeded = free.ComputeOne(s.noise);
    EXPECT_NE(seeded.bytes, unseeded.bytes);
    EXPECT_EQ(fixed.ComputeOne(s.noise).bytes, seeded.bytes);
}

TEST(SubstanceLinker, FixedOutputSizeIsFoldedIn)
{
    const Sample s = MakeSample();
    Rig rig;
    rig.StartLinker();
    ASSERT_EQ(rig.Push(s.package), 0);
    const int32_t size[4] = {3, 2, 0, 0};
    ASSERT_EQ(SubstanceLinker::HandleOpD(rig.linker, s.package.graphs[0].inputs[0].id, size), 0);
    ASSERT_EQ(rig.Link({s.colour}), 0);
    const Delivered d = rig.ComputeOne(s.colour);
    EXPECT_EQ(d.Width(), 8);
    EXPECT_EQ(d.Height(), 4);
}

TEST(SubstanceLinker, ErrorsOfSelectionCompositionAndLinking)
{
    const Sample s = MakeSample();
    Sample other = MakeSample();
    other.package.graphs[0].name = "Other";
    Rig rig;
    rig.StartLinker();
    ASSERT_EQ(rig.Push(s.package), 0);
    ASSERT_EQ(rig.Push(other.package), 0);
    const void* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(substanceLinkerHandleLink(rig.linker, &data, &size), kSubstanceErrorNothingSelected);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(rig.linker, kSubstanceSelectOutput, 0xDEAD),
              kSubstanceErrorUnknownIdentifier);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(rig.linker, 3, s.colour), kSubstanceErrorUnknownOperation);
    const int32_t value[4] = {1, 0, 0, 0};
    EXPECT_EQ(SubstanceLinker::HandleOpD(rig.linker, 0xDEAD, value), kSubstanceErrorUnknownIdentifier);

    struct Case
    {
        const char* name;
        int32_t format, mode;
        SubstanceLinkerChannel channels[4];
        int32_t expected;
    };
    const Case cases[] = {
        {"format 11 is not supported",
         11,
         kSubstanceCreateOutputChannels,
         {{s.colour, 0, 0, 1}, {s.colour, 1, 0, 1}, {s.colour, 2, 0, 1}, {s.colour, 3, 0, 1}},
         kSubstanceErrorUnsupportedFormat},
        {"unknown format",
         3,
         kSubstanceCreateOutputChannels,
         {{s.colour, 0, 0, 1}, {s.colour, 1, 0, 1}, {s.colour, 2, 0, 1}, {s.colour, 3, 0, 1}},
         kSubstanceErrorUnsupportedFormat},
        {"unknown mode",
         0,
         1,
         {{s.colour, 0, 0, 1}, {s.colour, 1, 0, 1}, {s.colour, 2, 0, 1}, {s.colour, 3, 0, 1}},
         kSubstanceErrorUnknownOperation},
        {"unknown source",
         0,
         kSubstanceCreateOutputChannels,
         {{s.colour, 0, 0, 1}, {0xDEAD, 1, 0, 1}, {s.colour, 2, 0, 1}, {s.colour, 3, 0, 1}},
         kSubstanceErrorUnknownIdentifier},
        {"channel past alpha",
         0,
         kSubstanceCreateOutputChannels,
         {{s.colour, 0, 0, 1}, {s.colour, 4, 0, 1}, {s.colour, 2, 0, 1}, {s.colour, 3, 0, 1}},
         kSubstanceErrorInvalidArgument},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t id = 0;
        const int32_t r = SubstanceLinker::HandleCreateOutput(rig.linker, c.format, 0, c.mode, c.channels, 0, &id);
        EXPECT_EQ(r, c.expected);
    }
    // Sources in two graphs.
    const SubstanceLinkerChannel mixed[4] = {
        {s.colour, 0, 0, 1}, {other.colour, 1, 0, 1}, {s.colour, 2, 0, 1}, {s.colour, 3, 0, 1}};
    uint32_t id = 0;
    EXPECT_EQ(SubstanceLinker::HandleCreateOutput(rig.linker, 0, 0, kSubstanceCreateOutputChannels, mixed, 0, &id),
              kSubstanceErrorMixedGraphs);

    // Reset empties the selection again.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(rig.linker, kSubstanceSelectOutput, s.colour), 0);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(rig.linker, kSubstanceSelectReset, 0), 0);
    EXPECT_EQ(substanceLinkerHandleLink(rig.linker, &data, &size), kSubstanceErrorNothingSelected);
}

TEST(SubstanceLinker, LinkingKeepsOnlyTheSelectedOutputsNodes)
{
    const Sample s = MakeSample();
    Rig all, one;
    all.Start(s.package, {s.colour, s.noise});
    one.Start(s.package, {s.colour});
    Linked a, b;
    ASSERT_EQ(ReadLinked(all.linked.data(), all.linked.size(), a), 0);
    ASSERT_EQ(ReadLinked(one.linked.data(), one.linked.size(), b), 0);
    ASSERT_EQ(a.graphs.size(), 1u);
    EXPECT_EQ(a.graphs[0].nodes.size(), 2u);
    EXPECT_EQ(b.graphs[0].nodes.size(), 1u);
    EXPECT_EQ(b.outputs.size(), 1u);
    // An output left out of the link cannot be pushed.
    EXPECT_EQ(SubstanceEngine::HandlePushOutputs(one.handle, kSubstancePushIdentifiers, &s.noise, 1, nullptr),
              kSubstanceErrorUnknownIdentifier);
}
} // namespace
