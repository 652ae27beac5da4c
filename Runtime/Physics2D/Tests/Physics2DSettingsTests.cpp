// The 2D settings and material: stored bytes, old layouts, the consistency checks, applying
// gravity and tunables to the world, the layer matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// The settings record as the defaults store it, in either byte order.
std::vector<uint8_t> DefaultSettingsBytes(bool bigEndian)
{
    StoredBytes g(bigEndian);
    g.F32(0).F32(-9.81f); // m_Gravity
    g.I32(0).I64(0);      // m_DefaultMaterial
    g.I32(8).I32(3);      // iterations
    g.F32(1).F32(0.2f).F32(8).F32(100).F32(360).F32(0.01f).F32(0.2f).F32(0.75f).F32(0.5f).F32(0.01f).F32(2);
    g.Bool(true).Bool(true).Bool(false).Align();
    g.I32(32);
    for (int i = 0; i < 32; ++i)
        g.U32(0xFFFFFFFFu);
    return g.bytes;
}

struct SettingsScope
{
    Physics2DSettings* settings;
    SettingsScope() : settings(NewObject<Physics2DSettings>()) { settings->ResetToDefaults(); }
    ~SettingsScope()
    {
        DestroyObjectChecked(settings, true);
        // The shared settings put the core's tunables back.
        GetPhysics2DSettings()->ApplyTunables();
        GetPhysics2DSettings()->ApplyGravity();
    }
};
} // namespace

TEST(Physics2DSettings, StoredBytesInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SettingsScope scope;
        const std::vector<uint8_t> golden = DefaultSettingsBytes(bigEndian);
        if (!bigEndian)
        {
            EXPECT_EQ(FirstDifference(WriteBytes(*scope.settings), golden), -1);
        }
        SettingsScope read;
        read.settings->SetGravity(Vector2f(1, 1));
        ASSERT_TRUE(ReadBytes(*read.settings, golden, bigEndian)) << bigEndian;
        EXPECT_FLOAT_EQ(read.settings->GetGravity().y, -9.81f);
        EXPECT_EQ(read.settings->GetPositionIterations(), 3);
        EXPECT_EQ(read.settings->GetLayerCollisionMatrix().size(), 32u);
    }
}

TEST(Physics2DSettings, OldFieldNamesLoadIntoTheCurrentFields)
{
    struct Rename
    {
        const char* field;
        const char* storedName;
    };
    struct Case
    {
        const char* what;
        std::vector<Rename> renames;
        int version;
        bool hitTriggers, startInColliders, changeStops; // expected
    };
    const Case cases[] = {
        {"version 1 query switches",
         {{"m_QueriesHitTriggers", "m_RaycastsHitTriggers"},
          {"m_QueriesStartInColliders", "m_RaycastsStartInColliders"}},
         1,
         false,
         false,
         true},
        // A version-2 record with the old names holds no query switches: the fields keep their values.
        {"old names at version 2", {{"m_QueriesHitTriggers", "m_RaycastsHitTriggers"}}, 2, true, false, true},
        {"the deleted-stops rename", {{"m_ChangeStopsCallbacks", "m_DeleteStopsCallbacks"}}, 2, false, false, true},
    };
    for (const Case& c : cases)
    {
        SettingsScope source;
        TypeTree tree = TreeOf(*source.settings);
        for (const Rename& rename : c.renames)
        {
            const TypeTreeIterator node = tree.Root().FindByPath(rename.field);
            ASSERT_FALSE(node.IsNull()) << rename.field;
            tree.SetName(node, rename.storedName);
        }
        tree.GetNode(tree.Root()).m_Version = static_cast<int16_t>(c.version);
        // Stored switches opposite to the defaults, so only a real read changes them.
        std::vector<uint8_t> bytes = DefaultSettingsBytes(false);
        const size_t switches = 8 + 12 + 8 + 44;
        bytes[switches + 0] = 0;
        bytes[switches + 1] = 0;
        bytes[switches + 2] = 1;
        SettingsScope read;
        ASSERT_TRUE(ReadThroughTree(*read.settings, tree, bytes)) << c.what;
        EXPECT_EQ(read.settings->GetQueriesHitTriggers(), c.hitTriggers) << c.what;
        EXPECT_EQ(read.settings->GetQueriesStartInColliders(), c.startInColliders) << c.what;
        EXPECT_EQ(read.settings->GetChangeStopsCallbacks(), c.changeStops) << c.what;
    }
}

TEST(Physics2DSettings, ConsistencyCheckClampsIterationsAndTunables)
{
    struct Case
    {
        const char* what;
        int velocityIterations;
        float penetration;
        float other; // every other tunable
        int expectedIterations;
        float expectedPenetration;
        float expectedOther;
    };
    const Case cases[] = {
        {"iterations 0", 0, 0.01f, 1, 1, 0.01f, 1},
        {"iterations -3", -3, 0.01f, 1, 1, 0.01f, 1},
        {"penetration 5", 8, 5, 1, 8, 1, 1},
        {"penetration 0", 8, 0, 1, 8, 0.0001f, 1},
        {"tunables below the floor", 8, 0.01f, -7, 8, 0.01f, 0.0001f},
        {"tunables above the ceiling", 8, 0.01f, 5e7f, 8, 0.01f, 1e6f},
    };
    for (const Case& c : cases)
    {
        SettingsScope scope;
        Physics2DSettings& s = *scope.settings;
        s.SetVelocityIterations(c.velocityIterations);
        s.SetPositionIterations(c.velocityIterations);
        Physics2DSettings::Tunables& t = s.GetTunables();
        t.minPenetrationForPenalty = c.penetration;
        for (float* value :
             {&t.velocityThreshold, &t.maxLinearCorrection, &t.maxAngularCorrection, &t.maxTranslationSpeed,
              &t.maxRotationSpeed, &t.baumgarteScale, &t.baumgarteTimeOfImpactScale, &t.timeToSleep,
              &t.linearSleepTolerance, &t.angularSleepTolerance})
            *value = c.other;
        s.CheckConsistency();
        EXPECT_EQ(s.GetVelocityIterations(), c.expectedIterations) << c.what;
        EXPECT_EQ(s.GetPositionIterations(), c.expectedIterations) << c.what;
        EXPECT_FLOAT_EQ(t.minPenetrationForPenalty, c.expectedPenetration) << c.what;
        EXPECT_FLOAT_EQ(t.timeToSleep, c.expectedOther) << c.what;
        EXPECT_FLOAT_EQ(t.angularSleepTolerance, c.expectedOther) << c.what;
        EXPECT_FLOAT_EQ(t.velocityThreshold, c.expectedOther) << c.what;
    }
}

TEST(Physics2DSettings, TunablesReachTheCoreInRadians)
{
    SettingsScope scope;
    scope.settings->GetTunables().maxRotationSpeed = 360;
    scope.settings->GetTunables().maxAngularCorrection = 8;
    scope.settings->ApplyTunables();
    EXPECT_FLOAT_EQ(b2_maxRotation, 6.2831855f);
    EXPECT_FLOAT_EQ(b2_maxRotationSquared, 6.2831855f * 6.2831855f);
    EXPECT_FLOAT_EQ(b2_maxAngularCorrection, 8 * 0.017453292f);
    EXPECT_FLOAT_EQ(b2_polygonRadius, 0.01f);
}

TEST(Physics2DSettings, LoadingGravityWakesFallingBodiesOnlyForNonZeroGravity)
{
    struct Case
    {
        Vector2f gravity;
        bool wakes;
    };
    for (const Case& c : {Case{Vector2f(0, 0), false}, Case{Vector2f(0, -3), true}, Case{Vector2f(2, 0), true}})
    {
        Physics2DScene scene;
        GameObject& go = scene.Make("Sleeper", Vector3f(0, 3, 0));
        scene.AddBox(go, 0.5f, 0.5f);
        Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
        GameObject& unscaled = scene.Make("Floater", Vector3f(5, 3, 0));
        Rigidbody2D& floater = scene.Add<Rigidbody2D>(unscaled);
        floater.SetGravityScale(0);
        body.SetAsleep(true);
        floater.SetAsleep(true);
        SettingsScope scope;
        scope.settings->SetGravity(c.gravity);
        scope.settings->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
        EXPECT_EQ(!body.IsSleeping(), c.wakes) << c.gravity.x << "," << c.gravity.y;
        EXPECT_TRUE(floater.IsSleeping());
        EXPECT_FLOAT_EQ(GetPhysics2DWorld()->GetGravity().y, c.gravity.y);
    }
}

TEST(Physics2DSettings, LayerMatrixQueriesAndStoredLengths)
{
    SettingsScope scope;
    Physics2DSettings& s = *scope.settings;
    s.SetLayerCollision(3, 9, false);
    EXPECT_TRUE(s.GetIgnoreLayerCollision(3, 9));
    EXPECT_TRUE(s.GetIgnoreLayerCollision(9, 3));
    EXPECT_FALSE(s.GetIgnoreLayerCollision(3, 8));
    {
        LogRecorder log;
        EXPECT_FALSE(s.GetIgnoreLayerCollision(3, 32));
        EXPECT_FALSE(s.GetIgnoreLayerCollision(-1, 0));
        EXPECT_EQ(log.Count(kLogTypeError, "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"),
                  2u);
    }
    // Stored matrices of other lengths: missing words collide with everything, extra ones go.
    for (int stored : {0, 3, 31, 40})
    {
        StoredBytes g(false);
        const std::vector<uint8_t> head = DefaultSettingsBytes(false);
        g.bytes.assign(head.begin(), head.end() - 4 * 33);
        g.I32(stored);
        for (int i = 0; i < stored; ++i)
            g.U32(0x5u);
        SettingsScope read;
        ASSERT_TRUE(ReadBytes(*read.settings, g.bytes, false)) << stored;
        const dynamic_array<uint32_t>& matrix = read.settings->GetLayerCollisionMatrix();
        ASSERT_EQ(matrix.size(), 32u) << stored;
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(matrix[i], i < stored ? 0x5u : 0xFFFFFFFFu) << stored << " word " << i;
        EXPECT_TRUE(read.settings->GetIgnoreLayerCollision(31, 1) == (stored > 31)) << stored;
    }
}

TEST(PhysicsMaterial2D, ResetAndConsistency)
{
    PhysicsMaterial2D* material = NewObject<PhysicsMaterial2D>();
    material->SetFriction(3);
    material->ResetToDefaults();
    EXPECT_FLOAT_EQ(material->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(material->GetBounciness(), 0);
    material->SetFriction(-1);
    material->SetBounciness(200000);
    material->CheckConsistency();
    EXPECT_FLOAT_EQ(material->GetFriction(), 0);
    EXPECT_FLOAT_EQ(material->GetBounciness(), 100000);
    // The stored form: the name, then the two floats.
    StoredBytes g(true);
    g.Str("Ice").Align().F32(0.25f).F32(0.5f);
    ASSERT_TRUE(ReadBytes(*material, g.bytes, true));
    EXPECT_STREQ(material->GetName(), "Ice");
    EXPECT_FLOAT_EQ(material->GetFriction(), 0.25f);
    EXPECT_FLOAT_EQ(material->GetBounciness(), 0.5f);
    DestroyObjectChecked(material, true);
}

TEST(Physics2DRecords, TruncatedAndDamagedRecordsOfTheSixClassesAreRefusedOrReadHarmlessly)
{
    const RTTI* types[6] = {TypeOf<Physics2DSettings>(), TypeOf<PhysicsMaterial2D>(), TypeOf<Rigidbody2D>(),
                            TypeOf<EdgeCollider2D>(),    TypeOf<PolygonCollider2D>(), TypeOf<PolygonCollider2D>()};
    for (int i = 0; i < 6; ++i)
    {
        Object* object = Object::Produce(types[i], 0, kMemBaseObject, kCreateObjectDefault);
        object->ResetToDefaults();
        // The last row stores two paths, so that counts inside counts are damaged too.
        if (i == 5)
        {
            PolygonCollider2D* polygon = static_cast<PolygonCollider2D*>(object);
            polygon->ResetForNewComponent();
            polygon->GetPolygon().SetPathCount(2);
            polygon->GetPolygon().SetPath(1, polygon->GetPolygon().GetPath(0));
        }
        const std::vector<uint8_t> bytes = WriteBytes(*object);
        const TypeTree tree = TreeOf(*object);
        Object::Destroy(object);
        const DamagedReads reads = ReadDamagedRecords(types[i], bytes, tree);
        EXPECT_EQ(reads.binaryRefused, reads.binaryReads) << types[i]->className;
        EXPECT_GT(reads.treeReads, 0u) << types[i]->className;
    }
}
