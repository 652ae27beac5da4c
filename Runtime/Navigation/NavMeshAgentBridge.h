#pragma once
// The navigation side of agents and off-mesh links. An agent puts a game object into the crowd
// as a member and takes the member's motion back onto its transform every frame; an off-mesh
// link joins two transforms by an off-mesh connection and keeps it in step with them. The
// components themselves live elsewhere: they implement the two interfaces below, register with
// the navigation manager, and the manager calls the operations here.
//
//     class MyAgent : public Behaviour, public NavMeshAgentInterface { ... };
//     manager->RegisterAgent(agent);                  // CreateMember at the next load
//     uint32_t bits = NavMeshAgentBridge::WriteBack(*manager->GetCrowd(), *agent, dt);

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/Crowd.h"

class NavMeshManager;
class Transform;

struct NavMeshAgentSettings
{
    float radius = 0.5f;
    float height = 2.0f;
    float baseOffset = 0.0f; // from the transform origin down to the feet
    float speed = 3.5f;
    float angularSpeed = 120.0f; // degrees per second
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    int32_t avoidanceType = 4; // 0-4; 0 turns avoidance off
    uint32_t areaMask = 0xFFFFFFFFu;
    int32_t avoidancePriority = 50; // 0-99, smaller is more important
    bool autoTraverseOffMeshLink = true;
    bool autoBraking = true;
    bool autoRepath = true;
    bool updatePosition = true;
    bool updateRotation = true;
};

class NavMeshAgentInterface
{
public:
    virtual ~NavMeshAgentInterface() = default;
    virtual const NavMeshAgentSettings& GetAgentSettings() const = 0;
    virtual Transform* GetAgentTransform() const = 0;
    // The component's and its game object's instance identifiers (for messages).
    virtual int32_t GetAgentInstanceID() const = 0;
    virtual int32_t GetAgentGameObjectInstanceID() const = 0;
    // Delivers the transform change the write-back made. The manager calls it after every
    // write-back job has finished, with the agents' own handling switched off.
    virtual void SendAgentTransformChanged(uint32_t bits);

    int32_t memberHandle = -1;
    float yaw = 1.0f / 0.0f; // +infinity: not yet taken from the transform
    bool registered = false; // set by the manager's registry
};

// True except while the manager delivers the write-back's transform notifications: an agent's
// own transform-changed handler ignores those (the change came from its own member).
bool IsNavMeshAgentTransformHandlingEnabled();
void SetNavMeshAgentTransformHandlingEnabled(bool enabled);

class NavMeshLinkInterface
{
public:
    virtual ~NavMeshLinkInterface() = default;
    virtual Transform* GetStartTransform() const = 0;
    virtual Transform* GetEndTransform() const = 0;
    virtual int32_t GetLinkInstanceID() const = 0;
    // Active in the hierarchy and enabled.
    virtual bool IsLinkActiveAndEnabled() const = 0;

    dtPolyHandle linkHandle = 0;
    Vector3f cachedStart = Vector3f(0, 0, 0);
    Vector3f cachedEnd = Vector3f(0, 0, 0);
    float linkRadius = 0.0f;
    float costOverride = -1.0f;
    int32_t area = 0;
    bool autoUpdate = false;
    bool needsRefresh = true;
    bool bidirectional = true;
    bool activated = true;
};

namespace NavMeshAgentBridge
{
// Change bits of WriteBack.
constexpr uint32_t kPositionWritten = 1;
constexpr uint32_t kRotationWritten = 2;

CrowdMemberParams MakeParams(const NavMeshAgentInterface& agent);
// Feet position: the transform's mapping of (0, -base offset, 0).
Vector3f FeetPosition(const NavMeshAgentInterface& agent);
void CreateMember(NavMeshManager& manager, NavMeshAgentInterface& agent);
void RemoveMember(NavMeshManager& manager, NavMeshAgentInterface& agent);
dtPolyHandle GetLinkReference(const NavMeshManager& manager, const NavMeshAgentInterface& agent);
void SetLinkReference(NavMeshManager& manager, NavMeshAgentInterface& agent, dtPolyHandle reference);
uint32_t WriteBack(const Crowd& crowd, NavMeshAgentInterface& agent, float dt);

void Refresh(NavMeshManager& manager, NavMeshLinkInterface& link);
void Update(NavMeshManager& manager, NavMeshLinkInterface& link);
bool HasMoved(const NavMeshLinkInterface& link);
void Remove(NavMeshManager& manager, NavMeshLinkInterface& link);
} // namespace NavMeshAgentBridge
