// The physics manager: stored settings, the pair filter, the fixed step, report delivery and
// interpolation, run on the engine with the build's classes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
Transform& TransformOf(GameObject& go)
{
    return *static_cast<Transform*>(go.GetTransformComponent());
}

StoredBytes DefaultSettings(bool bigEndian, int matrixEntries = 32)
{
    StoredBytes b(bigEndian);
    b.F32(0).F32(-9.81f).F32(0);                             // m_Gravity
    b.Ref();                                                 // m_DefaultMaterial
    b.F32(2).F32(0.005f).F32(0.01f);                         // bounce, sleep, contact offset
    b.I32(6).I32(1);                                         // solver iterations
    b.Bool(false).Bool(true).Bool(false).Bool(true).Align(); // backfaces, triggers, adaptive, PCM
    b.I32(matrixEntries);
    for (int i = 0; i < matrixEntries; ++i)
        b.U32(0xFFFFFFFFu);
    return b;
}

struct ManagerScope
{
    ManagerScope() : manager(NewObject<PhysicsManager>()) {}
    ~ManagerScope() { Object::Destroy(manager); }
    PhysicsManager* operator->() const { return manager; }
    PhysicsManager* manager;
};
} // namespace

TEST(PhysicsManagerSettings, GoldenBytesInBothByteOrdersAndReadBack)
{
    ManagerScope settings;
    EXPECT_EQ(FirstDifference(WriteBytes(*settings.manager), DefaultSettings(false).bytes), -1);
    for (bool swapped : {false, true})
    {
        StoredBytes b = DefaultSettings(swapped);
        ManagerScope copy;
        ASSERT_TRUE(ReadBytes(*copy.manager, b.bytes, swapped));
        EXPECT_FLOAT_EQ(copy->GetGravity().y, -9.81f);
        EXPECT_FLOAT_EQ(copy->GetDefaultContactOffset(), 0.01f);
        EXPECT_EQ(copy->GetLayerCollisionMatrix().size(), 32u);
    }
}

TEST(PhysicsManagerSettings, LayerMatricesOfOtherLengthsAreMended)
{
    for (int entries : {0, 5, 40})
    {
        StoredBytes b = DefaultSettings(false, entries);
        ManagerScope copy;
        ASSERT_TRUE(ReadBytes(*copy.manager, b.bytes, false)) << entries;
        ASSERT_EQ(copy->GetLayerCollisionMatrix().size(), 32u) << entries;
        for (uint32_t row : copy->GetLayerCollisionMatrix())
            EXPECT_EQ(row, 0xFFFFFFFFu);
    }
}

// The pair filter reads its own copy of the matrix: it must follow every change of the stored one.
TEST(PhysicsManagerSettings, TheFiltersMatrixFollowsReadsChangesAndResets)
{
    const auto expectSame = [](const PhysicsManager& manager, const char* what) {
        for (uint32_t a = 0; a < 32; ++a)
            for (uint32_t b = 0; b < 32; ++b)
                ASSERT_EQ(manager.LayersCollide(a, b), !manager.GetIgnoreLayerCollision(int(a), int(b)))
                    << what << " " << a << " " << b;
    };
    for (int entries : {32, 5, 40})
    {
        StoredBytes b(false);
        b.F32(0).F32(-9.81f).F32(0).Ref().F32(2).F32(0.005f).F32(0.01f).I32(6).I32(1);
        b.Bool(false).Bool(true).Bool(false).Bool(true).Align().I32(entries);
        for (int i = 0; i < entries; ++i)
            b.U32(0xFFFFFFFFu ^ (1u << (i % 32)) ^ (i == 3 ? 1u << 9 : 0u));
        ManagerScope copy;
        ASSERT_TRUE(ReadBytes(*copy.manager, b.bytes, false)) << entries;
        EXPECT_FALSE(copy->LayersCollide(1, 1)) << entries;
        EXPECT_EQ(copy->LayersCollide(3, 9), entries < 4) << entries;
        expectSame(*copy.manager, "read");
        copy->IgnoreLayerCollision(7, 12, true);
        EXPECT_FALSE(copy->LayersCollide(12, 7));
        expectSame(*copy.manager, "ignored");
        copy->IgnoreLayerCollision(7, 12, false);
        EXPECT_TRUE(copy->LayersCollide(7, 12));
        expectSame(*copy.manager, "restored");
        copy->ResetToDefaults();
        expectSame(*copy.manager, "reset");
    }
}

TEST(PhysicsManagerSettings, SolverIterationsAreClampedAndContactOffsetMustBePositive)
{
    struct Case
    {
        int32_t stored;
        int32_t read;
    };
    for (const Case& c : {Case{0, 1}, Case{300, 255}, Case{6, 6}})
    {
        StoredBytes b(false);
        b.F32(0).F32(-9.81f).F32(0).Ref().F32(2).F32(0.005f).F32(0.01f).I32(c.stored).I32(c.stored);
        b.Bool(false).Bool(true).Bool(false).Bool(true).Align().I32(0);
        ManagerScope copy;
        ASSERT_TRUE(ReadBytes(*copy.manager, b.bytes, false));
        EXPECT_EQ(copy->GetDefaultSolverIterations(), c.read);
        EXPECT_EQ(copy->GetDefaultSolverVelocityIterations(), c.read);
    }
    ManagerScope settings;
    LogRecorder log;
    settings->SetDefaultContactOffset(0);
    EXPECT_FLOAT_EQ(settings->GetDefaultContactOffset(), 0.01f);
    EXPECT_TRUE(log.Count("The default contact offset must be greater than zero") > 0u);
}

TEST(PhysicsManagerSettings, LayerOutsideTheRangeLogsAndCollides)
{
    ManagerScope settings;
    LogRecorder log;
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(40, 1));
    EXPECT_TRUE(log.Count("layer numbers must be between 0 and 31") > 0u);
    settings->IgnoreLayerCollision(8, 9, true);
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(9, 8));
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(8, 8));
}

// The inline filter settles the common pair itself; over a grid of words it must answer as the
// look-ups do, with the manager's matrix and without a manager, and leave the flags alone when it
// suppresses.
TEST(PhysicsFilterShader, InlineAnswersEqualTheLookupsOverAGrid)
{
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    manager.IgnoreLayerCollision(3, 5, true);
    manager.IgnoreLayerCollision(31, 31, true);
    const uint32_t words0[] = {0, 3, 5, 31, 3 | 0x21400, 5 | 0x21C00, 31 | 0x200, 0xFFFF00 | 1};
    const uint32_t words2[] = {0, 1, 2, 2 | 4, 2 | 8, 2 | 12, 1 | 4, 16, 2 | 16, 0x3FF3 << 2, 0xFFFFFFEF};
    const uint32_t attributes[] = {0, physkit::kFilterAttrTrigger, physkit::kFilterAttrDynamic,
                                   physkit::kFilterAttrKinematic | physkit::kFilterAttrTrigger};
    Object* const installed = GetGlobalManager(ManagerContext::kPhysicsManager);
    for (const bool withManager : {true, false})
    {
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, withManager ? installed : nullptr);
        for (uint32_t w0A : words0)
            for (uint32_t w0B : words0)
                for (uint32_t w2A : words2)
                    for (uint32_t w2B : words2)
                        for (uint32_t attributesA : attributes)
                        {
                            const physkit::FilterData a(w0A, 0, w2A, 0), b(w0B, 0, w2B, 0);
                            const uint32_t expected = PhysicsFilterWithLookups(a, b, attributesA);
                            uint16_t flags = 0xBEEF;
                            const uint16_t result = PhysicsFilterShader(attributesA, a, 0, b, flags, nullptr, 0);
                            ASSERT_EQ(result, expected & 0xFFFFu) << w0A << " " << w2A << " " << w0B << " " << w2B
                                                                  << " " << attributesA << " " << withManager;
                            ASSERT_EQ(flags, result == physkit::kFilterKeep ? expected >> 16 : 0xBEEFu)
                                << w0A << " " << w2A << " " << w0B << " " << w2B << " " << attributesA << " "
                                << withManager;
                        }
    }
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, installed);
    manager.IgnoreLayerCollision(3, 5, false);
    manager.IgnoreLayerCollision(31, 31, false);
}

TEST(PhysicsFilterShader, PairFlagsForWordCombinations)
{
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    manager.IgnoreLayerCollision(3, 4, true);
    struct Case
    {
        uint32_t word0A, word2A, word0B, word2B, attributes;
        uint16_t result;
        uint16_t flags;
    };
    const uint32_t trigger = physkit::kFilterAttrTrigger;
    const Case cases[] = {
        {3, 2, 4, 1, 0, 2, 0},                   // ignored layers
        {0, 2 | 16, 0, 1, 0, 2, 0},              // collisions disabled on one side
        {0, 2, 0, 1, 0, 0, 0x401},               // solid
        {0, 2, 0, 1, trigger, 0, 0x414},         // trigger
        {0x21C00, 2, 0, 1, 0, 0, 0x401 | 0x21C}, // stay receivers
        {0, 2, 0x21400, 1, 0, 0, 0x401 | 0x214}, // enter/exit receivers
        {0, 2 | 4, 0, 1, 0, 0, 0x401 | 0x801},   // continuous against static
        {0, 2 | 12, 0, 2, 0, 0, 0x401 | 0x801},  // continuous dynamic against dynamic
        {0, 2 | 4, 0, 2, 0, 0, 0x401},           // continuous against dynamic: no sweep
    };
    // Every case with no collider words (settled inline) and with the words of two real colliders
    // that do not ignore each other (settled by the look-ups): the same answers.
    PhysicsScene scene;
    Collider& first = scene.Add<BoxCollider>(scene.Make("First", Vector3f(0, 0, 0)));
    Collider& second = scene.Add<BoxCollider>(scene.Make("Second", Vector3f(5, 0, 0)));
    const auto wordsOf = [](const Collider* collider) {
        const uint64_t address = reinterpret_cast<uintptr_t>(collider);
        return std::pair<uint32_t, uint32_t>(uint32_t(address), uint32_t(address >> 32));
    };
    const auto [first1, first3] = wordsOf(&first);
    const auto [second1, second3] = wordsOf(&second);
    for (const bool withColliders : {false, true})
        for (const Case& c : cases)
        {
            const physkit::FilterData a(c.word0A, withColliders ? first1 : 0, c.word2A, withColliders ? first3 : 0);
            const physkit::FilterData b(c.word0B, withColliders ? second1 : 0, c.word2B, withColliders ? second3 : 0);
            uint16_t flags = 0;
            const uint16_t result = PhysicsFilterShader(c.attributes, a, 0, b, flags, nullptr, 0);
            EXPECT_EQ(result, c.result) << c.word0A << " " << c.word2A << " " << c.word0B << " " << c.word2B << " "
                                        << withColliders;
            if (result == 0)
            {
                EXPECT_EQ(flags, c.flags)
                    << c.word0A << " " << c.word2A << " " << c.word0B << " " << c.word2B << " " << withColliders;
            }
        }

    // Colliders that ignore each other (each names the other, as ignoring a pair does), either way
    // round; collider words on one side only are no pair to look up.
    first.SetIgnoreCollision(&second, true);
    second.SetIgnoreCollision(&first, true);
    uint16_t flags = 0;
    EXPECT_EQ(PhysicsFilterShader(0, physkit::FilterData(0, first1, 2, first3), 0,
                                  physkit::FilterData(0, second1, 1, second3), flags, nullptr, 0),
              physkit::kFilterSuppress);
    EXPECT_EQ(PhysicsFilterShader(0, physkit::FilterData(0, second1, 1, second3), 0,
                                  physkit::FilterData(0, first1, 2, first3), flags, nullptr, 0),
              physkit::kFilterSuppress);
    EXPECT_EQ(PhysicsFilterShader(0, physkit::FilterData(0, first1, 2, first3), 0, physkit::FilterData(0, 0, 1, 0),
                                  flags, nullptr, 0),
              physkit::kFilterKeep);
    first.SetIgnoreCollision(&second, false);
    second.SetIgnoreCollision(&first, false);

    // A layer outside the matrix logs and counts as colliding, with its report bits kept.
    LogRecorder log;
    flags = 0;
    EXPECT_EQ(PhysicsFilterShader(0, physkit::FilterData(40 | 0x21400, 0, 2, 0), 0, physkit::FilterData(1, 0, 1, 0),
                                  flags, nullptr, 0),
              physkit::kFilterKeep);
    EXPECT_EQ(flags, 0x401 | 0x214);
    EXPECT_TRUE(log.Count("layer numbers must be between 0 and 31") > 0u);
    manager.IgnoreLayerCollision(3, 4, false);
}

TEST(PhysicsFixedStep, OnlyStaticCollidersAreNotSimulated)
{
    PhysicsScene scene;
    GameObject& ground = scene.Make("Ground", Vector3f(0, 0, 0));
    scene.Add<BoxCollider>(ground);
    physkit::SimulationStatistics statistics;
    GetPhysicsGlobals().scene->getSimulationStatistics(statistics);
    EXPECT_EQ(statistics.nbStaticBodies, 1u);
    EXPECT_EQ(statistics.nbDynamicBodies, 0u);
    scene.Step(3);
    EXPECT_TRUE(PhysicsTracer::log.empty());
}

TEST(PhysicsFixedStep, ASphereDroppedOnABoxComesToRestWithItsTransformWrittenBack)
{
    PhysicsScene scene;
    GameObject& ground = scene.Make("Ground", Vector3f(0, 0, 0));
    scene.Add<BoxCollider>(ground).SetSize(Vector3f(20, 1, 20));
    GameObject& ball = scene.Make("Ball", Vector3f(0, 3, 0));
    scene.Add<SphereCollider>(ball);
    Rigidbody& body = scene.Add<Rigidbody>(ball);
    scene.Step(150);
    EXPECT_NEAR(TransformOf(ball).GetPosition().y, 1.0f, 0.05f);
    EXPECT_NEAR(body.GetVelocity().y, 0.0f, 0.05f);
    // The write-back switched the collider classes' transform message off and on again.
    const int32_t message = kOnTransformChanged.messageID;
    EXPECT_TRUE(GetMessageHandler().HasMessageCallback(TypeOf<SphereCollider>()->runtimeTypeIndex, message));
    EXPECT_TRUE(GetPhysicsManagerPtr()->GetTransformMessagesEnabled());
}

TEST(PhysicsFixedStep, VelocityChangeIsSentOnlyWithTheMessageBit)
{
    PhysicsScene scene;
    GameObject& ball = scene.Make("Ball", Vector3f(0, 3, 0));
    scene.Add<SphereCollider>(ball);
    scene.Add<Rigidbody>(ball);
    PhysicsTracer& tracer = scene.Add<PhysicsTracer>(ball);
    scene.Step();
    EXPECT_TRUE(PhysicsTracer::log.empty());
    tracer.SetMask(32);
    scene.Step();
    EXPECT_EQ(PhysicsTracer::log, (std::vector<std::string>{"Ball OnDidVelocityChange"}));
}

TEST(PhysicsFixedStep, ADeepBodyLogsTheDepthTextAndGoesToTheLastBucket)
{
    PhysicsScene scene;
    GameObject* parent = nullptr;
    for (int i = 0; i < 70; ++i)
        parent = &scene.Make("Link", Vector3f(0, 0, 0), parent);
    LogRecorder log;
    Rigidbody& body = scene.Add<Rigidbody>(*parent);
    EXPECT_TRUE(log.Count(PhysicsManager::kTooDeepHierarchyText) > 0u);
    EXPECT_EQ(body.GetBucketIndex(), 63);
}

TEST(PhysicsMessages, CollisionEnterStayExitReachBothSidesSwappedZeroThenOne)
{
    PhysicsScene scene;
    GameObject& ground = scene.Make("Ground", Vector3f(0, 0, 0));
    scene.Add<BoxCollider>(ground).SetSize(Vector3f(20, 1, 20));
    scene.Add<PhysicsTracer>(ground);
    GameObject& ball = scene.Make("Ball", Vector3f(0, 1.2f, 0));
    scene.Add<SphereCollider>(ball);
    Rigidbody& body = scene.Add<Rigidbody>(ball);
    PhysicsTracer& tracer = scene.Add<PhysicsTracer>(ball);
    tracer.SetMask(1 | 2);
    scene.Step(20);
    // Which shape is side A is the kit's; side A hears each message first with swapped 0.
    ASSERT_GE(PhysicsTracer::log.size(), 4u);
    const bool ballFirst = PhysicsTracer::log[0].rfind("Ball", 0) == 0;
    const std::string a = ballFirst ? "Ball" : "Ground", b = ballFirst ? "Ground" : "Ball";
    EXPECT_EQ(PhysicsTracer::log[0], a + " OnCollisionEnter " + b + " 0");
    EXPECT_EQ(PhysicsTracer::log[1], b + " OnCollisionEnter " + a + " 1");
    EXPECT_EQ(PhysicsTracer::log[2], a + " OnCollisionStay " + b + " 0");
    EXPECT_EQ(PhysicsTracer::log[3], b + " OnCollisionStay " + a + " 1");
    PhysicsTracer::log.clear();
    body.SetPosition(Vector3f(0, 10, 0));
    scene.Step();
    EXPECT_EQ(PhysicsTracer::log,
              (std::vector<std::string>{a + " OnCollisionExit " + b + " 0", b + " OnCollisionExit " + a + " 1"}));

    // Only enter/exit receivers: no stay.
    tracer.SetMask(2);
    body.SetPosition(Vector3f(0, 1.2f, 0));
    PhysicsTracer::log.clear();
    scene.Step(20);
    for (const std::string& line : PhysicsTracer::log)
        EXPECT_EQ(line.find("Stay"), std::string::npos) << line;
    EXPECT_FALSE(PhysicsTracer::log.empty());
}

TEST(PhysicsMessages, TriggerEnterStayExitAndPromotion)
{
    PhysicsScene scene;
    GameObject& zone = scene.Make("Zone", Vector3f(0, 0, 0));
    BoxCollider& zoneBox = scene.Add<BoxCollider>(zone);
    zoneBox.SetSize(Vector3f(4, 4, 4));
    zoneBox.SetIsTrigger(true);
    PhysicsTracer& zoneTracer = scene.Add<PhysicsTracer>(zone);
    GameObject& ship = scene.Make("Ship", Vector3f(0, 0, 0));
    scene.Add<SphereCollider>(ship);
    Rigidbody& body = scene.Add<Rigidbody>(ship);
    body.SetUseGravity(false);
    scene.Step(3);
    // Entered without stay receivers: enter only.
    EXPECT_EQ(PhysicsTracer::log, (std::vector<std::string>{"Zone OnTriggerEnter Ship"}));
    EXPECT_EQ(GetPhysicsManagerPtr()->GetStayPairCount(), 0u);
    // A stay receiver appears: the pair is promoted.
    zoneTracer.SetMask(512);
    PhysicsTracer::log.clear();
    scene.Step();
    EXPECT_EQ(PhysicsTracer::log, (std::vector<std::string>{"Zone OnTriggerStay Ship"}));
    // Disabling the trigger while touching: no exit, and its pairs are gone after the step.
    PhysicsTracer::log.clear();
    zoneBox.SetEnabled(false);
    scene.Step();
    EXPECT_TRUE(PhysicsTracer::log.empty());
    EXPECT_EQ(GetPhysicsManagerPtr()->GetStayPairCount(), 0u);
    EXPECT_EQ(GetPhysicsManagerPtr()->GetEnterExitPairCount(), 0u);
}

// A scene load's reset forgets the pairs in touch: a ship that stays inside a zone from before
// the load hears nothing in the first step after it, and only a new touch is reported again.
TEST(PhysicsMessages, TheSceneResetDropsThePairsInTouchSoTheNextStepReportsNone)
{
    PhysicsScene scene;
    GameObject& zone = scene.Make("Zone", Vector3f(0, 0, 0));
    BoxCollider& zoneBox = scene.Add<BoxCollider>(zone);
    zoneBox.SetSize(Vector3f(4, 4, 4));
    zoneBox.SetIsTrigger(true);
    scene.Add<PhysicsTracer>(zone).SetMask(512);
    GameObject& ship = scene.Make("Ship", Vector3f(0, 0, 0));
    scene.Add<SphereCollider>(ship);
    Rigidbody& body = scene.Add<Rigidbody>(ship);
    body.SetUseGravity(false);
    scene.Step(2);
    ASSERT_EQ(GetPhysicsManagerPtr()->GetStayPairCount(), 1u);
    ASSERT_FALSE(PhysicsTracer::log.empty());

    GetPhysicsManagerPtr()->ResetSceneState();
    EXPECT_EQ(GetPhysicsManagerPtr()->GetStayPairCount(), 0u);
    EXPECT_EQ(GetPhysicsManagerPtr()->GetEnterExitPairCount(), 0u);
    PhysicsTracer::log.clear();
    scene.Step();
    EXPECT_TRUE(PhysicsTracer::log.empty()) << PhysicsTracer::log.front();

    // Out and in again: a fresh pair, reported as one.
    body.SetPosition(Vector3f(0, 20, 0));
    scene.Step();
    PhysicsTracer::log.clear();
    body.SetPosition(Vector3f(0, 0, 0));
    scene.Step(2);
    EXPECT_EQ(PhysicsTracer::log, (std::vector<std::string>{"Zone OnTriggerEnter Ship", "Zone OnTriggerStay Ship",
                                                            "Zone OnTriggerStay Ship"}));
}

TEST(PhysicsMessages, TriggerOnAChildOfABodyFansOutToTheBody)
{
    PhysicsScene scene;
    GameObject& ship = scene.Make("Ship", Vector3f(0, 0, 0));
    Rigidbody& body = scene.Add<Rigidbody>(ship);
    body.SetUseGravity(false);
    scene.Add<PhysicsTracer>(ship);
    GameObject& sensor = scene.Make("Sensor", Vector3f(0, 0, 0), &ship);
    SphereCollider& sensorSphere = scene.Add<SphereCollider>(sensor);
    sensorSphere.SetIsTrigger(true);
    scene.Add<PhysicsTracer>(sensor);
    EXPECT_EQ(sensorSphere.GetRigidbody(), &body);
    GameObject& rock = scene.Make("Rock", Vector3f(0.5f, 0, 0));
    scene.Add<BoxCollider>(rock);
    scene.Add<PhysicsTracer>(rock);
    scene.Step(2);
    EXPECT_EQ(PhysicsTracer::log, (std::vector<std::string>{"Sensor OnTriggerEnter Rock", "Rock OnTriggerEnter Sensor",
                                                            "Ship OnTriggerEnter Rock"}));
}

TEST(PhysicsMessages, AKinematicShipEnteringAStaticTriggerReportsIt)
{
    PhysicsScene scene;
    GameObject& zone = scene.Make("Zone", Vector3f(5, 0, 0));
    BoxCollider& box = scene.Add<BoxCollider>(zone);
    box.SetIsTrigger(true);
    scene.Add<PhysicsTracer>(zone);
    GameObject& ship = scene.Make("Ship", Vector3f(0, 0, 0));
    scene.Add<BoxCollider>(ship);
    Rigidbody& body = scene.Add<Rigidbody>(ship);
    body.SetIsKinematic(true);
    for (int i = 1; i <= 50; ++i)
    {
        body.MovePosition(Vector3f(0.1f * i, 0, 0));
        scene.Step();
    }
    EXPECT_EQ(PhysicsTracer::log, (std::vector<std::string>{"Zone OnTriggerEnter Ship"}));
    EXPECT_NEAR(TransformOf(ship).GetPosition().x, 5.0f, 1e-4f);
}

TEST(PhysicsInterpolation, ElapsedPastTheFixedStepClampsToTheCurrentPoseAndExtrapolates)
{
    PhysicsScene scene;
    GameObject& a = scene.Make("A", Vector3f(0, 0, 0));
    scene.Add<SphereCollider>(a);
    Rigidbody& interpolated = scene.Add<Rigidbody>(a);
    interpolated.SetUseGravity(false);
    interpolated.SetInterpolation(1);
    GameObject& b = scene.Make("B", Vector3f(10, 0, 0));
    scene.Add<SphereCollider>(b);
    Rigidbody& extrapolated = scene.Add<Rigidbody>(b);
    extrapolated.SetUseGravity(false);
    extrapolated.SetInterpolation(2);
    interpolated.SetVelocity(Vector3f(1, 0, 0));
    extrapolated.SetVelocity(Vector3f(1, 0, 0));
    scene.Step();
    scene.Step();
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    manager.Interpolate(0.03, 0.02f);
    EXPECT_NEAR(TransformOf(a).GetPosition().x, interpolated.GetPosition().x, 1e-5f);
    EXPECT_NEAR(TransformOf(b).GetPosition().x, extrapolated.GetPosition().x + 0.03f, 1e-4f);
    manager.Interpolate(0.01, 0.02f);
    EXPECT_NEAR(TransformOf(a).GetPosition().x, interpolated.GetPosition().x - 0.01f, 1e-4f);

    // A teleported body keeps its pose until the next step.
    interpolated.SetPosition(Vector3f(50, 0, 0));
    manager.Interpolate(0.01, 0.02f);
    EXPECT_NEAR(TransformOf(a).GetPosition().x, 0.03f, 1e-4f); // the last write, untouched
    scene.Step();
    manager.Interpolate(0.02, 0.02f);
    EXPECT_GT(TransformOf(a).GetPosition().x, 49.0f);
}

TEST(PhysicsDeterminism, TwoHundredStepsOfFiftyBodiesHashAlikeWithOneAndFourWorkers)
{
    auto run = [](int workers) {
        DestroyJobQueue();
        CreateJobQueue("Quellin Job System", "Worker Thread", workers);
        // Every run starts from a fresh kit scene (the previous run left it empty).
        PhysicsManager::RecreateSceneIfEmpty();
        PhysicsScene scene;
        GameObject& ground = scene.Make("Ground", Vector3f(0, -1, 0));
        scene.Add<BoxCollider>(ground).SetSize(Vector3f(50, 1, 50));
        std::vector<GameObject*> bodies;
        for (int i = 0; i < 50; ++i)
        {
            GameObject& go =
                scene.Make("Crate", Vector3f(float(i % 5) * 0.9f, 1.0f + float(i / 5) * 1.1f, float(i % 3) * 0.3f));
            scene.Add<BoxCollider>(go);
            scene.Add<Rigidbody>(go);
            bodies.push_back(&go);
        }
        scene.Step(200);
        uint64_t hash = 1469598103934665603ull;
        for (GameObject* go : bodies)
        {
            const Vector3f p = TransformOf(*go).GetPosition();
            const Quaternionf q = TransformOf(*go).GetRotation();
            const float values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(values);
            for (size_t i = 0; i < sizeof(values); ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
        }
        return hash;
    };
    const uint64_t one = run(1);
    EXPECT_EQ(run(4), one);
    EXPECT_EQ(run(1), one);
    DestroyJobQueue();
    CreateJobQueue("Quellin Job System", "Worker Thread", -1);
}

TEST(PhysicsGlue, MemoryStreamGrowsAndNeverReadsPastWhatItHolds)
{
    MemoryStream empty(0u);
    std::vector<uint8_t> bytes(5000, 7);
    EXPECT_EQ(empty.write(bytes.data(), 5000), 5000u);
    EXPECT_EQ(empty.GetCapacity(), 10000u);
    MemoryStream small(0u);
    small.write(bytes.data(), 10);
    EXPECT_EQ(small.GetCapacity(), 4096u);
    // An owned stream reads what was written, no more.
    uint8_t out[100];
    EXPECT_EQ(small.read(out, 100), 10u);
    // A wrapped buffer with 60 bytes left returns 60.
    std::vector<uint8_t> wrapped(100, 1);
    MemoryStream view(wrapped.data(), 100);
    EXPECT_EQ(view.read(out, 40), 40u);
    EXPECT_EQ(view.read(out, 100), 60u);
    EXPECT_EQ(view.read(out, 100), 0u);
}

TEST(PhysicsGlue, TheModuleIsPublishedAndTheVisualDebuggerIsNeverConnected)
{
    ASSERT_NE(GetPhysicsModuleInterface(), nullptr);
    EXPECT_FALSE(IsVisualDebuggerConnected());
    PhysicsModule* module = static_cast<PhysicsModule*>(GetPhysicsModuleInterface());
    EXPECT_FLOAT_EQ(module->GetGravity().y, -9.81f);
}

TEST(PhysicsMessages, AColliderDestroyedInsideAMessageStaysUntilTheDeliveryIsOver)
{
    PhysicsScene scene;
    GameObject& zone = scene.Make("Zone", Vector3f(0, 0, 0));
    BoxCollider& box = scene.Add<BoxCollider>(zone);
    box.SetIsTrigger(true);
    PhysicsTracer& zoneTracer = scene.Add<PhysicsTracer>(zone);
    GameObject& ship = scene.Make("Ship", Vector3f(0, 0, 0));
    scene.Add<SphereCollider>(ship);
    Rigidbody& body = scene.Add<Rigidbody>(ship);
    body.SetUseGravity(false);
    scene.Add<PhysicsTracer>(ship);
    zoneTracer.onMessage = [](PhysicsTracer& self) {
        Collider* own = self.GetGameObject().QueryComponent<Collider>();
        EXPECT_FALSE(DestroyObjectChecked(own, false));
    };
    LogRecorder log;
    scene.Step(2);
    EXPECT_EQ(PhysicsTracer::log, (std::vector<std::string>{"Zone OnTriggerEnter Ship", "Ship OnTriggerEnter Zone"}));
    EXPECT_EQ(log.Count("Destroying components immediately is not permitted during physics trigger/contact, "
                        "animation event callbacks or OnValidate. You must use Destroy instead."),
              1u);
    // After the delivery the collider goes, and its pairs with it.
    EXPECT_TRUE(DestroyObjectChecked(&box, false));
    scene.Step();
    EXPECT_EQ(GetPhysicsManagerPtr()->GetEnterExitPairCount(), 0u);
}

TEST(PhysicsManagerSettings, OldFieldNamesReadThroughTheirRenames)
{
    struct Case
    {
        const char* current;
        const char* oldName;
    };
    const Case cases[] = {
        {"m_BounceThreshold", "m_BounceTreshold"},
        {"m_DefaultSolverIterations", "m_SolverIterationCount"},
        {"m_DefaultSolverVelocityIterations", "m_SolverVelocityIterationCount"},
        {"m_DefaultSolverVelocityIterations", "m_SolverVelocityIterations"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.oldName);
        ManagerScope source;
        StoredBytes b(false);
        b.F32(0).F32(-9.81f).F32(0).Ref().F32(7).F32(0.005f).F32(0.01f).I32(300).I32(0);
        b.Bool(false).Bool(true).Bool(false).Bool(true).Align().I32(0);
        TypeTree stored = TreeOf(*source.manager);
        const TypeTreeIterator field = stored.Root().FindByPath(c.current);
        ASSERT_FALSE(field.IsNull());
        stored.SetName(field, c.oldName);
        ManagerScope read;
        ASSERT_TRUE(ReadThroughTree(*read.manager, stored, b.bytes));
        EXPECT_FLOAT_EQ(read->GetBounceThreshold(), 7);
        EXPECT_EQ(read->GetDefaultSolverIterations(), 255);
        EXPECT_EQ(read->GetDefaultSolverVelocityIterations(), 1);
    }
    // A tree of version 1 names the query-trigger flag "m_RaycastsHitTriggers".
    ManagerScope source;
    TypeTree stored = TreeOf(*source.manager);
    stored.GetNode(stored.Root()).m_Version = 1;
    const TypeTreeIterator field = stored.Root().FindByPath("m_QueriesHitTriggers");
    ASSERT_FALSE(field.IsNull());
    stored.SetName(field, "m_RaycastsHitTriggers");
    StoredBytes b = DefaultSettings(false, 0);
    b.bytes[12 + 12 + 12 + 8 + 1] = 0; // the trigger flag, after gravity, reference, floats, ints, one bool
    ManagerScope read;
    ASSERT_TRUE(ReadThroughTree(*read.manager, stored, b.bytes));
    EXPECT_FALSE(read->GetQueriesHitTriggers());
}
