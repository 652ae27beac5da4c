#include "Kits/PhysicsKit/PhysicsKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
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
    std::vector<int> codes;
    std::vector<std::string> messages;
    void reportError(int code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
};
struct Events : SimulationEventCallback
{
    struct Contact
    {
        Shape* a;
        Shape* b;
        uint16_t events;
        uint16_t points;
    };
    std::vector<TriggerPair> triggers;
    std::vector<Contact> contacts;
    void onTrigger(TriggerPair* pairs, uint32_t count) override
    {
        triggers.insert(triggers.end(), pairs, pairs + count);
    }
    void onContact(const ContactPairHeader&, const ContactPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            contacts.push_back(Contact{pairs[i].shapes[0], pairs[i].shapes[1], pairs[i].events, pairs[i].contactCount});
    }
};

// Word 0 low byte is a layer; layers 1 and 2 never meet; report bits sit above the layer.
uint16_t TestShader(uint32_t attr0, const FilterData& d0, uint32_t attr1, const FilterData& d1, uint16_t& flags,
                    const void*, uint32_t)
{
    const uint32_t l0 = d0.word0 & 0xff, l1 = d1.word0 & 0xff;
    if ((l0 == 1 && l1 == 2) || (l0 == 2 && l1 == 1))
        return kFilterSuppress;
    flags = static_cast<uint16_t>(((d0.word0 | d1.word0) >> 8) & 0xffff);
    flags |= ((attr0 | attr1) & kFilterAttrTrigger) ? 0x414 : 0x401;
    return kFilterKeep;
}

struct ThreadDispatcher : CpuDispatcher
{
    int submitted = 0;
    std::vector<std::thread> threads;
    void submitTask(BaseTask& task) override
    {
        ++submitted;
        threads.emplace_back([&task] {
            task.run();
            task.release();
        });
    }
    uint32_t getWorkerCount() const override { return 1; }
    ~ThreadDispatcher() override
    {
        for (std::thread& t : threads)
            t.join();
    }
};

struct Completion : LightCpuTask
{
    std::atomic<bool> done{false};
    void run() override { done.store(true); }
    const char* getName() const override { return "Completion Task"; }
};

class PhysicsKit : public ::testing::Test
{
protected:
    Allocator allocator;
    Errors errors;
    Events events;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Scene* scene = nullptr;
    Material* material = nullptr;

    void SetUp() override
    {
        foundation = CreateFoundation(kVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = CreatePhysics(kVersion, *foundation, ToleranceScale());
        SceneDesc desc(physics->getTolerancesScale());
        desc.gravity = Vec3(0, -9.81f, 0);
        desc.filterShader = &TestShader;
        desc.simulationEventCallback = &events;
        scene = physics->createScene(desc);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
    }
    void TearDown() override
    {
        scene->release();
        physics->release();
        foundation->release();
    }
    RigidStatic* Ground(uint32_t word0 = 0)
    {
        RigidStatic* ground = physics->createRigidStatic(Pose());
        Shape* shape = ground->createShape(Geometry::Box(Vec3(10, 0.5f, 10)), &material, 1);
        shape->setSimulationFilterData(FilterData(word0, 0, 1, 0));
        scene->addActor(*ground);
        return ground;
    }
    RigidDynamic* Ball(float y, uint32_t word0 = 0, Material* m = nullptr)
    {
        RigidDynamic* ball = physics->createRigidDynamic(Pose(Vec3(0, y, 0)));
        Material* use = m ? m : material;
        Shape* shape = ball->createShape(Geometry::Sphere(0.5f), &use, 1);
        shape->setSimulationFilterData(FilterData(word0, 0, 2, 0));
        ball->setMassAndUpdateInertia(1, nullptr);
        scene->addActor(*ball);
        return ball;
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            scene->simulate(0.02f, nullptr);
            scene->fetchResults(true);
        }
    }
};
} // namespace

TEST_F(PhysicsKit, SphereComesToRestOnABoxAndReportsTouchFoundOnce)
{
    Ground();
    RigidDynamic* ball = Ball(3, 0x21C00);
    Step(200);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 1.0f, 0.05f);
    EXPECT_NEAR(ball->getLinearVelocity().y, 0.0f, 0.05f);
    int found = 0, persists = 0, lost = 0;
    for (const Events::Contact& c : events.contacts)
    {
        found += c.events == kPairNotifyTouchFound;
        persists += c.events == kPairNotifyTouchPersists;
        lost += c.events == kPairNotifyTouchLost;
        EXPECT_GT(c.points, 0);
    }
    EXPECT_EQ(found, 1);
    EXPECT_GT(persists, 10);
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(PhysicsKit, SuppressedPairsPassThroughEachOtherAndRewrittenFilterDataIsFilteredAgain)
{
    RigidStatic* ground = Ground(1);
    RigidDynamic* ball = Ball(1.2f, 2 | 0x21400);
    Step(30);
    EXPECT_LT(ball->getGlobalPose().p.y, 0.5f); // fell into the ground
    EXPECT_TRUE(events.contacts.empty());

    // Same layer now: the pair is filtered again and the ground pushes the ball out.
    Shape* groundShape = nullptr;
    ground->getShapes(&groundShape, 1);
    ball->setGlobalPose(Pose(Vec3(0, 1.2f, 0)));
    ball->setLinearVelocity(Vec3(0, 0, 0));
    groundShape->setSimulationFilterData(FilterData(2, 0, 1, 0));
    Step(60);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 1.0f, 0.05f);
    ASSERT_FALSE(events.contacts.empty());
    EXPECT_EQ(events.contacts[0].events, kPairNotifyTouchFound);
}

TEST_F(PhysicsKit, KinematicTargetsReportEnterAndExitOfAStaticTriggerAndPushDynamicBodies)
{
    RigidStatic* zone = physics->createRigidStatic(Pose(Vec3(5, 0, 0)));
    Shape* trigger = zone->createShape(Geometry::Box(Vec3(1, 1, 1)), &material, 1, kShapeSceneQuery | kShapeTrigger);
    scene->addActor(*zone);
    RigidDynamic* ship = physics->createRigidDynamic(Pose(Vec3(0, 0, 0)));
    Shape* hull = ship->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1);
    ship->setRigidBodyFlag(kRigidBodyKinematic, true);
    scene->addActor(*ship);
    RigidDynamic* crate = physics->createRigidDynamic(Pose(Vec3(2, 0, 0)));
    crate->createShape(Geometry::Box(Vec3(0.25f, 0.25f, 0.25f)), &material, 1);
    crate->setGravityDisabled(true);
    crate->setMassAndUpdateInertia(1, nullptr);
    scene->addActor(*crate);

    for (int i = 1; i <= 100; ++i)
    {
        ship->setKinematicTarget(Pose(Vec3(0.1f * i, 0, 0)));
        Step();
    }
    EXPECT_NEAR(ship->getGlobalPose().p.x, 10.0f, 1e-4f);
    EXPECT_GT(crate->getGlobalPose().p.x, 2.5f); // pushed along
    // The kinematic hull enters and leaves the static trigger (the crate, pushed ahead, too).
    std::vector<int> hullEvents;
    for (const TriggerPair& pair : events.triggers)
    {
        EXPECT_EQ(pair.triggerShape, trigger);
        if (pair.otherShape == hull)
            hullEvents.push_back(pair.status);
    }
    EXPECT_EQ(hullEvents, (std::vector<int>{kPairNotifyTouchFound, kPairNotifyTouchLost}));
}

TEST_F(PhysicsKit, TwoTriggersMeetWhenOneRidesABodyButTwoStaticTriggersNever)
{
    // Two static trigger zones overlapping from the start: never a pair.
    RigidStatic* zoneA = physics->createRigidStatic(Pose(Vec3(0, 0, 20)));
    zoneA->createShape(Geometry::Box(Vec3(2, 2, 2)), &material, 1, kShapeSceneQuery | kShapeTrigger);
    scene->addActor(*zoneA);
    RigidStatic* zoneB = physics->createRigidStatic(Pose(Vec3(1, 0, 20)));
    zoneB->createShape(Geometry::Box(Vec3(2, 2, 2)), &material, 1, kShapeSceneQuery | kShapeTrigger);
    scene->addActor(*zoneB);
    // Two kinematic hulls whose shapes are triggers: one rams the other, then backs off.
    RigidDynamic* rammer = physics->createRigidDynamic(Pose(Vec3(0, 0, 0)));
    Shape* bow =
        rammer->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1, kShapeSceneQuery | kShapeTrigger);
    rammer->setRigidBodyFlag(kRigidBodyKinematic, true);
    scene->addActor(*rammer);
    RigidDynamic* rammed = physics->createRigidDynamic(Pose(Vec3(3, 0, 0)));
    Shape* side =
        rammed->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1, kShapeSceneQuery | kShapeTrigger);
    rammed->setRigidBodyFlag(kRigidBodyKinematic, true);
    scene->addActor(*rammed);

    for (int i = 1; i <= 30; ++i)
    {
        rammer->setKinematicTarget(Pose(Vec3(0.1f * i, 0, 0)));
        Step();
    }
    for (int i = 29; i >= 0; --i)
    {
        rammer->setKinematicTarget(Pose(Vec3(0.1f * i, 0, 0)));
        Step();
    }
    std::vector<int> statuses;
    for (const TriggerPair& pair : events.triggers)
    {
        const bool hulls = (pair.triggerShape == bow && pair.otherShape == side) ||
                           (pair.triggerShape == side && pair.otherShape == bow);
        EXPECT_TRUE(hulls); // the static zones stay silent
        statuses.push_back(pair.status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{kPairNotifyTouchFound, kPairNotifyTouchLost}));
}

TEST_F(PhysicsKit, RemovingATouchingShapeReportsTheTriggerPairLostWithTheRemovedFlag)
{
    RigidStatic* zone = physics->createRigidStatic(Pose());
    Shape* trigger = zone->createShape(Geometry::Box(Vec3(2, 2, 2)), &material, 1, kShapeSceneQuery | kShapeTrigger);
    scene->addActor(*zone);
    RigidDynamic* ball = Ball(0);
    ball->setGravityDisabled(true);
    Step(2);
    ASSERT_EQ(events.triggers.size(), 1u);
    zone->detachShape(*trigger);
    Step();
    ASSERT_EQ(events.triggers.size(), 2u);
    EXPECT_EQ(events.triggers[1].status, kPairNotifyTouchLost);
    EXPECT_EQ(events.triggers[1].flags, TriggerPair::kRemovedTrigger);
}

// A trigger shape moved on its actor is found at its new place by the next query, before any
// step; the actor's other trigger stays where it was, also after the actor itself was moved.
TEST_F(PhysicsKit, ATriggerMovedOnItsActorIsQueriedAtItsNewPlaceAndItsNeighbourStays)
{
    RigidDynamic* hull = physics->createRigidDynamic(Pose(Vec3(0, 30, 0)));
    hull->setRigidBodyFlag(kRigidBodyKinematic, true);
    Shape* turret = hull->createShape(Geometry::Sphere(0.5f), &material, 1, kShapeSceneQuery | kShapeTrigger);
    Shape* bridge = hull->createShape(Geometry::Sphere(0.5f), &material, 1, kShapeSceneQuery | kShapeTrigger);
    bridge->setLocalPose(Pose(Vec3(0, 0, -4)));
    scene->addActor(*hull);
    hull->setGlobalPose(Pose(Vec3(10, 30, 0)));
    turret->setLocalPose(Pose(Vec3(0, 0, 4)));
    struct Case
    {
        Vec3 at;
        Shape* expected; // null: nothing there
    };
    const Case cases[] = {
        {Vec3(10, 30, 4), turret}, {Vec3(10, 30, -4), bridge}, {Vec3(10, 30, 0), nullptr}, {Vec3(0, 30, -4), nullptr}};
    for (const Case& c : cases)
    {
        QueryBuffer hits;
        const bool found = scene->overlap(Geometry::Sphere(0.2f), Pose(c.at), hits);
        EXPECT_EQ(found, c.expected != nullptr) << c.at.x << " " << c.at.z;
        if (found && hits.hasBlock)
        {
            EXPECT_EQ(hits.block.shape, c.expected) << c.at.x << " " << c.at.z;
        }
    }
    hull->release();
    EXPECT_TRUE(errors.codes.empty());
}

// A trigger's actor that stood still for many steps (its triggers then are not placed again),
// then moves: by a new pose, by a kinematic target, or by a velocity of its own. The next query
// after the move finds the trigger at the new place and not at the old one.
TEST_F(PhysicsKit, ATriggerOfAnActorThatRestedFollowsItsNextMove)
{
    enum Move
    {
        kNewPose,
        kKinematicTarget,
        kVelocity
    };
    const Move moves[] = {kNewPose, kKinematicTarget, kVelocity};
    for (Move move : moves)
    {
        RigidActor* actor = nullptr;
        RigidDynamic* body = nullptr;
        if (move == kNewPose)
        {
            actor = physics->createRigidStatic(Pose(Vec3(0, 40, 0)));
        }
        else
        {
            body = physics->createRigidDynamic(Pose(Vec3(0, 40, 0)));
            body->setGravityDisabled(true);
            if (move == kKinematicTarget)
                body->setRigidBodyFlag(kRigidBodyKinematic, true);
            actor = body;
        }
        Shape* trigger = actor->createShape(Geometry::Sphere(0.5f), &material, 1, kShapeSceneQuery | kShapeTrigger);
        scene->addActor(*actor);
        Step(20);
        if (move == kNewPose)
        {
            actor->setGlobalPose(Pose(Vec3(6, 40, 0)));
        }
        else if (move == kKinematicTarget)
        {
            body->setKinematicTarget(Pose(Vec3(6, 40, 0)));
            Step();
        }
        else
        {
            body->setLinearVelocity(Vec3(6.0f / (10.0f * 0.02f), 0, 0)); // ten steps of 0.02 s
            Step(10);
            body->setLinearVelocity(Vec3(0, 0, 0));
        }
        const float x = actor->getGlobalPose().p.x;
        EXPECT_NEAR(x, 6.0f, 0.1f) << "move " << move;
        QueryBuffer there;
        EXPECT_TRUE(scene->overlap(Geometry::Sphere(0.2f), Pose(Vec3(x, 40, 0)), there)) << "move " << move;
        if (there.hasBlock)
        {
            EXPECT_EQ(there.block.shape, trigger) << "move " << move;
        }
        QueryBuffer before;
        EXPECT_FALSE(scene->overlap(Geometry::Sphere(0.2f), Pose(Vec3(0, 40, 0)), before)) << "move " << move;
        actor->release();
    }
    EXPECT_TRUE(errors.codes.empty());
}

// An actor's shape list holds one shape inline and grows past it; the compound's children follow
// the list, so a query at each shape's place must find that shape, before and after one in the
// middle is detached.
TEST_F(PhysicsKit, AnActorsShapesKeepTheirOrderAsTheyGrowAndOneIsDetached)
{
    RigidStatic* row = physics->createRigidStatic(Pose(Vec3(0, 20, 0)));
    Shape* shapes[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        shapes[i] = row->createShape(Geometry::Sphere(0.5f), &material, 1);
        ASSERT_NE(shapes[i], nullptr);
        shapes[i]->setLocalPose(Pose(Vec3(3.0f * float(i), 0, 0)));
    }
    scene->addActor(*row);
    const auto expectOrder = [&](std::vector<Shape*> expected, const char* what) {
        ASSERT_EQ(row->getNbShapes(), expected.size()) << what;
        std::vector<Shape*> listed(expected.size(), nullptr);
        EXPECT_EQ(row->getShapes(listed.data(), uint32_t(listed.size())), expected.size()) << what;
        EXPECT_EQ(listed, expected) << what;
        Shape* tail[8] = {};
        EXPECT_EQ(row->getShapes(tail, 8, 1), expected.size() - 1) << what;
        EXPECT_EQ(std::vector<Shape*>(tail, tail + expected.size() - 1),
                  std::vector<Shape*>(expected.begin() + 1, expected.end()))
            << what;
        QueryBuffer hits;
        for (int i = 0; i < 5; ++i)
        {
            const bool present = std::find(expected.begin(), expected.end(), shapes[i]) != expected.end();
            EXPECT_EQ(scene->overlap(Geometry::Sphere(0.2f), Pose(Vec3(3.0f * float(i), 20, 0)), hits), present)
                << what << " " << i;
            if (present && hits.hasBlock)
            {
                EXPECT_EQ(hits.block.shape, shapes[i]) << what << " " << i;
            }
        }
    };
    expectOrder({shapes[0], shapes[1], shapes[2], shapes[3], shapes[4]}, "five");
    row->detachShape(*shapes[1]);
    expectOrder({shapes[0], shapes[2], shapes[3], shapes[4]}, "second detached");
    row->detachShape(*shapes[4]);
    row->detachShape(*shapes[0]);
    expectOrder({shapes[2], shapes[3]}, "ends detached");
    row->release();
    EXPECT_TRUE(errors.codes.empty());
}

// An actor keeps its first shape and its Bullet object inside its own block: a shape detached
// from there and one made in its place, shapes beyond the first, and actors of either kind
// released in any order (or left for the physics to release) must act as separate blocks did.
TEST_F(PhysicsKit, ShapesAndActorsMadeAndReleasedInAnyOrderKeepAnsweringQueries)
{
    struct Case
    {
        const char* name;
        bool dynamic;
        int shapes;       // made at x = 0, 3, 6 ... on the actor
        int detach;       // index of the shape detached then, -1 for none
        bool makeAnother; // a shape made after the detach, at x = 30
    };
    const Case cases[] = {
        {"static, one shape", false, 1, -1, false},
        {"dynamic, one shape", true, 1, -1, false},
        {"static, the first detached and one made again", false, 1, 0, true},
        {"dynamic, the first of three detached and one made", true, 3, 0, true},
        {"static, a later one of three detached and one made", false, 3, 2, true},
        {"dynamic, the first of two detached", true, 2, 0, false},
    };
    const auto found = [&](float x, float z) {
        QueryBuffer hits;
        return scene->overlap(Geometry::Sphere(0.2f), Pose(Vec3(x, 40, z)), hits);
    };
    std::vector<RigidActor*> actors;
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        const Case& k = cases[c];
        SCOPED_TRACE(k.name);
        const float z = 4.0f * float(c);
        RigidActor* actor = k.dynamic ? static_cast<RigidActor*>(physics->createRigidDynamic(Pose(Vec3(0, 40, z))))
                                      : physics->createRigidStatic(Pose(Vec3(0, 40, z)));
        ASSERT_NE(actor, nullptr);
        if (k.dynamic)
            static_cast<RigidDynamic*>(actor)->setRigidBodyFlag(kRigidBodyKinematic, true);
        std::vector<Shape*> shapes;
        for (int i = 0; i < k.shapes; ++i)
        {
            shapes.push_back(actor->createShape(Geometry::Sphere(0.5f), &material, 1));
            ASSERT_NE(shapes.back(), nullptr);
            shapes.back()->setLocalPose(Pose(Vec3(3.0f * float(i), 0, 0)));
        }
        scene->addActor(*actor);
        std::vector<float> present;
        for (int i = 0; i < k.shapes; ++i)
            present.push_back(3.0f * float(i));
        if (k.detach >= 0)
        {
            actor->detachShape(*shapes[size_t(k.detach)]);
            shapes.erase(shapes.begin() + k.detach);
            present.erase(present.begin() + k.detach);
        }
        if (k.makeAnother)
        {
            Shape* another = actor->createShape(Geometry::Sphere(0.5f), &material, 1);
            ASSERT_NE(another, nullptr);
            another->setLocalPose(Pose(Vec3(30, 0, 0)));
            shapes.push_back(another);
            present.push_back(30);
        }
        std::vector<Shape*> listed(shapes.size(), nullptr);
        EXPECT_EQ(actor->getShapes(listed.data(), uint32_t(listed.size())), shapes.size());
        EXPECT_EQ(listed, shapes);
        for (Shape* shape : shapes)
            EXPECT_EQ(shape->getActor(), actor);
        for (float x : {0.0f, 3.0f, 6.0f, 30.0f})
            EXPECT_EQ(found(x, z), std::find(present.begin(), present.end(), x) != present.end()) << x;
        actors.push_back(actor);
    }
    EXPECT_EQ(scene->getNbActors(), uint32_t(std::size(cases)));
    // Released from the middle, then the first, then the last; the rest stay for the physics.
    for (size_t index : {size_t(2), size_t(0), actors.size() - 1})
    {
        RigidActor* actor = actors[index];
        actors[index] = nullptr;
        actor->release();
        EXPECT_FALSE(found(0, 4.0f * float(index))) << index;
    }
    EXPECT_EQ(scene->getNbActors(), uint32_t(std::size(cases) - 3));
    for (size_t c = 0; c < actors.size(); ++c)
        if (actors[c] != nullptr && cases[c].detach != 0)
        {
            EXPECT_TRUE(found(0, 4.0f * float(c))) << cases[c].name;
        }
    // A pooled shell's cycle: the same kind of actor made and released over and over.
    for (int round = 0; round < 3; ++round)
    {
        RigidStatic* shell = physics->createRigidStatic(Pose(Vec3(0, 40, 100)));
        ASSERT_NE(shell->createShape(Geometry::Capsule(0.2f, 0.5f), &material, 1), nullptr);
        scene->addActor(*shell);
        EXPECT_TRUE(found(0, 100)) << round;
        shell->release();
        EXPECT_FALSE(found(0, 100)) << round;
    }
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(PhysicsKit, NonFiniteValuesAreRefusedWithAnInvalidParameterReport)
{
    RigidDynamic* ball = Ball(2);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ball->setGlobalPose(Pose(Vec3(nan, 0, 0)));
    ball->setLinearVelocity(Vec3(0, inf, 0));
    ball->setAngularVelocity(Vec3(0, 0, nan));
    ball->addForce(Vec3(nan, 0, 0));
    ball->addTorque(Vec3(0, inf, 0));
    ball->setMass(nan);
    ball->setMassSpaceInertiaTensor(Vec3(1, nan, 1));
    Shape* shape = nullptr;
    ball->getShapes(&shape, 1);
    shape->setGeometry(Geometry::Sphere(nan));
    shape->setLocalPose(Pose(Vec3(0, 0, 0), Quat(0, 0, 0, inf)));
    EXPECT_EQ(ball->getRigidBodyFlags(), 0u);
    EXPECT_EQ(physics->createRigidStatic(Pose(Vec3(inf, 0, 0))), nullptr);
    EXPECT_EQ(ball->createShape(Geometry::Box(Vec3(1, -1, 1)), &material, 1), nullptr);
    EXPECT_EQ(errors.codes.size(), 11u);
    for (int code : errors.codes)
        EXPECT_EQ(code, kErrorInvalidParameter);
    EXPECT_FLOAT_EQ(ball->getGlobalPose().p.y, 2);
    EXPECT_FLOAT_EQ(ball->getMass(), 1);
    EXPECT_FLOAT_EQ(shape->getGeometry().radius, 0.5f);
    Step(5);
    EXPECT_TRUE(std::isfinite(ball->getGlobalPose().p.y));
}

TEST_F(PhysicsKit, TheStepRunsOnTheDispatcherAndTheCompletionTaskRunsAfterIt)
{
    ThreadDispatcher dispatcher;
    SceneDesc desc(physics->getTolerancesScale());
    desc.gravity = Vec3(0, -10, 0);
    desc.filterShader = &TestShader;
    desc.cpuDispatcher = &dispatcher;
    Scene* threaded = physics->createScene(desc);
    RigidDynamic* body = physics->createRigidDynamic(Pose());
    body->createShape(Geometry::Sphere(1), &material, 1);
    threaded->addActor(*body);
    Completion completion;
    completion.setReferenceCount(1);
    threaded->simulate(0.1f, &completion);
    completion.removeReference();
    while (!completion.done.load())
        std::this_thread::yield();
    EXPECT_EQ(completion.getReference(), 0);
    EXPECT_TRUE(threaded->fetchResults(true));
    EXPECT_EQ(dispatcher.submitted, 1);
    EXPECT_NEAR(body->getLinearVelocity().y, -1.0f, 1e-4f);
    threaded->release();
    body->release();
}

TEST_F(PhysicsKit, RestitutionCombinesWithTheHigherPriorityMode)
{
    struct Case
    {
        CombineMode mode;
        bool bounces;
    };
    const Case cases[] = {{kCombineMax, true}, {kCombineMin, false}, {kCombineMultiply, false}};
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        Material* dead = physics->createMaterial(0.6f, 0.6f, 0.0f);
        Material* bouncy = physics->createMaterial(0.6f, 0.6f, 1.0f);
        bouncy->setRestitutionCombineMode(c.mode);
        RigidStatic* ground = physics->createRigidStatic(Pose());
        ground->createShape(Geometry::Box(Vec3(10, 0.5f, 10)), &dead, 1);
        scene->addActor(*ground);
        RigidDynamic* ball = Ball(3, 0, bouncy);
        float best = -100;
        for (int i = 0; i < 60; ++i)
        {
            Step();
            best = std::max(best, ball->getLinearVelocity().y);
        }
        EXPECT_EQ(best > 3.0f, c.bounces) << c.mode;
    }
}

TEST_F(PhysicsKit, MassAndInertiaComeFromTheShapesVolumes)
{
    RigidDynamic* body = physics->createRigidDynamic(Pose());
    Shape* left = body->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1);
    Shape* right = body->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), &material, 1);
    left->setLocalPose(Pose(Vec3(-1, 0, 0)));
    right->setLocalPose(Pose(Vec3(3, 0, 0)));
    body->setMassAndUpdateInertia(2, nullptr);
    EXPECT_NEAR(body->getCMassLocalPose().p.x, 1.0f, 1e-5f);
    const Vec3 inertia = body->getMassSpaceInertiaTensor();
    // Each unit cube: 1/6 about its centre; shifted 2 along x for y and z.
    float sorted[3] = {inertia.x, inertia.y, inertia.z};
    std::sort(sorted, sorted + 3);
    EXPECT_NEAR(sorted[0], 2.0f / 6.0f, 1e-4f);
    EXPECT_NEAR(sorted[2], 2.0f / 6.0f + 8.0f, 1e-3f);
    // The global pose stays the actor's frame, not the centre of mass.
    EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 1e-5f);
    body->release();
}

// ---- scene queries --------------------------------------------------------------------------------

namespace
{
// Blocks everything except shapes whose query word 0 is 9, which touch.
struct TouchNine : QueryFilterCallback
{
    int postCalls = 0;
    QueryHitType preFilter(const FilterData&, const Shape* shape, const RigidActor*, uint32_t&) override
    {
        return shape->getQueryFilterData().word0 == 9 ? kQueryHitTouch : kQueryHitBlock;
    }
    QueryHitType postFilter(const FilterData&, const QueryHit& hit) override
    {
        ++postCalls;
        return hit.shape->getQueryFilterData().word0 == 9 ? kQueryHitTouch : kQueryHitBlock;
    }
};
} // namespace

TEST_F(PhysicsKit, QueriesFindShapesOfStaticAndDynamicActors)
{
    Ground();
    RigidDynamic* ball = Ball(3);
    QueryBuffer hits;
    ASSERT_TRUE(scene->raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 100, hits));
    EXPECT_EQ(hits.block.actor, ball);
    EXPECT_NEAR(hits.block.distance, 6.5f, 1e-4f);
    EXPECT_NEAR(hits.block.normal.y, 1, 1e-5f);
    // Only static actors.
    ASSERT_TRUE(scene->raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 100, hits, QueryFilterData(kQueryStatic)));
    EXPECT_NEAR(hits.block.distance, 9.5f, 1e-4f);
    // A touching shape nearer than the block is kept, one beyond it is dropped.
    Shape* ballShape = nullptr;
    ball->getShapes(&ballShape, 1);
    ballShape->setQueryFilterData(FilterData(9, 0, 0, 0));
    TouchNine filter;
    ASSERT_TRUE(scene->raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 100, hits, QueryFilterData(), &filter));
    EXPECT_NEAR(hits.block.distance, 9.5f, 1e-4f);
    ASSERT_EQ(hits.touches.size(), 1u);
    EXPECT_EQ(hits.touches[0].shape, ballShape);
    EXPECT_FALSE(scene->raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 8, hits, QueryFilterData(), &filter));
    EXPECT_EQ(hits.touches.size(), 1u);
    // Sweeps and overlaps.
    ASSERT_TRUE(scene->sweep(Geometry::Sphere(0.5f), Pose(Vec3(5, 10, 0)), Vec3(0, -1, 0),
                             std::numeric_limits<float>::infinity(), hits));
    EXPECT_NEAR(hits.block.distance, 9, 2e-3f);
    ASSERT_TRUE(scene->overlap(Geometry::Box(Vec3(1, 1, 1)), Pose(Vec3(0, 2.4f, 0)), hits));
    EXPECT_EQ(hits.block.actor, ball);
    // Refusals: nothing found, nothing reported.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(scene->raycast(Vec3(nan, 0, 0), Vec3(0, -1, 0), 100, hits));
    EXPECT_FALSE(scene->sweep(Geometry::Sphere(nan), Pose(Vec3(0, 10, 0)), Vec3(0, -1, 0), 100, hits));
    EXPECT_FALSE(scene->overlap(Geometry::Sphere(-1), Pose(), hits));
    EXPECT_TRUE(errors.codes.empty());
}

namespace
{
// Touches every shape it is offered and counts the offers; optionally runs a second overlap from
// inside its first offer, as a filter that asks the scene something would.
struct TouchAllAndAsk : QueryFilterCallback
{
    Scene* scene = nullptr;
    bool ask = false;
    size_t innerTouches = 0;
    std::vector<const Shape*> offered;
    QueryHitType preFilter(const FilterData&, const Shape* shape, const RigidActor*, uint32_t&) override
    {
        offered.push_back(shape);
        if (ask)
        {
            ask = false;
            QueryBuffer inner;
            scene->overlap(Geometry::Sphere(50), Pose(), inner, QueryFilterData(), this);
            innerTouches = inner.touches.size();
        }
        return kQueryHitTouch;
    }
    QueryHitType postFilter(const FilterData&, const QueryHit&) override { return kQueryHitTouch; }
};
} // namespace

// Many objects in one box (a burst of pooled shells, each a trigger, around a hull): every shape is
// offered once and found, also when the filter runs a query of its own in the middle of the walk.
TEST_F(PhysicsKit, OverlapAmongManyTriggersFindsEveryShapeAlsoWithANestedQuery)
{
    constexpr int kTriggers = 16;
    std::vector<const Shape*> shapes;
    for (int i = 0; i < kTriggers; ++i)
    {
        RigidStatic* shell = physics->createRigidStatic(Pose(Vec3(0.1f * float(i), 0, 0)));
        shapes.push_back(shell->createShape(Geometry::Sphere(1), &material, 1, kShapeSceneQuery | kShapeTrigger));
        scene->addActor(*shell);
    }
    RigidDynamic* hull = Ball(0);
    Shape* hullShape = nullptr;
    hull->getShapes(&hullShape, 1);
    shapes.push_back(hullShape);
    std::sort(shapes.begin(), shapes.end());

    for (const bool nested : {false, true})
    {
        SCOPED_TRACE(nested ? "with a nested query" : "alone");
        TouchAllAndAsk filter;
        filter.scene = scene;
        filter.ask = nested;
        QueryBuffer hits;
        scene->overlap(Geometry::Sphere(30), Pose(), hits, QueryFilterData(), &filter);
        std::vector<const Shape*> found;
        for (const QueryHit& hit : hits.touches)
            found.push_back(hit.shape);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, shapes);
        if (nested)
        {
            // The inner query's offers come first, then the rest of the outer walk's.
            EXPECT_EQ(filter.innerTouches, shapes.size());
            EXPECT_EQ(filter.offered.size(), 2 * shapes.size());
        }
        else
        {
            std::vector<const Shape*> offered = filter.offered;
            std::sort(offered.begin(), offered.end());
            EXPECT_EQ(offered, shapes);
        }
    }
    EXPECT_TRUE(errors.codes.empty());
}

TEST(PhysicsKitGeometry, SweepReportsInitialOverlapAndSeparatingNormal)
{
    QueryHit hit;
    const Geometry box = Geometry::Box(Vec3(1, 1, 1));
    ASSERT_TRUE(
        GeometryQuery::sweep(Vec3(1, 0, 0), 10, Geometry::Sphere(0.5f), Pose(Vec3(-5, 0, 0)), box, Pose(), hit));
    EXPECT_NEAR(hit.distance, 3.5f, 2e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    EXPECT_NEAR(hit.position.x, -1, 2e-3f);
    EXPECT_FALSE(
        GeometryQuery::sweep(Vec3(1, 0, 0), 3, Geometry::Sphere(0.5f), Pose(Vec3(-5, 0, 0)), box, Pose(), hit));
    ASSERT_TRUE(GeometryQuery::sweep(Vec3(1, 0, 0), 3, Geometry::Sphere(0.5f), Pose(Vec3(0, 1.2f, 0)), box, Pose(), hit,
                                     kHitMtd));
    EXPECT_EQ(hit.distance, 0);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    EXPECT_TRUE(GeometryQuery::overlap(Geometry::Capsule(0.5f, 0), Pose(Vec3(0, 1.4f, 0)), box, Pose()));
    EXPECT_FALSE(GeometryQuery::overlap(Geometry::Capsule(0.5f, 0), Pose(Vec3(0, 1.6f, 0)), box, Pose()));
}
