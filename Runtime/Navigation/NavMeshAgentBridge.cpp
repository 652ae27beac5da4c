#include "Runtime/Navigation/NavMeshAgentBridge.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"

namespace
{
std::atomic<bool> s_AgentTransformHandling{true};
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPiF = 3.14159265358979323846f;

void LogWithContext(const char* text, uint32_t mode, int32_t instanceID)
{
    LogMessage(text, 0, __FILE__, __LINE__, mode, instanceID);
}
} // namespace

bool IsNavMeshAgentTransformHandlingEnabled()
{
    return s_AgentTransformHandling.load();
}

void SetNavMeshAgentTransformHandlingEnabled(bool enabled)
{
    s_AgentTransformHandling.store(enabled);
}

void NavMeshAgentInterface::SendAgentTransformChanged(uint32_t bits)
{
    if (Transform* transform = GetAgentTransform())
        transform->SendTransformChanged(bits);
}

namespace NavMeshAgentBridge
{
CrowdMemberParams MakeParams(const NavMeshAgentInterface& agent)
{
    const NavMeshAgentSettings& s = agent.GetAgentSettings();
    Vector3f scale(1, 1, 1);
    if (const Transform* transform = agent.GetAgentTransform())
        scale = transform->GetWorldScaleLossy();
    const float h = std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float v = std::fabs(scale.y);
    CrowdMemberParams p = {};
    p.radius = std::max(s.radius * h, 1e-5f);
    p.height = std::max(s.height * v, 1e-5f);
    p.maxAcceleration = s.acceleration;
    p.maxSpeed = s.speed;
    p.stoppingDistance = s.stoppingDistance;
    p.areaMask = s.areaMask;
    p.priority = uint8_t(99 - std::min(99, std::max(0, s.avoidancePriority)));
    p.options =
        uint8_t((s.avoidanceType != 0 ? kCrowdAvoidance : 0) | (s.autoTraverseOffMeshLink ? kCrowdTraverseLinks : 0) |
                (s.autoBraking ? kCrowdBraking : 0) | (s.autoRepath ? kCrowdReplan : 0));
    p.avoidanceType = uint8_t(std::min(4, std::max(0, s.avoidanceType)));
    return p;
}

Vector3f FeetPosition(const NavMeshAgentInterface& agent)
{
    const Transform* transform = agent.GetAgentTransform();
    const Vector3f local(0, -agent.GetAgentSettings().baseOffset, 0);
    return transform != nullptr ? transform->TransformPoint(local) : local;
}

void CreateMember(NavMeshManager& manager, NavMeshAgentInterface& agent)
{
    if (!IsWorldPlaying() || !agent.registered)
        return;
    Crowd* crowd = manager.GetCrowd();
    if (manager.GetInternalNavMesh() == nullptr || crowd == nullptr)
    {
        LogWarningMessage("Failed to create agent because there is no valid NavMesh");
        return;
    }
    int32_t handle = -1;
    if (!crowd->AddMember(FeetPosition(agent), MakeParams(agent), handle))
    {
        LogWithContext("Failed to create agent because it is not close enough to the NavMesh", kLogModeWarning,
                       agent.GetAgentInstanceID());
        agent.memberHandle = -1;
        return;
    }
    agent.memberHandle = handle;
    agent.yaw = 1.0f / 0.0f;
    float costs[32];
    const NavMeshProjectSettings* settings = GetNavMeshProjectSettings();
    for (uint32_t i = 0; i < 32; ++i)
        costs[i] = settings != nullptr ? settings->GetAreaCost(i) : 1.0f;
    crowd->SetAreaCosts(handle, costs, 32);
}

void RemoveMember(NavMeshManager& manager, NavMeshAgentInterface& agent)
{
    if (agent.memberHandle == -1)
        return;
    if (manager.GetCrowd() != nullptr)
        manager.GetCrowd()->RemoveMember(agent.memberHandle);
    agent.memberHandle = -1;
}

dtPolyHandle GetLinkReference(const NavMeshManager& manager, const NavMeshAgentInterface& agent)
{
    if (manager.GetCrowd() == nullptr)
        return 0;
    const LinkTraversal* link = manager.GetCrowd()->GetLinkTraversal(agent.memberHandle);
    return link != nullptr ? link->reference : 0;
}

void SetLinkReference(NavMeshManager& manager, NavMeshAgentInterface& agent, dtPolyHandle reference)
{
    if (manager.GetCrowd() != nullptr)
        manager.GetCrowd()->SetLinkReference(agent.memberHandle, reference);
}

uint32_t WriteBack(const Crowd& crowd, NavMeshAgentInterface& agent, float dt)
{
    const CrowdMember* member = crowd.GetMember(agent.memberHandle);
    Transform* transform = agent.GetAgentTransform();
    if (member == nullptr || transform == nullptr)
        return 0;
    const NavMeshAgentSettings& s = agent.GetAgentSettings();
    uint32_t bits = 0;
    if (s.updatePosition)
    {
        const Vector3f origin = transform->GetPosition();
        const Vector3f feet = transform->TransformPoint(Vector3f(0, -s.baseOffset, 0));
        transform->SetPositionWithoutNotification(member->position - (feet - origin));
        bits |= kPositionWritten;
    }
    if (s.updateRotation)
    {
        if (std::isinf(agent.yaw) && agent.yaw > 0)
            agent.yaw = QuaternionToEuler(transform->GetRotation(), kRotationOrderDefault).y;
        const Vector3f& v = member->velocity;
        const float speed2 = v.x * v.x + v.z * v.z;
        if (speed2 > 0.001f)
        {
            const float target = std::atan2(v.x, v.z);
            float delta = std::fmod(target - agent.yaw, kTwoPi);
            if (delta > kPiF)
                delta -= kTwoPi;
            else if (delta <= -kPiF)
                delta += kTwoPi;
            const float step =
                std::min(s.angularSpeed * kTwoPi / 360.0f, (std::sqrt(speed2) + 1.0f) * std::fabs(delta)) * dt;
            agent.yaw += (delta < 0 ? -1.0f : 1.0f) * std::min(step, std::fabs(delta));
        }
        transform->SetRotationWithoutNotification(EulerToQuaternion(Vector3f(0, agent.yaw, 0), kRotationOrderDefault));
        bits |= kRotationWritten;
    }
    return bits;
}

void Remove(NavMeshManager& manager, NavMeshLinkInterface& link)
{
    if (link.linkHandle == 0)
        return;
    manager.RemoveOffMeshLink(link.linkHandle);
    link.linkHandle = 0;
}

void Refresh(NavMeshManager& manager, NavMeshLinkInterface& link)
{
    if (!link.IsLinkActiveAndEnabled())
        return;
    Remove(manager, link);
    const Transform* start = link.GetStartTransform();
    const Transform* end = link.GetEndTransform();
    if (start != nullptr && end != nullptr && link.area != 1)
    {
        const Vector3f s = start->GetPosition(), e = end->GetPosition();
        const float sp[3] = {s.x, s.y, s.z}, ep[3] = {e.x, e.y, e.z};
        link.linkHandle =
            manager.AddOffMeshLink(sp, ep, link.GetLinkInstanceID(), link.bidirectional ? 1 : 0, uint8_t(link.area));
        if (link.linkHandle != 0)
        {
            manager.SetOffMeshLinkCostOverride(link.linkHandle, link.costOverride);
            manager.SetOffMeshLinkActivated(link.linkHandle, link.activated ? 1 : 0);
            const dtOffMeshLink* made = manager.GetInternalNavMesh()->offMeshLinkFromHandle(link.linkHandle);
            if (made != nullptr)
            {
                link.cachedStart =
                    Vector3f(made->ends[0].snappedPos[0], made->ends[0].snappedPos[1], made->ends[0].snappedPos[2]);
                link.cachedEnd =
                    Vector3f(made->ends[1].snappedPos[0], made->ends[1].snappedPos[1], made->ends[1].snappedPos[2]);
                link.linkRadius = made->radius;
            }
        }
        else
        {
            link.cachedStart = s;
            link.cachedEnd = e;
        }
    }
    link.needsRefresh = false;
}

bool HasMoved(const NavMeshLinkInterface& link)
{
    const Transform* start = link.GetStartTransform();
    const Transform* end = link.GetEndTransform();
    if (start == nullptr || end == nullptr)
        return false;
    const float r2 = link.linkRadius * link.linkRadius;
    const Vector3f ds = start->GetPosition() - link.cachedStart, de = end->GetPosition() - link.cachedEnd;
    return Dot(ds, ds) > r2 || Dot(de, de) > r2;
}

void Update(NavMeshManager& manager, NavMeshLinkInterface& link)
{
    if (link.needsRefresh || (link.autoUpdate && HasMoved(link)))
        Refresh(manager, link);
}
} // namespace NavMeshAgentBridge
