// The particle settings clips animate by name: the sorted table, binding names to a system and
// the reads and writes of the settings and the conversions of counts, flags and colour bytes.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/ParticleModules/ClampVelocityModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleModules/LightsModule.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
// The curve bound to one name on a system, as the animation system would make it.
struct BoundName
{
    const ParticleSystemPropertyBinding& binding;
    BoundCurve curve;
    int32_t type;
    BoundName(const ParticleSystemPropertyBinding& b, ParticleSystem* ps, const char* name) : binding(b)
    {
        GenericBinding generic;
        binding.CreateBinding(name, false, generic);
        curve.targetObject = ps;
        type = binding.BindToTarget(ps, generic, curve);
        curve.bindType = 27;
        curve.customBinding = &binding;
    }
    float Read() const { return binding.ReadFloat(curve); }
    void Write(float v) const { binding.WriteFloat(curve, v); }
};

uint32_t ReferenceCrc(const std::string& s)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : s)
    {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace

TEST(ParticleSystemPropertyBinding, CreateBindingAnswersByExactNameAndAlwaysStoresTheKey)
{
    ParticleSystemPropertyBinding binding;
    struct Case
    {
        const char* name;
        bool binds;
        int32_t type;
    } cases[] = {
        {"looping", true, kBoundBool},
        {"simulationSpeed", true, kBoundFloat},
        {"startDelay", true, kBoundFloat},
        {"Looping", false, kBoundNone},
        {"SimulationSpeed", false, kBoundNone},
        {"loopingg", false, kBoundNone},
        {"InitialModule.startSpeed.scalaR", false, kBoundNone},
        {"EmissionModule.cntmax0", true, kBoundFloat},
        {"EmissionModule.cnt0", true, kBoundFloat},
        {"EmissionModule.cnt4", false, kBoundNone},
        {"CollisionModule.collidesWithDynamic", true, kBoundFloat}, // a flag with the float type
        {"CollisionModule.interiorCollisions", true, kBoundBool},
        {"LightsModule.ratio", true, kBoundFloat},
        {"LightsModule.Ratio", false, kBoundNone},
        {"LightsModule.ratio ", false, kBoundNone},
        {"SubModule.subEmitters", false, kBoundNone}, // the sub-emitters have no animatable setting
        {"", false, kBoundNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GenericBinding generic;
        EXPECT_EQ(binding.CreateBinding(c.name, false, generic), c.binds);
        EXPECT_EQ(generic.attribute, ReferenceCrc(c.name));
        BoundCurve curve;
        EXPECT_EQ(binding.BindToTarget(nullptr, generic, curve), c.type);
        EXPECT_EQ(curve.customValue, static_cast<uint64_t>(generic.attribute));
    }
}

TEST(ParticleSystemPropertyBinding, ObjectReferenceCurvesAndPathTextsBindNothing)
{
    ParticleSystemPropertyBinding binding;
    GenericBinding generic;
    ASSERT_TRUE(binding.CreateBinding("looping", true, generic)); // the flag is not consulted here
    generic.isPPtrCurve = 1;
    BoundCurve curve;
    curve.customValue = 77;
    EXPECT_EQ(binding.BindToTarget(nullptr, generic, curve), kBoundNone);
    EXPECT_EQ(curve.customValue, 77u);
    EXPECT_EQ(binding.AttributeNameQuery("looping"), "");
    EXPECT_EQ(binding.DefaultAttributeName(), "");
    EXPECT_EQ(binding.ReadObjectReference(curve), 0);
}

TEST(ParticleSystemPropertyBinding, TableIsSortedBySignedKeyAndEveryKeyIsFound)
{
    ParticleSystemPropertyBinding binding;
    const auto& table = binding.GetTable();
    bool sawNegative = false, sawPositive = false;
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_LT(static_cast<int32_t>(table[i - 1].key), static_cast<int32_t>(table[i].key));
        }
        // Negative keys come first: a positive one is never followed by a negative one.
        const bool negative = static_cast<int32_t>(table[i].key) < 0;
        if (negative)
        {
            EXPECT_FALSE(sawPositive) << i;
        }
        (negative ? sawNegative : sawPositive) = true;
        EXPECT_EQ(binding.FindRecord(table[i].key), &table[i]);
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_TRUE(sawPositive);
    EXPECT_EQ(binding.FindRecord(ReferenceCrc("nothing")), nullptr);
}

TEST(ParticleSystemPropertyBinding, RegisteredWithTheAnimationSystemAsKind27)
{
    const ParticleSystemPropertyBinding* binding = GetParticleSystemPropertyBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(AnimationBindingRegistry::GetCustomBinding(27), binding);
}

TEST(ParticleSystemPropertyBinding, WritesThenReadsOnALiveSystem)
{
    ParticleSystemPropertyBinding binding;
    ParticleSystem* ps = CreateTestSystem("Bound", 3u);
    struct Case
    {
        const char* name;
        float written;
        float readBack;
    } cases[] = {
        {"looping", 0.0f, 0.0f},
        {"looping", 0.0001f, 1.0f},
        {"looping", -0.0f, 0.0f},
        {"simulationSpeed", 2.5f, 2.5f},
        {"startDelay", 0.75f, 0.75f},
        {"InitialModule.startLifetime.scalar", 3.0f, 3.0f},
        {"InitialModule.startSpeed.scalar", 7.5f, 7.5f},
        {"InitialModule.startSize.scalar", 0.25f, 0.25f},
        {"InitialModule.startSizeY.scalar", 0.5f, 0.5f},
        {"InitialModule.startSizeZ.scalar", 1.5f, 1.5f},
        {"InitialModule.startRotationX.scalar", 0.1f, 0.1f},
        {"InitialModule.startRotationY.scalar", 0.2f, 0.2f},
        {"InitialModule.startRotation.scalar", 0.3f, 0.3f},
        {"InitialModule.startColor.minColor.r", 128.9f, 128.0f},
        {"InitialModule.startColor.minColor.g", 1.0f, 1.0f},
        {"InitialModule.startColor.minColor.b", 256.0f, 0.0f}, // low 8 bits
        {"InitialModule.startColor.minColor.a", -1.0f, 255.0f},
        {"InitialModule.startColor.maxColor.r", 10.0f, 10.0f},
        {"InitialModule.startColor.maxColor.g", 20.0f, 20.0f},
        {"InitialModule.startColor.maxColor.b", 30.0f, 30.0f},
        {"InitialModule.startColor.maxColor.a", 40.0f, 40.0f},
        {"InitialModule.randomizeRotationDirection", 0.5f, 0.5f},
        {"InitialModule.gravityModifier.scalar", 9.0f, 9.0f},
        {"EmissionModule.rateOverTime.scalar", 12.0f, 12.0f},
        {"EmissionModule.rateOverDistance.scalar", 4.0f, 4.0f},
        {"EmissionModule.cnt0", 2.5f, 2.0f},
        {"EmissionModule.cnt1", -1.7f, -1.0f},
        {"EmissionModule.cnt2", 3.0f, 3.0f},
        {"EmissionModule.cnt3", 4.0f, 4.0f},
        {"EmissionModule.cntmax0", 5.0f, 5.0f},
        {"EmissionModule.cntmax1", 6.0f, 6.0f},
        {"EmissionModule.cntmax2", 7.0f, 7.0f},
        {"EmissionModule.cntmax3", 8.0f, 8.0f},
        {"EmissionModule.time0", 0.5f, 0.5f},
        {"EmissionModule.time1", 1.5f, 1.5f},
        {"EmissionModule.time2", 2.5f, 2.5f},
        {"EmissionModule.time3", 3.5f, 3.5f},
        {"EmissionModule.m_BurstCount", 9.0f, 9.0f}, // stored unchecked; emission clamps at use
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " <- " + std::to_string(c.written));
        BoundName bound(binding, ps, c.name);
        ASSERT_NE(bound.type, kBoundNone);
        bound.Write(c.written);
        EXPECT_EQ(bound.Read(), c.readBack);
    }
    EXPECT_FALSE(ps->GetMainSettings().looping);
    EXPECT_EQ(ps->GetEmissionModule().GetUsedBurstCount(), EmissionModule::kMaxBursts);
    DestroyTestSystem(ps);
}

TEST(ParticleSystemPropertyBinding, CountsSaturateAndNaNGivesZero)
{
    ParticleSystemPropertyBinding binding;
    ParticleSystem* ps = CreateTestSystem("Saturate", 3u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float written;
        int32_t count;
        uint8_t channel;
    } cases[] = {
        {3.0e9f, INT32_MAX, 0xff},
        {-3.0e9f, INT32_MIN, 0x00},
        {std::numeric_limits<float>::infinity(), INT32_MAX, 0xff},
        {nan, 0, 0},
    };
    BoundName count(binding, ps, "EmissionModule.cntmax2");
    BoundName channel(binding, ps, "InitialModule.startColor.maxColor.g");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        count.Write(c.written);
        channel.Write(c.written);
        EXPECT_EQ(ps->GetEmissionModule().burstMaxCount[2], c.count);
        EXPECT_EQ(ps->GetInitialModule().startColor.maxColor.g, c.channel);
    }
    DestroyTestSystem(ps);
}

TEST(ParticleSystemPropertyBinding, ScalarWriteRebuildsTheCurve)
{
    ParticleSystemPropertyBinding binding;
    ParticleSystem* ps = CreateTestSystem("Rebuild", 3u);
    MinMaxCurve& speed = ps->GetInitialModule().startSpeed;
    speed.minMaxState = kMinMaxStateCurve;
    speed.maxCurve.SetConstant(2.0f);
    speed.Rebuild();
    ASSERT_FLOAT_EQ(speed.Evaluate(0.5f, 0.0f), 2.0f * speed.scalar);
    BoundName bound(binding, ps, "InitialModule.startSpeed.scalar");
    bound.Write(3.0f);
    EXPECT_FLOAT_EQ(speed.Evaluate(0.5f, 0.0f), 6.0f);
    DestroyTestSystem(ps);
}

TEST(ParticleSystemPropertyBinding, UnknownKeysAndIndicesReadZeroAndWriteNothing)
{
    ParticleSystemPropertyBinding binding;
    ParticleSystem* ps = CreateTestSystem("Unknown", 3u);
    BoundCurve curve;
    curve.targetObject = ps;
    curve.customValue = ReferenceCrc("Looping");
    const float speed = ps->GetMainSettings().simulationSpeed;
    EXPECT_EQ(binding.ReadFloat(curve), 0.0f);
    binding.WriteFloat(curve, 5.0f);
    EXPECT_EQ(ps->GetMainSettings().simulationSpeed, speed);

    InitialModulePropertyBindings initial;
    EmissionModulePropertyBindings emission;
    for (int index : {-1, static_cast<int>(InitialModulePropertyBindings::kPropertyCount)})
        EXPECT_EQ(initial.GetFloatValue(*ps, index), 0.0f);
    EXPECT_EQ(emission.GetFloatValue(*ps, EmissionModulePropertyBindings::kPropertyCount), 0.0f);
    const EmissionModule before = ps->GetEmissionModule();
    emission.SetFloatValue(*ps, EmissionModulePropertyBindings::kPropertyCount, 5.0f);
    initial.SetFloatValue(*ps, -1, 5.0f);
    EXPECT_EQ(ps->GetEmissionModule().burstCount, before.burstCount);
    EXPECT_EQ(ps->GetEmissionModule().burstMinCount[0], before.burstMinCount[0]);
    EXPECT_EQ(ps->GetEmissionModule().rateOverTime.scalar, before.rateOverTime.scalar);
    EXPECT_EQ(ps->GetMainSettings().simulationSpeed, speed);
    DestroyTestSystem(ps);
}

TEST(ParticleSystemPropertyBinding, KeyIsTheStandardCrcOfTheName)
{
    ParticleSystemPropertyBinding binding;
    const ModulePropertyRecord* ratio = binding.FindRecord(0x3838CE94u);
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(ratio->key, ReferenceCrc("LightsModule.ratio"));
    EXPECT_EQ(ratio->index, 0);
    EXPECT_EQ(binding.FindRecord(ReferenceCrc("LightsModule.ratio.scalar")), nullptr);
}

TEST(ParticleSystemPropertyBinding, ModuleWritesConvertByKind)
{
    ParticleSystemPropertyBinding binding;
    ParticleSystem* ps = CreateTestSystem("Kinds", 3u);
    struct Case
    {
        const char* name;
        float written;
        float readBack;
    } cases[] = {
        {"ShapeModule.m_MeshMaterialIndex", 2.5f, 2.0f},
        {"ShapeModule.m_MeshMaterialIndex", -1.7f, -1.0f},
        {"ColorModule.gradient.maxColor.g", 128.9f, 128.0f},
        {"ColorModule.gradient.maxColor.g", 1.0f, 1.0f}, // a byte, not a fraction of 255
        {"ColorModule.gradient.minColor.a", 255.9f, 255.0f},
        {"ColorModule.gradient.minColor.a", 256.0f, 0.0f},
        {"TrailModule.colorOverTrail.maxColor.a", -2.0f, 254.0f},
        {"CollisionModule.collidesWithDynamic", 0.0001f, 1.0f},
        {"CollisionModule.collidesWithDynamic", -0.0f, 0.0f},
        {"NoiseModule.damping", -3.0f, 1.0f},
        {"NoiseModule.damping", 0.0f, 0.0f},
        {"LightsModule.ratio", -0.5f, -0.5f}, // not clamped until the next load
        {"ColorBySpeedModule.range.y", 12.5f, 12.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " <- " + std::to_string(c.written));
        BoundName bound(binding, ps, c.name);
        ASSERT_NE(bound.type, kBoundNone);
        bound.Write(c.written);
        EXPECT_EQ(bound.Read(), c.readBack);
    }
    EXPECT_EQ(ps->GetShapeModule().meshMaterialIndex, -1);
    EXPECT_EQ(ps->GetColorModule().gradient.maxColor.g, 1);
    EXPECT_FALSE(ps->GetCollisionModule().collidesWithDynamic);
    DestroyTestSystem(ps);
}

TEST(ParticleSystemPropertyBinding, ModuleScalarWriteRebuildsTheCurveAtTheNewScale)
{
    ParticleSystemPropertyBinding binding;
    ParticleSystem* ps = CreateTestSystem("RangeCurve", 3u);
    MinMaxCurve& range = ps->GetLightsModule().rangeCurve;
    range.minMaxState = kMinMaxStateCurve;
    range.maxCurve.SetConstant(0.5f);
    range.scalar = 1.0f;
    range.Rebuild();
    ASSERT_FLOAT_EQ(range.Evaluate(0.25f, 0.0f), 0.5f);
    BoundName(binding, ps, "LightsModule.rangeCurve.scalar").Write(3.0f);
    EXPECT_EQ(range.scalar, 3.0f);
    EXPECT_FLOAT_EQ(range.Evaluate(0.25f, 0.0f), 1.5f);
    DestroyTestSystem(ps);
}

// A write waits for the particle jobs (the manager's pending flag is cleared by that wait); an index
// a class does not define neither waits nor changes anything.
TEST(ParticleSystemPropertyBinding, WritesWaitForTheJobsButUnknownIndicesDoNot)
{
    ParticleSystem* ps = CreateTestSystem("Waits", 3u);
    ParticleSystemManager& manager = GetParticleSystemManager();
    ClampVelocityModulePropertyBindings clamp;
    InitialModulePropertyBindings initial;
    const float x = ps->GetClampVelocityModule().x.scalar;
    const float magnitude = ps->GetClampVelocityModule().magnitude.scalar;
    struct Case
    {
        const IParticleSystemModulePropertyBindings* module;
        int index;
        bool waits;
    } cases[] = {
        {&clamp, ClampVelocityModulePropertyBindings::kPropertyCount, false},
        {&clamp, -1, false},
        {&clamp, 4, true},
        {&initial, 1, true}, // main settings wait too: an update job reads them
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        manager.jobsPending = true;
        c.module->SetFloatValue(*ps, c.index, 0.5f);
        EXPECT_EQ(manager.jobsPending, !c.waits);
        manager.jobsPending = false;
    }
    EXPECT_EQ(clamp.GetFloatValue(*ps, ClampVelocityModulePropertyBindings::kPropertyCount), 0.0f);
    EXPECT_EQ(ps->GetClampVelocityModule().dampen, 0.5f);
    EXPECT_EQ(ps->GetClampVelocityModule().x.scalar, x);
    EXPECT_EQ(ps->GetClampVelocityModule().magnitude.scalar, magnitude);
    DestroyTestSystem(ps);
}

namespace
{
// The game clock the legacy Animation component reads, at a time the test sets.
class ClipClock : public GameClock
{
public:
    ClipClock() : m_Saved(&GetGameClock()) { SetGameClock(this); }
    ~ClipClock() override { SetGameClock(m_Saved); }
    double GetFixedTime() const override { return time; }
    double GetFrameTime() const override { return time; }
    double GetCurTime() const override { return time; }
    int32_t GetFrameCount() const override { return 1; }
    double time = 0.0;

private:
    const GameClock* m_Saved;
};

void AddRamp(AnimationClip& clip, const char* attribute, float t1, float v1)
{
    const float slope = v1 / t1;
    FloatCurve& record = clip.AddFloatCurve("", ParticleSystemPropertyBinding::kParticleSystemClassID, attribute);
    record.curve.AddKey(Keyframe(0.0f, 0.0f, slope, slope));
    record.curve.AddKey(Keyframe(t1, v1, slope, slope));
}
} // namespace

// A clip on the legacy Animation component ramps the emission rate from 0 to 120 a second and the
// start colour's green from 0 to 255 over two seconds: the particles emitted by each second follow
// the integral of the rate, and each particle's green is the clip's value when it was born.
TEST(ParticleSystemPropertyBinding, ALegacyClipDrivesTheEmissionRateAndTheStartColour)
{
    ClipClock clock;
    ParticleSystem* ps = CreateTestSystem("Animated", 11u);
    ps->GetMainSettings().lengthInSec = 5.0f;
    InitialModule& initial = ps->GetInitialModule();
    initial.startLifetime.SetScalar(10.0f);
    initial.startSpeed.SetScalar(0.0f);
    initial.maxNumParticles = 1000;
    initial.startColor.minMaxState = kMinMaxGradientColor;
    initial.startColor.maxColor = ColorRGBA32(255, 0, 0, 255);
    ps->GetEmissionModule().rateOverTime.SetScalar(0.0f);

    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("Ramp");
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapClamp);
    AddRamp(*clip, "EmissionModule.rateOverTime.scalar", 2.0f, 120.0f);
    AddRamp(*clip, "InitialModule.startColor.maxColor.g", 2.0f, 255.0f);
    clip->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    Animation* animation = static_cast<Animation*>(AddComponentOfClass(ps->GetGameObject(), 111));
    dynamic_array<PPtr<AnimationClip>> clips;
    clips.push_back(PPtr<AnimationClip>(clip));
    animation->SetClips(clips);
    AnimationState* state = animation->GetState(clip);
    ASSERT_NE(state, nullptr);
    animation->Play(state, Animation::kPlayAllLayers);
    ps->Play(true);

    const float dt = 1.0f / 60.0f;
    struct Expected
    {
        int frame;
        float emitted; // the integral of 60 t up to the frame's time
    } checks[] = {{30, 7.5f}, {60, 30.0f}, {90, 67.5f}, {120, 120.0f}};
    int frame = 0;
    for (const Expected& e : checks)
    {
        while (frame < e.frame)
        {
            ++frame;
            clock.time = frame * dt;
            animation->UpdateAnimation(clock.time);
            ps->UpdateNow(0, dt);
        }
        SCOPED_TRACE(frame);
        EXPECT_NEAR(static_cast<float>(ps->GetParticleCount()), e.emitted, 2.0f);
        EXPECT_NEAR(ps->GetEmissionModule().rateOverTime.scalar, 60.0f * static_cast<float>(clock.time), 0.01f);
    }
    const ParticleSystemParticles& p = ps->GetParticles();
    ASSERT_GT(p.GetParticleCount(), 0u);
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        const float age = p.lifePercent[i] / 100.0f * 10.0f;
        const float born = static_cast<float>(clock.time) - age;
        // Emitted within a frame from the value the clip gave at that frame's end.
        EXPECT_NEAR(static_cast<float>(p.color[i].g), 127.5f * born, 127.5f * dt + 1.5f) << "born " << born;
        EXPECT_EQ(p.color[i].r, 255);
    }
    DestroyTestSystem(ps);
    DestroyObjectChecked(clip, true);
}
