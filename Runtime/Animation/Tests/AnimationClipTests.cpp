// AnimationClip: its range, the firing of events by the animator's rule, and its stored form
// (golden bytes in both byte orders, the compressed branch, the version conversions).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Tests/AnimationFixture.h"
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
        g.U32(0);        // baked clip size
        g.I32(0).I32(0); // bindings, reference mapping
        g.I32(1).F32(0.75f).Str("Fire").Str("x").Ref().F32(1.5f).I32(7).I32(0);
        const std::vector<uint8_t> written = WriteBytes(*clip.clip);
        if (!big)
            EXPECT_EQ(FirstDifference(written, g.bytes), -1);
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
        g.U32(0).I32(0).I32(0).I32(0);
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
            EXPECT_STREQ(clip->GetRotationCurves()[0].path.c_str(), "Mine");
    }
}
