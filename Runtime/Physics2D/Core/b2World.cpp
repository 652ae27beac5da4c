#include "Runtime/Physics2D/Core/b2World.h"

#include "Runtime/Physics2D/Core/b2ContactSolver.h"
#include "Runtime/Physics2D/Core/b2Distance.h"

#include <new>

// The island.

b2SolverIsland::b2SolverIsland(int bodyCapacity, int contactCapacity, int jointCapacity, b2ScratchStack* allocator,
                               b2ContactListener* listener)
{
    m_bodyCapacity = bodyCapacity;
    m_contactCapacity = contactCapacity;
    m_jointCapacity = jointCapacity;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;
    m_allocator = allocator;
    m_listener = listener;
    m_bodies = static_cast<b2RigidBody**>(allocator->Allocate(bodyCapacity * sizeof(b2RigidBody*)));
    m_contacts = static_cast<b2Contact**>(allocator->Allocate(contactCapacity * sizeof(b2Contact*)));
    m_joints = static_cast<b2Joint**>(allocator->Allocate(jointCapacity * sizeof(b2Joint*)));
    m_velocities = static_cast<b2Velocity*>(allocator->Allocate(bodyCapacity * sizeof(b2Velocity)));
    m_positions = static_cast<b2Position*>(allocator->Allocate(bodyCapacity * sizeof(b2Position)));
}

b2SolverIsland::~b2SolverIsland()
{
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

namespace
{
void IntegratePositions(b2Position* positions, b2Velocity* velocities, int count, float h)
{
    for (int i = 0; i < count; ++i)
    {
        b2Vector2 c = positions[i].c;
        float a = positions[i].a;
        b2Vector2 v = velocities[i].v;
        float w = velocities[i].w;
        b2Vector2 translation = h * v;
        if (b2Dot(translation, translation) > b2_maxTranslationSquared)
        {
            float ratio = b2_maxTranslation / translation.Length();
            v *= ratio;
        }
        float rotation = h * w;
        if (rotation * rotation > b2_maxRotationSquared)
        {
            float ratio = b2_maxRotation / std::fabs(rotation);
            w *= ratio;
        }
        c += h * v;
        a += h * w;
        positions[i].c = c;
        positions[i].a = a;
        velocities[i].v = v;
        velocities[i].w = w;
    }
}
} // namespace

void b2SolverIsland::Solve(b2Profile* profile, const b2TimeStep& step, const b2Vector2& gravity, bool allowSleep)
{
    b2Stopwatch timer;
    float h = step.dt;
    for (int i = 0; i < m_bodyCount; ++i)
    {
        b2RigidBody* b = m_bodies[i];
        b2Vector2 c = b->m_sweep.c;
        float a = b->m_sweep.a;
        b2Vector2 v = b->m_linearVelocity;
        float w = b->m_angularVelocity;
        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = b->m_sweep.a;
        if (b->m_type == b2_dynamicBody)
        {
            v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
            w += h * b->m_invI * b->m_torque;
            v *= 1.0f / (1.0f + h * b->m_linearDamping);
            w *= 1.0f / (1.0f + h * b->m_angularDamping);
        }
        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }

    timer.Reset();
    b2SolverData solverData;
    solverData.step = step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.allocator = m_allocator;
    b2ContactSolver contactSolver(&contactSolverDef);
    contactSolver.InitializeVelocityConstraints();
    if (step.warmStarting)
        contactSolver.WarmStart();
    for (int i = 0; i < m_jointCount; ++i)
        m_joints[i]->PrepareVelocitySolve(solverData);
    profile->solveInit = timer.GetMilliseconds();

    timer.Reset();
    for (int i = 0; i < step.velocityIterations; ++i)
    {
        for (int j = 0; j < m_jointCount; ++j)
            m_joints[j]->SolveVelocities(solverData);
        contactSolver.SolveVelocityConstraints();
    }
    contactSolver.StoreImpulses();
    profile->solveVelocity = timer.GetMilliseconds();

    IntegratePositions(m_positions, m_velocities, m_bodyCount, h);

    timer.Reset();
    bool positionSolved = false;
    for (int i = 0; i < step.positionIterations; ++i)
    {
        bool contactsOkay = contactSolver.SolvePositionConstraints();
        bool jointsOkay = true;
        for (int j = 0; j < m_jointCount; ++j)
        {
            bool jointOkay = m_joints[j]->SolvePositions(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    for (int i = 0; i < m_bodyCount; ++i)
    {
        b2RigidBody* body = m_bodies[i];
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }
    profile->solvePosition = timer.GetMilliseconds();

    Report(contactSolver.m_velocityConstraints);

    if (allowSleep)
    {
        float minSleepTime = 3.4028235e38f;
        const float linTolSqr = b2_linearSleepTolerance * b2_linearSleepTolerance;
        const float angTolSqr = b2_angularSleepTolerance * b2_angularSleepTolerance;
        for (int i = 0; i < m_bodyCount; ++i)
        {
            b2RigidBody* b = m_bodies[i];
            if (b->GetType() == b2_staticBody)
                continue;
            if ((b->m_flags & b2RigidBody::e_autoSleepFlag) == 0 ||
                b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
                b2Dot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr)
            {
                b->m_sleepTime = 0.0f;
                minSleepTime = 0.0f;
            }
            else
            {
                b->m_sleepTime += h;
                minSleepTime = b2MinF(minSleepTime, b->m_sleepTime);
            }
        }
        if (minSleepTime >= b2_timeToSleep && positionSolved)
        {
            for (int i = 0; i < m_bodyCount; ++i)
                m_bodies[i]->SetAwake(false);
        }
    }
}

void b2SolverIsland::SolveContinuous(const b2TimeStep& subStep, int toiIndexA, int toiIndexB)
{
    for (int i = 0; i < m_bodyCount; ++i)
    {
        b2RigidBody* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }
    b2ContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    b2ContactSolver contactSolver(&contactSolverDef);

    for (int i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    contactSolver.InitializeVelocityConstraints();
    for (int i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    IntegratePositions(m_positions, m_velocities, m_bodyCount, subStep.dt);
    for (int i = 0; i < m_bodyCount; ++i)
    {
        b2RigidBody* body = m_bodies[i];
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }
    Report(contactSolver.m_velocityConstraints);
}

void b2SolverIsland::Report(const b2ContactVelocityConstraint* constraints)
{
    if (m_listener == nullptr)
        return;
    for (int i = 0; i < m_contactCount; ++i)
    {
        b2Contact* c = m_contacts[i];
        const b2ContactVelocityConstraint* vc = constraints + i;
        b2ContactImpulse impulse;
        impulse.count = vc->pointCount;
        for (int j = 0; j < vc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }
        m_listener->AfterSolve(c, &impulse);
    }
}

// The world.

b2PhysicsWorld::b2PhysicsWorld(const b2Vector2& gravity)
{
    m_destructionListener = nullptr;
    m_debugDraw = nullptr;
    m_bodyList = nullptr;
    m_jointList = nullptr;
    m_bodyCount = 0;
    m_jointCount = 0;
    m_warmStarting = true;
    m_continuousPhysics = true;
    m_subStepping = false;
    m_stepComplete = true;
    m_allowSleep = true;
    m_gravity = gravity;
    m_flags = e_clearForces;
    m_inv_dt0 = 0.0f;
    m_contactManager.m_allocator = &m_blockAllocator;
    m_profile = {};
}

b2PhysicsWorld::~b2PhysicsWorld()
{
    // The broad-phase goes away whole; shapes free their own memory (chains hold an engine block).
    for (b2RigidBody* b = m_bodyList; b; b = b->m_next)
    {
        for (b2ShapeBinding* f = b->m_fixtureList; f; f = f->m_next)
        {
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
        }
    }
    // Joints and contacts live in the block allocator's chunks; only their destructors remain
    // (they own nothing).
}

void b2PhysicsWorld::SetAllowSleeping(bool flag)
{
    if (flag == m_allowSleep)
        return;
    m_allowSleep = flag;
    if (!m_allowSleep)
    {
        for (b2RigidBody* b = m_bodyList; b; b = b->m_next)
            b->SetAwake(true);
    }
}

b2RigidBody* b2PhysicsWorld::CreateBody(const b2BodyDef* def)
{
    if (IsLocked())
        return nullptr;
    void* mem = m_blockAllocator.Allocate(sizeof(b2RigidBody));
    b2RigidBody* b = new (mem) b2RigidBody(def, this);
    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList)
        m_bodyList->m_prev = b;
    m_bodyList = b;
    ++m_bodyCount;
    return b;
}

void b2PhysicsWorld::DestroyBody(b2RigidBody* b)
{
    if (IsLocked())
        return;
    b2JointEdge* je = b->m_jointList;
    while (je)
    {
        b2JointEdge* je0 = je;
        je = je->next;
        if (m_destructionListener)
            m_destructionListener->SayGoodbye(je0->joint);
        DestroyJoint(je0->joint);
        b->m_jointList = je;
    }
    b->m_jointList = nullptr;
    b->DestroyContacts();

    b2ShapeBinding* f = b->m_fixtureList;
    while (f)
    {
        b2ShapeBinding* f0 = f;
        f = f->m_next;
        if (m_destructionListener)
            m_destructionListener->SayGoodbye(f0);
        f0->RemoveProxies(&m_contactManager.m_broadPhase);
        f0->Destroy(&m_blockAllocator);
        f0->~b2ShapeBinding();
        m_blockAllocator.Free(f0, sizeof(b2ShapeBinding));
        b->m_fixtureList = f;
        b->m_fixtureCount -= 1;
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;

    if (b->m_prev)
        b->m_prev->m_next = b->m_next;
    if (b->m_next)
        b->m_next->m_prev = b->m_prev;
    if (b == m_bodyList)
        m_bodyList = b->m_next;
    --m_bodyCount;
    b->~b2RigidBody();
    m_blockAllocator.Free(b, sizeof(b2RigidBody));
}

namespace
{
void FlagContactsBetween(b2RigidBody* bodyA, b2RigidBody* bodyB)
{
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next)
    {
        if (edge->other == bodyA)
            edge->contact->FlagForFiltering();
    }
}
} // namespace

b2Joint* b2PhysicsWorld::CreateJoint(const b2JointDef* def)
{
    if (IsLocked())
        return nullptr;
    b2Joint* j = b2Joint::Create(def, &m_blockAllocator);
    if (j == nullptr)
        return nullptr;
    j->m_prev = nullptr;
    j->m_next = m_jointList;
    if (m_jointList)
        m_jointList->m_prev = j;
    m_jointList = j;
    ++m_jointCount;

    j->m_edgeA.joint = j;
    j->m_edgeA.other = j->m_bodyB;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = j->m_bodyA->m_jointList;
    if (j->m_bodyA->m_jointList)
        j->m_bodyA->m_jointList->prev = &j->m_edgeA;
    j->m_bodyA->m_jointList = &j->m_edgeA;

    j->m_edgeB.joint = j;
    j->m_edgeB.other = j->m_bodyA;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = j->m_bodyB->m_jointList;
    if (j->m_bodyB->m_jointList)
        j->m_bodyB->m_jointList->prev = &j->m_edgeB;
    j->m_bodyB->m_jointList = &j->m_edgeB;

    if (!j->m_collideConnected)
        FlagContactsBetween(j->m_bodyA, j->m_bodyB);
    return j;
}

void b2PhysicsWorld::DestroyJoint(b2Joint* j)
{
    if (IsLocked())
        return;
    bool collideConnected = j->m_collideConnected;
    if (j->m_prev)
        j->m_prev->m_next = j->m_next;
    if (j->m_next)
        j->m_next->m_prev = j->m_prev;
    if (j == m_jointList)
        m_jointList = j->m_next;

    b2RigidBody* bodyA = j->m_bodyA;
    b2RigidBody* bodyB = j->m_bodyB;
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    if (j->m_edgeA.prev)
        j->m_edgeA.prev->next = j->m_edgeA.next;
    if (j->m_edgeA.next)
        j->m_edgeA.next->prev = j->m_edgeA.prev;
    if (&j->m_edgeA == bodyA->m_jointList)
        bodyA->m_jointList = j->m_edgeA.next;
    j->m_edgeA.prev = j->m_edgeA.next = nullptr;

    if (j->m_edgeB.prev)
        j->m_edgeB.prev->next = j->m_edgeB.next;
    if (j->m_edgeB.next)
        j->m_edgeB.next->prev = j->m_edgeB.prev;
    if (&j->m_edgeB == bodyB->m_jointList)
        bodyB->m_jointList = j->m_edgeB.next;
    j->m_edgeB.prev = j->m_edgeB.next = nullptr;

    b2Joint::Destroy(j, &m_blockAllocator);
    --m_jointCount;
    if (!collideConnected)
        FlagContactsBetween(bodyA, bodyB);
}

void b2PhysicsWorld::Solve(const b2TimeStep& step)
{
    m_profile.solveInit = 0.0f;
    m_profile.solveVelocity = 0.0f;
    m_profile.solvePosition = 0.0f;

    b2SolverIsland island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
                          m_contactManager.m_contactListener);
    for (b2RigidBody* b = m_bodyList; b; b = b->m_next)
        b->m_flags &= ~b2RigidBody::e_islandFlag;
    for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next)
        c->m_flags &= ~b2Contact::e_islandFlag;
    for (b2Joint* j = m_jointList; j; j = j->m_next)
        j->m_islandFlag = false;

    int stackSize = m_bodyCount;
    b2RigidBody** stack = static_cast<b2RigidBody**>(m_stackAllocator.Allocate(stackSize * sizeof(b2RigidBody*)));
    for (b2RigidBody* seed = m_bodyList; seed; seed = seed->m_next)
    {
        if (seed->m_flags & b2RigidBody::e_islandFlag)
            continue;
        if (!seed->IsAwake() || !seed->IsActive())
            continue;
        if (seed->GetType() == b2_staticBody)
            continue;

        island.Clear();
        int stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= b2RigidBody::e_islandFlag;
        while (stackCount > 0)
        {
            b2RigidBody* b = stack[--stackCount];
            island.Add(b);
            b->SetAwake(true);
            if (b->GetType() == b2_staticBody)
                continue;

            for (b2ContactEdge* ce = b->m_contactList; ce; ce = ce->next)
            {
                b2Contact* contact = ce->contact;
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                if (!contact->IsEnabled() || !contact->IsTouching())
                    continue;
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;
                // Contacts between two non-dynamic bodies exist but are never solved.
                if (contact->m_fixtureA->m_body->m_type != b2_dynamicBody &&
                    contact->m_fixtureB->m_body->m_type != b2_dynamicBody)
                    continue;
                island.Add(contact);
                contact->m_flags |= b2Contact::e_islandFlag;
                b2RigidBody* other = ce->other;
                if (other->m_flags & b2RigidBody::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2RigidBody::e_islandFlag;
            }
            for (b2JointEdge* je = b->m_jointList; je; je = je->next)
            {
                if (je->joint->m_islandFlag)
                    continue;
                b2RigidBody* other = je->other;
                if (!other->IsActive())
                    continue;
                island.Add(je->joint);
                je->joint->m_islandFlag = true;
                if (other->m_flags & b2RigidBody::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2RigidBody::e_islandFlag;
            }
        }

        b2Profile profile = {};
        island.Solve(&profile, step, m_gravity, m_allowSleep);
        m_profile.solveInit += profile.solveInit;
        m_profile.solveVelocity += profile.solveVelocity;
        m_profile.solvePosition += profile.solvePosition;

        for (int i = 0; i < island.m_bodyCount; ++i)
        {
            b2RigidBody* b = island.m_bodies[i];
            if (b->GetType() == b2_staticBody)
                b->m_flags &= ~b2RigidBody::e_islandFlag;
        }
    }
    m_stackAllocator.Free(stack);

    b2Stopwatch timer;
    for (b2RigidBody* b = m_bodyList; b; b = b->GetNext())
    {
        if ((b->m_flags & b2RigidBody::e_islandFlag) == 0)
            continue;
        if (b->GetType() == b2_staticBody)
            continue;
        b->SyncShapeProxies();
    }
    m_contactManager.CollectNewPairs();
    m_profile.broadphase = timer.GetMilliseconds();
}

void b2PhysicsWorld::SolveContinuous(const b2TimeStep& step)
{
    b2SolverIsland island(2 * b2_maxTOIContacts, b2_maxTOIContacts, 0, &m_stackAllocator,
                          m_contactManager.m_contactListener);
    if (m_stepComplete)
    {
        for (b2RigidBody* b = m_bodyList; b; b = b->m_next)
        {
            b->m_flags &= ~b2RigidBody::e_islandFlag;
            b->m_sweep.alpha0 = 0.0f;
        }
        for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next)
        {
            c->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
            c->m_toiCount = 0;
            c->m_toi = 1.0f;
        }
    }

    for (;;)
    {
        b2Contact* minContact = nullptr;
        float minAlpha = 1.0f;
        for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next)
        {
            if (!c->IsEnabled())
                continue;
            if (c->m_toiCount > b2_maxSubSteps)
                continue;
            float alpha = 1.0f;
            if (c->m_flags & b2Contact::e_toiFlag)
            {
                alpha = c->m_toi;
            }
            else
            {
                b2ShapeBinding* fA = c->GetFixtureA();
                b2ShapeBinding* fB = c->GetFixtureB();
                if (fA->IsSensor() || fB->IsSensor())
                    continue;
                b2RigidBody* bA = fA->GetBody();
                b2RigidBody* bB = fB->GetBody();
                bool activeA = bA->IsAwake() && bA->m_type != b2_staticBody;
                bool activeB = bB->IsAwake() && bB->m_type != b2_staticBody;
                if (!activeA && !activeB)
                    continue;
                // Continuous collision only for pairs with a bullet.
                if (!bA->IsBullet() && !bB->IsBullet())
                    continue;

                float alpha0 = bA->m_sweep.alpha0;
                if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0)
                {
                    alpha0 = bB->m_sweep.alpha0;
                    bA->m_sweep.Advance(alpha0);
                }
                else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0)
                {
                    alpha0 = bA->m_sweep.alpha0;
                    bB->m_sweep.Advance(alpha0);
                }

                b2TOIInput input;
                input.proxyA.Set(fA->GetShape(), c->GetChildIndexA());
                input.proxyB.Set(fB->GetShape(), c->GetChildIndexB());
                input.sweepA = bA->m_sweep;
                input.sweepB = bB->m_sweep;
                input.tMax = 1.0f;
                b2TOIOutput output;
                b2ComputeTimeOfImpact(&output, &input);
                float beta = output.t;
                if (output.state == b2TOIOutput::e_touching)
                    alpha = b2MinF(alpha0 + (1.0f - alpha0) * beta, 1.0f);
                else
                    alpha = 1.0f;
                c->m_toi = alpha;
                c->m_flags |= b2Contact::e_toiFlag;
            }
            if (alpha < minAlpha)
            {
                minContact = c;
                minAlpha = alpha;
            }
        }

        if (minContact == nullptr || 1.0f - 10.0f * b2_epsilon < minAlpha)
        {
            m_stepComplete = true;
            break;
        }

        b2ShapeBinding* fA = minContact->GetFixtureA();
        b2ShapeBinding* fB = minContact->GetFixtureB();
        b2RigidBody* bA = fA->GetBody();
        b2RigidBody* bB = fB->GetBody();
        b2MotionSweep backup1 = bA->m_sweep;
        b2MotionSweep backup2 = bB->m_sweep;
        bA->Advance(minAlpha);
        bB->Advance(minAlpha);
        minContact->Update(m_contactManager.m_contactListener);
        minContact->m_flags &= ~b2Contact::e_toiFlag;
        ++minContact->m_toiCount;

        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            minContact->SetEnabled(false);
            bA->m_sweep = backup1;
            bB->m_sweep = backup2;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);
        island.Clear();
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);
        bA->m_flags |= b2RigidBody::e_islandFlag;
        bB->m_flags |= b2RigidBody::e_islandFlag;
        minContact->m_flags |= b2Contact::e_islandFlag;

        b2RigidBody* bodies[2] = {bA, bB};
        for (int i = 0; i < 2; ++i)
        {
            b2RigidBody* body = bodies[i];
            if (body->m_type != b2_dynamicBody)
                continue;
            for (b2ContactEdge* ce = body->m_contactList; ce; ce = ce->next)
            {
                if (island.m_bodyCount == island.m_bodyCapacity)
                    break;
                if (island.m_contactCount == island.m_contactCapacity)
                    break;
                b2Contact* contact = ce->contact;
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                b2RigidBody* other = ce->other;
                if (other->m_type == b2_dynamicBody && !body->IsBullet() && !other->IsBullet())
                    continue;
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;
                b2MotionSweep backup = other->m_sweep;
                if ((other->m_flags & b2RigidBody::e_islandFlag) == 0)
                    other->Advance(minAlpha);
                contact->Update(m_contactManager.m_contactListener);
                if (!contact->IsEnabled() || !contact->IsTouching())
                {
                    other->m_sweep = backup;
                    other->SynchronizeTransform();
                    continue;
                }
                contact->m_flags |= b2Contact::e_islandFlag;
                island.Add(contact);
                if (other->m_flags & b2RigidBody::e_islandFlag)
                    continue;
                other->m_flags |= b2RigidBody::e_islandFlag;
                if (other->m_type != b2_staticBody)
                    other->SetAwake(true);
                island.Add(other);
            }
        }

        b2TimeStep subStep;
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        island.SolveContinuous(subStep, bA->m_islandIndex, bB->m_islandIndex);

        for (int i = 0; i < island.m_bodyCount; ++i)
        {
            b2RigidBody* body = island.m_bodies[i];
            body->m_flags &= ~b2RigidBody::e_islandFlag;
            if (body->m_type != b2_dynamicBody)
                continue;
            body->SyncShapeProxies();
            for (b2ContactEdge* ce = body->m_contactList; ce; ce = ce->next)
                ce->contact->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        }
        m_contactManager.CollectNewPairs();

        if (m_subStepping)
        {
            m_stepComplete = false;
            break;
        }
    }
}

void b2PhysicsWorld::Step(float dt, int velocityIterations, int positionIterations)
{
    b2Stopwatch stepTimer;
    if (m_flags & e_newFixture)
    {
        m_contactManager.CollectNewPairs();
        m_flags &= ~e_newFixture;
    }
    m_flags |= e_locked;

    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;

    {
        b2Stopwatch timer;
        m_contactManager.Collide();
        m_profile.collide = timer.GetMilliseconds();
    }
    if (m_stepComplete && step.dt > 0.0f)
    {
        b2Stopwatch timer;
        Solve(step);
        m_profile.solve = timer.GetMilliseconds();
    }
    if (m_continuousPhysics && step.dt > 0.0f)
    {
        b2Stopwatch timer;
        SolveContinuous(step);
        m_profile.solveTOI = timer.GetMilliseconds();
    }
    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;
    if (m_flags & e_clearForces)
        ClearForces();

    // Sensor pass: triggers see the final positions.
    for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next)
    {
        if (!c->IsEnabled())
            continue;
        if (!c->m_fixtureA->m_isSensor && !c->m_fixtureB->m_isSensor)
            continue;
        b2RigidBody* bA = c->m_fixtureA->m_body;
        b2RigidBody* bB = c->m_fixtureB->m_body;
        bool activeA = bA->IsAwake() && bA->m_type != b2_staticBody;
        bool activeB = bB->IsAwake() && bB->m_type != b2_staticBody;
        if (activeA || activeB)
            c->Update(m_contactManager.m_contactListener);
    }

    m_flags &= ~e_locked;
    m_profile.step = stepTimer.GetMilliseconds();
}

void b2PhysicsWorld::ClearForces()
{
    for (b2RigidBody* body = m_bodyList; body; body = body->GetNext())
    {
        body->m_force.SetZero();
        body->m_torque = 0.0f;
    }
}

namespace
{
struct WorldQueryWrapper
{
    bool QueryCallback(int proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportShapeBinding(proxy->fixture);
    }
    const b2PairFinder* broadPhase;
    b2QueryCallback* callback;
};

struct WorldProxyQueryWrapper
{
    bool QueryCallback(int proxyId)
    {
        return callback->ReportProxy(static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId)));
    }
    const b2PairFinder* broadPhase;
    b2QueryProxyCallback* callback;
};

struct WorldRayCastWrapper
{
    float RayCastCallback(const b2RayCastInput& input, int proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        b2ShapeBinding* fixture = proxy->fixture;
        b2RayCastOutput output;
        bool hit = fixture->GetShape()->RayCast(&output, input, fixture->GetBody()->GetTransform(), proxy->childIndex);
        if (hit)
        {
            float fraction = output.fraction;
            b2Vector2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return callback->ReportShapeBinding(fixture, point, output.normal, fraction);
        }
        return input.maxFraction;
    }
    const b2PairFinder* broadPhase;
    b2RayCastCallback* callback;
};
} // namespace

void b2PhysicsWorld::QueryBounds(b2QueryCallback* callback, const b2Bounds& aabb) const
{
    WorldQueryWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2PhysicsWorld::QueryBounds(b2QueryProxyCallback* callback, const b2Bounds& aabb) const
{
    WorldProxyQueryWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2PhysicsWorld::RayCast(b2RayCastCallback* callback, const b2Vector2& point1, const b2Vector2& point2) const
{
    WorldRayCastWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    b2RayCastInput input;
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}
