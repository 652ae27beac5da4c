#include "Kits/PhysicsKit/PhysicsKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace physkit;

namespace
{
struct Allocator : AllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* block) override { std::free(block); }
};
struct Errors : ErrorCallback
{
    std::vector<std::string> messages;
    void reportError(int, const char* message, const char*, int) override { messages.push_back(message); }
};
struct Breaks : SimulationEventCallback
{
    std::vector<ConstraintInfo> broken;
    std::vector<std::pair<Shape*, Shape*>> touches;
    void onTrigger(TriggerPair*, uint32_t) override {}
    void onContact(const ContactPairHeader&, const ContactPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            if (pairs[i].events & kPairNotifyTouchFound)
                touches.emplace_back(pairs[i].shapes[0], pairs[i].shapes[1]);
    }
    void onConstraintBreak(ConstraintInfo* infos, uint32_t count) override
    {
        broken.insert(broken.end(), infos, infos + count);
    }
};
uint16_t KeepAll(uint32_t, const FilterData&, uint32_t, const FilterData&, uint16_t& flags, const void*, uint32_t)
{
    flags = 0x401 | kPairNotifyTouchFound;
    return kFilterKeep;
}

// Bytes written and read back.
struct Bytes : OutputStream, InputStream
{
    std::vector<uint8_t> data;
    size_t position = 0;
    uint32_t write(const void* source, uint32_t count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(source);
        data.insert(data.end(), p, p + count);
        return count;
    }
    uint32_t read(void* destination, uint32_t count) override
    {
        const size_t n = std::min<size_t>(count, data.size() - position);
        std::memcpy(destination, data.data() + position, n);
        position += n;
        return static_cast<uint32_t>(n);
    }
};

// A square of two triangles in y = 0, x and z in [-size, size], plus a degenerate triangle first.
struct Plate
{
    std::vector<Vec3> points;
    std::vector<uint16_t> indices;
    explicit Plate(float size)
    {
        points = {Vec3(-size, 0, -size), Vec3(size, 0, -size), Vec3(size, 0, size), Vec3(-size, 0, size)};
        indices = {0, 0, 1, 0, 2, 1, 0, 3, 2};
    }
    TriangleMeshDesc Desc() const
    {
        TriangleMeshDesc desc;
        desc.points.count = static_cast<uint32_t>(points.size());
        desc.points.stride = sizeof(Vec3);
        desc.points.data = points.data();
        desc.triangles.count = static_cast<uint32_t>(indices.size() / 3);
        desc.triangles.stride = 6;
        desc.triangles.data = indices.data();
        desc.flags = kMesh16BitIndices;
        return desc;
    }
};

std::vector<Vec3> CubePoints(float half)
{
    std::vector<Vec3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(Vec3(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half));
    points.push_back(Vec3(0, 0, 0)); // inside: not on the hull
    return points;
}

class PhysicsKitExtensions : public ::testing::Test
{
protected:
    Allocator allocator;
    Errors errors;
    Breaks breaks;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Cooking* cooking = nullptr;
    Scene* scene = nullptr;
    Material* material = nullptr;

    void SetUp() override
    {
        foundation = CreateFoundation(kVersion, allocator, errors);
        physics = CreatePhysics(kVersion, *foundation, ToleranceScale());
        cooking = CreateCooking(kVersion, *foundation, CookingParams(ToleranceScale()));
        SceneDesc desc(physics->getTolerancesScale());
        desc.gravity = Vec3(0, -10, 0);
        desc.filterShader = &KeepAll;
        desc.simulationEventCallback = &breaks;
        scene = physics->createScene(desc);
        material = physics->createMaterial(0.5f, 0.5f, 0);
    }
    void TearDown() override
    {
        scene->release();
        cooking->release();
        physics->release();
        foundation->release();
    }
    TriangleMesh* CookPlate(float size)
    {
        Plate plate(size);
        Bytes bytes;
        EXPECT_TRUE(cooking->cookTriangleMesh(plate.Desc(), bytes));
        return physics->createTriangleMesh(bytes);
    }
    RigidStatic* StaticBox(const Vec3& at, const Vec3& half)
    {
        RigidStatic* actor = physics->createRigidStatic(Pose(at));
        actor->createShape(Geometry::Box(half), &material, 1);
        scene->addActor(*actor);
        return actor;
    }
    void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            scene->simulate(0.02f, nullptr);
            scene->fetchResults(true);
        }
    }
};

TEST_F(PhysicsKitExtensions, TriangleMeshCookRoundTripDropsDegenerateTrianglesAndKeepsSourceIndices)
{
    TriangleMesh* mesh = CookPlate(5);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNbTriangles(), 2u);
    EXPECT_EQ(mesh->getTrianglesRemap()[0], 1u);
    EXPECT_EQ(mesh->getTrianglesRemap()[1], 2u);
    EXPECT_EQ(mesh->getNbVertices(), 4u);

    // A ray onto the plate reports the source triangle it hit.
    RigidStatic* actor = physics->createRigidStatic(Pose());
    actor->createShape(Geometry::TriangleMeshGeometry(mesh), &material, 1);
    scene->addActor(*actor);
    mesh->release(); // the shape keeps it
    QueryBuffer hits;
    ASSERT_TRUE(scene->raycast(Vec3(3, 5, -1), Vec3(0, -1, 0), 100, hits));
    EXPECT_NEAR(hits.block.distance, 5, 1e-4f);
    EXPECT_NEAR(hits.block.normal.y, 1, 1e-4f);
    const int32_t first = hits.block.faceIndex;
    ASSERT_TRUE(scene->raycast(Vec3(-3, 5, 1), Vec3(0, -1, 0), 100, hits));
    EXPECT_NE(hits.block.faceIndex, first);
    EXPECT_TRUE((first == 1 || first == 2) && (hits.block.faceIndex == 1 || hits.block.faceIndex == 2));
}

TEST_F(PhysicsKitExtensions, ContactsOnATriangleMeshInsideACompoundNameTheMeshShape)
{
    TriangleMesh* mesh = CookPlate(5);
    RigidDynamic* platform = physics->createRigidDynamic(Pose());
    platform->setRigidBodyFlag(kRigidBodyKinematic, true);
    // The mesh is the first child and the box the second: a contact on the plate's second
    // triangle must not be taken for the box.
    Shape* floor = platform->createShape(Geometry::TriangleMeshGeometry(mesh), &material, 1);
    Shape* box = platform->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1);
    box->setLocalPose(Pose(Vec3(20, 0, 0)));
    mesh->release();
    scene->addActor(*platform);
    RigidDynamic* ball = physics->createRigidDynamic(Pose(Vec3(-2, 2, 2)));
    Shape* sphere = ball->createShape(Geometry::Sphere(0.5f), &material, 1);
    ball->setMassAndUpdateInertia(1, nullptr);
    scene->addActor(*ball);
    Step(80);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.05f);
    ASSERT_FALSE(breaks.touches.empty());
    const auto& first = breaks.touches[0];
    EXPECT_TRUE((first.first == floor && first.second == sphere) || (first.first == sphere && first.second == floor));
    (void)box;
}

TEST_F(PhysicsKitExtensions, TriangleMeshUnderScaleAndFlipNormals)
{
    Plate plate(1);
    TriangleMeshDesc desc = plate.Desc();
    desc.flags |= kMeshFlipNormals;
    Bytes bytes;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, bytes));
    TriangleMesh* mesh = physics->createTriangleMesh(bytes);
    ASSERT_NE(mesh, nullptr);
    // Flipping swaps the last two indices of every kept triangle.
    EXPECT_EQ(mesh->getTriangles()[1], 1u);
    EXPECT_EQ(mesh->getTriangles()[2], 2u);
    Vec3 lo, hi;
    Shape::getWorldBounds(Geometry::TriangleMeshGeometry(mesh, MeshScale(Vec3(3, 1, 2), Quat())), Pose(), lo, hi, 1);
    EXPECT_NEAR(hi.x, 3, 1e-4f);
    EXPECT_NEAR(hi.z, 2, 1e-4f);
    EXPECT_FALSE(Geometry::TriangleMeshGeometry(mesh, MeshScale(Vec3(0, 1, 1), Quat())).isValid());
    mesh->release();
}

TEST_F(PhysicsKitExtensions, ConvexHullKeepsOnlyHullVerticesAndInflates)
{
    std::vector<Vec3> points = CubePoints(1);
    ConvexMeshDesc desc;
    desc.points.count = static_cast<uint32_t>(points.size());
    desc.points.stride = sizeof(Vec3);
    desc.points.data = points.data();
    desc.flags = kConvexComputeConvex;
    Bytes plain;
    ASSERT_TRUE(cooking->cookConvexMesh(desc, plain));
    ConvexMesh* hull = physics->createConvexMesh(plain);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);

    CookingParams params = cooking->getParams();
    params.skinWidth = 0.5f;
    cooking->setParams(params);
    desc.flags |= kConvexInflate;
    Bytes inflated;
    ASSERT_TRUE(cooking->cookConvexMesh(desc, inflated));
    ConvexMesh* big = physics->createConvexMesh(inflated);
    ASSERT_NE(big, nullptr);
    Vec3 lo, hi;
    big->getLocalBounds(lo, hi);
    EXPECT_NEAR(hi.x, 1.5f, 0.05f);

    // A convex shape on a body falls onto a box and rests on it.
    RigidDynamic* body = physics->createRigidDynamic(Pose(Vec3(0, 3, 0)));
    body->createShape(Geometry::ConvexMeshGeometry(hull, MeshScale(Vec3(0.5f, 0.5f, 0.5f), Quat())), &material, 1);
    body->setMassAndUpdateInertia(1, nullptr);
    scene->addActor(*body);
    StaticBox(Vec3(0, -0.5f, 0), Vec3(5, 0.5f, 5));
    Step(150);
    EXPECT_NEAR(body->getGlobalPose().p.y, 0.5f, 0.05f);
    hull->release();
    big->release();
}

TEST_F(PhysicsKitExtensions, ConvexHullOfFlatOrTooManyPointsFailsUnlessInflated)
{
    std::vector<Vec3> flat = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 1)};
    ConvexMeshDesc desc;
    desc.points.count = 4;
    desc.points.stride = sizeof(Vec3);
    desc.points.data = flat.data();
    desc.flags = kConvexComputeConvex;
    Bytes bytes;
    EXPECT_FALSE(cooking->cookConvexMesh(desc, bytes));

    std::vector<Vec3> sphere;
    for (int i = 0; i < 600; ++i)
    {
        const float y = 1 - 2 * (i + 0.5f) / 600, r = std::sqrt(1 - y * y);
        sphere.push_back(Vec3(r * std::cos(2.4f * i), y, r * std::sin(2.4f * i)));
    }
    desc.points.count = static_cast<uint32_t>(sphere.size());
    desc.points.data = sphere.data();
    Bytes many;
    EXPECT_FALSE(cooking->cookConvexMesh(desc, many));
    desc.flags |= kConvexInflate;
    ASSERT_TRUE(cooking->cookConvexMesh(desc, many));
    ConvexMesh* hull = physics->createConvexMesh(many);
    ASSERT_NE(hull, nullptr);
    EXPECT_LE(hull->getNbVertices(), 256u);
    hull->release();
}

TEST_F(PhysicsKitExtensions, DamagedCookedBytesGiveNullAndOneReport)
{
    Plate plate(1);
    Bytes good;
    ASSERT_TRUE(cooking->cookTriangleMesh(plate.Desc(), good));
    struct Case
    {
        const char* name;
        size_t offset; // word to overwrite, or the length to cut to when value is ~0
        uint32_t value;
    };
    const Case cases[] = {
        {"short header", 6, ~0u},
        {"short data", 40, ~0u},
        {"other version", 4, 2},
        {"other kind", 8, 0},
        {"huge vertex count", 12, 0x7FFFFFFF},
        {"triangle count above source count", 16, 5},
        {"index out of range", 24 + 4 * 12, 9},
        {"remap out of range", 24 + 4 * 12 + 2 * 12, 7},
    };
    for (const Case& c : cases)
    {
        Bytes bytes;
        bytes.data = good.data;
        if (c.value == ~0u)
            bytes.data.resize(c.offset);
        else
            std::memcpy(bytes.data.data() + c.offset, &c.value, 4);
        errors.messages.clear();
        EXPECT_EQ(physics->createTriangleMesh(bytes), nullptr) << c.name;
        EXPECT_EQ(errors.messages.size(), 1u) << c.name;
    }
    Bytes convexAsTriangles;
    convexAsTriangles.data = good.data;
    errors.messages.clear();
    EXPECT_EQ(physics->createConvexMesh(convexAsTriangles), nullptr);
    EXPECT_EQ(errors.messages.size(), 1u);
}

TEST_F(PhysicsKitExtensions, HeightFieldKeepsItsSamples)
{
    std::vector<HeightFieldSample> samples(6);
    samples[4].height = 7;
    HeightFieldDesc desc;
    desc.nbRows = 2;
    desc.nbColumns = 3;
    desc.samples = samples.data();
    HeightField* field = physics->createHeightField(desc);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getHeight(1, 1), 7);
    field->release();
    desc.nbRows = 1;
    EXPECT_EQ(physics->createHeightField(desc), nullptr);
}

TEST_F(PhysicsKitExtensions, HeightFieldShapesMeetRaysAtTheirSamplesAndFollowWrites)
{
    // 3 rows along X, 4 columns along Z; every cell split along its (0, 0) - (1, 1) diagonal.
    std::vector<HeightFieldSample> samples(12);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        samples[i].height = int16_t(100 * i);
        samples[i].materialIndex0 = HeightField::kTessellationFlag;
    }
    HeightFieldDesc desc;
    desc.nbRows = 3;
    desc.nbColumns = 4;
    desc.samples = samples.data();
    HeightField* field = physics->createHeightField(desc);
    ASSERT_NE(field, nullptr);
    RigidStatic* ground = physics->createRigidStatic(Pose(Vec3(10, 1, 20)));
    const float heightScale = 0.01f, rowScale = 2, columnScale = 3;
    ASSERT_NE(
        ground->createShape(Geometry::HeightFieldGeometry(field, heightScale, rowScale, columnScale), &material, 1),
        nullptr);
    field->release(); // the shape keeps its own reference
    scene->addActor(*ground);
    auto castDown = [&](float x, float z) {
        QueryBuffer hits;
        EXPECT_TRUE(scene->raycast(Vec3(x, 100, z), Vec3(0, -1, 0), 200, hits)) << x << ", " << z;
        return hits.block.position.y;
    };
    // Sample (row 1, column 2) = index 6: 600 * 0.01 above the actor, at (10 + 2, 20 + 6).
    EXPECT_NEAR(castDown(12, 26), 1 + 6.0f, 1e-3f);
    // In cell (row 0, column 0) the point u = 0.75, v = 0.25 lies in the u > v triangle: h00 + u (h10 - h00) + v (h11 -
    // h10).
    const float h00 = 0, h10 = 4, h11 = 5;
    EXPECT_NEAR(castDown(10 + 0.75f * rowScale, 20 + 0.25f * columnScale),
                1 + h00 + 0.75f * (h10 - h00) + 0.25f * (h11 - h10), 1e-3f);
    // A write moves the hits; a block outside the field is refused with one report and changes nothing.
    HeightFieldSample raised;
    raised.height = 2000;
    HeightFieldDesc block;
    block.nbRows = 1;
    block.nbColumns = 1;
    block.samples = &raised;
    ASSERT_TRUE(field->modifySamples(2, 1, block, false));
    EXPECT_NEAR(castDown(12, 26), 1 + 20.0f, 1e-3f);
    EXPECT_TRUE(field->modifySamples(3, 2, block, false)); // the last sample: inside
    errors.messages.clear();
    block.nbColumns = 2;
    EXPECT_FALSE(field->modifySamples(3, 0, block, false));
    EXPECT_FALSE(field->modifySamples(-1, 0, block, false));
    EXPECT_EQ(errors.messages.size(), 2u);
    EXPECT_EQ(field->getHeight(0, 3), 300);
    ground->release();
}

TEST_F(PhysicsKitExtensions, FixedJointToTheWorldHoldsTheBodyAgainstGravity)
{
    RigidDynamic* body = physics->createRigidDynamic(Pose(Vec3(0, 5, 0)));
    body->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1);
    body->setMassAndUpdateInertia(1, nullptr);
    scene->addActor(*body);
    Joint* joint = FixedJointCreate(*physics, body, Pose(), nullptr, Pose(Vec3(0, 5, 0)));
    ASSERT_NE(joint, nullptr);
    Step(50);
    EXPECT_NEAR(body->getGlobalPose().p.y, 5, 0.02f);
    Vec3 force, torque;
    joint->getForce(force, torque);
    EXPECT_NEAR(force.y, 10, 1); // holds the body's weight
    EXPECT_TRUE(breaks.broken.empty());

    joint->release();
    Step(20);
    EXPECT_LT(body->getGlobalPose().p.y, 4.5f);
    EXPECT_EQ(FixedJointCreate(*physics, body, Pose(), body, Pose()), nullptr);
    EXPECT_EQ(FixedJointCreate(*physics, nullptr, Pose(), nullptr, Pose()), nullptr);
}

TEST_F(PhysicsKitExtensions, FixedJointBreaksOnceWhenItsForceIsExceeded)
{
    RigidDynamic* body = physics->createRigidDynamic(Pose(Vec3(0, 5, 0)));
    body->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1);
    body->setMassAndUpdateInertia(1, nullptr);
    scene->addActor(*body);
    Joint* joint = FixedJointCreate(*physics, body, Pose(), nullptr, Pose(Vec3(0, 5, 0)));
    int tag = 0;
    joint->userData = &tag;
    joint->setBreakForce(500, std::numeric_limits<float>::infinity());
    Step(5);
    EXPECT_TRUE(breaks.broken.empty());
    body->addForce(Vec3(1000, 0, 0));
    Step(1);
    ASSERT_EQ(breaks.broken.size(), 1u);
    EXPECT_EQ(breaks.broken[0].joint, joint);
    EXPECT_EQ(breaks.broken[0].externalReference, &tag);
    EXPECT_TRUE(joint->getConstraintFlags() & kConstraintBroken);
    Step(10);
    EXPECT_EQ(breaks.broken.size(), 1u);
    EXPECT_LT(body->getGlobalPose().p.y, 5);
    joint->release();
}

TEST_F(PhysicsKitExtensions, JointBetweenTwoBodiesKeepsTheirOffsetAndItsFlags)
{
    RigidDynamic* a = physics->createRigidDynamic(Pose(Vec3(0, 5, 0)));
    a->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1);
    a->setRigidBodyFlag(kRigidBodyKinematic, true);
    scene->addActor(*a);
    RigidDynamic* b = physics->createRigidDynamic(Pose(Vec3(0, 3, 0)));
    b->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1);
    b->setMassAndUpdateInertia(1, nullptr);
    scene->addActor(*b);
    Joint* joint = FixedJointCreate(*physics, b, Pose(), a, Pose(Vec3(0, -2, 0)));
    joint->setConstraintFlag(kConstraintDisablePreprocessing, true);
    joint->setMinResponseThreshold(1e-8f);
    EXPECT_EQ(joint->getConstraintFlags(), uint32_t(kConstraintDisablePreprocessing));
    EXPECT_FLOAT_EQ(joint->getMinResponseThreshold(), 1e-8f);
    Step(30);
    EXPECT_NEAR(b->getGlobalPose().p.y, 3, 0.02f);
    RigidActor* r0;
    RigidActor* r1;
    joint->getActors(r0, r1);
    EXPECT_EQ(r0, b);
    EXPECT_EQ(r1, a);
    // Releasing an actor leaves the joint holding nothing of it.
    a->release();
    joint->getActors(r0, r1);
    EXPECT_EQ(r1, nullptr);
    Step(20);
    EXPECT_LT(b->getGlobalPose().p.y, 2.9f);
    joint->release();
}

struct HitLog : UserControllerHitReport
{
    std::vector<ControllerShapeHit> shapes;
    int controllers = 0;
    void onShapeHit(const ControllerShapeHit& hit) override { shapes.push_back(hit); }
    void onControllerHit(const ControllersHit&) override { ++controllers; }
};

class PhysicsKitControllers : public PhysicsKitExtensions
{
protected:
    ControllerManager* manager = nullptr;
    HitLog log;
    void SetUp() override
    {
        PhysicsKitExtensions::SetUp();
        manager = CreateControllerManager(*scene);
        StaticBox(Vec3(0, -0.5f, 0), Vec3(20, 0.5f, 20));
    }
    void TearDown() override
    {
        manager->release();
        PhysicsKitExtensions::TearDown();
    }
    Controller* Make(const Vec3& feet)
    {
        CapsuleControllerDesc desc;
        desc.radius = 0.3f;
        desc.height = 1.4f;
        desc.contactOffset = 0.08f;
        desc.stepOffset = 0.3f;
        desc.slopeLimit = std::cos(45.0f / 180 * 3.14159265f);
        desc.material = material;
        desc.reportCallback = &log;
        desc.position = ExtendedVec3(feet.x, feet.y + 1.0 + 0.08, feet.z);
        return manager->createController(desc);
    }
    // Walks along +x in small moves with gravity; returns the last flags.
    uint32_t Walk(Controller* c, int moves)
    {
        uint32_t flags = 0;
        for (int i = 0; i < moves; ++i)
            flags = c->move(Vec3(0.1f, -0.2f, 0), 0.001f, 0.02f, ControllerFilters());
        return flags;
    }
};

TEST_F(PhysicsKitControllers, DescriptorValidationTable)
{
    struct Case
    {
        const char* name;
        float radius, height, step, offset;
        bool valid;
    };
    const Case cases[] = {
        {"ordinary", 0.3f, 1.4f, 0.3f, 0.08f, true},
        {"step above height + 2r", 0.3f, 1.4f, 2.5f, 0.08f, false},
        {"zero radius", 0, 1.4f, 0.3f, 0.08f, false},
        {"zero contact offset", 0.3f, 1.4f, 0.3f, 0, false},
        {"NaN height", 0.3f, std::nanf(""), 0.3f, 0.08f, false},
    };
    for (const Case& c : cases)
    {
        CapsuleControllerDesc desc;
        desc.radius = c.radius;
        desc.height = c.height;
        desc.stepOffset = c.step;
        desc.contactOffset = c.offset;
        desc.material = material;
        EXPECT_EQ(desc.isValid(), c.valid) << c.name;
        Controller* controller = manager->createController(desc);
        EXPECT_EQ(controller != nullptr, c.valid) << c.name;
    }
}

TEST_F(PhysicsKitControllers, FallsToTheGroundAndReportsBelow)
{
    Controller* c = Make(Vec3(0, 1, 0));
    uint32_t flags = 0;
    for (int i = 0; i < 20; ++i)
        flags = c->move(Vec3(0, -0.2f, 0), 0.001f, 0.02f, ControllerFilters());
    EXPECT_EQ(flags, uint32_t(kControllerCollisionDown));
    EXPECT_NEAR(c->getPosition().y, 1.08, 0.01);
    ASSERT_FALSE(log.shapes.empty());
    EXPECT_NEAR(log.shapes.back().worldNormal.y, 1, 1e-3f);
    EXPECT_EQ(c->move(Vec3(std::nanf(""), 0, 0), 0, 0, ControllerFilters()), 0u);
}

TEST_F(PhysicsKitControllers, ClimbsAStepUpToTheStepOffsetAndStopsAtAHigherOne)
{
    struct Case
    {
        float step;
        bool climbed;
    };
    for (const Case& c : {Case{0.3f, true}, Case{0.5f, false}})
    {
        RigidStatic* ledge = StaticBox(Vec3(3, c.step / 2, 0), Vec3(1, c.step / 2, 2));
        Controller* walker = Make(Vec3(0, 0, 0));
        const uint32_t flags = Walk(walker, 40);
        if (c.climbed)
        {
            EXPECT_NEAR(walker->getPosition().y, c.step + 1.08, 0.02) << c.step;
            EXPECT_GT(walker->getPosition().x, 3.5) << c.step;
        }
        else
        {
            EXPECT_NEAR(walker->getPosition().y, 1.08, 0.02) << c.step;
            EXPECT_LT(walker->getPosition().x, 2.0) << c.step;
            EXPECT_TRUE(flags & kControllerCollisionSides) << c.step;
        }
        walker->release();
        ledge->release();
    }
}

TEST_F(PhysicsKitControllers, ControllerFilterLetsControllersPassThrough)
{
    Controller* a = Make(Vec3(0, 0, 0));
    Controller* b = Make(Vec3(2, 0, 0));
    struct Never : ControllerFilterCallback
    {
        bool filter(const Controller&, const Controller&) override { return false; }
    } never;
    ControllerFilters blocking;
    a->move(Vec3(3, 0, 0), 0.001f, 0.02f, blocking);
    EXPECT_LT(a->getPosition().x, 1.5);
    EXPECT_EQ(log.controllers, 1);
    ControllerFilters passing;
    passing.cctFilterCallback = &never;
    a->move(Vec3(3, 0, 0), 0.001f, 0.02f, passing);
    EXPECT_GT(a->getPosition().x, 3.5);
    (void)b;
}
TEST_F(PhysicsKitControllers, NonFiniteInputsAreRefusedWithAReport)
{
    Controller* c = Make(Vec3(0, 0, 0));
    RigidDynamic* body = physics->createRigidDynamic(Pose(Vec3(0, 5, 0)));
    body->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1);
    scene->addActor(*body);
    Joint* joint = FixedJointCreate(*physics, body, Pose(), nullptr, Pose(Vec3(0, 5, 0)));
    TriangleMesh* plate = CookPlate(1);
    struct Case
    {
        const char* name;
        bool (*refused)(Controller*, Joint*, RigidActor*, Physics*, Cooking*, Material*, TriangleMesh*);
    };
    const Case cases[] = {
        {"NaN motion",
         [](Controller* c, Joint*, RigidActor*, Physics*, Cooking*, Material*, TriangleMesh*) {
             const ExtendedVec3 before = c->getPosition();
             return c->move(Vec3(std::nanf(""), 0, 0), 0, 0.02f, ControllerFilters()) == 0 &&
                    c->getPosition().x == before.x;
         }},
        {"infinite radius",
         [](Controller* c, Joint*, RigidActor*, Physics*, Cooking*, Material*, TriangleMesh*) {
             return !c->setRadius(std::numeric_limits<float>::infinity()) && c->getRadius() == 0.3f;
         }},
        {"NaN position", [](Controller* c, Joint*, RigidActor*, Physics*, Cooking*, Material*,
                            TriangleMesh*) { return !c->setPosition(ExtendedVec3(0, std::nan(""), 0)); }},
        {"NaN joint anchor",
         [](Controller*, Joint* j, RigidActor*, Physics*, Cooking*, Material*, TriangleMesh*) {
             j->setLocalPose(1, Pose(Vec3(std::nanf(""), 0, 0)));
             return j->getLocalPose(1).p.y == 5;
         }},
        {"NaN break force",
         [](Controller*, Joint* j, RigidActor*, Physics*, Cooking*, Material*, TriangleMesh*) {
             j->setBreakForce(std::nanf(""), 1);
             float f, t;
             j->getBreakForce(f, t);
             return f == 3.4028235e38f;
         }},
        {"NaN joint frame",
         [](Controller*, Joint*, RigidActor* a, Physics* p, Cooking*, Material*, TriangleMesh*) {
             return FixedJointCreate(*p, a, Pose(Vec3(0, std::nanf(""), 0)), nullptr, Pose()) == nullptr;
         }},
        {"infinite mesh scale",
         [](Controller*, Joint*, RigidActor* a, Physics*, Cooking*, Material* m, TriangleMesh* mesh) {
             return a->createShape(Geometry::TriangleMeshGeometry(
                                       mesh, MeshScale(Vec3(std::numeric_limits<float>::infinity(), 1, 1), Quat())),
                                   &m, 1) == nullptr;
         }},
    };
    for (const Case& c_ : cases)
    {
        errors.messages.clear();
        EXPECT_TRUE(c_.refused(c, joint, body, physics, cooking, material, plate)) << c_.name;
        EXPECT_EQ(errors.messages.size(), 1u) << c_.name;
    }
    // Cooking NaN points fails.
    std::vector<Vec3> points = CubePoints(1);
    points[2].y = std::nanf("");
    ConvexMeshDesc desc;
    desc.points.count = static_cast<uint32_t>(points.size());
    desc.points.stride = sizeof(Vec3);
    desc.points.data = points.data();
    desc.flags = kConvexComputeConvex;
    Bytes bytes;
    EXPECT_FALSE(cooking->cookConvexMesh(desc, bytes));
    joint->release();
    plate->release();
}
} // namespace
