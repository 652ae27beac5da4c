#include "Runtime/Physics2D/Core/b2World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct RecordingListener : b2ContactListener
{
    int begins = 0, ends = 0, preSolves = 0, postSolves = 0;
    float maxNormalImpulse = 0.0f;
    void OnContactBegin(b2Contact*) override { ++begins; }
    void OnContactEnd(b2Contact*) override { ++ends; }
    void BeforeSolve(b2Contact*, const b2ContactManifold*) override { ++preSolves; }
    void AfterSolve(b2Contact*, const b2ContactImpulse* impulse) override
    {
        ++postSolves;
        for (int i = 0; i < impulse->count; ++i)
            maxNormalImpulse = b2MaxF(maxNormalImpulse, impulse->normalImpulses[i]);
    }
};

b2RigidBody* AddBox(b2PhysicsWorld& world, b2BodyType type, b2Vector2 at, float hx, float hy, float density = 1.0f,
                    float friction = 0.6f)
{
    b2BodyDef def;
    def.type = type;
    def.position = at;
    b2RigidBody* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = density;
    fd.friction = friction;
    body->CreateShapeBinding(&fd, true);
    return body;
}

b2RigidBody* AddCircle(b2PhysicsWorld& world, b2BodyType type, b2Vector2 at, float radius, float restitution = 0.0f)
{
    b2BodyDef def;
    def.type = type;
    def.position = at;
    b2RigidBody* body = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = 1.0f;
    fd.restitution = restitution;
    body->CreateShapeBinding(&fd, true);
    return body;
}

struct TestOwner : b2BodyOwner
{
    bool autoMass = true;
    float mass = 1.0f;
    bool hasInertia = false;
    float inertia = 0.0f;
    bool hasCenter = false;
    b2Vector2 center = b2Vector2(0, 0);
    int updates = 0;
    bool UsesAutoMass() const override { return autoMass; }
    float GetMass() const override { return mass; }
    void SetMass(float m) override { mass = m; }
    bool GetExplicitInertia(float* i) const override
    {
        *i = inertia;
        return hasInertia;
    }
    bool GetExplicitCenterOfMass(b2Vector2* c) const override
    {
        *c = center;
        return hasCenter;
    }
    void UpdateConstraints() override { ++updates; }
};
} // namespace

TEST(Physics2DContacts, RegistryAndMixing)
{
    b2PhysicsWorld world(b2Vector2(0, 0));
    b2RigidBody* a = AddBox(world, b2_dynamicBody, {0, 0}, 1, 1);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2RigidBody* b = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = 1;
    fd.friction = 0.25f;
    fd.restitution = 0.7f;
    b2ShapeBinding* circleFixture = b->CreateShapeBinding(&fd, true);
    a->GetFixtureList()->m_friction = 1.0f;
    a->GetFixtureList()->m_restitution = 0.2f;
    world.Step(0.0f, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);
    b2Contact* c = world.GetContactList();
    EXPECT_NE(dynamic_cast<b2PolygonAndCircleContact*>(c), nullptr);
    EXPECT_EQ(c->GetFixtureA(), a->GetFixtureList());
    EXPECT_EQ(c->GetFixtureB(), circleFixture);
    EXPECT_FLOAT_EQ(c->GetFriction(), 0.5f);
    EXPECT_FLOAT_EQ(c->GetRestitution(), 0.7f);

    // Two chains, or an edge and a chain, never make a contact.
    b2PhysicsWorld world2(b2Vector2(0, 0));
    b2Vector2 pts[3] = {{-1, 0}, {0, 0}, {1, 0}};
    b2ChainShape chain;
    chain.CreateChain(pts, 3);
    b2EdgeShape edge;
    edge.Set(b2Vector2(-1, 0), b2Vector2(1, 0));
    for (const b2Shape* shape :
         {static_cast<const b2Shape*>(&chain), static_cast<const b2Shape*>(&chain), static_cast<const b2Shape*>(&edge)})
    {
        b2BodyDef d;
        d.type = b2_dynamicBody;
        b2FixtureDef f;
        f.shape = shape;
        world2.CreateBody(&d)->CreateShapeBinding(&f, true);
    }
    world2.Step(0.0f, 8, 3);
    EXPECT_EQ(world2.GetContactCount(), 0);
}

TEST(Physics2DContacts, DestroyingATouchingContactReportsEnd)
{
    b2PhysicsWorld world(b2Vector2(0, -10));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddBox(world, b2_staticBody, {0, 0}, 5, 0.5f);
    b2RigidBody* box = AddBox(world, b2_dynamicBody, {0, 0.99f}, 0.5f, 0.5f);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(listener.begins, 1);
    world.DestroyBody(box);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(Physics2DContacts, PersistentDisableMarkHoldsTheContactDisabled)
{
    b2PhysicsWorld world(b2Vector2(0, -10));
    AddBox(world, b2_staticBody, {0, 0}, 5, 0.5f);
    AddBox(world, b2_dynamicBody, {0, 0.99f}, 0.5f, 0.5f);
    world.Step(1.0f / 60.0f, 8, 3);
    b2Contact* c = world.GetContactList();
    ASSERT_NE(c, nullptr);
    c->m_flags |= b2Contact::e_persistentDisableFlag;
    c->SetEnabled(false);
    for (int i = 0; i < 3; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
        EXPECT_FALSE(c->IsEnabled());
    }
    c->m_flags &= ~b2Contact::e_persistentDisableFlag;
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_TRUE(c->IsEnabled());
}

TEST(Physics2DSolver, RestitutionVelocityThreshold)
{
    struct Case
    {
        float impactSpeed;
        bool bounces;
    };
    for (Case c : {Case{0.9f, false}, Case{1.1f, true}, Case{3.0f, true}})
    {
        b2PhysicsWorld world(b2Vector2(0, 0));
        AddBox(world, b2_staticBody, {0, -0.5f}, 5, 0.5f);
        b2RigidBody* ball = AddCircle(world, b2_dynamicBody, {0, 0.55f}, 0.5f, 1.0f);
        ball->SetLinearVelocity(b2Vector2(0, -c.impactSpeed));
        for (int i = 0; i < 30; ++i)
            world.Step(1.0f / 60.0f, 8, 3);
        float vy = ball->GetLinearVelocity().y;
        if (c.bounces)
        {
            EXPECT_GT(vy, 0.5f * c.impactSpeed) << c.impactSpeed;
        }
        else
        {
            EXPECT_NEAR(vy, 0.0f, 0.05f) << c.impactSpeed;
        }
    }
}

TEST(Physics2DSolver, FrictionConeAndTangentSpeed)
{
    struct FrictionProbe : b2ContactListener
    {
        bool ok = true;
        float speed = 0.0f;
        void BeforeSolve(b2Contact* c, const b2ContactManifold*) override { c->SetTangentSpeed(speed); }
        void AfterSolve(b2Contact* c, const b2ContactImpulse* impulse) override
        {
            for (int i = 0; i < impulse->count; ++i)
                if (std::fabs(impulse->tangentImpulses[i]) > c->GetFriction() * impulse->normalImpulses[i] + 1e-6f)
                    ok = false;
        }
    };
    b2PhysicsWorld world(b2Vector2(0, -10));
    FrictionProbe probe;
    probe.speed = 2.0f;
    world.SetContactListener(&probe);
    AddBox(world, b2_staticBody, {0, -0.5f}, 50, 0.5f);
    b2RigidBody* box = AddBox(world, b2_dynamicBody, {0, 0.5f}, 0.5f, 0.5f, 1.0f, 0.8f);
    for (int i = 0; i < 120; ++i)
        world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_TRUE(probe.ok);
    // The conveyor drags the resting box along the surface.
    EXPECT_GT(box->GetPosition().x, 1.0f);
    EXPECT_NEAR(box->GetLinearVelocity().x, 2.0f, 0.2f);
}

TEST(Physics2DSolver, CapsuleMiddleRestsAtThePolygonRadius)
{
    b2PhysicsWorld world(b2Vector2(0, -10));
    AddBox(world, b2_staticBody, {0, -0.5f}, 5, 0.5f);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0, 0.6f);
    b2RigidBody* body = world.CreateBody(&def);
    b2CapsuleShape capsule;
    capsule.Set(b2Vector2(-1, 0), b2Vector2(1, 0), 0.5f);
    b2FixtureDef fd;
    fd.shape = &capsule;
    fd.density = 1;
    body->CreateShapeBinding(&fd, true);
    for (int i = 0; i < 180; ++i)
        world.Step(1.0f / 60.0f, 8, 3);
    // Middle bottom at y - 0.5 rests one skin pair (0.01 + 0.01) above the ground, within the slop.
    float gap = body->GetPosition().y - 0.5f;
    EXPECT_NEAR(gap, 0.02f, 0.006f);
    EXPECT_NEAR(body->GetAngle(), 0.0f, 1e-3f);
}

TEST(Physics2DBodies, RecomputeMassTable)
{
    b2PhysicsWorld world(b2Vector2(0, 0));
    struct Case
    {
        const char* name;
        int shape; // 0 edge, 1 sensor box density 5, 2 tiny circle, 3 box fixed rotation
        bool autoMass;
        float ownerMass;
        float expectMass;
        float expectInertia; // < 0: skip
        float expectOwnerMass;
    };
    const Case cases[] = {
        {"edges only: inertia 1, mass from the owner", 0, false, 3.0f, 3.0f, 1.0f, 3.0f},
        {"sensor density ignored", 1, true, 7.0f, 1.0f, 1.0f, 1.0f},
        {"auto mass clamp written back", 2, true, 5.0f, 0.0001f, -1.0f, 0.0001f},
        {"fixed rotation", 3, false, 2.0f, 2.0f, 0.0f, 2.0f},
        {"box auto mass", 4, true, 9.0f, 4.0f, 4.0f * 8.0f / 12.0f, 4.0f},
        {"box mass scaled by owner", 4, false, 8.0f, 8.0f, 8.0f * 8.0f / 12.0f, 8.0f},
    };
    for (const Case& c : cases)
    {
        TestOwner owner;
        owner.autoMass = c.autoMass;
        owner.mass = c.ownerMass;
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.owner = &owner;
        def.fixedRotation = c.shape == 3;
        b2RigidBody* body = world.CreateBody(&def);
        b2EdgeShape edge;
        edge.Set(b2Vector2(-1, 0), b2Vector2(1, 0));
        b2PolygonShape box;
        box.SetAsBox(1, 1);
        b2CircleShape tiny;
        tiny.m_radius = 0.001f;
        b2FixtureDef fd;
        fd.density = 1.0f;
        fd.shape = c.shape == 0   ? static_cast<const b2Shape*>(&edge)
                   : c.shape == 2 ? static_cast<const b2Shape*>(&tiny)
                                  : static_cast<const b2Shape*>(&box);
        if (c.shape == 1)
        {
            fd.isSensor = true;
            fd.density = 5.0f;
        }
        body->CreateShapeBinding(&fd, true);
        body->RecomputeMass();
        EXPECT_NEAR(body->GetMass(), c.expectMass, 1e-6f) << c.name;
        if (c.expectInertia >= 0.0f)
        {
            EXPECT_NEAR(body->m_I, c.expectInertia, 1e-4f) << c.name;
        }
        EXPECT_NEAR(owner.mass, c.expectOwnerMass, 1e-6f) << c.name;
        EXPECT_GT(owner.updates, 0) << c.name;
        world.DestroyBody(body);
    }
}

TEST(Physics2DBodies, CentreMoveKeepsPointVelocities)
{
    b2PhysicsWorld world(b2Vector2(0, 0));
    TestOwner owner;
    owner.autoMass = true;
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.owner = &owner;
    def.angularVelocity = 2.0f;
    b2RigidBody* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = 1;
    body->CreateShapeBinding(&fd, true);
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-6f);
    owner.hasCenter = true;
    owner.center.Set(0.5f, 0.0f);
    body->RecomputeMass();
    // v += w x (0.5, 0) = (0, 1).
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(body->GetLinearVelocity().y, 1.0f, 1e-6f);

    // Without a reset the mass stays until RecomputeMass.
    b2FixtureDef heavy = fd;
    heavy.density = 10.0f;
    float before = body->GetMass();
    body->CreateShapeBinding(&heavy, false);
    EXPECT_EQ(body->GetMass(), before);
    body->RecomputeMass();
    EXPECT_GT(body->GetMass(), before);
}

TEST(Physics2DBodies, StaticBodiesSleepAndLockedCallsAreRefused)
{
    b2PhysicsWorld world(b2Vector2(0, -10));
    b2RigidBody* body = AddBox(world, b2_dynamicBody, {0, 0}, 1, 1);
    body->SetLinearVelocity(b2Vector2(3, 0));
    body->SetType(b2_staticBody);
    EXPECT_FALSE(body->IsAwake());
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
    body->SetAwake(true);
    EXPECT_FALSE(body->IsAwake());

    // SetType to kinematic keeps the velocity and drops contacts; they come back next step.
    b2RigidBody* ground = AddBox(world, b2_staticBody, {0, -1.99f}, 5, 1);
    b2RigidBody* mover = AddBox(world, b2_dynamicBody, {3, -0.0f}, 1, 1);
    (void)ground;
    mover->SetTransform(b2Vector2(3, 0), 0);
    world.Step(1.0f / 60.0f, 8, 3);
    int contacts = world.GetContactCount();
    EXPECT_GT(contacts, 0);
    mover->SetLinearVelocity(b2Vector2(1, 0));
    mover->SetType(b2_kinematicBody);
    EXPECT_FLOAT_EQ(mover->GetLinearVelocity().x, 1.0f);
    EXPECT_EQ(mover->GetContactList(), nullptr);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_NE(mover->GetContactList(), nullptr);

    // SetActive off drops proxies and contacts.
    mover->SetActive(false);
    EXPECT_EQ(mover->GetContactList(), nullptr);
    EXPECT_EQ(mover->GetFixtureList()->GetProxyCount(), 0);
    mover->SetActive(true);
    EXPECT_EQ(mover->GetFixtureList()->GetProxyCount(), 1);

    // Inside a step (from a callback) creation and destruction are refused.
    struct Locked : b2ContactListener
    {
        b2PhysicsWorld* world;
        b2RigidBody* body;
        bool refused = true;
        void OnContactBegin(b2Contact*) override
        {
            b2BodyDef def;
            refused = refused && world->CreateBody(&def) == nullptr;
            b2CircleShape circle;
            circle.m_radius = 1;
            b2FixtureDef fd;
            fd.shape = &circle;
            refused = refused && body->CreateShapeBinding(&fd, true) == nullptr;
            world->DestroyBody(body);
        }
    } locked;
    b2PhysicsWorld w2(b2Vector2(0, -10));
    AddBox(w2, b2_staticBody, {0, 0}, 5, 0.5f);
    locked.world = &w2;
    locked.body = AddBox(w2, b2_dynamicBody, {0, 0.99f}, 0.5f, 0.5f);
    w2.SetContactListener(&locked);
    int bodies = w2.GetBodyCount();
    w2.Step(1.0f / 60.0f, 8, 3);
    EXPECT_TRUE(locked.refused);
    EXPECT_EQ(w2.GetBodyCount(), bodies);
}

TEST(Physics2DWorld, ZeroStepCollidesButIntegratesNothing)
{
    b2PhysicsWorld world(b2Vector2(0, -10));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddBox(world, b2_staticBody, {0, 0}, 5, 0.5f);
    b2RigidBody* box = AddBox(world, b2_dynamicBody, {0, 0.99f}, 0.5f, 0.5f);
    box->SetLinearVelocity(b2Vector2(1, 0));
    world.Step(0.0f, 8, 3);
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(box->GetPosition().x, 0.0f);
    EXPECT_EQ(box->GetPosition().y, 0.99f);
    EXPECT_EQ(world.GetInverseDt0(), 0.0f);
    box->SetTransform(b2Vector2(0, 5), 0);
    world.Step(0.0f, 8, 3);
    EXPECT_EQ(listener.ends, 1);
}

TEST(Physics2DWorld, KinematicAgainstStaticTouchesWithoutImpulse)
{
    b2PhysicsWorld world(b2Vector2(0, 0));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddBox(world, b2_staticBody, {3, 0}, 0.5f, 2);
    b2RigidBody* platform = AddBox(world, b2_kinematicBody, {0, 0}, 1, 0.25f);
    platform->SetLinearVelocity(b2Vector2(2, 0));
    for (int i = 0; i < 180; ++i)
        world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_GE(listener.begins, 1);
    EXPECT_GE(listener.ends, 1);
    EXPECT_EQ(listener.postSolves, 0);
    EXPECT_FLOAT_EQ(platform->GetLinearVelocity().x, 2.0f);
    EXPECT_GT(platform->GetPosition().x, 5.9f);
}

TEST(Physics2DWorld, BulletsStopAtThinWallsOthersTunnel)
{
    for (bool bullet : {false, true})
    {
        b2PhysicsWorld world(b2Vector2(0, 0));
        AddBox(world, b2_staticBody, {0, 0}, 0.05f, 5);
        b2RigidBody* box = AddBox(world, b2_dynamicBody, {-2, 0}, 0.1f, 0.1f);
        box->SetBullet(bullet);
        box->SetLinearVelocity(b2Vector2(300, 0));
        world.Step(1.0f / 60.0f, 8, 3);
        if (bullet)
            EXPECT_LT(box->GetPosition().x, 0.0f);
        else
            EXPECT_GT(box->GetPosition().x, 2.0f);
    }
}

TEST(Physics2DWorld, SensorPassSeesFinalPositions)
{
    b2PhysicsWorld world(b2Vector2(0, 0));
    RecordingListener listener;
    world.SetContactListener(&listener);
    b2BodyDef def;
    def.position.Set(0, 0);
    b2RigidBody* trigger = world.CreateBody(&def);
    b2PolygonShape zone;
    zone.SetAsBox(1, 1);
    b2FixtureDef fd;
    fd.shape = &zone;
    fd.isSensor = true;
    trigger->CreateShapeBinding(&fd, true);
    b2RigidBody* ball = AddCircle(world, b2_dynamicBody, {-1.3f, 0}, 0.25f);
    ball->SetLinearVelocity(b2Vector2(6, 0)); // 0.1 per step: inside only after the integration
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(listener.begins, 1);
}

TEST(Physics2DWorld, IslandsSleepTogether)
{
    for (bool keepAwake : {false, true})
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        AddBox(world, b2_staticBody, {0, -0.5f}, 20, 0.5f);
        b2RigidBody* a = AddBox(world, b2_dynamicBody, {0, 0.5f}, 0.5f, 0.5f);
        b2RigidBody* b = AddBox(world, b2_dynamicBody, {0, 1.5f}, 0.5f, 0.5f);
        b->SetSleepingAllowed(!keepAwake);
        bool slept = false;
        float sleptAt = 0.0f;
        for (int i = 0; i < 300 && !slept; ++i)
        {
            world.Step(1.0f / 60.0f, 8, 3);
            if (!a->IsAwake())
            {
                slept = true;
                sleptAt = (i + 1) / 60.0f;
            }
        }
        EXPECT_EQ(slept, !keepAwake);
        if (slept)
        {
            EXPECT_FALSE(b->IsAwake());
            EXPECT_GE(sleptAt, 0.5f);
        }
    }
}

TEST(Physics2DWorld, MaximumTranslationPerStep)
{
    b2PhysicsWorld world(b2Vector2(0, 0));
    b2RigidBody* body = AddCircle(world, b2_dynamicBody, {0, 0}, 0.5f);
    body->SetLinearVelocity(b2Vector2(6000, 0));
    world.Step(0.02f, 8, 3);
    EXPECT_NEAR(body->GetPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 5000.0f, 1e-2f);
}

TEST(Physics2DWorld, StackOfTwentyComesToRestAndSleeps)
{
    b2PhysicsWorld world(b2Vector2(0, -10));
    AddBox(world, b2_staticBody, {0, -0.5f}, 20, 0.5f);
    std::vector<b2RigidBody*> boxes;
    // Dropped from just above their resting places (two skins minus the slop apart, 0.015).
    for (int i = 0; i < 20; ++i)
        boxes.push_back(AddBox(world, b2_dynamicBody, {0, 0.52f + 1.02f * i}, 0.5f, 0.5f));
    int steps = 0;
    while (steps < 1200 && boxes.back()->IsAwake())
    {
        world.Step(1.0f / 60.0f, 8, 3);
        ++steps;
    }
    EXPECT_LT(steps, 1200);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_FALSE(boxes[i]->IsAwake());
        EXPECT_NEAR(boxes[i]->GetPosition().x, 0.0f, 0.05f);
        EXPECT_NEAR(boxes[i]->GetPosition().y, 0.515f + 1.015f * i, 0.01f);
    }
}

TEST(Physics2DWorld, ContinuousIslandStopsAtItsCapacity)
{
    // A bullet hits a pile of 80 touching circles resting on static ground: the sub-step island
    // takes at most 64 bodies and 32 contacts, and the step finishes with finite poses.
    b2PhysicsWorld world(b2Vector2(0, -10));
    AddBox(world, b2_staticBody, {0, -0.5f}, 100, 0.5f);
    std::vector<b2RigidBody*> bodies;
    for (int i = 0; i < 80; ++i)
    {
        b2RigidBody* b = AddCircle(world, b2_dynamicBody, {-40.0f + i * 1.0f, 0.5f}, 0.5f);
        b->SetBullet(true);
        bodies.push_back(b);
    }
    b2RigidBody* shot = AddCircle(world, b2_dynamicBody, {-60, 0.5f}, 0.5f);
    shot->SetBullet(true);
    shot->SetLinearVelocity(b2Vector2(2000, 0));
    for (int i = 0; i < 10; ++i)
        world.Step(1.0f / 60.0f, 8, 3);
    for (b2RigidBody* b : bodies)
    {
        EXPECT_TRUE(b->GetPosition().IsValid());
        EXPECT_GT(b->GetPosition().y, 0.3f);
    }
    // The shot pushes the row along but never passes through it.
    EXPECT_LT(shot->GetPosition().x, bodies.front()->GetPosition().x);
}

TEST(Physics2DWorld, DeterministicReplay)
{
    auto run = []() {
        b2PhysicsWorld world(b2Vector2(0, -10));
        AddBox(world, b2_staticBody, {0, -0.5f}, 20, 0.5f);
        for (int i = 0; i < 30; ++i)
        {
            if (i % 2)
                AddBox(world, b2_dynamicBody, {(i % 5) * 0.7f - 1.4f, 1.0f + i * 0.6f}, 0.3f, 0.2f);
            else
                AddCircle(world, b2_dynamicBody, {(i % 7) * 0.4f - 1.2f, 1.0f + i * 0.6f}, 0.25f);
        }
        for (int i = 0; i < 200; ++i)
            world.Step(1.0f / 60.0f, 8, 3);
        std::vector<unsigned char> bytes;
        for (b2RigidBody* b = world.GetBodyList(); b; b = b->GetNext())
        {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&b->m_xf);
            bytes.insert(bytes.end(), p, p + sizeof(b2Pose));
            p = reinterpret_cast<const unsigned char*>(&b->m_linearVelocity);
            bytes.insert(bytes.end(), p, p + sizeof(b2Vector2));
            p = reinterpret_cast<const unsigned char*>(&b->m_angularVelocity);
            bytes.insert(bytes.end(), p, p + sizeof(float));
        }
        return bytes;
    };
    EXPECT_EQ(run(), run());
}

TEST(Physics2DWorld, QueriesAndRayCasts)
{
    b2PhysicsWorld world(b2Vector2(0, 0));
    AddBox(world, b2_staticBody, {0, 0}, 1, 1);
    AddBox(world, b2_staticBody, {5, 0}, 1, 1);
    struct Query : b2QueryCallback
    {
        int count = 0;
        bool ReportShapeBinding(b2ShapeBinding*) override
        {
            ++count;
            return true;
        }
    } query;
    b2Bounds box;
    box.lowerBound.Set(-0.5f, -0.5f);
    box.upperBound.Set(0.5f, 0.5f);
    world.QueryBounds(&query, box);
    EXPECT_EQ(query.count, 1);
    struct Ray : b2RayCastCallback
    {
        float closest = 2.0f;
        b2Vector2 point;
        float ReportShapeBinding(b2ShapeBinding*, const b2Vector2& p, const b2Vector2&, float fraction) override
        {
            if (fraction < closest)
            {
                closest = fraction;
                point = p;
            }
            return fraction;
        }
    } ray;
    world.RayCast(&ray, b2Vector2(10, 0), b2Vector2(-10, 0));
    EXPECT_NEAR(ray.point.x, 6.0f, 1e-4f);
}

TEST(Physics2DSolver, NearlySingularTwoPointContactIsSolvedAsOnePoint)
{
    struct Case
    {
        float halfWidth;
        int expectPoints;
    };
    for (Case c : {Case{0.0005f, 1}, Case{0.5f, 2}})
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        b2RigidBody* ground = AddBox(world, b2_staticBody, {0, -0.5f}, 5, 0.5f);
        b2RigidBody* sliver = AddBox(world, b2_dynamicBody, {0, 0.5f}, c.halfWidth, 0.5f);
        world.Step(1.0f / 60.0f, 8, 3);
        b2Contact* contact = world.GetContactList();
        ASSERT_NE(contact, nullptr);
        ASSERT_EQ(contact->GetManifold()->pointCount, 2);
        b2ScratchStack stack;
        ground->m_islandIndex = 0;
        sliver->m_islandIndex = 1;
        b2Position positions[2] = {{ground->GetWorldCenter(), 0}, {sliver->GetWorldCenter(), sliver->GetAngle()}};
        b2Velocity velocities[2] = {{b2Vector2(0, 0), 0}, {b2Vector2(0, -1), 0}};
        b2ContactSolverDef def;
        def.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, true};
        def.contacts = &contact;
        def.count = 1;
        def.positions = positions;
        def.velocities = velocities;
        def.allocator = &stack;
        b2ContactSolver solver(&def);
        solver.InitializeVelocityConstraints();
        EXPECT_EQ(solver.m_velocityConstraints[0].pointCount, c.expectPoints) << c.halfWidth;
    }
}

TEST(Physics2DContacts, SensorsWakeOnlyFromStaticBodies)
{
    for (b2BodyType sensorType : {b2_staticBody, b2_dynamicBody})
    {
        b2PhysicsWorld world(b2Vector2(0, 0));
        b2BodyDef sleeperDef;
        sleeperDef.type = b2_dynamicBody;
        sleeperDef.awake = false;
        b2RigidBody* sleeper = world.CreateBody(&sleeperDef);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.density = 1;
        sleeper->CreateShapeBinding(&fd, true);
        b2BodyDef sensorDef;
        sensorDef.type = sensorType;
        b2RigidBody* sensorBody = world.CreateBody(&sensorDef);
        b2PolygonShape zone;
        zone.SetAsBox(2, 2);
        b2FixtureDef sd;
        sd.shape = &zone;
        sd.isSensor = true;
        sensorBody->CreateShapeBinding(&sd, true);
        ASSERT_FALSE(sleeper->IsAwake());
        world.Step(0.0f, 8, 3);
        EXPECT_EQ(world.GetContactCount(), 1);
        EXPECT_EQ(sleeper->IsAwake(), sensorType == b2_staticBody) << sensorType;
    }
}
