#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
Collider2D* ColliderOf(b2ShapeBinding* fixture)
{
    return static_cast<Collider2D*>(fixture->GetUserData());
}

Rigidbody2D* RigidbodyOf(b2ShapeBinding* fixture)
{
    return static_cast<Rigidbody2D*>(fixture->GetBody()->GetUserData());
}

bool IsLiveAndEnabled(const Collider2D* collider)
{
    if (collider == nullptr || !collider->GetEnabled())
        return false;
    GameObject* go = collider->GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy();
}

// The rigidbody already receives for its game object, so a collider beside it gets nothing more.
bool ColliderOnBodyObject(const Rigidbody2D* rigidbody, const Collider2D* collider)
{
    return rigidbody != nullptr && rigidbody->GetGameObjectPtr() == collider->GetGameObjectPtr();
}

// As above, from what the pair's record found when it began (the collider is not read then).
bool ColliderOnBodyObject(uint8_t known, const Rigidbody2D* rigidbody, const Collider2D* collider)
{
    return known != 0 ? known == 1 : ColliderOnBodyObject(rigidbody, collider);
}

bool IsAwake(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && !rigidbody->IsSleeping();
}

void SendTo(Component* receiver, const MessageIdentifier& message, void* argument)
{
    if (receiver == nullptr)
        return;
    GameObject* go = receiver->GetGameObjectPtr();
    if (go == nullptr)
        return;
    MessageData data;
    data.data = reinterpret_cast<intptr_t>(argument);
    data.type = message.parameterType;
    go->SendMessageAny(message, data);
}
} // namespace

CollisionPairKey CollisionPairKey::Make(const Collider2D* a, const Collider2D* b)
{
    return Make(a, a->GetInstanceID(), b, b->GetInstanceID());
}

CollisionPairKey CollisionPairKey::Make(const Collider2D* a, int32_t idA, const Collider2D* b, int32_t idB)
{
    CollisionPairKey key;
    const bool swap = idB < idA;
    key.first = swap ? b : a;
    key.second = swap ? a : b;
    key.firstID = swap ? idB : idA;
    key.secondID = swap ? idA : idB;
    return key;
}

CollisionListener2D::CollisionListener2D() : m_Pairs(kMemPhysics2D), m_Reports(kMemPhysics2D)
{
}

CollisionListener2D::~CollisionListener2D()
{
}

void CollisionListener2D::OnContactBegin(b2Contact* contact)
{
    // Effector hooks: no effector kind exists, so a collider's effector is always null.
    b2ShapeBinding* fixtureA = contact->GetFixtureA();
    b2ShapeBinding* fixtureB = contact->GetFixtureB();
    Collider2D* colliderA = ColliderOf(fixtureA);
    Collider2D* colliderB = ColliderOf(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    const CollisionPairKey key = CollisionPairKey::Make(colliderA, colliderB);
    Collision2DRecord* record = m_Pairs.Find(key);
    int32_t state = Collision2DRecord::kEntered;
    if (record != nullptr)
    {
        if (record->state == Collision2DRecord::kEntered || record->state == Collision2DRecord::kStaying)
        {
            ++record->contactCount;
            record->enabled = contact->IsEnabled() ? 1 : 0;
            return;
        }
        // A rebuilt collider that touches again continues its pair.
        if (record->state == Collision2DRecord::kRecheck)
            state = Collision2DRecord::kStaying;
    }
    else
        record = &m_Pairs.Insert(key, Collision2DRecord()).first->value;
    if (state == Collision2DRecord::kEntered)
        record->reported = 0;
    record->enabled = contact->IsEnabled() ? 1 : 0;
    record->contactCount = 1;
    record->rigidbodyA = RigidbodyOf(fixtureA);
    record->rigidbodyB = RigidbodyOf(fixtureB);
    record->colliderA = colliderA;
    record->colliderB = colliderB;
    record->colliderOnBodyObjectA = ColliderOnBodyObject(record->rigidbodyA, colliderA) ? 1 : 2;
    record->colliderOnBodyObjectB = ColliderOnBodyObject(record->rigidbodyB, colliderB) ? 1 : 2;
    record->sideA = 0;
    record->state = state;
    record->trigger = (fixtureA->IsSensor() || fixtureB->IsSensor()) ? 1 : 0;
    record->pointCount = 0;
    record->relativeVelocity[0] = record->relativeVelocity[1] = 0;
}

void CollisionListener2D::BeforeSolve(b2Contact* contact, const b2ContactManifold*)
{
    if ((contact->m_flags & b2Contact::e_persistentDisableFlag) != 0)
        contact->SetEnabled(false);
    b2ShapeBinding* fixtureA = contact->GetFixtureA();
    b2ShapeBinding* fixtureB = contact->GetFixtureB();
    Collider2D* colliderA = ColliderOf(fixtureA);
    Collider2D* colliderB = ColliderOf(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // Called for every touching contact on every step: the fixtures (read already) carry the
    // instance identifiers, which spares a read of each collider.
    Collision2DRecord* record =
        m_Pairs.Find(CollisionPairKey::Make(colliderA, fixtureA->GetUserID(), colliderB, fixtureB->GetUserID()));
    if (record == nullptr)
        return;
    record->enabled = contact->IsEnabled() ? 1 : 0;
    if (record->state != Collision2DRecord::kEntered && record->state != Collision2DRecord::kStaying &&
        record->state != Collision2DRecord::kRecheck)
        return;
    const b2ContactManifold* manifold = contact->GetManifold();
    b2WorldContactManifold world;
    contact->GetWorldManifold(&world);
    record->pointCount = manifold->pointCount;
    record->normal[0] = world.normal.x;
    record->normal[1] = world.normal.y;
    for (int i = 0; i < b2_maxManifoldPoints; ++i)
    {
        record->points[i][0] = world.points[i].x;
        record->points[i][1] = world.points[i].y;
        record->separations[i] = world.separations[i];
    }
    // The ground body never moves, so a side without a rigidbody reads as standing still.
    const b2Vector2 p = world.points[0];
    const b2Vector2 vA = fixtureA->GetBody()->GetLinearVelocityFromWorldPoint(p);
    const b2Vector2 vB = fixtureB->GetBody()->GetLinearVelocityFromWorldPoint(p);
    record->relativeVelocity[0] = vB.x - vA.x;
    record->relativeVelocity[1] = vB.y - vA.y;
}

void CollisionListener2D::OnContactEnd(b2Contact* contact)
{
    contact->m_flags &= ~static_cast<uint32_t>(b2Contact::e_persistentDisableFlag);
    contact->SetEnabled(true);
    Collider2D* colliderA = ColliderOf(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOf(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    Collision2DRecord* record = m_Pairs.Find(CollisionPairKey::Make(colliderA, colliderB));
    if (record == nullptr)
        return;
    if (--record->contactCount != 0)
        return;
    if (IsLiveAndEnabled(colliderA) && IsLiveAndEnabled(colliderB))
    {
        if (record->state != Collision2DRecord::kDropped && record->state != Collision2DRecord::kRecheck)
            record->state = record->reported ? Collision2DRecord::kExited : Collision2DRecord::kEnteredAndExited;
    }
    else
        record->state = Collision2DRecord::kDropped;
}

void CollisionListener2D::ReportCollisions()
{
    m_Reports.clear();
    for (auto& bucket : m_Pairs)
    {
        Collision2DRecord& record = bucket.value;
        switch (record.state)
        {
            case Collision2DRecord::kEnteredAndExited:
            {
                Collision2DRecord enter = record;
                enter.state = Collision2DRecord::kEntered;
                m_Reports.push_back(enter);
                record.state = Collision2DRecord::kExited;
                m_Reports.push_back(record);
                m_Pairs.Erase(bucket.key);
                break;
            }
            case Collision2DRecord::kRecheck:
                record.state = Collision2DRecord::kExited;
                m_Reports.push_back(record);
                m_Pairs.Erase(bucket.key);
                break;
            case Collision2DRecord::kExited:
                m_Reports.push_back(record);
                m_Pairs.Erase(bucket.key);
                break;
            case Collision2DRecord::kEntered:
            case Collision2DRecord::kStaying:
                record.reported = 1;
                // A stay between sleeping bodies, or between colliders without bodies, is quiet.
                if (record.state == Collision2DRecord::kEntered || IsAwake(record.rigidbodyA) ||
                    IsAwake(record.rigidbodyB))
                    m_Reports.push_back(record);
                record.state = Collision2DRecord::kStaying;
                break;
            default: m_Pairs.Erase(bucket.key); break;
        }
    }
    // Callbacks may mark records (by index, never by pointer: nothing is appended meanwhile).
    Physics2DSettings* settings = GetPhysics2DSettings();
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    for (size_t i = 0; i < m_Reports.size(); ++i)
        DeliverRecord(i, changeStops);
    // Emptied, its block kept for the next step's delivery: a step's report list is about the
    // same size as the last one's.
    m_Reports.clear();
}

void CollisionListener2D::DeliverRecord(size_t index, bool changeStops)
{
    const Collision2DRecord snapshot = m_Reports[index];
    const bool trigger = snapshot.trigger != 0;
    const MessageIdentifier* message;
    if (snapshot.state == Collision2DRecord::kEntered)
        message = trigger ? &kOnTriggerEnter2D : &kOnCollisionEnter2D;
    else if (snapshot.state == Collision2DRecord::kExited)
        message = trigger ? &kOnTriggerExit2D : &kOnCollisionExit2D;
    else
        message = trigger ? &kOnTriggerStay2D : &kOnCollisionStay2D;
    struct Receiver
    {
        Component* component;
        bool sideA;
    };
    Receiver receivers[4];
    int count = 0;
    receivers[count++] = {snapshot.rigidbodyA, true};
    if (!ColliderOnBodyObject(snapshot.colliderOnBodyObjectA, snapshot.rigidbodyA, snapshot.colliderA))
        receivers[count++] = {snapshot.colliderA, true};
    receivers[count++] = {snapshot.rigidbodyB, false};
    if (!ColliderOnBodyObject(snapshot.colliderOnBodyObjectB, snapshot.rigidbodyB, snapshot.colliderB))
        receivers[count++] = {snapshot.colliderB, false};

    bool first = true;
    for (int i = 0; i < count; ++i)
    {
        if (receivers[i].component == nullptr)
            continue;
        if (!first && changeStops)
        {
            const int32_t state = m_Reports[index].state;
            if (state == Collision2DRecord::kDropped || state == Collision2DRecord::kRecheck)
                return;
        }
        first = false;
        Collision2DRecord& record = m_Reports[index];
        record.sideA = receivers[i].sideA ? 1 : 0;
        void* argument = trigger ? static_cast<void*>(receivers[i].sideA ? snapshot.colliderB : snapshot.colliderA)
                                 : static_cast<void*>(&record);
        SendTo(receivers[i].component, *message, argument);
    }
    m_Reports[index].sideA = 0;
}

void CollisionListener2D::MarkPairsOfCollider(const Collider2D* collider, int32_t state)
{
    for (auto& bucket : m_Pairs)
        if (bucket.value.state != Collision2DRecord::kDropped &&
            (bucket.key.first == collider || bucket.key.second == collider))
            bucket.value.state = state;
    for (Collision2DRecord& record : m_Reports)
        if (record.colliderA == collider || record.colliderB == collider)
            record.state = Collision2DRecord::kDropped;
}

void CollisionListener2D::RemovePairsOfCollider(const Collider2D* collider)
{
    for (auto& bucket : m_Pairs)
        if (bucket.key.first == collider || bucket.key.second == collider)
            m_Pairs.Erase(bucket.key);
    for (Collision2DRecord& record : m_Reports)
        if (record.colliderA == collider || record.colliderB == collider)
            record.state = Collision2DRecord::kDropped;
}

void CollisionListener2D::RemovePairsOfRigidbody(const Rigidbody2D* rigidbody)
{
    for (auto& bucket : m_Pairs)
        if (bucket.value.rigidbodyA == rigidbody || bucket.value.rigidbodyB == rigidbody)
            m_Pairs.Erase(bucket.key);
    for (Collision2DRecord& record : m_Reports)
        if (record.rigidbodyA == rigidbody || record.rigidbodyB == rigidbody)
            record.state = Collision2DRecord::kDropped;
}

namespace
{
CollisionListener2D::ConvertFunction* s_ConvertToCollision2D = nullptr;
}

void CollisionListener2D::SetConvertToCollision2DFunction(ConvertFunction* function)
{
    s_ConvertToCollision2D = function;
}

void* CollisionListener2D::ConvertToCollision2D(const Collision2DRecord& record)
{
    return s_ConvertToCollision2D != nullptr ? s_ConvertToCollision2D(record) : nullptr;
}
