#include "Runtime/Physics2D/Core/b2Joints.h"
#include "Runtime/Physics2D/Core/b2World.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
b2RigidBody* Box(b2PhysicsWorld& world, b2BodyType type, b2Vector2 at, float h = 0.5f)
{
    b2BodyDef def;
    def.type = type;
    def.position = at;
    b2RigidBody* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(h, h);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = 1.0f;
    body->CreateShapeBinding(&fd, true);
    return body;
}

void StepWorld(b2PhysicsWorld& world, int steps = 200)
{
    for (int i = 0; i < steps; ++i)
        world.Step(1.0f / 60.0f, 8, 3);
}

std::string CaptureStdout(const std::function<void()>& fn)
{
    fflush(stdout);
    char path[] = "/tmp/quellin_b2dumpXXXXXX";
    int fd = mkstemp(path);
    int saved = dup(1);
    dup2(fd, 1);
    fn();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    lseek(fd, 0, SEEK_SET);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, n);
    close(fd);
    unlink(path);
    return text;
}
} // namespace

TEST(Physics2DJoints, EachKindHoldsItsConstraint)
{
    // Revolute: a pendulum's anchors stay together; the limit holds the angle.
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, 10});
        b2RigidBody* arm = Box(world, b2_dynamicBody, {2, 10}, 0.25f);
        b2RevoluteJointDef jd;
        jd.Initialize(ground, arm, b2Vector2(0, 10));
        jd.enableLimit = true;
        jd.lowerAngle = -0.5f;
        jd.upperAngle = 0.5f;
        b2RevoluteJoint* j = static_cast<b2RevoluteJoint*>(world.CreateJoint(&jd));
        StepWorld(world);
        EXPECT_LT(b2Distance(j->WorldAnchorA(), j->WorldAnchorB()), 0.01f);
        EXPECT_GT(j->GetJointAngle(), -0.5f - 0.05f);
    }
    // Revolute motor: the wheel turns at the motor speed.
    {
        b2PhysicsWorld world(b2Vector2(0, 0));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, 0});
        b2RigidBody* wheel = Box(world, b2_dynamicBody, {0, 0});
        b2RevoluteJointDef jd;
        jd.Initialize(ground, wheel, b2Vector2(0, 0));
        jd.enableMotor = true;
        jd.motorSpeed = 3.0f;
        jd.maxMotorTorque = 1000.0f;
        world.CreateJoint(&jd);
        StepWorld(world);
        EXPECT_NEAR(wheel->GetAngularVelocity(), 3.0f, 1e-3f);
    }
    // Prismatic: B slides along the axis only, stopped by the upper limit.
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, 0});
        b2RigidBody* slider = Box(world, b2_dynamicBody, {0, 5});
        b2PrismaticJointDef jd;
        jd.Initialize(ground, slider, b2Vector2(0, 5), b2Vector2(1, -1));
        jd.enableLimit = true;
        jd.lowerTranslation = -3.0f;
        jd.upperTranslation = 2.0f;
        b2PrismaticJoint* j = static_cast<b2PrismaticJoint*>(world.CreateJoint(&jd));
        StepWorld(world);
        b2Vector2 p = slider->GetPosition();
        EXPECT_NEAR(p.x + p.y, 5.0f, 0.01f); // on the line x + y = 5
        EXPECT_NEAR(j->GetJointTranslation(), 2.0f, 0.02f);
        EXPECT_NEAR(slider->GetAngle(), 0.0f, 0.01f);
    }
    // Distance: the anchors keep the length.
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, 10});
        b2RigidBody* bob = Box(world, b2_dynamicBody, {3, 10}, 0.2f);
        b2DistanceJointDef jd;
        jd.Initialize(ground, bob, b2Vector2(0, 10), b2Vector2(3, 10));
        b2Joint* j = world.CreateJoint(&jd);
        StepWorld(world);
        EXPECT_NEAR(b2Distance(j->WorldAnchorA(), j->WorldAnchorB()), 3.0f, 0.01f);
    }
    // Pulley: lengthA + ratio * lengthB stays at its initial value.
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        b2RigidBody* a = Box(world, b2_dynamicBody, {-2, 5});
        b2RigidBody* b = Box(world, b2_dynamicBody, {2, 5}, 0.6f);
        b2PulleyJointDef jd;
        jd.Initialize(a, b, b2Vector2(-2, 10), b2Vector2(2, 10), b2Vector2(-2, 5), b2Vector2(2, 5), 1.5f);
        b2PulleyJoint* j = static_cast<b2PulleyJoint*>(world.CreateJoint(&jd));
        float sum0 = jd.lengthA + 1.5f * jd.lengthB;
        StepWorld(world, 60);
        EXPECT_NEAR(j->GetCurrentLengthA() + 1.5f * j->GetCurrentLengthB(), sum0, 0.02f);
    }
    // Mouse: the pulled point reaches the target.
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, -20});
        b2RigidBody* body = Box(world, b2_dynamicBody, {0, 0});
        b2MouseJointDef jd;
        jd.bodyA = ground;
        jd.bodyB = body;
        jd.target.Set(3, 4);
        jd.localAnchorB.Set(0, 0);
        jd.maxForce = 1000.0f * body->GetMass();
        b2Joint* j = world.CreateJoint(&jd);
        StepWorld(world);
        EXPECT_LT(b2Distance(j->WorldAnchorB(), b2Vector2(3, 4)), 0.05f);
    }
    // Gear: two motor-less revolutes turn in the ratio.
    {
        b2PhysicsWorld world(b2Vector2(0, 0));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, -5});
        b2RigidBody* w1 = Box(world, b2_dynamicBody, {-2, 0});
        b2RigidBody* w2 = Box(world, b2_dynamicBody, {2, 0});
        b2RevoluteJointDef r1, r2;
        r1.Initialize(ground, w1, b2Vector2(-2, 0));
        r2.Initialize(ground, w2, b2Vector2(2, 0));
        b2Joint* j1 = world.CreateJoint(&r1);
        b2Joint* j2 = world.CreateJoint(&r2);
        b2GearJointDef gd;
        gd.bodyA = w1;
        gd.bodyB = w2;
        gd.joint1 = j1;
        gd.joint2 = j2;
        gd.ratio = 2.0f;
        world.CreateJoint(&gd);
        w1->SetAngularVelocity(1.0f);
        StepWorld(world);
        // angle1 + 2 * angle2 stays 0.
        EXPECT_NEAR(w1->GetAngle() + 2.0f * w2->GetAngle(), 0.0f, 0.01f);
        EXPECT_GT(std::fabs(w1->GetAngle()), 0.5f);
    }
    // Wheel: the anchor of B stays on the axis line through A's anchor.
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, 0});
        b2RigidBody* wheel = Box(world, b2_dynamicBody, {0, 3});
        wheel->SetLinearVelocity(b2Vector2(2, 0));
        b2WheelJointDef jd;
        jd.InitFromBodies(ground, wheel, b2Vector2(0, 3), b2Vector2(1, 0));
        jd.frequencyHz = 0.0f;
        b2Joint* j = world.CreateJoint(&jd);
        StepWorld(world);
        EXPECT_NEAR(j->WorldAnchorB().y, 3.0f, 0.01f);
        EXPECT_GT(j->WorldAnchorB().x, 2.0f);
    }
    // Weld: anchors together and the relative angle fixed.
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, 0});
        b2RigidBody* beam = Box(world, b2_dynamicBody, {1, 0}, 0.5f);
        b2WeldJointDef jd;
        jd.Initialize(ground, beam, b2Vector2(0.5f, 0));
        b2Joint* j = world.CreateJoint(&jd);
        StepWorld(world);
        EXPECT_LT(b2Distance(j->WorldAnchorA(), j->WorldAnchorB()), 0.01f);
        EXPECT_NEAR(beam->GetAngle(), 0.0f, 0.04f);
    }
    // Friction: a sliding box is braked to rest.
    {
        b2PhysicsWorld world(b2Vector2(0, 0));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, -5});
        b2RigidBody* puck = Box(world, b2_dynamicBody, {0, 0});
        puck->SetLinearVelocity(b2Vector2(3, 0));
        puck->SetAngularVelocity(2.0f);
        b2FrictionJointDef jd;
        jd.bodyA = ground;
        jd.bodyB = puck;
        jd.maxForce = 5.0f;
        jd.maxTorque = 5.0f;
        world.CreateJoint(&jd);
        StepWorld(world);
        EXPECT_NEAR(puck->GetLinearVelocity().Length(), 0.0f, 1e-4f);
        EXPECT_NEAR(puck->GetAngularVelocity(), 0.0f, 1e-4f);
    }
    // Rope: the anchors never get farther apart than the maximum length.
    {
        b2PhysicsWorld world(b2Vector2(0, -10));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, 10});
        b2RigidBody* bob = Box(world, b2_dynamicBody, {1, 10}, 0.2f);
        b2RopeJointDef jd;
        jd.bodyA = ground;
        jd.bodyB = bob;
        jd.localAnchorA.Set(0, 0);
        jd.localAnchorB.Set(0, 0);
        jd.maxLength = 2.0f;
        b2Joint* j = world.CreateJoint(&jd);
        StepWorld(world);
        EXPECT_LE(b2Distance(j->WorldAnchorA(), j->WorldAnchorB()), 2.0f + 0.01f);
        EXPECT_GT(b2Distance(j->WorldAnchorA(), j->WorldAnchorB()), 1.9f);
    }
    // Motor: B is driven to A's offset.
    {
        b2PhysicsWorld world(b2Vector2(0, 0));
        b2RigidBody* ground = Box(world, b2_staticBody, {0, 0});
        b2RigidBody* body = Box(world, b2_dynamicBody, {0, 3});
        b2MotorJointDef jd;
        jd.bodyA = ground;
        jd.bodyB = body;
        jd.linearOffset.Set(4, 3);
        jd.angularOffset = 1.0f;
        jd.maxForce = 100.0f;
        jd.maxTorque = 100.0f;
        world.CreateJoint(&jd);
        StepWorld(world);
        EXPECT_LT(b2Distance(body->GetPosition(), b2Vector2(4, 3)), 0.01f);
        EXPECT_NEAR(body->GetAngle(), 1.0f, 0.01f);
    }
}

TEST(Physics2DJoints, EdgeCases)
{
    b2PhysicsWorld world(b2Vector2(0, -10));
    b2RigidBody* ground = Box(world, b2_staticBody, {0, 0});
    b2RigidBody* body = Box(world, b2_dynamicBody, {0, 3});
    b2SolverData data;
    b2Position positions[2] = {{ground->GetWorldCenter(), 0}, {body->GetWorldCenter(), 0}};
    b2Velocity velocities[2] = {{b2Vector2(0, 0), 0}, {b2Vector2(1, -2), 0.5f}};
    ground->m_islandIndex = 0;
    body->m_islandIndex = 1;
    data.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, true};
    data.positions = positions;
    data.velocities = velocities;

    // Kind 0 and 12 give null.
    b2JointDef none;
    none.bodyA = ground;
    none.bodyB = body;
    EXPECT_EQ(world.CreateJoint(&none), nullptr);
    none.type = 12;
    EXPECT_EQ(world.CreateJoint(&none), nullptr);

    // A wheel without spring or motor starts each step with zero impulses, warm starting or not.
    b2WheelJointDef wd;
    wd.InitFromBodies(ground, body, b2Vector2(0, 3), b2Vector2(1, 0));
    wd.frequencyHz = 0.0f;
    b2WheelJoint* wheel = static_cast<b2WheelJoint*>(world.CreateJoint(&wd));
    wheel->m_impulse = 5.0f;
    wheel->m_springImpulse = 3.0f;
    wheel->m_motorImpulse = 2.0f;
    b2Velocity before = velocities[1];
    wheel->PrepareVelocitySolve(data);
    EXPECT_EQ(wheel->m_impulse, 0.0f);
    EXPECT_EQ(wheel->m_springImpulse, 0.0f);
    EXPECT_EQ(wheel->m_motorImpulse, 0.0f);
    EXPECT_EQ(velocities[1].v.x, before.v.x);
    world.DestroyJoint(wheel);

    // A soft distance joint reports solved at once and moves nothing.
    b2DistanceJointDef dd;
    dd.Initialize(ground, body, b2Vector2(0, 0), b2Vector2(0, 3));
    dd.length = 1.0f;
    dd.frequencyHz = 2.0f;
    b2Joint* distance = world.CreateJoint(&dd);
    distance->PrepareVelocitySolve(data);
    b2Position p1 = positions[1];
    EXPECT_TRUE(distance->SolvePositions(data));
    EXPECT_EQ(positions[1].c.y, p1.c.y);
    world.DestroyJoint(distance);

    // Equal revolute limits: the equal state, and the motor applies nothing.
    b2RevoluteJointDef rd;
    rd.Initialize(ground, body, b2Vector2(0, 3));
    rd.enableLimit = true;
    rd.lowerAngle = 0.1f;
    rd.upperAngle = 0.1f + 0.06f;
    rd.enableMotor = true;
    rd.motorSpeed = 10.0f;
    rd.maxMotorTorque = 100.0f;
    b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(world.CreateJoint(&rd));
    revolute->PrepareVelocitySolve(data);
    EXPECT_EQ(revolute->GetLimitState(), e_equalLimits);
    revolute->SolveVelocities(data);
    EXPECT_EQ(revolute->GetMotorImpulse(), 0.0f);
    world.DestroyJoint(revolute);

    // Prismatic limits closer than 0.01: equal.
    b2PrismaticJointDef pd;
    pd.Initialize(ground, body, b2Vector2(0, 3), b2Vector2(1, 0));
    pd.enableLimit = true;
    pd.lowerTranslation = 0.0f;
    pd.upperTranslation = 0.009f;
    b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(world.CreateJoint(&pd));
    prismatic->PrepareVelocitySolve(data);
    EXPECT_EQ(prismatic->GetLimitState(), e_equalLimits);
    world.DestroyJoint(prismatic);

    // Mouse at 0 Hz behaves as at 0.0001 Hz.
    b2MouseJointDef md;
    md.bodyA = ground;
    md.bodyB = body;
    md.target.Set(1, 1);
    md.maxForce = 100.0f;
    md.frequencyHz = 0.0f;
    b2MouseJoint* m0 = static_cast<b2MouseJoint*>(world.CreateJoint(&md));
    md.frequencyHz = 0.0001f;
    b2MouseJoint* m1 = static_cast<b2MouseJoint*>(world.CreateJoint(&md));
    m0->PrepareVelocitySolve(data);
    m1->PrepareVelocitySolve(data);
    EXPECT_EQ(m0->m_gamma, m1->m_gamma);
    EXPECT_EQ(m0->m_beta, m1->m_beta);
    world.DestroyJoint(m0);
    world.DestroyJoint(m1);

    // A rope whose anchors are closer than the slop applies nothing.
    b2RopeJointDef ropeDef;
    ropeDef.bodyA = body;
    ropeDef.bodyB = body;
    ropeDef.localAnchorA.Set(0, 0);
    ropeDef.localAnchorB.Set(0.004f, 0);
    ropeDef.maxLength = 0.001f;
    b2Position samePlace[2] = {{b2Vector2(0, 0), 0}, {b2Vector2(0, 0), 0}};
    b2Velocity moving[2] = {{b2Vector2(1, 0), 0}, {b2Vector2(-1, 0), 0}};
    b2RigidBody* other = Box(world, b2_dynamicBody, {0, 3});
    ropeDef.bodyB = other;
    other->m_islandIndex = 1;
    body->m_islandIndex = 0;
    b2SolverData ropeData = data;
    ropeData.positions = samePlace;
    ropeData.velocities = moving;
    b2RopeJoint* rope = static_cast<b2RopeJoint*>(world.CreateJoint(&ropeDef));
    rope->m_impulse = 4.0f;
    rope->PrepareVelocitySolve(ropeData);
    rope->SolveVelocities(ropeData);
    EXPECT_EQ(moving[0].v.x, 1.0f);
    EXPECT_EQ(moving[1].v.x, -1.0f);
    EXPECT_EQ(rope->m_impulse, 0.0f);
    world.DestroyJoint(rope);
    body->m_islandIndex = 1;

    // The gear's position pass always reports success.
    b2RevoluteJointDef g1, g2;
    g1.Initialize(ground, body, b2Vector2(0, 3));
    g2.Initialize(ground, other, b2Vector2(0, 3));
    b2Joint* j1 = world.CreateJoint(&g1);
    b2Joint* j2 = world.CreateJoint(&g2);
    b2GearJointDef gd;
    gd.bodyA = body;
    gd.bodyB = other;
    gd.joint1 = j1;
    gd.joint2 = j2;
    gd.ratio = 3.0f;
    b2Joint* gear = world.CreateJoint(&gd);
    body->SetTransform(body->GetPosition(), 1.0f);
    world.Step(1.0f / 60.0f, 8, 3);
    ground->m_islandIndex = 0;
    body->m_islandIndex = 1;
    other->m_islandIndex = 2;
    b2Position three[3] = {{ground->GetWorldCenter(), 0}, {body->GetWorldCenter(), 2.0f}, {other->GetWorldCenter(), 0}};
    b2Velocity still[3] = {};
    b2SolverData gearData = data;
    gearData.positions = three;
    gearData.velocities = still;
    gear->PrepareVelocitySolve(gearData);
    EXPECT_TRUE(gear->SolvePositions(gearData));
}

TEST(Physics2DJoints, LockedWorldAndFilteringOnDestroy)
{
    b2PhysicsWorld world(b2Vector2(0, -10));
    b2RigidBody* ground = Box(world, b2_staticBody, {0, 0}, 2.0f);
    b2RigidBody* box = Box(world, b2_dynamicBody, {0, 2.49f});
    world.Step(1.0f / 60.0f, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);

    // A joint that does not collide its bodies removes their contact at the next step ...
    b2RevoluteJointDef jd;
    jd.Initialize(ground, box, b2Vector2(0, 2.49f));
    b2Joint* joint = world.CreateJoint(&jd);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 0);
    // ... and after destroying it, re-filtering the fixture (which touches its proxies) brings the
    // pair back.
    world.DestroyJoint(joint);
    box->GetFixtureList()->ReapplyFilter();
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 1);

    // Existing contacts are flagged when the joint goes away.
    b2RevoluteJointDef jd2;
    jd2.Initialize(ground, box, box->GetPosition());
    jd2.collideConnected = true;
    b2Joint* colliding = world.CreateJoint(&jd2);
    b2Contact* c = world.GetContactList();
    ASSERT_NE(c, nullptr);
    c->m_flags &= ~b2Contact::e_filterFlag;
    b2RevoluteJointDef jd3 = jd2;
    jd3.collideConnected = false;
    b2Joint* blocking = world.CreateJoint(&jd3);
    EXPECT_NE(c->m_flags & b2Contact::e_filterFlag, 0u);
    c->m_flags &= ~b2Contact::e_filterFlag;
    world.DestroyJoint(blocking);
    EXPECT_NE(c->m_flags & b2Contact::e_filterFlag, 0u);
    world.DestroyJoint(colliding);

    // Inside a step joints are neither made nor destroyed.
    struct Locked : b2ContactListener
    {
        b2PhysicsWorld* world;
        b2Joint* victim;
        b2RigidBody *a, *b;
        bool createdNull = false;
        void BeforeSolve(b2Contact*, const b2ContactManifold*) override
        {
            b2DistanceJointDef d;
            d.Initialize(a, b, a->GetPosition(), b->GetPosition());
            createdNull = world->CreateJoint(&d) == nullptr;
            world->DestroyJoint(victim);
        }
    } locked;
    b2DistanceJointDef keep;
    keep.Initialize(ground, box, ground->GetPosition(), box->GetPosition());
    keep.collideConnected = true;
    locked.world = &world;
    locked.victim = world.CreateJoint(&keep);
    locked.a = ground;
    locked.b = box;
    world.SetContactListener(&locked);
    int joints = world.GetJointCount();
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_TRUE(locked.createdNull);
    EXPECT_EQ(world.GetJointCount(), joints);
    world.SetContactListener(&b2_defaultListener);
}

TEST(Physics2DJoints, DumpText)
{
    b2PhysicsWorld world(b2Vector2(0, -10));
    b2RigidBody* ground = Box(world, b2_staticBody, {0, 0});
    b2RigidBody* body = Box(world, b2_dynamicBody, {0, 3});
    b2MouseJointDef md;
    md.bodyA = ground;
    md.bodyB = body;
    b2Joint* mouse = world.CreateJoint(&md);
    EXPECT_EQ(CaptureStdout([&] { mouse->Dump(); }), "Mouse joint dumping is not supported.\n");

    b2RopeJointDef rd;
    rd.bodyA = ground;
    rd.bodyB = body;
    rd.maxLength = 2.5f;
    b2Joint* rope = world.CreateJoint(&rd);
    ground->m_islandIndex = 4;
    body->m_islandIndex = 7;
    rope->m_index = 3;
    EXPECT_EQ(CaptureStdout([&] { rope->Dump(); }), "  b2RopeJointDef jd;\n"
                                                    "  jd.bodyA = bodies[4];\n"
                                                    "  jd.bodyB = bodies[7];\n"
                                                    "  jd.collideConnected = bool(0);\n"
                                                    "  jd.localAnchorA.Set(-1.000000000000000e+00f, "
                                                    "0.000000000000000e+00f);\n"
                                                    "  jd.localAnchorB.Set(1.000000000000000e+00f, "
                                                    "0.000000000000000e+00f);\n"
                                                    "  jd.maxLength = 2.500000000000000e+00f;\n"
                                                    "  joints[3] = m_world->CreateJoint(&jd);\n");
}
