// Rigid bodies, colliders and physic materials over the kit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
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

physkit::Geometry GeometryOf(const Collider& collider)
{
    return collider.GetShape()->getGeometry();
}
} // namespace

TEST(Colliders, ScaleCases)
{
    PhysicsScene scene;
    struct Case
    {
        const char* what;
        Vector3f scale;
        int kind;          // 0 box, 1 sphere, 2 capsule
        Vector3f size;     // box size; sphere (radius); capsule (radius, height, direction)
        Vector3f expected; // box half extents; sphere (radius); capsule (radius, half height)
    };
    const float eps = std::numeric_limits<float>::epsilon();
    const Case cases[] = {
        {"box under negative scale", Vector3f(1, -1, 1), 0, Vector3f(2, 2, 2), Vector3f(1, 1, 1)},
        {"box with a zero axis", Vector3f(1, 1, 1), 0, Vector3f(2, 0, 2), Vector3f(1, eps, 1)},
        {"sphere under (1, 4, 2)", Vector3f(1, 4, 2), 1, Vector3f(0.5f, 0, 0), Vector3f(2, 0, 0)},
        {"capsule shorter than its caps", Vector3f(1, 1, 1), 2, Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, 0.000005f, 0)},
        {"capsule along x under (2, 1, 3)", Vector3f(2, 1, 3), 2, Vector3f(0.5f, 4, 0), Vector3f(1.5f, 2.5f, 0)},
    };
    for (const Case& c : cases)
    {
        GameObject& go = scene.Make(c.what, Vector3f(0, 0, 0));
        TransformOf(go).SetLocalScale(c.scale);
        physkit::Geometry g;
        if (c.kind == 0)
        {
            BoxCollider& box = scene.Add<BoxCollider>(go);
            box.SetSize(c.size);
            g = GeometryOf(box);
            EXPECT_NEAR(g.halfExtents.x, c.expected.x, 1e-6f) << c.what;
            EXPECT_NEAR(g.halfExtents.y, c.expected.y, 1e-6f) << c.what;
            EXPECT_NEAR(g.halfExtents.z, c.expected.z, 1e-6f) << c.what;
            continue;
        }
        if (c.kind == 1)
        {
            SphereCollider& sphere = scene.Add<SphereCollider>(go);
            sphere.SetRadius(c.size.x);
            EXPECT_NEAR(GeometryOf(sphere).radius, c.expected.x, 1e-6f) << c.what;
            continue;
        }
        CapsuleCollider& capsule = scene.Add<CapsuleCollider>(go);
        capsule.SetDirection(static_cast<int32_t>(c.size.z));
        capsule.SetRadius(c.size.x);
        capsule.SetHeight(c.size.y);
        EXPECT_NEAR(GeometryOf(capsule).radius, c.expected.x, 1e-6f) << c.what;
        EXPECT_NEAR(GeometryOf(capsule).halfHeight, c.expected.y, 1e-6f) << c.what;
    }
}

TEST(Colliders, NegativeScaleWarnsOnceAtTheNextStep)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Hull", Vector3f(0, 0, 0));
    scene.Add<BoxCollider>(go).SetSize(Vector3f(2, 2, 2));
    LogRecorder log;
    TransformOf(go).SetLocalScale(Vector3f(1, -1, 1));
    EXPECT_EQ(log.Count(BoxCollider::kNegativeScaleWarning), 0u);
    scene.Step();
    scene.Step();
    TransformOf(go).SetLocalScale(Vector3f(1, -2, 1));
    scene.Step();
    EXPECT_EQ(log.Count(std::string(BoxCollider::kNegativeScaleWarning) + " Scene hierarchy path \"Hull\""), 1u);
}

TEST(Colliders, DisablingReleasesTheStaticActorAndEnablingMakesItAgain)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Rock", Vector3f(0, 0, 0));
    SphereCollider& sphere = scene.Add<SphereCollider>(go);
    physkit::Scene& kitScene = *GetPhysicsGlobals().scene;
    const uint32_t before = kitScene.getNbActors();
    ASSERT_NE(sphere.GetShape(), nullptr);
    sphere.SetEnabled(false);
    EXPECT_EQ(sphere.GetShape(), nullptr);
    EXPECT_EQ(kitScene.getNbActors(), before - 1);
    sphere.SetEnabled(true);
    EXPECT_NE(sphere.GetShape(), nullptr);
    EXPECT_EQ(kitScene.getNbActors(), before);
}

namespace
{
// What the kit holds for a collider's shape, its own address left out of the filter words.
struct ShapeState
{
    physkit::GeometryType type;
    float radius, halfHeight, halfX;
    uint32_t flags, simulation0, simulation2, query0, query2;
    physkit::Material* material;
    float contactOffset, restOffset;
    physkit::Pose local, global;
    bool inScene, onBody;
    uint32_t shapesOnActor;
};

ShapeState StateOf(const Collider& collider)
{
    const physkit::Shape& shape = *collider.GetShape();
    const physkit::Geometry& g = shape.getGeometry();
    const physkit::RigidActor& actor = *shape.getActor();
    return ShapeState{g.type,
                      g.radius,
                      g.halfHeight,
                      g.halfExtents.x,
                      shape.getFlags(),
                      shape.getSimulationFilterData().word0,
                      shape.getSimulationFilterData().word2,
                      shape.getQueryFilterData().word0,
                      shape.getQueryFilterData().word2,
                      shape.getMaterial(),
                      shape.getContactOffset(),
                      shape.getRestOffset(),
                      shape.getLocalPose(),
                      actor.getGlobalPose(),
                      actor.getScene() != nullptr,
                      actor.userData != nullptr,
                      actor.getNbShapes()};
}

void ExpectSameState(const ShapeState& a, const ShapeState& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.halfHeight, b.halfHeight);
    EXPECT_EQ(a.halfX, b.halfX);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.simulation0, b.simulation0);
    EXPECT_EQ(a.simulation2, b.simulation2);
    EXPECT_EQ(a.query0, b.query0);
    EXPECT_EQ(a.query2, b.query2);
    EXPECT_EQ(a.material, b.material);
    EXPECT_EQ(a.contactOffset, b.contactOffset);
    EXPECT_EQ(a.restOffset, b.restOffset);
    EXPECT_EQ(a.local.p.x, b.local.p.x);
    EXPECT_EQ(a.local.q.w, b.local.q.w);
    EXPECT_EQ(a.global.p.x, b.global.p.x);
    EXPECT_EQ(a.global.p.y, b.global.p.y);
    EXPECT_EQ(a.global.p.z, b.global.p.z);
    EXPECT_EQ(a.global.q.w, b.global.q.w);
    EXPECT_EQ(a.inScene, b.inScene);
    EXPECT_EQ(a.onBody, b.onBody);
    EXPECT_EQ(a.shapesOnActor, b.shapesOnActor);
}

void CheckWordsPointAt(const Collider& collider)
{
    const uint64_t address = reinterpret_cast<uintptr_t>(&collider);
    const physkit::FilterData simulation = collider.GetShape()->getSimulationFilterData();
    EXPECT_EQ(simulation.word1, static_cast<uint32_t>(address));
    EXPECT_EQ(simulation.word3, static_cast<uint32_t>(address >> 32));
    EXPECT_EQ(collider.GetShape()->userData, &collider);
}
} // namespace

// A static collider's object switched off and on again (a pooled object's trip) gives the kit
// what a collider made afresh in the same state gives it, whatever changed while it was off.
TEST(Colliders, AStaticColliderSwitchedOffAndOnMatchesANewOne)
{
    PhysicMaterial* rough = NewObject<PhysicMaterial>();
    rough->AwakeAfterLoad(kAwakeFromLoadDefault);
    struct Case
    {
        const char* name;
        void (*change)(GameObject& go, CapsuleCollider& capsule, PhysicMaterial& material);
        bool bodyAdded;
    };
    const Case cases[] = {
        {"nothing", [](GameObject&, CapsuleCollider&, PhysicMaterial&) {}, false},
        {"moved",
         [](GameObject& go, CapsuleCollider&, PhysicMaterial&) { TransformOf(go).SetPosition(Vector3f(4, 5, 6)); },
         false},
        {"layer", [](GameObject& go, CapsuleCollider&, PhysicMaterial&) { go.SetLayer(9); }, false},
        {"trigger", [](GameObject&, CapsuleCollider& c, PhysicMaterial&) { c.SetIsTrigger(true); }, false},
        {"radius", [](GameObject&, CapsuleCollider& c, PhysicMaterial&) { c.SetRadius(2); }, false},
        {"material", [](GameObject&, CapsuleCollider& c, PhysicMaterial& m) { c.SetMaterial(m.GetInstanceID()); },
         false},
        {"receiver",
         [](GameObject& go, CapsuleCollider&, PhysicMaterial&) { AddPhysicsComponent(go, "PhysicsTracer"); }, false},
        {"body", [](GameObject& go, CapsuleCollider&, PhysicMaterial&) { AddPhysicsComponent(go, "Rigidbody"); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsScene scene;
        physkit::Scene& kitScene = *GetPhysicsGlobals().scene;
        GameObject& pooled = scene.Make("Pooled", Vector3f(1, 2, 3));
        CapsuleCollider& capsule = scene.Add<CapsuleCollider>(pooled);
        const uint32_t actors = kitScene.getNbActors();
        pooled.SetActive(false);
        EXPECT_EQ(capsule.GetShape(), nullptr);
        EXPECT_EQ(kitScene.getNbActors(), actors - 1);
        c.change(pooled, capsule, *rough);
        EXPECT_EQ(capsule.GetShape(), nullptr);
        pooled.SetActive(true);
        ASSERT_NE(capsule.GetShape(), nullptr);
        CheckWordsPointAt(capsule);

        // The same state reached without the trip.
        GameObject& fresh = scene.Make("Fresh", Vector3f(1, 2, 3));
        CapsuleCollider& twin = scene.Add<CapsuleCollider>(fresh);
        c.change(fresh, twin, *rough);
        ASSERT_NE(twin.GetShape(), nullptr);
        ExpectSameState(StateOf(capsule), StateOf(twin));
        EXPECT_EQ(capsule.GetRigidbody() != nullptr, c.bodyAdded);
    }
    DestroyObjectChecked(rough, true);
}

// The kept actor must still meet others: a ship sails into a trigger zone that was switched off
// and on with the messages a zone never switched off gives, and again after the zone's next trip
// while the ship sits inside it; a collider destroyed while off lets go of its kept actor.
TEST(Colliders, AStaticTriggerSwitchedOffAndOnStillReports)
{
    PhysicsScene scene;
    GameObject& zone = scene.Make("Zone", Vector3f(5, 0, 0));
    BoxCollider& box = scene.Add<BoxCollider>(zone);
    box.SetIsTrigger(true);
    scene.Add<PhysicsTracer>(zone);
    zone.SetActive(false);
    zone.SetActive(true);
    GameObject& gone = scene.Make("Gone", Vector3f(-5, 0, 0));
    scene.Add<SphereCollider>(gone);
    gone.SetActive(false);
    DestroyObjectChecked(&gone, true);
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
    PhysicsTracer::log.clear();
    zone.SetActive(false);
    scene.Step();
    EXPECT_TRUE(PhysicsTracer::log.empty());
    zone.SetActive(true);
    scene.Step(2);
    EXPECT_EQ(PhysicsTracer::log, (std::vector<std::string>{"Zone OnTriggerEnter Ship"}));
}

TEST(Colliders, ReparentingUnderABodyMovesTheShapeOntoItsActor)
{
    PhysicsScene scene;
    GameObject& ship = scene.Make("Ship", Vector3f(0, 5, 0));
    Rigidbody& body = scene.Add<Rigidbody>(ship);
    GameObject& turret = scene.Make("Turret", Vector3f(1, 5, 0));
    BoxCollider& box = scene.Add<BoxCollider>(turret);
    EXPECT_EQ(box.GetRigidbody(), nullptr);
    TransformOf(turret).SetParent(&TransformOf(ship));
    ASSERT_EQ(box.GetRigidbody(), &body);
    const physkit::Pose local = box.GetShape()->getLocalPose();
    EXPECT_NEAR(local.p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.p.y, 0.0f, 1e-5f);
}

TEST(Colliders, ANonFinitePoseLogsTheHierarchyPath)
{
    PhysicsScene scene;
    GameObject& ship = scene.Make("Ship", Vector3f(0, 0, 0));
    scene.Add<Rigidbody>(ship);
    GameObject& mast = scene.Make("Mast", Vector3f(0, 0, 0), &ship);
    LogRecorder log;
    BoxCollider& box = scene.Add<BoxCollider>(mast);
    box.SetCenter(Vector3f(std::numeric_limits<float>::infinity(), 0, 0));
    EXPECT_EQ(log.Count("Infinity or NaN floating point numbers appear when calculating the transform matrix for a "
                        "Collider. Scene hierarchy path \"Ship/Mast\""),
              1u);
    const physkit::Pose local = box.GetShape()->getLocalPose();
    EXPECT_TRUE(std::isfinite(local.p.x));
}

TEST(Colliders, DestroyingAColliderClearsItFromIgnoreLists)
{
    PhysicsScene scene;
    GameObject& a = scene.Make("A", Vector3f(0, 0, 0));
    GameObject& b = scene.Make("B", Vector3f(3, 0, 0));
    SphereCollider& sa = scene.Add<SphereCollider>(a);
    SphereCollider& sb = scene.Add<SphereCollider>(b);
    sa.SetIgnoreCollision(&sb, true);
    sb.SetIgnoreCollision(&sa, true);
    ASSERT_TRUE(sa.IsIgnoringCollisionWith(&sb));
    DestroyObjectChecked(&sb, true);
    EXPECT_FALSE(sa.IsIgnoringCollisionWith(&sb));
}

TEST(Colliders, ReportBitsFollowTheMessageMask)
{
    PhysicsScene scene;
    GameObject& rock = scene.Make("Rock", Vector3f(0, 0, 0));
    BoxCollider& box = scene.Add<BoxCollider>(rock);
    PhysicsTracer& tracer = scene.Add<PhysicsTracer>(rock);
    tracer.SetMask(1);
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word0 & ~0xFFu, 0x21C00u);
    tracer.SetMask(2);
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word0 & ~0xFFu, 0x21400u);
    tracer.SetMask(0);
    EXPECT_EQ(box.GetShape()->getSimulationFilterData().word0 & ~0xFFu, 0u);
    // A trigger shape is a query and trigger shape, never a simulation shape.
    box.SetIsTrigger(true);
    EXPECT_EQ(box.GetShape()->getFlags() & 7u, uint32_t(physkit::kShapeSceneQuery | physkit::kShapeTrigger));
}

TEST(Rigidbodies, EdgeCases)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Body", Vector3f(0, 0, 0));
    scene.Add<BoxCollider>(go);
    Rigidbody& body = scene.Add<Rigidbody>(go);
    body.SetUseGravity(false);
    scene.Step();

    body.SetMass(0);
    EXPECT_FLOAT_EQ(body.GetMass(), 1e-7f);
    body.SetMass(4);

    body.SetConstraints(Rigidbody::kFreezePositionY);
    body.SetVelocity(Vector3f(3, 4, 5));
    EXPECT_EQ(body.GetVelocity().y, 0.0f);
    EXPECT_FLOAT_EQ(body.GetVelocity().x, 3.0f);
    body.SetConstraints(0);
    body.SetVelocity(Vector3f(0, 0, 0));

    // Velocity change (2) on a body of mass 4: the velocity changes by the vector.
    body.AddForce(Vector3f(1, 0, 0), 2);
    EXPECT_NEAR(body.GetVelocity().x, 1.0f, 1e-5f);
    // Impulse (1): divided by the mass.
    body.AddForce(Vector3f(4, 0, 0), 1);
    EXPECT_NEAR(body.GetVelocity().x, 2.0f, 1e-5f);

    LogRecorder log;
    const Quaternionf before = body.GetRotation();
    body.MoveRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);
    EXPECT_FLOAT_EQ(body.GetRotation().w, before.w);
    body.MoveRotation(Quaternionf(0, 0, 0, 1.005f));
    EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);

    body.SetInertiaTensor(Vector3f(1, 0, 1));
    EXPECT_EQ(log.Count("Inertia tensor must be larger then zero in all coordinates."), 1u);

    // A zero force does not wake a sleeping body.
    body.GetActor()->putToSleep();
    body.AddForce(Vector3f(0, 0, 0), 0);
    EXPECT_TRUE(body.GetActor()->isSleeping());
}

TEST(Rigidbodies, FrozenRotationKeepsItsInertiaComponentAtZero)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Body", Vector3f(0, 0, 0));
    scene.Add<BoxCollider>(go);
    Rigidbody& body = scene.Add<Rigidbody>(go);
    body.SetConstraints(Rigidbody::kFreezeRotationX);
    EXPECT_EQ(body.GetActor()->getMassSpaceInertiaTensor().x, 0.0f);
    body.SetMass(3);
    EXPECT_EQ(body.GetActor()->getMassSpaceInertiaTensor().x, 0.0f);
    EXPECT_GT(body.GetActor()->getMassSpaceInertiaTensor().y, 0.0f);
}

TEST(Rigidbodies, OnlyTriggerCollidersGiveAUnitTensorAtTheOrigin)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Body", Vector3f(0, 0, 0));
    Rigidbody& body = scene.Add<Rigidbody>(go);
    GameObject& child = scene.Make("Sensor", Vector3f(2, 0, 0), &go);
    SphereCollider& sphere = scene.Add<SphereCollider>(child);
    sphere.SetIsTrigger(true);
    const physkit::Vec3 tensor = body.GetActor()->getMassSpaceInertiaTensor();
    EXPECT_FLOAT_EQ(tensor.x, 1);
    EXPECT_FLOAT_EQ(tensor.y, 1);
    EXPECT_FLOAT_EQ(body.GetActor()->getCMassLocalPose().p.x, 0);
}

TEST(PhysicMaterials, BouncinessIsClampedForTheKitOnly)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    for (float bounciness : {1.5f, -0.2f})
    {
        material->SetBounciness(bounciness);
        material->AwakeAfterLoad(kAwakeFromLoadDefault);
        ASSERT_NE(material->GetKitMaterial(), nullptr);
        EXPECT_FLOAT_EQ(material->GetKitMaterial()->getRestitution(), bounciness > 1 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(material->GetBounciness(), bounciness);
        PhysicMaterial* copy = NewObject<PhysicMaterial>();
        ASSERT_TRUE(ReadBytes(*copy, WriteBytes(*material), false));
        EXPECT_FLOAT_EQ(copy->GetBounciness(), bounciness);
        DestroyObjectChecked(copy, true);
    }
    DestroyObjectChecked(material, true);
}

TEST(PhysicMaterials, TheDefaultMaterialDrivesTheKitsFirstMaterial)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->SetDynamicFriction(0.25f);
    material->SetBounciness(0.5f);
    material->AwakeAfterLoad(kAwakeFromLoadDefault);
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    manager.SetDefaultMaterial(material);
    physkit::Material* first = PhysicsManager::GetKitFirstMaterial();
    EXPECT_FLOAT_EQ(first->getDynamicFriction(), 0.25f);
    material->SetDynamicFriction(0.125f);
    material->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_FLOAT_EQ(first->getDynamicFriction(), 0.125f);
    manager.SetDefaultMaterial(nullptr);
    EXPECT_FLOAT_EQ(first->getDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(first->getRestitution(), 0.0f);
    DestroyObjectChecked(material, true);
}

TEST(PhysicMaterials, ABouncyBallAgainstADeadFloorWithCombineMaximumBounces)
{
    PhysicsScene scene;
    PhysicMaterial* dead = NewObject<PhysicMaterial>();
    dead->AwakeAfterLoad(kAwakeFromLoadDefault);
    PhysicMaterial* bouncy = NewObject<PhysicMaterial>();
    bouncy->SetBounciness(1);
    bouncy->SetBounceCombine(3);
    bouncy->AwakeAfterLoad(kAwakeFromLoadDefault);
    GameObject& ground = scene.Make("Ground", Vector3f(0, 0, 0));
    BoxCollider& floor = scene.Add<BoxCollider>(ground);
    floor.SetSize(Vector3f(20, 1, 20));
    floor.SetMaterial(dead->GetInstanceID());
    GameObject& ball = scene.Make("Ball", Vector3f(0, 3, 0));
    SphereCollider& sphere = scene.Add<SphereCollider>(ball);
    sphere.SetMaterial(bouncy->GetInstanceID());
    Rigidbody& body = scene.Add<Rigidbody>(ball);
    float best = -100;
    for (int i = 0; i < 60; ++i)
    {
        scene.Step();
        best = std::max(best, body.GetVelocity().y);
    }
    EXPECT_GT(best, 3.0f);
    DestroyObjectChecked(dead, true);
    DestroyObjectChecked(bouncy, true);
}

TEST(PhysicsRecords, TruncatedAndDamagedRecordsOfTheSixClassesAreRefusedOrReadHarmlessly)
{
    const RTTI* types[6] = {TypeOf<PhysicsManager>(), TypeOf<Rigidbody>(),      TypeOf<PhysicMaterial>(),
                            TypeOf<BoxCollider>(),    TypeOf<SphereCollider>(), TypeOf<CapsuleCollider>()};
    for (const RTTI* type : types)
    {
        Object* object = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
        const std::vector<uint8_t> bytes = WriteBytes(*object);
        const TypeTree tree = TreeOf(*object);
        Object::Destroy(object);
        const DamagedReads reads = ReadDamagedRecords(type, bytes, tree);
        EXPECT_EQ(reads.binaryRefused, reads.binaryReads) << type->className;
        EXPECT_GT(reads.treeReads, 0u) << type->className;
    }
}

TEST(PhysicMaterials, AFileWithBouncynessLoadsItsValue)
{
    PhysicMaterial* source = NewObject<PhysicMaterial>();
    source->SetBounciness(0.75f);
    TypeTree stored = TreeOf(*source);
    const TypeTreeIterator field = stored.Root().FindByPath("bounciness");
    ASSERT_FALSE(field.IsNull());
    stored.SetName(field, "bouncyness");
    PhysicMaterial* read = NewObject<PhysicMaterial>();
    ASSERT_TRUE(ReadThroughTree(*read, stored, WriteBytes(*source)));
    EXPECT_FLOAT_EQ(read->GetBounciness(), 0.75f);
    DestroyObjectChecked(source, true);
    DestroyObjectChecked(read, true);
}

TEST(PhysicsErrors, NonFiniteValuesReachTheLogThroughTheErrorStreamAndChangeNothing)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Body", Vector3f(0, 2, 0));
    scene.Add<SphereCollider>(go);
    Rigidbody& body = scene.Add<Rigidbody>(go);
    body.SetVelocity(Vector3f(1, 0, 0));
    LogRecorder log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    body.SetVelocity(Vector3f(nan, 0, 0));
    body.SetPosition(Vector3f(0, nan, 0));
    body.AddForce(Vector3f(0, 0, std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(log.Count("RigidDynamic::setLinearVelocity: value is not valid."), 1u);
    EXPECT_EQ(log.Count("RigidActor::setGlobalPose: pose is not valid."), 1u);
    EXPECT_EQ(log.Count("RigidDynamic::addForce: value is not valid."), 1u);
    EXPECT_FLOAT_EQ(body.GetVelocity().x, 1);
    EXPECT_FLOAT_EQ(body.GetPosition().y, 2);
    scene.Step();
    EXPECT_TRUE(std::isfinite(TransformOf(go).GetPosition().y));
}

TEST(PhysicsErrors, TheErrorStreamDropsWarningsAndLogsDebugInformationOnce)
{
    ErrorStream stream;
    LogRecorder log;
    stream.reportError(physkit::kErrorDebugWarning, "a debug warning", "kit.cpp", 1);
    stream.reportError(physkit::kErrorPerfWarning, "a performance warning", "kit.cpp", 2);
    stream.reportError(physkit::kErrorDebugInfo, "some debug information", "kit.cpp", 3);
    stream.reportError(physkit::kErrorDebugInfo, "some debug information", "kit.cpp", 3);
    stream.reportError(physkit::kErrorInvalidOperation, "an invalid operation", "kit.cpp", 4);
    EXPECT_EQ(log.Count("a debug warning"), 0u);
    EXPECT_EQ(log.Count("a performance warning"), 0u);
    EXPECT_EQ(log.Count(kLogTypeLog, "some debug information"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "an invalid operation"), 1u);
}
