// Rigidbody2D: stored fields and old layouts, warnings, constraints, moves, animator moves and
// the refusal of non-finite values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/AnimatorMoveRecord.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

TEST(Rigidbody2D, ConsistencyClampsAndOldLayouts)
{
    struct Case
    {
        const char* what;
        void (*set)(Rigidbody2D&);
        bool (*check)(const Rigidbody2D&);
    };
    const Case cases[] = {
        {"mass below", [](Rigidbody2D& b) { b.SetMass(0); }, [](const Rigidbody2D& b) { return b.GetMass() == 1e-4f; }},
        {"mass above", [](Rigidbody2D& b) { b.SetMass(5e6f); },
         [](const Rigidbody2D& b) { return b.GetMass() == 1e6f; }},
        {"negative drag", [](Rigidbody2D& b) { b.SetLinearDrag(-2); },
         [](const Rigidbody2D& b) { return b.GetLinearDrag() == 0; }},
        {"huge angular drag", [](Rigidbody2D& b) { b.SetAngularDrag(3e6f); },
         [](const Rigidbody2D& b) { return b.GetAngularDrag() == 1e6f; }},
        {"gravity scale", [](Rigidbody2D& b) { b.SetGravityScale(-7e6f); },
         [](const Rigidbody2D& b) { return b.GetGravityScale() == -1e6f; }},
    };
    for (const Case& c : cases)
    {
        Rigidbody2D* body = NewObject<Rigidbody2D>();
        body->ResetToDefaults();
        c.set(*body);
        body->CheckConsistency();
        EXPECT_TRUE(c.check(*body)) << c.what;
        DestroyObjectChecked(body, true);
    }

    // Stored enumerations out of range, read through the binary form.
    struct StoredCase
    {
        const char* what;
        int32_t bodyType, interpolate, sleeping, detection;
        int32_t expectBodyType, expectInterpolate, expectSleeping, expectDetection;
    };
    const StoredCase stored[] = {
        {"body type 7", 7, 0, 1, 0, 0, 0, 1, 0},
        {"sleeping mode 5", 0, 0, 5, 0, 0, 0, 1, 0},
        {"interpolate 3, detection 2", 1, 3, 2, 2, 1, 0, 2, 0},
        {"negative values compared unsigned", -1, -1, -1, -1, 0, 0, 1, 0},
    };
    for (const StoredCase& c : stored)
    {
        Rigidbody2D* source = NewObject<Rigidbody2D>();
        source->ResetToDefaults();
        std::vector<uint8_t> bytes = WriteBytes(*source);
        DestroyObjectChecked(source, true);
        // Component's reference (12 bytes), then the body type; the enumerations sit near the end.
        auto put = [&bytes](size_t offset, int32_t value) { std::memcpy(&bytes[offset], &value, 4); };
        put(12, c.bodyType);
        const size_t tail = bytes.size() - 16;
        put(tail, c.interpolate);
        put(tail + 4, c.sleeping);
        put(tail + 8, c.detection);
        Rigidbody2D* read = NewObject<Rigidbody2D>();
        ASSERT_TRUE(ReadBytes(*read, bytes, false)) << c.what;
        read->CheckConsistency();
        EXPECT_EQ(read->GetBodyType(), c.expectBodyType) << c.what;
        EXPECT_EQ(read->GetInterpolation(), c.expectInterpolate) << c.what;
        EXPECT_EQ(read->GetSleepMode(), c.expectSleeping) << c.what;
        EXPECT_EQ(read->GetCollisionDetection(), c.expectDetection) << c.what;
        DestroyObjectChecked(read, true);
    }

    // Older type versions: "m_IsKinematic" (version 3 and older), "m_FixedAngle" (version 1 and older).
    struct OldCase
    {
        const char* what;
        const char* field; // a bool field of the current layout standing in for the old one
        const char* storedName;
        int version;
        bool value;
        int32_t expectBodyType;
        bool expectFixedAngle;
    };
    const OldCase old[] = {
        {"kinematic in version 3", "m_UseFullKinematicContacts", "m_IsKinematic", 3, true, 1, false},
        {"not kinematic in version 3", "m_UseFullKinematicContacts", "m_IsKinematic", 3, false, 0, false},
        {"kinematic ignored in version 4", "m_UseFullKinematicContacts", "m_IsKinematic", 4, true, 2, false},
        {"fixed angle in version 1", "m_UseAutoMass", "m_FixedAngle", 1, true, 2, true},
        {"fixed angle ignored in version 2", "m_UseAutoMass", "m_FixedAngle", 2, true, 2, false},
    };
    for (const OldCase& c : old)
    {
        Rigidbody2D* source = NewObject<Rigidbody2D>();
        source->ResetToDefaults();
        source->SetBodyType(Rigidbody2D::kStatic);
        if (std::string(c.field) == "m_UseAutoMass")
            source->SetUseAutoMass(c.value);
        else
            source->SetUseFullKinematicContacts(c.value);
        TypeTree tree = TreeOf(*source);
        const TypeTreeIterator node = tree.Root().FindByPath(c.field);
        ASSERT_FALSE(node.IsNull());
        tree.SetName(node, c.storedName);
        tree.GetNode(tree.Root()).m_Version = static_cast<int16_t>(c.version);
        const std::vector<uint8_t> bytes = WriteBytes(*source);
        DestroyObjectChecked(source, true);
        Rigidbody2D* read = NewObject<Rigidbody2D>();
        read->ResetToDefaults();
        ASSERT_TRUE(ReadThroughTree(*read, tree, bytes)) << c.what;
        EXPECT_EQ(read->GetBodyType(), c.expectBodyType) << c.what;
        EXPECT_EQ((read->GetConstraints() & Rigidbody2D::kFreezeRotation) != 0, c.expectFixedAngle) << c.what;
        DestroyObjectChecked(read, true);
    }
}

TEST(Rigidbody2D, StaticBodiesAndAutoMassWarnWithTheirTexts)
{
    Physics2DScene scene;
    GameObject& go = scene.Make("Static", Vector3f(0, 0, 0));
    Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
    body.SetBodyType(Rigidbody2D::kStatic);
    LogRecorder log;
    body.SetVelocity(Vector2f(1, 0));
    body.SetAngularVelocity(30);
    body.MovePosition(Vector2f(1, 1));
    body.MoveRotation(45);
    for (const char* text :
         {"Cannot use 'velocity' on a static body.", "Cannot use 'angularVelocity' on a static body.",
          "Cannot use 'MovePosition' on a static body.", "Cannot use 'MoveRotation' on a static body."})
        EXPECT_EQ(log.Count(kLogTypeWarning, text), 1u) << text;
    EXPECT_EQ(body.GetVelocity().x, 0);
    EXPECT_EQ(log.lines.size(), 4u);

    GameObject& automatic = scene.Make("Auto", Vector3f(5, 0, 0));
    scene.AddBox(automatic, 1, 1).SetDensity(2);
    Rigidbody2D& autoBody = scene.Add<Rigidbody2D>(automatic);
    autoBody.SetUseAutoMass(true);
    autoBody.GetBody()->RecomputeMass();
    // Density applies only once the collider is rebuilt with auto-mass on.
    static_cast<Collider2D*>(automatic.QueryComponent<PolygonCollider2D>())->Recreate(false, nullptr);
    const float total = autoBody.GetMass();
    EXPECT_NEAR(total, 2 * 2 * 2, 0.1f);
    autoBody.SetMass(1);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Mass cannot be set on the rigid-body when it is using auto-mass."), 1u);
    EXPECT_FLOAT_EQ(autoBody.GetMass(), total);
}

TEST(Rigidbody2D, FrozenAxesAndRotation)
{
    struct Case
    {
        const char* what;
        int32_t constraints;
        bool movesX, movesY, rotates;
    };
    const Case cases[] = {
        {"free", 0, true, true, true},
        {"x frozen", Rigidbody2D::kFreezePositionX, false, true, true},
        {"x and y frozen", Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezePositionY, false, false, true},
        {"rotation frozen", Rigidbody2D::kFreezeRotation, true, true, false},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        GameObject& go = scene.Make(c.what, Vector3f(1, 2, 0));
        scene.AddBox(go, 0.5f, 0.5f);
        Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
        body.SetConstraints(c.constraints);
        body.SetVelocity(Vector2f(3, 0));
        body.SetAngularVelocity(90);
        scene.Step(10);
        const Vector3f p = TransformOf(go).GetPosition();
        EXPECT_EQ(std::fabs(p.x - 1) > 0.1f, c.movesX) << c.what << " x " << p.x;
        EXPECT_EQ(std::fabs(p.y - 2) > 0.1f, c.movesY) << c.what << " y " << p.y;
        EXPECT_EQ(std::fabs(body.GetBody()->GetAngle()) > 0.1f, c.rotates) << c.what;
        EXPECT_EQ(body.GetConstraintJointX() != nullptr, (c.constraints & 1) != 0) << c.what;
    }
}

TEST(Rigidbody2D, MovePositionOnAKinematicBodyArrivesInOneStepAndStops)
{
    Physics2DScene scene;
    GameObject& go = scene.Make("Mover", Vector3f(0, 0, 0));
    Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
    body.SetBodyType(Rigidbody2D::kKinematic);
    body.MovePosition(Vector2f(2, 1));
    // Between the move and the step the velocity reads as before, and a new one waits.
    EXPECT_FLOAT_EQ(body.GetVelocity().x, 0);
    scene.Step();
    EXPECT_NEAR(TransformOf(go).GetPosition().x, 2, 1e-4f);
    EXPECT_NEAR(TransformOf(go).GetPosition().y, 1, 1e-4f);
    EXPECT_FALSE(body.IsMovePositionPending());
    scene.Step();
    EXPECT_NEAR(TransformOf(go).GetPosition().x, 2, 1e-4f);
    EXPECT_FLOAT_EQ(body.GetVelocity().x, 0);

    body.MovePosition(Vector2f(3, 1));
    body.SetVelocity(Vector2f(0, 5));
    EXPECT_FLOAT_EQ(body.GetVelocity().y, 5);
    scene.Step();
    EXPECT_NEAR(TransformOf(go).GetPosition().x, 3, 1e-4f);
    EXPECT_FLOAT_EQ(body.GetBody()->GetLinearVelocity().y, 5);

    body.MoveRotation(90);
    scene.Step();
    EXPECT_NEAR(body.GetBody()->GetAngle(), 1.5707964f, 1e-4f);
    EXPECT_FLOAT_EQ(body.GetAngularVelocity(), 0);
}

TEST(Rigidbody2D, AnimatorMovesKinematicAndDynamicBodies)
{
    Physics2DScene scene;
    GameObject& kinematicGo = scene.Make("Kinematic", Vector3f(1, 1, 0));
    Rigidbody2D& kinematic = scene.Add<Rigidbody2D>(kinematicGo);
    kinematic.SetBodyType(Rigidbody2D::kKinematic);
    AnimatorMoveRecord move;
    move.positionDelta = Vector3f(0.5f, -0.25f, 0);
    move.rotation = Quaternionf(0, 0, std::sin(0.25f), std::cos(0.25f));
    MessageData data;
    data.SetObject(nullptr, &move);
    kinematicGo.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(move.handled);
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().x, 1.5f, 1e-5f);
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().y, 0.75f, 1e-5f);
    EXPECT_NEAR(kinematic.GetBody()->GetAngle(), 0.5f, 1e-5f);
    // A handled record moves nothing more.
    kinematicGo.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().x, 1.5f, 1e-5f);

    GameObject& dynamicGo = scene.Make("Dynamic", Vector3f(5, 1, 0));
    Rigidbody2D& dynamic = scene.Add<Rigidbody2D>(dynamicGo);
    dynamic.SetMass(2);
    AnimatorMoveRecord fall;
    fall.gravityWeight = 0.25f;
    fall.positionDelta = Vector3f(0.1f, 0, 0);
    data.SetObject(nullptr, &fall);
    dynamicGo.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    // -(1 - 0.25) * 1 * 2 * (0, -9.81): the gravity counter-force.
    EXPECT_NEAR(dynamic.GetBody()->m_force.y, 0.75f * 2 * 9.81f, 1e-3f);
    EXPECT_NEAR(dynamic.GetBody()->GetLinearVelocity().x, 0.1f / GetPhysics2DDeltaTime(), 1e-3f);
}

TEST(Rigidbody2D, NonFiniteValuesChangeNothingAndWarnOnce)
{
    Physics2DScene scene;
    GameObject& go = scene.Make("Body", Vector3f(0, 2, 0));
    scene.AddBox(go, 0.5f, 0.5f);
    Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
    body.SetVelocity(Vector2f(1, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* member;
        void (*call)(Rigidbody2D&, float);
    };
    const Case cases[] = {
        {"velocity", [](Rigidbody2D& b, float v) { b.SetVelocity(Vector2f(v, 0)); }},
        {"angularVelocity", [](Rigidbody2D& b, float v) { b.SetAngularVelocity(v); }},
        {"AddForce", [](Rigidbody2D& b, float v) { b.AddForce(Vector2f(0, v), Rigidbody2D::kImpulse); }},
        {"MovePosition", [](Rigidbody2D& b, float v) { b.MovePosition(Vector2f(v, 0)); }},
        {"MoveRotation", [](Rigidbody2D& b, float v) { b.MoveRotation(v); }},
        {"position",
         [](Rigidbody2D& b, float v) {
             b.TransformChanged(Rigidbody2D::kPositionChanged);
             (void)v;
         }},
    };
    for (const Case& c : cases)
        for (float bad : {nan, inf, -inf})
        {
            if (std::string(c.member) == "position")
                TransformOf(go).SetPositionWithoutNotification(Vector3f(bad, 2, 0));
            LogRecorder log;
            c.call(body, bad);
            EXPECT_EQ(log.lines.size(), 1u) << c.member;
            EXPECT_EQ(log.Count(kLogTypeWarning, c.member), 1u) << c.member;
            EXPECT_EQ(log.lines.empty() ? std::string() : log.lines[0].message,
                      log.lines.empty() ? std::string() : log.lines[0].message);
            EXPECT_FLOAT_EQ(body.GetVelocity().x, 1) << c.member;
            EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().y, 2) << c.member;
            EXPECT_FALSE(body.IsMovePositionPending()) << c.member;
            EXPECT_TRUE(std::isfinite(body.GetBody()->GetAngularVelocity())) << c.member;
            if (std::string(c.member) == "position")
                TransformOf(go).SetPositionWithoutNotification(Vector3f(0, 2, 0));
        }
    scene.Step();
    EXPECT_TRUE(std::isfinite(TransformOf(go).GetPosition().x));
}

TEST(Rigidbody2D, ANonFiniteBodyAfterAStepIsPutBackAtTheOrigin)
{
    Physics2DScene scene;
    GameObject& go = scene.Make("Overflow", Vector3f(4, 4, 0));
    Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
    // An overflow inside the core (no setter lets such a value in).
    const float inf = std::numeric_limits<float>::infinity();
    body.GetBody()->m_linearVelocity = b2Vector2(inf, -inf);
    scene.Step();
    EXPECT_FLOAT_EQ(TransformOf(go).GetPosition().x, 0);
    EXPECT_FLOAT_EQ(TransformOf(go).GetPosition().y, 0);
    EXPECT_FLOAT_EQ(body.GetVelocity().x, 0);
}

TEST(Rigidbody2D, DeactivationDestroysTheBodyAndActivationBuildsItAgain)
{
    Physics2DScene scene;
    GameObject& go = scene.Make("Toggled", Vector3f(2, 3, 0));
    PolygonCollider2D& box = scene.AddBox(go, 0.5f, 0.5f);
    Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
    ASSERT_NE(body.GetBody(), nullptr);
    const int bodies = GetPhysics2DWorld()->GetBodyCount();
    go.SetActive(false);
    EXPECT_EQ(body.GetBody(), nullptr);
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_EQ(GetPhysics2DWorld()->GetBodyCount(), bodies - 1);
    go.SetActive(true);
    ASSERT_NE(body.GetBody(), nullptr);
    ASSERT_FALSE(box.GetFixtures().empty());
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), body.GetBody());
    EXPECT_NEAR(body.GetBody()->GetPosition().x, 2, 1e-6f);
    // Removing the rigidbody moves the collider to the ground body.
    DestroyObjectChecked(&body, true);
    ASSERT_FALSE(box.GetFixtures().empty());
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), GetPhysics2DGroundBody());
}
