// The physics module interface as other modules call it, root motion of bodies and controllers,
// and colliders that fit themselves to their game object's renderer when added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AnimatorMoveRecord.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
Transform& TransformOf(GameObject& go)
{
    return *static_cast<Transform*>(go.GetTransformComponent());
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A box mesh from min to max, destroyed with the scope.
struct BoxMesh
{
    BoxMesh(const Vector3f& min, const Vector3f& max) : mesh(NewMesh())
    {
        Vector3f v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = Vector3f(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
        mesh->SetVertices(v, 8);
        const uint16_t indices[] = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
                                    2, 3, 6, 3, 7, 6, 0, 2, 4, 2, 6, 4, 1, 5, 3, 3, 5, 7};
        mesh->SetIndices16(indices, 36, 0, kPrimitiveTriangles, true);
    }
    ~BoxMesh()
    {
        if (Object::IDToPointer(id) == mesh)
            DestroyObjectChecked(mesh, true);
    }
    Mesh* mesh;
    int32_t id = mesh->GetInstanceID();
};

MeshRenderer& AddRenderer(GameObject& go, Mesh& mesh)
{
    auto* filter = static_cast<MeshFilter*>(AddComponentChecked(go, 33, nullptr, nullptr));
    filter->SetSharedMesh(mesh.GetInstanceID());
    return *static_cast<MeshRenderer*>(AddComponentChecked(go, 23, nullptr, nullptr));
}

// A frame clock with a fixed time step, installed for the scope.
class StepClock : public GameClock
{
public:
    explicit StepClock(float dt) : m_Dt(dt), m_Saved(&GetGameClock()) { SetGameClock(this); }
    ~StepClock() override { SetGameClock(m_Saved); }
    double GetFixedTime() const override { return 1; }
    double GetFrameTime() const override { return 1; }
    double GetCurTime() const override { return 1; }
    int32_t GetFrameCount() const override { return 1; }
    float GetDeltaTime() const override { return m_Dt; }

private:
    float m_Dt;
    const GameClock* m_Saved;
};

void SendMove(GameObject& go, AnimatorMoveRecord& record)
{
    MessageData data;
    data.SetObject(nullptr, &record);
    go.SendMessageAny(kOnAnimatorMoveBuiltin, data);
}

Quaternionf AboutY(float radians)
{
    return Quaternionf(0, std::sin(radians / 2), 0, std::cos(radians / 2));
}

// A capsule of height 3 and radius 0.5 along the axis.
Component* CapsuleAlong(PhysicsScene& scene, GameObject& go, int32_t direction)
{
    CapsuleCollider& capsule = scene.Add<CapsuleCollider>(go);
    capsule.SetHeight(3);
    capsule.SetDirection(direction);
    return &capsule;
}

IPhysics& Module()
{
    return *GetPhysicsModuleInterface();
}
} // namespace

TEST(PhysicsModule, DescribesEachColliderKindThroughTheInterface)
{
    PhysicsScene scene;
    BoxMesh rock(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        Component* (*make)(PhysicsScene&, GameObject&, Mesh&);
        bool described;
        // The rest only for a collider that is described.
        int32_t kind = 0;
        Vector3f position = Vector3f(0, 0, 0);
        Vector3f size = Vector3f(0, 0, 0);
        Vector3f describedUp = Vector3f(0, 0, 0); // where the description's Y axis points in the world
    };
    const Case cases[] = {
        {"box",
         [](PhysicsScene& s, GameObject& go, Mesh&) -> Component* {
             BoxCollider& box = s.Add<BoxCollider>(go);
             box.SetSize(Vector3f(2, 4, 6));
             box.SetCenter(Vector3f(0, 1, 0));
             return &box;
         },
         true, 1, Vector3f(1, 3, 3), Vector3f(2, 4, 6), Vector3f(0, 1, 0)},
        {"sphere under a scale of 3 on one axis",
         [](PhysicsScene& s, GameObject& go, Mesh&) -> Component* {
             TransformOf(go).SetLocalScale(Vector3f(1, 3, -2));
             return &s.Add<SphereCollider>(go);
         },
         true, 2, Vector3f(1, 2, 3), Vector3f(3, 3, 3), Vector3f(0, 1, 0)},
        {"capsule along X", [](PhysicsScene& s, GameObject& go, Mesh&) { return CapsuleAlong(s, go, 0); }, true, 3,
         Vector3f(1, 2, 3), Vector3f(1, 3, 1), Vector3f(1, 0, 0)},
        {"capsule along Z", [](PhysicsScene& s, GameObject& go, Mesh&) { return CapsuleAlong(s, go, 2); }, true, 3,
         Vector3f(1, 2, 3), Vector3f(1, 3, 1), Vector3f(0, 0, 1)},
        {"convex mesh",
         [](PhysicsScene& s, GameObject& go, Mesh& mesh) -> Component* {
             TransformOf(go).SetLocalScale(Vector3f(2, 1, 1));
             MeshCollider& collider = s.Add<MeshCollider>(go);
             collider.SetConvex(true);
             collider.SetSharedMesh(mesh.GetInstanceID());
             return &collider;
         },
         true, 0, Vector3f(1, 2, 3), Vector3f(2, 1, 1), Vector3f(0, 1, 0)},
        {"mesh collider without a mesh",
         [](PhysicsScene& s, GameObject& go, Mesh&) -> Component* { return &s.Add<MeshCollider>(go); }, false},
        {"a body, not a collider",
         [](PhysicsScene& s, GameObject& go, Mesh&) -> Component* { return &s.Add<Rigidbody>(go); }, false},
    };
    for (const Case& c : cases)
    {
        GameObject& go = scene.Make(c.name, Vector3f(1, 2, 3));
        Component* component = c.make(scene, go, *rock.mesh);
        ColliderDescription description;
        ASSERT_EQ(Module().DescribeCollider(component, description), c.described) << c.name;
        if (!c.described)
            continue;
        EXPECT_EQ(description.collider, component) << c.name;
        EXPECT_EQ(description.kind, c.kind) << c.name;
        EXPECT_EQ(description.mesh, c.kind == 0 ? rock.mesh : nullptr) << c.name;
        EXPECT_EQ(Module().GetMeshColliderSharedMesh(*static_cast<Collider*>(component)),
                  c.kind == 0 ? rock.mesh->GetInstanceID() : 0)
            << c.name;
        ExpectNear(description.position, c.position, 1e-4f, c.name);
        ExpectNear(description.size, c.size, 1e-4f, c.name);
        ExpectNear(RotateVectorByQuat(description.rotation, Vector3f(0, 1, 0)), c.describedUp, 1e-4f, c.name);
    }
    ColliderDescription none;
    EXPECT_FALSE(Module().DescribeCollider(nullptr, none));
}

TEST(PhysicsModule, EachOperationGivesTheClassesAnswer)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Hull", Vector3f(0, 5, 0));
    BoxCollider& box = scene.Add<BoxCollider>(go);
    Rigidbody& body = scene.Add<Rigidbody>(go);
    IPhysics& module = Module();

    BodyState state;
    state.position = Vector3f(4, 5, 6);
    state.rotation = AboutY(0.5f);
    state.velocity = Vector3f(1, 2, 3);
    state.angularVelocity = Vector3f(0.1f, 0.2f, 0.3f);
    module.SetBodyState(body, state);
    BodyState back;
    module.GetBodyState(body, back);
    ExpectNear(back.position, state.position, 1e-5f, "position");
    ExpectNear(RotateVectorByQuat(back.rotation, Vector3f(1, 0, 0)),
               RotateVectorByQuat(state.rotation, Vector3f(1, 0, 0)), 1e-5f, "rotation");
    ExpectNear(back.velocity, state.velocity, 1e-5f, "velocity");
    ExpectNear(back.angularVelocity, state.angularVelocity, 1e-5f, "angular velocity");
    ExpectNear(module.GetRigidbodyVelocity(body), body.GetVelocity(), 0, "velocity read alone");

    GetPhysicsManagerPtr()->SetGravity(Vector3f(0, -3, 1));
    ExpectNear(module.GetGravity(), Vector3f(0, -3, 1), 0, "gravity");
    GetPhysicsManagerPtr()->SetGravity(Vector3f(0, -9.81f, 0));

    EXPECT_FALSE(module.GetRigidbodyIsKinematic(body));
    body.SetIsKinematic(true);
    EXPECT_TRUE(module.GetRigidbodyIsKinematic(body));

    GameObject& mast = scene.Make("Mast", Vector3f(0, 0, 0));
    CapsuleCollider& capsule = scene.Add<CapsuleCollider>(mast);
    module.SetCapsuleHeight(capsule, 7);
    EXPECT_EQ(capsule.GetHeight(), 7);
    module.SetCapsuleHeight(box, 7); // not a capsule: nothing changes
    EXPECT_EQ(box.GetSize(), Vector3f(1, 1, 1));

    PhysicMaterial* ice = static_cast<PhysicMaterial*>(
        Object::Produce(TypeOf<PhysicMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    box.SetMaterial(ice->GetInstanceID());
    EXPECT_EQ(module.GetColliderMaterial(box), ice->GetInstanceID());
    EXPECT_EQ(module.GetMeshColliderSharedMesh(box), 0);
    box.SetMaterial(0);
    DestroyObjectChecked(ice, true);

    // Operation 0: every touching collider reaches the callback with the caller's data.
    struct Names : OverlapBoxCallback
    {
        std::vector<std::string> seen;
        void OnOverlap(Collider& collider, void* userData) override
        {
            EXPECT_EQ(userData, this);
            seen.push_back(collider.GetGameObject().GetName());
        }
    } names;
    module.OverlapBoxWithCallback(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), Quaternionf(0, 0, 0, 1), 0, 1, names,
                                  &names);
    EXPECT_EQ(names.seen, std::vector<std::string>{"Mast"});

    std::vector<physkit::HeightFieldSample> samples(4);
    physkit::HeightFieldDesc desc;
    desc.nbRows = 2;
    desc.nbColumns = 2;
    desc.samples = samples.data();
    void* field = module.CreateHeightField(desc);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(static_cast<physkit::HeightField*>(field)->getNbColumns(), 2u);
    module.ReleaseHeightField(field);
    module.ReleaseHeightField(nullptr);

    void* block = LabeledMalloc(64, 16, kMemDefault, 0, __FILE__, __LINE__);
    module.FreeBlock(block);
    module.FreeBlock(nullptr);
}

TEST(PhysicsModule, CollidersInChildrenKeepInactiveAndDisabledOnlyWhenAsked)
{
    PhysicsScene scene;
    GameObject& root = scene.Make("Root", Vector3f(0, 0, 0));
    scene.Add<BoxCollider>(root).SetEnabled(false);
    GameObject& bow = scene.Make("Bow", Vector3f(0, 0, 0), &root);
    scene.Add<SphereCollider>(bow);
    GameObject& stern = scene.Make("Stern", Vector3f(0, 0, 0), &root);
    scene.Add<CapsuleCollider>(stern);
    GameObject& stowed = scene.Make("Stowed", Vector3f(0, 0, 0), &root);
    scene.Add<BoxCollider>(stowed);
    stowed.SetActive(false);
    struct Case
    {
        bool includeInactive;
        bool includeDisabled;
        std::vector<std::string> expected; // in the list's order
    };
    const Case cases[] = {
        {true, true, {"Root", "Bow", "Stern", "Stowed"}},
        // The last entry takes the removed one's place.
        {true, false, {"Stowed", "Bow", "Stern"}},
        {false, true, {"Root", "Bow", "Stern"}},
        {false, false, {"Stern", "Bow"}},
    };
    for (const Case& c : cases)
    {
        std::vector<Collider*> found(3, nullptr); // replaced, not appended to
        Module().GetCollidersInChildren(root, c.includeInactive, c.includeDisabled, found);
        std::vector<std::string> names;
        for (Collider* collider : found)
            names.push_back(collider->GetGameObject().GetName());
        EXPECT_EQ(names, c.expected) << c.includeInactive << c.includeDisabled;
    }
}

TEST(IPhysics, WithoutTheModuleEveryCallerGetsTheNeutralAnswer)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Hull", Vector3f(0, 5, 0));
    BoxCollider& box = scene.Add<BoxCollider>(go);
    Rigidbody& body = scene.Add<Rigidbody>(go);
    body.SetVelocity(Vector3f(1, 2, 3));
    IPhysics* published = GetPhysicsModuleInterface();
    SetPhysicsModuleInterface(nullptr);
    EXPECT_EQ(GetPhysicsModuleInterface(), nullptr);

    IPhysics none; // what the interface answers for an absent module
    ColliderDescription description;
    EXPECT_FALSE(none.DescribeCollider(&box, description));
    std::vector<Collider*> found(2, &box);
    none.GetCollidersInChildren(go, true, true, found);
    EXPECT_TRUE(found.empty());
    BodyState state;
    state.position = Vector3f(9, 9, 9);
    none.GetBodyState(body, state);
    EXPECT_EQ(state.position, Vector3f(0, 0, 0));
    none.SetBodyState(body, state);
    EXPECT_EQ(body.GetPosition(), Vector3f(0, 5, 0));
    EXPECT_EQ(none.GetRigidbodyVelocity(body), Vector3f(0, 0, 0));
    EXPECT_EQ(none.GetGravity(), Vector3f(0, 0, 0));
    EXPECT_FALSE(none.GetRigidbodyIsKinematic(body));
    EXPECT_EQ(none.GetColliderMaterial(box), 0);
    EXPECT_EQ(none.GetMeshColliderSharedMesh(box), 0);
    EXPECT_EQ(none.CreateKitMeshFromBytes(true, nullptr, 0), nullptr);
    std::vector<uint8_t> cooked(4, 1);
    BoxMesh mesh(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    none.CookMeshToBytes(*mesh.mesh, true, false, false, cooked);
    EXPECT_TRUE(cooked.empty());
    EXPECT_EQ(none.CreateKitMeshFromMesh(*mesh.mesh, true, false, nullptr, 0, 0), nullptr);
    physkit::HeightFieldDesc desc;
    EXPECT_EQ(none.CreateHeightField(desc), nullptr);

    SetPhysicsModuleInterface(published);
}

TEST(Rigidbody, RootMotionMovesKinematicBodiesAndSteersDynamicOnes)
{
    PhysicsScene scene;
    StepClock clock(0.02f);
    GameObject& platformGo = scene.Make("Platform", Vector3f(1, 2, 3));
    scene.Add<BoxCollider>(platformGo);
    Rigidbody& platform = scene.Add<Rigidbody>(platformGo);
    platform.SetIsKinematic(true);
    AnimatorMoveRecord lift;
    lift.positionDelta = Vector3f(0.5f, 0, -1);
    lift.rotation = AboutY(0.5f);
    SendMove(platformGo, lift);
    EXPECT_TRUE(lift.handled);
    ExpectNear(platform.GetPosition(), Vector3f(1.5f, 2, 2), 1e-5f, "kinematic position");
    ExpectNear(RotateVectorByQuat(platform.GetRotation(), Vector3f(1, 0, 0)),
               RotateVectorByQuat(lift.rotation, Vector3f(1, 0, 0)), 1e-5f, "kinematic rotation");
    // A record another receiver applied moves nothing more.
    SendMove(platformGo, lift);
    ExpectNear(platform.GetPosition(), Vector3f(1.5f, 2, 2), 1e-5f, "handled record");

    struct Case
    {
        const char* name;
        float weight;
        bool useGravity;
        float expectedY;        // the velocity's Y right after the move
        float expectedSteppedY; // after one step: gravity plus the counter-force
    };
    // The body stands turned a quarter about Y, falling at 2 m/s; the delta asks for 2.5 m/s up.
    const float g = 9.81f, dt = 0.02f;
    const Case cases[] = {
        {"weight 1 keeps its own fall", 1, true, -2, -2 - g * dt},
        {"weight 0 takes the animation's and cancels gravity", 0, true, 2.5f, 2.5f},
        {"half and half", 0.5f, true, 0.25f, 0.25f - 0.5f * g * dt},
        {"no gravity: no counter-force", 0, false, 2.5f, 2.5f},
    };
    for (const Case& c : cases)
    {
        GameObject& go = scene.Make(c.name, Vector3f(0, 50, 0));
        TransformOf(go).SetRotation(AboutY(1.5707964f));
        scene.Add<SphereCollider>(go);
        Rigidbody& body = scene.Add<Rigidbody>(go);
        body.SetUseGravity(c.useGravity);
        body.SetVelocity(Vector3f(0, -2, 0));
        AnimatorMoveRecord walk;
        walk.positionDelta = Vector3f(0.1f, 0.05f, 0);
        walk.rotation = AboutY(1.0f);
        walk.gravityWeight = c.weight;
        SendMove(go, walk);
        EXPECT_TRUE(walk.handled) << c.name;
        ExpectNear(body.GetVelocity(), Vector3f(5, c.expectedY, 0), 1e-4f, c.name);
        scene.Step(1, dt);
        EXPECT_NEAR(body.GetVelocity().y, c.expectedSteppedY, 1e-3f) << c.name;
        ExpectNear(RotateVectorByQuat(body.GetRotation(), Vector3f(1, 0, 0)),
                   RotateVectorByQuat(walk.rotation, Vector3f(1, 0, 0)), 1e-3f, c.name);
        DestroyObjectChecked(&go, true);
    }
}

TEST(Rigidbody, InertiaTensorRotationKeepsTheCentreOfMassAndOutlivesMassUpdates)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Hull", Vector3f(0, 0, 0));
    scene.Add<BoxCollider>(go).SetSize(Vector3f(1, 2, 4));
    Rigidbody& body = scene.Add<Rigidbody>(go);
    body.SetCenterOfMass(Vector3f(0.5f, 0, 0));
    const physkit::Vec3 tensor = body.GetActor()->getMassSpaceInertiaTensor();
    const Quaternionf tilt = AboutY(0.3f);
    body.SetInertiaTensorRotation(tilt);
    physkit::Pose pose = body.GetActor()->getCMassLocalPose();
    EXPECT_NEAR(pose.p.x, 0.5f, 1e-6f);
    EXPECT_NEAR(pose.q.y, tilt.y, 1e-6f);
    EXPECT_NEAR(pose.q.w, tilt.w, 1e-6f);
    // The tensor is no longer computed from the shapes: a new mass scales nothing back.
    body.SetMass(3);
    pose = body.GetActor()->getCMassLocalPose();
    EXPECT_NEAR(pose.q.y, tilt.y, 1e-6f);
    EXPECT_NEAR(pose.q.w, tilt.w, 1e-6f);
    EXPECT_NEAR(body.GetActor()->getMassSpaceInertiaTensor().x, tensor.x, 1e-5f);
}

TEST(CharacterController, RootMotionFallsByTheWeightAndMarksTheRecord)
{
    PhysicsScene scene;
    StepClock clock(0.02f);
    struct Case
    {
        const char* name;
        float weight;
        bool enabled;
        float expectedRise; // of the transform after one move
    };
    const float fall = -9.81f * 0.02f; // verticalSpeed after one move
    const Case cases[] = {
        {"weight 1 falls", 1, true, 0.02f * fall},
        {"weight 0 takes the animation's rise", 0, true, 0.5f},
        {"weights above 1 count as 1", 3, true, 0.02f * fall},
        {"a disabled controller does nothing", 1, false, 0},
    };
    for (const Case& c : cases)
    {
        GameObject& go = scene.Make(c.name, Vector3f(0, 20, 0));
        CharacterController& controller = scene.Add<CharacterController>(go);
        controller.SetMinMoveDistance(0);
        controller.SetEnabled(c.enabled);
        AnimatorMoveRecord step;
        step.positionDelta = Vector3f(0.25f, 0.5f, 0);
        step.rotation = AboutY(0.7f);
        step.gravityWeight = c.weight;
        SendMove(go, step);
        EXPECT_EQ(step.handled, c.enabled) << c.name;
        EXPECT_NEAR(controller.GetVerticalSpeed(), c.enabled ? fall : 0, 1e-6f) << c.name;
        const Vector3f at = TransformOf(go).GetPosition();
        EXPECT_NEAR(at.y - 20, c.expectedRise, 1e-4f) << c.name;
        EXPECT_NEAR(at.x, c.enabled ? 0.25f : 0, 1e-4f) << c.name;
        if (c.enabled)
            ExpectNear(RotateVectorByQuat(TransformOf(go).GetRotation(), Vector3f(1, 0, 0)),
                       RotateVectorByQuat(step.rotation, Vector3f(1, 0, 0)), 1e-5f, c.name);
        DestroyObjectChecked(&go, true);
    }
}

TEST(Collider, AddedNextToARendererFitsItsLocalBounds)
{
    PhysicsScene scene;
    // Bounds centre (1, 3, 0.5), extents (2, 3, 1.5); the object is moved, turned and scaled, which
    // the fit in the object's own space does not see.
    BoxMesh hull(Vector3f(-1, 0, -1), Vector3f(3, 6, 2));
    struct Case
    {
        const char* name;
        bool withRenderer;
        void (*add)(PhysicsScene&, GameObject&);
    };
    const Case cases[] = {
        {"box", true,
         [](PhysicsScene& s, GameObject& go) {
             BoxCollider& box = s.Add<BoxCollider>(go);
             ExpectNear(box.GetSize(), Vector3f(4, 6, 3), 1e-4f, "box size");
             ExpectNear(box.GetCenter(), Vector3f(1, 3, 0.5f), 1e-4f, "box centre");
         }},
        {"sphere", true,
         [](PhysicsScene& s, GameObject& go) {
             SphereCollider& sphere = s.Add<SphereCollider>(go);
             EXPECT_NEAR(sphere.GetRadius(), 3, 1e-4f);
             ExpectNear(sphere.GetCenter(), Vector3f(1, 3, 0.5f), 1e-4f, "sphere centre");
         }},
        {"capsule", true,
         [](PhysicsScene& s, GameObject& go) {
             CapsuleCollider& capsule = s.Add<CapsuleCollider>(go);
             EXPECT_NEAR(capsule.GetRadius(), 2, 1e-4f);
             EXPECT_NEAR(capsule.GetHeight(), 6, 1e-4f);
             EXPECT_EQ(capsule.GetDirection(), 1);
             ExpectNear(capsule.GetCenter(), Vector3f(1, 3, 0.5f), 1e-4f, "capsule centre");
         }},
        {"controller", true,
         [](PhysicsScene& s, GameObject& go) {
             CharacterController& controller = s.Add<CharacterController>(go);
             EXPECT_NEAR(controller.GetRadius(), 3, 1e-4f); // max(1 + 2, 0.5 + 1.5)
             EXPECT_NEAR(controller.GetHeight(), 12, 1e-4f);
         }},
        {"box without a renderer", false,
         [](PhysicsScene& s, GameObject& go) {
             BoxCollider& box = s.Add<BoxCollider>(go);
             EXPECT_EQ(box.GetSize(), Vector3f(1, 1, 1));
             EXPECT_EQ(box.GetCenter(), Vector3f(0, 0, 0));
         }},
        {"sphere without a renderer", false,
         [](PhysicsScene& s, GameObject& go) { EXPECT_EQ(s.Add<SphereCollider>(go).GetRadius(), 0.5f); }},
        {"capsule without a renderer", false,
         [](PhysicsScene& s, GameObject& go) {
             CapsuleCollider& capsule = s.Add<CapsuleCollider>(go);
             EXPECT_EQ(capsule.GetRadius(), 0.5f);
             EXPECT_EQ(capsule.GetHeight(), 1);
         }},
        {"controller without a renderer", false,
         [](PhysicsScene& s, GameObject& go) {
             CharacterController& controller = s.Add<CharacterController>(go);
             EXPECT_EQ(controller.GetRadius(), 0.5f);
             EXPECT_EQ(controller.GetHeight(), 2);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& go = scene.Make(c.name, Vector3f(10, -4, 2));
        TransformOf(go).SetRotation(AboutY(0.9f));
        TransformOf(go).SetLocalScale(Vector3f(2, 0.5f, 3));
        if (c.withRenderer)
            AddRenderer(go, *hull.mesh);
        c.add(scene, go);
    }
}

TEST(Collider, RendererBoundsAreNoneWithoutExtent)
{
    PhysicsScene scene;
    GameObject& bare = scene.Make("Bare", Vector3f(0, 0, 0));
    Vector3f center(9, 9, 9), extents(9, 9, 9);
    EXPECT_FALSE(CalculateRendererWorldBounds(bare, center, extents));
    EXPECT_EQ(center, Vector3f(0, 0, 0));
    EXPECT_EQ(extents, Vector3f(0, 0, 0));
    // A renderer without a mesh has a zero box: the same answer.
    AddComponentChecked(bare, 23, nullptr, nullptr);
    center = extents = Vector3f(9, 9, 9);
    EXPECT_FALSE(CalculateRendererWorldBounds(bare, center, extents));
    EXPECT_EQ(extents, Vector3f(0, 0, 0));
}

TEST(BoxCollider, OnAStaticallyCombinedRendererWarnsAtTheNextStep)
{
    PhysicsScene scene;
    BoxMesh hull(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    GameObject& combined = scene.Make("Combined", Vector3f(0, 0, 0));
    AddRenderer(combined, *hull.mesh).SetStaticBatchInfo(0, 1);
    GameObject& plain = scene.Make("Plain", Vector3f(5, 0, 0));
    AddRenderer(plain, *hull.mesh);
    LogRecorder log;
    scene.Add<BoxCollider>(combined);
    scene.Add<BoxCollider>(plain);
    EXPECT_EQ(log.Count("BoxColliders created at Runtime does not work well with Statically Combined meshes."), 0u);
    scene.Step();
    EXPECT_EQ(log.Count("BoxColliders created at Runtime does not work well with Statically Combined meshes."), 1u);
}
