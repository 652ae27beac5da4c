// AnimationClip: its range, the firing of events by the animator's rule, and its stored form
// (golden bytes in both byte orders, the compressed branch, the version conversions).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Tests/AnimationFixture.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
struct ClipHolder
{
    AnimationClip* clip = NewObject<AnimationClip>();
    ~ClipHolder() { DestroyObjectChecked(clip, true); }
    AnimationClip* operator->() { return clip; }
};

AnimationEvent Event(float time, const char* name)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = name;
    return event;
}

// Fills a clip with one curve of each kind and an event.
void FillEveryKind(AnimationClip& clip)
{
    clip.SetName("Lift");
    clip.SetLegacy(true);
    clip.SetWrapMode(kWrapLoop);
    clip.AddRotationCurve("A").curve.AddKey(KeyedQuaternionCurve::Key(0.5f, Quaternionf(0, 0, 0, 1)));
    clip.AddEulerCurve("B").curve.AddKey(KeyedVector3Curve::Key(0.0f, Vector3f(1, 2, 3)));
    clip.AddPositionCurve("C").curve.AddKey(KeyedVector3Curve::Key(1.0f, Vector3f(4, 5, 6)));
    clip.AddScaleCurve("").curve.AddKey(KeyedVector3Curve::Key(0.0f, Vector3f(1, 1, 1)));
    clip.AddFloatCurve("D", 108, "m_Intensity").curve.AddKey(Keyframe(0.25f, 2.0f));
    AnimationEvent event = Event(0.75f, "Fire");
    event.data = "x";
    event.floatParameter = 1.5f;
    event.intParameter = 7;
    clip.AddEvent(event);
}

void Curve(StoredBytes& g, int keys, int components, const std::vector<float>& values)
{
    g.I32(keys);
    for (float v : values)
        g.F32(v);
    (void)components;
    g.I32(2).I32(2).I32(4); // clamp, clamp, order 4
}

// ---- Baked constants -------------------------------------------------------------------------

void Identity(StoredBytes& g)
{
    g.F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(1).F32(1).F32(1);
}

void Zeros(StoredBytes& g, int count)
{
    for (int i = 0; i < count; ++i)
        g.F32(0);
}

// What a baked constant holds beyond its defaults, for the hand-laid bytes.
struct BakedValues
{
    std::vector<uint32_t> words; // key stream
    uint32_t streamedCurves = 0;
    int32_t frames = 0;
    uint32_t denseCurves = 0;
    float rate = 0, begin = 0;
    std::vector<float> samples, constants;
    uint32_t bindings = 0; // value constants {100 + i, 0, i}
    float stop = 1;
    std::vector<int32_t> index = std::vector<int32_t>(155, -1);
    std::vector<std::pair<float, float>> deltas;
    std::vector<float> reference;
    bool loopTime = false;
};

void ConstantBytes(StoredBytes& g, const BakedValues& v)
{
    Identity(g); // delta pose: root, look-at, goals, hands, muscles
    Zeros(g, 7);
    g.I32(4);
    for (int i = 0; i < 4; ++i)
    {
        Identity(g);
        Zeros(g, 6);
    }
    for (int hand = 0; hand < 2; ++hand)
    {
        Identity(g);
        g.I32(20);
        Zeros(g, 24);
    }
    g.I32(52);
    Zeros(g, 52);
    g.I32(7);
    Zeros(g, 21);
    for (int i = 0; i < 4; ++i) // start, stop, feet
        Identity(g);
    Zeros(g, 3);
    g.I32(int32_t(v.words.size()));
    for (uint32_t w : v.words)
        g.U32(w);
    g.U32(v.streamedCurves);
    g.I32(v.frames).U32(v.denseCurves).F32(v.rate).F32(v.begin).I32(int32_t(v.samples.size()));
    for (float f : v.samples)
        g.F32(f);
    g.I32(int32_t(v.constants.size()));
    for (float f : v.constants)
        g.F32(f);
    g.I32(int32_t(v.bindings));
    for (uint32_t i = 0; i < v.bindings; ++i)
        g.U32(100 + i).U32(0).U32(i);
    g.F32(0).F32(v.stop);
    Zeros(g, 4);
    g.I32(int32_t(v.index.size()));
    for (int32_t i : v.index)
        g.I32(i);
    g.I32(int32_t(v.deltas.size()));
    for (const auto& d : v.deltas)
        g.F32(d.first).F32(d.second);
    g.I32(int32_t(v.reference.size()));
    for (float f : v.reference)
        g.F32(f);
    g.Bool(false).Bool(v.loopTime);
    for (bool flag : {false, false, false, false, true, false, true, false, false})
        g.Bool(flag);
    g.Align();
}

// A default constant made in the clip's allocator and given to the clip with a non-zero size.
torvik::ClipMuscleConstant* NewDefaultConstant(AnimationClip& clip)
{
    void* storage = clip.GetClipAllocator().Allocate(sizeof(torvik::ClipMuscleConstant), 16);
    torvik::ClipMuscleConstant* constant = new (storage) torvik::ClipMuscleConstant();
    clip.SetMuscleClip(constant, uint32_t(sizeof(torvik::ClipMuscleConstant)));
    return constant;
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// One streamed curve (one frame at 0), one dense curve of two rows, one constant; slot 3 is the
// constant curve.
BakedValues SampleValues()
{
    BakedValues v;
    v.words = {Bits(0.0f), 1, 0, Bits(0.0f), Bits(0.0f), Bits(1.0f), Bits(2.0f)};
    v.streamedCurves = 1;
    v.frames = 2;
    v.denseCurves = 1;
    v.rate = 30;
    v.samples = {3, 4};
    v.constants = {5};
    v.bindings = 3;
    v.stop = 2;
    v.index[3] = 2;
    v.deltas = {{2, 3}, {3, 4}, {5, 5}};
    v.reference = {0.25f, 0.5f, 0.75f};
    v.loopTime = true;
    return v;
}

// The bytes of a clip named "Baked" with a baked constant and the given size field.
std::vector<uint8_t> BakedClipBytes(bool big, uint32_t size, const BakedValues& v)
{
    StoredBytes g(big);
    g.Str("Baked").Bool(false).Bool(false).Bool(true).Align();
    for (int i = 0; i < 7; ++i) // the curve lists
        g.I32(0);
    g.F32(60).I32(0);
    Zeros(g, 6);
    g.U32(size);
    ConstantBytes(g, v);
    g.I32(0).I32(0).I32(0);
    return g.bytes;
}

// Bytes of the parts of SampleValues() in allocation order, padding included.
uint32_t SamplePartsSize()
{
    uint64_t at = 0;
    auto take = [&at](uint64_t size, uint64_t alignment) { at = (at + alignment - 1) / alignment * alignment + size; };
    take(sizeof(torvik::ClipMuscleConstant), 16);
    take(sizeof(torvik::Clip), 8);
    take(7 * 4, 4); // words
    take(2 * 4, 4); // samples
    take(1 * 4, 4); // constants
    take(sizeof(torvik::ValueArrayConstant), 8);
    take(3 * 12, 4);
    take(3 * 8, 4);
    take(3 * 4, 4);
    return uint32_t(at);
}

size_t BlockCount(const torvik::memory::ChainedAllocator& chain)
{
    size_t count = 0;
    for (const torvik::memory::ChainedAllocator::Block* b = chain.head; b != nullptr; b = b->next)
        ++count;
    return count;
}
} // namespace

TEST(AnimationClip, RangeCoversKeysReferencesAndFiniteEvents)
{
    ClipHolder empty;
    Loaded(*empty.clip);
    EXPECT_EQ(empty->GetRange(), std::make_pair(0.0f, 1.0f));

    ClipHolder refs;
    PPtrCurve curve;
    curve.curve.push_back(PPtrKeyframe());
    PPtrKeyframe last;
    last.time = 1.0f;
    curve.curve.push_back(last);
    refs->GetPPtrCurves().push_back(curve);
    Loaded(*refs.clip);
    EXPECT_FLOAT_EQ(refs->GetRange().second, 1.0f + 1.0f / 60.0f);

    ClipHolder events;
    AddLinearFloat(*events.clip, "", 1, "m_IsActive", 0.5f, 0, 1.0f, 1);
    events->AddEvent(Event(-std::numeric_limits<float>::infinity(), "Early"));
    events->AddEvent(Event(2.0f, "Late"));
    Loaded(*events.clip);
    EXPECT_EQ(events->GetRange(), std::make_pair(0.5f, 2.0f));
}

// A clip whose curves were baked and not kept covers the baked constant's times; events past
// them widen the range as they do a curve's.
TEST(AnimationClip, RangeOfABakedClipWithoutCurvesIsItsBakedTimes)
{
    ClipHolder read;
    ASSERT_TRUE(ReadBytes(*read.clip, BakedClipBytes(false, SamplePartsSize(), SampleValues()), false));
    ASSERT_NE(read->GetMuscleClip(), nullptr);
    Loaded(*read.clip);
    EXPECT_EQ(read->GetRange(), std::make_pair(0.0f, 2.0f));

    struct Case
    {
        const char* name;
        float start, stop, event;
        std::pair<float, float> range;
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"baked times", 0.5f, 3.0f, none, {0.5f, 3.0f}},
        {"an event past the stop", 0.5f, 3.0f, 4.0f, {0.5f, 4.0f}},
        {"an event before the start", 0.5f, 3.0f, 0.25f, {0.25f, 3.0f}},
        {"times that are no range", 3.0f, 0.5f, none, {0.0f, 1.0f}},
        {"times that are no number", none, 3.0f, none, {0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipHolder clip;
        torvik::ClipMuscleConstant* constant = NewDefaultConstant(*clip.clip);
        constant->m_StartTime = c.start;
        constant->m_StopTime = c.stop;
        if (!std::isnan(c.event))
            clip->AddEvent(Event(c.event, "E"));
        Loaded(*clip.clip);
        EXPECT_EQ(clip->GetRange(), c.range);
    }
}

TEST(AnimationClip, FiringPassesEachEventOfTheRangeOnce)
{
    static std::vector<float> s_Fired;
    AnimationScriptingHooks hooks;
    hooks.sendEvent = [](AnimationEvent& e, Component&) { s_Fired.push_back(e.time); };
    SetAnimationScriptingHooks(&hooks);
    AnimationFixture f;
    AnimationClip& clip = f.Clip("c");
    clip.AddEvent(Event(0.2f, "A"));
    clip.AddEvent(Event(0.5f, "B"));
    Animation& animation = f.Component({&clip});
    const struct
    {
        float from, to;
        bool reverse;
        std::vector<float> fired;
    } cases[] = {
        {0.5f, 0.5f, false, {}}, {0.2f, 0.5f, false, {0.5f}},       {0.5f, 0.2f, false, {0.2f}},
        {0.0f, 1.0f, true, {}},  {0.0f, 1.0f, false, {0.2f, 0.5f}},
    };
    for (const auto& c : cases)
    {
        s_Fired.clear();
        FireAnimationEvents(clip, animation, c.from, c.to, c.reverse, nullptr, nullptr);
        EXPECT_EQ(s_Fired, c.fired) << c.from << " → " << c.to;
    }
    SetAnimationScriptingHooks(nullptr);
}

TEST(AnimationClip, GoldenBytesInBothByteOrders)
{
    for (bool big : {false, true})
    {
        ClipHolder clip;
        FillEveryKind(*clip.clip);
        StoredBytes g(big);
        g.Str("Lift").Bool(true).Bool(false).Bool(true).Align();
        g.I32(1); // rotation: 1 key of 13 floats, then the path
        Curve(g, 1, 4, {0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
        g.Str("A");
        g.I32(0); // no compressed curves
        g.I32(1);
        Curve(g, 1, 3, {0.0f, 1, 2, 3, 0, 0, 0, 0, 0, 0});
        g.Str("B");
        g.I32(1);
        Curve(g, 1, 3, {1.0f, 4, 5, 6, 0, 0, 0, 0, 0, 0});
        g.Str("C");
        g.I32(1);
        Curve(g, 1, 3, {0.0f, 1, 1, 1, 0, 0, 0, 0, 0, 0});
        g.Str("");
        g.I32(1);
        Curve(g, 1, 1, {0.25f, 2, 0, 0});
        g.Str("m_Intensity").Str("D").I32(108).Ref();
        g.I32(0);                   // object-reference curves
        g.F32(60).I32(kWrapLoop);   // rate, wrap mode
        for (int i = 0; i < 6; ++i) // bounds
            g.F32(0);
        g.U32(0); // baked clip size, then the default constant a clip without one writes
        ConstantBytes(g, BakedValues());
        g.I32(0).I32(0); // bindings, reference mapping
        g.I32(1).F32(0.75f).Str("Fire").Str("x").Ref().F32(1.5f).I32(7).I32(0);
        const std::vector<uint8_t> written = WriteBytes(*clip.clip);
        if (!big)
        {
            EXPECT_EQ(FirstDifference(written, g.bytes), -1);
        }
        ClipHolder back;
        ASSERT_TRUE(ReadBytes(*back.clip, g.bytes, big)) << big;
        EXPECT_EQ(FirstDifference(WriteBytes(*back.clip), written), -1) << big;
        EXPECT_STREQ(back->GetEvents()[0].functionName.c_str(), "Fire");
        EXPECT_EQ(back->GetFloatCurves()[0].classID, 108);
    }
}

TEST(AnimationClip, CompressedRotationsRoundTripQuantised)
{
    LogRecorder log;
    ClipHolder clip;
    clip->SetName("Turn");
    clip->SetCompressed(true);
    for (float start : {-0.5f, -0.25f})
    {
        QuaternionCurve& record = clip->AddRotationCurve("T");
        record.curve.AddKey(KeyedQuaternionCurve::Key(start, Quaternionf(0, 0, 0, 1)));
        record.curve.AddKey(KeyedQuaternionCurve::Key(0.019f, Normalize(Quaternionf(0, 0.5f, 0, 1))));
    }
    const std::vector<uint8_t> bytes = WriteBytes(*clip.clip);
    EXPECT_EQ(log.Count("contains negative time keys"), 1u) << "once per write";
    ClipHolder back;
    ASSERT_TRUE(ReadBytes(*back.clip, bytes, false));
    ASSERT_EQ(back->GetRotationCurves().size(), 2u);
    const KeyedQuaternionCurve& curve = back->GetRotationCurves()[0].curve;
    EXPECT_FLOAT_EQ(curve.GetKey(0).time, 0.0f) << "shifted to start at 0";
    EXPECT_FLOAT_EQ(curve.GetKey(1).time, 0.51f);
    EXPECT_NEAR(curve.GetKey(1).value.y, Normalize(Quaternionf(0, 0.5f, 0, 1)).y, 0.003f);
}

TEST(AnimationClip, CompressedFlagChoosesTheStoredRotationList)
{
    // Stored uncompressed with packed curves present, and compressed with keyed curves present:
    // each reads only the list its flag names.
    for (bool compressed : {false, true})
    {
        StoredBytes g(false);
        g.Str("x").Bool(true).Bool(compressed).Bool(true).Align();
        g.I32(1);
        Curve(g, 1, 4, {0.0f, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
        g.Str("Keyed");
        g.I32(1); // one packed curve with one key
        g.Str("Packed");
        g.U32(1).I32(1).U8(0).Align().U8(0).Align();               // times: one 0
        g.U32(1).I32(4).U8(0).U8(0).U8(0).U8(0).Align().Align();   // values
        g.U32(4).F32(0).F32(0).I32(1).U8(0).Align().U8(6).Align(); // slopes
        g.I32(2).I32(2);
        for (int i = 0; i < 5; ++i)
            g.I32(0);
        g.F32(60).I32(0);
        for (int i = 0; i < 6; ++i)
            g.F32(0);
        g.U32(0);
        ConstantBytes(g, BakedValues());
        g.I32(0).I32(0).I32(0);
        ClipHolder clip;
        ASSERT_TRUE(ReadBytes(*clip.clip, g.bytes, false)) << compressed;
        ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
        EXPECT_STREQ(clip->GetRotationCurves()[0].path.c_str(), compressed ? "Packed" : "Keyed");
    }
}

TEST(AnimationClip, OldVersionsBecomeLegacyAndRootMotionNames)
{
    ClipHolder source;
    source->AddFloatCurve("", 95, "MotionQ.w");
    source->AddFloatCurve("", 95, "MotionQ.wx");
    source->SetLegacy(false);
    TypeTree tree = TreeOf(*source.clip);
    const std::vector<uint8_t> bytes = WriteBytes(*source.clip);
    const struct
    {
        int32_t version;
        const char* renamed;
        bool legacy;
    } cases[] = {{4, "RootQ.w", true}, {5, "MotionQ.w", true}, {6, "MotionQ.w", false}};
    for (const auto& c : cases)
    {
        tree.GetNode(tree.Root()).m_Version = int16_t(c.version);
        ClipHolder clip;
        ASSERT_TRUE(ReadThroughTree(*clip.clip, tree, bytes));
        EXPECT_STREQ(clip->GetFloatCurves()[0].attribute.c_str(), c.renamed) << c.version;
        EXPECT_STREQ(clip->GetFloatCurves()[1].attribute.c_str(), "MotionQ.wx") << "only whole names";
        EXPECT_EQ(clip->IsLegacy(), c.legacy) << c.version << ": no m_AnimationType reads as legacy";
    }
}

// Every truncation and every flipped byte of a stored clip (compressed rotations included) reads
// or is refused without harm; truncated binary reads are refused.
TEST(AnimationClip, DamagedRecordsReadWithoutHarm)
{
    for (bool compressed : {false, true})
    {
        ClipHolder clip;
        FillEveryKind(*clip.clip);
        clip->SetCompressed(compressed);
        const std::vector<uint8_t> bytes = WriteBytes(*clip.clip);
        const DamagedReads reads = ReadDamagedRecords(TypeOf<AnimationClip>(), bytes, TreeOf(*clip.clip));
        EXPECT_EQ(reads.binaryRefused, reads.binaryReads) << compressed;
        EXPECT_GT(reads.treeReads, 0u);
    }
}

TEST(AnimationClip, MotionUsersHearOfChangesRenamesAndDestruction)
{
    static std::vector<std::string> s_Heard;
    s_Heard.clear();
    MotionUserNode user;
    user.notify = [](MotionUserNode&, const char* message) { s_Heard.push_back(message); };
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName("Walk");
    clip->RegisterUser(user);
    clip->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    clip->SetName("Walk"); // the same name: nothing
    clip->SetName("Run");
    DestroyObjectChecked(clip, true);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"OnDidModifyMotion", "OnDidModifyMotion", "OnDidDeleteMotion"}));
    EXPECT_FALSE(user.IsLinked()) << "detached when the motion went away";
}

// A destroyed clip leaves its states without a clip: they keep their time but sample nothing.
TEST(AnimationClip, DestroyedClipIsForgottenByItsStates)
{
    AnimationFixture f;
    Transform& turret = f.AddChild("Turret");
    AnimationClip* clip = NewLegacyClip("c", kWrapLoop);
    AddLinearPosition(*clip, "Turret", 0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(0, 2, 0));
    Animation& animation = f.Component({clip});
    AnimationState* state = animation.GetState(clip);
    animation.Play(state, 0);
    f.UpdateAt(0.5);
    EXPECT_NEAR(turret.GetLocalPosition().y, 1.0f, 1e-4f);
    DestroyObjectChecked(clip, true);
    EXPECT_EQ(state->GetClip(), nullptr);
    f.UpdateAt(0.75);
    EXPECT_NEAR(turret.GetLocalPosition().y, 1.0f, 1e-4f) << "nothing sampled";
    EXPECT_NEAR(state->GetTime(), 0.75, 1e-6);
}

// Under transfer option 0x2000000 a compressed clip neither writes nor reads its packed rotation
// curves: read into a new clip it has none, read into a clip that has some they stay.
TEST(AnimationClip, SkippedPackedRotationsLeaveTheClipsOwn)
{
    const uint32_t kSkip = 0x2000000;
    ClipHolder source;
    source->SetCompressed(true);
    source->AddRotationCurve("T").curve.AddKey(KeyedQuaternionCurve::Key(0.0f, Quaternionf(0, 0, 0, 1)));
    dynamic_array<uint8_t> written(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source.clip, written, kSkip));
    dynamic_array<uint8_t> full(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source.clip, full, 0));
    EXPECT_LT(written.size(), full.size());
    for (bool hasOwn : {false, true})
    {
        ClipHolder clip;
        if (hasOwn)
            clip->AddRotationCurve("Mine");
        MemoryCacheReader reader(written.data(), written.size());
        BinaryReadTransfer<false> transfer;
        transfer.SetupRead(reader, 0, written.size(), kSkip, clip->GetMemoryLabel());
        clip->VirtualRedirectTransfer(transfer);
        EXPECT_EQ(transfer.End(), written.size());
        ASSERT_EQ(clip->GetRotationCurves().size(), hasOwn ? 1u : 0u);
        if (hasOwn)
        {
            EXPECT_STREQ(clip->GetRotationCurves()[0].path.c_str(), "Mine");
        }
    }
}

// A clip that never held a constant writes the 1784 bytes of a default one and holds it after,
// still without a usable constant (its size is 0): length 0, speeds 0, not looping.
TEST(AnimationClip, ADefaultConstantTakes1784Bytes)
{
    ClipHolder clip;
    StoredBytes g(false);
    ConstantBytes(g, BakedValues());
    EXPECT_EQ(g.bytes.size(), 1784u);
    EXPECT_EQ(clip->GetStoredMuscleClip(), nullptr);
    const std::vector<uint8_t> bytes = WriteBytes(*clip.clip);
    ASSERT_NE(clip->GetStoredMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetLength(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    ClipHolder again;
    again->SetName(clip->GetName());
    const std::vector<uint8_t> second = WriteBytes(*again.clip);
    EXPECT_EQ(FirstDifference(bytes, second), -1);
}

// A baked constant in both byte orders: read, its motion queries, the same bytes written back,
// every part in the one block its stored size reserves.
TEST(AnimationClip, BakedConstantsReadInBothByteOrders)
{
    const uint32_t size = SamplePartsSize();
    const std::vector<uint8_t> little = BakedClipBytes(false, size, SampleValues());
    for (bool big : {false, true})
    {
        ClipHolder clip;
        ASSERT_TRUE(ReadBytes(*clip.clip, BakedClipBytes(big, size, SampleValues()), big)) << big;
        const torvik::ClipMuscleConstant* c = clip->GetMuscleClip();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(clip->GetMuscleClipSize(), size);
        EXPECT_EQ(BlockCount(clip->GetClipAllocator()), 1u) << "one reserved block";
        EXPECT_EQ(clip->GetLength(), 2.0f);
        EXPECT_TRUE(clip->IsLooping());
        const torvik::Clip* parts = c->m_Clip.Get();
        ASSERT_NE(parts, nullptr);
        EXPECT_EQ(torvik::GetClipCurveCount(*c), 3u);
        EXPECT_EQ(parts->m_StreamedClip.data.Get()[1], 1u);
        EXPECT_EQ(parts->m_DenseClip.m_SampleArray.Get()[1], 4.0f);
        EXPECT_EQ(parts->m_ConstantClip.data.Get()[0], 5.0f);
        const torvik::ValueArrayConstant* binding = parts->m_Binding.Get();
        ASSERT_NE(binding, nullptr);
        ASSERT_EQ(binding->m_Count, 3u);
        EXPECT_EQ(binding->m_ValueArray.Get()[2].m_ID, 102u);
        EXPECT_EQ(c->m_IndexArray[3], 2);
        EXPECT_EQ(c->m_IndexArray[4], -1);
        EXPECT_EQ(c->m_ValueArrayDelta.Get()[1].m_Stop, 4.0f);
        EXPECT_EQ(c->m_ValueArrayReferencePose.Get()[2], 0.75f);
        EXPECT_TRUE(c->m_StartAtOrigin);
        EXPECT_EQ(c->m_DeltaPose.m_RootX.q.w, 1.0f);

        // Sampled as the animation core samples it.
        torvik::memory::TorvikAllocator alloc(kMemAnimation);
        torvik::ClipMemory* memory = torvik::CreateClipMemory(parts, 3, alloc);
        torvik::ClipOutput* output = torvik::CreateClipOutput(parts, alloc);
        torvik::EvaluateClip(parts, 0.5f, memory, output);
        EXPECT_NEAR(output->m_Values[0], 2.5f, 1e-5f); // 1 x 0.5 + 2
        EXPECT_NEAR(output->m_Values[1], 4.0f, 1e-5f); // past the last row
        EXPECT_EQ(output->m_Values[2], 5.0f);
        torvik::DestroyClipOutput(output, alloc);
        torvik::DestroyClipMemory(memory, alloc);

        EXPECT_EQ(FirstDifference(WriteBytes(*clip.clip), little), -1) << big;
    }

    // Without a stored size the parts take blocks of the chain's own size.
    ClipHolder unsized;
    ASSERT_TRUE(ReadBytes(*unsized.clip, BakedClipBytes(false, 0, SampleValues()), false));
    EXPECT_EQ(unsized->GetMuscleClip(), nullptr) << "size 0: not used";
    ASSERT_NE(unsized->GetStoredMuscleClip(), nullptr);
    EXPECT_GE(unsized->GetClipAllocator().head->capacity, 4096u);
}

// The stored size is reserved before the parts are read: a size no stored record of this length
// could need is refused with one error naming the clip, nothing is reserved for it and the
// constant is not used; the rest of the clip reads on.
TEST(AnimationClip, ASizePastWhatTheRecordHoldsIsRefused)
{
    const size_t recordBytes = BakedClipBytes(false, 0, SampleValues()).size();
    const uint32_t claims[] = {0x43333333u, 0xFFFFFFFFu, uint32_t(64 * recordBytes)};
    for (uint32_t claim : claims)
        for (bool big : {false, true})
        {
            SCOPED_TRACE(testing::Message() << claim << (big ? " big-endian" : " little-endian"));
            LogRecorder log;
            ClipHolder clip;
            ASSERT_TRUE(ReadBytes(*clip.clip, BakedClipBytes(big, claim, SampleValues()), big));
            EXPECT_EQ(log.Count(kLogTypeError, "The baked animation of clip 'Baked' claims"), 1u);
            EXPECT_EQ(log.Count(""), 1u);
            EXPECT_EQ(clip->GetMuscleClip(), nullptr);
            EXPECT_EQ(clip->GetMuscleClipSize(), 0u);
            for (const torvik::memory::ChainedAllocator::Block* b = clip->GetClipAllocator().head; b != nullptr;
                 b = b->next)
                EXPECT_LT(b->capacity, uint64_t(claim));
            EXPECT_STREQ(clip->GetName(), "Baked");
        }
    // Through the type tree too.
    LogRecorder log;
    ClipHolder described;
    ASSERT_TRUE(ReadThroughTree(*described.clip, TreeOf(*described.clip),
                                BakedClipBytes(false, 0x43333333u, SampleValues()), false));
    EXPECT_EQ(log.Count(kLogTypeError, "The baked animation of clip 'Baked' claims"), 1u);
    EXPECT_EQ(described->GetMuscleClip(), nullptr);
}

// Fixed arrays keep their capacity whatever count is stored: 160 index entries keep the first
// 155 and the fields after them read right; 150 leave the last five at -1.
TEST(AnimationClip, StoredIndexArraysAreHeldToTheirCapacity)
{
    for (size_t stored : {160u, 150u})
    {
        BakedValues v = SampleValues();
        v.index.assign(stored, 1);
        ClipHolder clip;
        ASSERT_TRUE(ReadBytes(*clip.clip, BakedClipBytes(false, SamplePartsSize(), v), false)) << stored;
        const torvik::ClipMuscleConstant* c = clip->GetMuscleClip();
        ASSERT_NE(c, nullptr) << stored;
        EXPECT_EQ(c->m_IndexArray[149], 1);
        EXPECT_EQ(c->m_IndexArray[154], stored > 155 ? 1 : -1) << stored;
        ASSERT_EQ(c->m_ValueArrayDeltaCount, 3u) << stored;
        EXPECT_EQ(c->m_ValueArrayDelta.Get()[0].m_Start, 2.0f);
        EXPECT_TRUE(c->m_LoopTime);
    }
}

// A constant whose arrays do not fit its curves is dropped with one error naming the clip.
TEST(AnimationClip, ConstantsThatDoNotFitTheirCurvesAreDropped)
{
    const struct
    {
        const char* fault;
        void (*damage)(BakedValues&);
    } cases[] = {
        {"index past the curves", [](BakedValues& v) { v.index[7] = 3; }},
        {"too few deltas", [](BakedValues& v) { v.deltas.pop_back(); }},
        {"reference pose of another count", [](BakedValues& v) { v.reference.push_back(1); }},
        {"rows that do not fill the samples", [](BakedValues& v) { v.frames = 3; }},
        {"a key of an unknown curve", [](BakedValues& v) { v.words[2] = 4; }},
        {"a frame past the stream", [](BakedValues& v) { v.words[1] = 2; }},
    };
    for (const auto& c : cases)
    {
        LogRecorder log;
        BakedValues v = SampleValues();
        c.damage(v);
        ClipHolder clip;
        ASSERT_TRUE(ReadBytes(*clip.clip, BakedClipBytes(false, SamplePartsSize(), v), false)) << c.fault;
        EXPECT_EQ(clip->GetMuscleClip(), nullptr) << c.fault;
        EXPECT_EQ(clip->GetLength(), 0.0f) << c.fault;
        EXPECT_EQ(log.Count("The baked animation of clip 'Baked' does not match its curves"), 1u) << c.fault;
    }
}

// Data of version 1 had no loop-time flag of its own: loop blending implies it.
TEST(AnimationClip, Version1ConstantsTakeTheirLoopTimeFromLoopBlend)
{
    ClipHolder source;
    source->SetName("Old");
    torvik::ClipMuscleConstant* constant = NewDefaultConstant(*source.clip);
    constant->m_LoopBlend = true;
    constant->m_LoopTime = false;
    const std::vector<uint8_t> bytes = WriteBytes(*source.clip);
    TypeTree tree = TreeOf(*source.clip);
    TypeTreeIterator node = tree.Root().FindByPath("m_MuscleClip");
    ASSERT_FALSE(node.IsNull());
    EXPECT_STREQ(node.TypeName(), "ClipMuscleConstant");
    EXPECT_EQ(node.GetNode().m_Version, 2);
    EXPECT_STREQ(node.FindByPath("m_IndexArray").TypeName(), "staticvector");
    EXPECT_STREQ(node.FindByPath("m_Clip.data.m_DenseClip.m_SampleArray").TypeName(), "vector");
    for (int16_t version : {1, 2})
    {
        tree.GetNode(node).m_Version = version;
        ClipHolder clip;
        ASSERT_TRUE(ReadThroughTree(*clip.clip, tree, bytes));
        ASSERT_NE(clip->GetMuscleClip(), nullptr);
        EXPECT_EQ(clip->GetMuscleClip()->m_LoopTime, version == 1) << version;
        EXPECT_TRUE(clip->GetMuscleClip()->m_LoopBlend);
    }
}
