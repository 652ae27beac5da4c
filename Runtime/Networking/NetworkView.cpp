#include "Runtime/Networking/NetworkView.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(NetworkView, 148, "")
IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

NetworkView::NetworkView(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_OwnerAddress.binaryAddress = 0;
    m_OwnerAddress.port = 0xFFFF;
    m_OwnerAddress.systemIndex = 0xFFFF;
}

NetworkView::~NetworkView() = default;

void NetworkView::CleanupBeforeDestroy()
{
    if (NetworkManager* net = GetNetworkManager())
    {
        net->RemoveFromAllViews(this);
        net->RemoveFromManagerLists(this);
    }
    m_InManagerList = false;
    m_InAllViews = false;
    Super::CleanupBeforeDestroy();
}

void NetworkView::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    NetworkManager* net = GetNetworkManager();
    if (net == nullptr)
        return;
    net->AddToAllViews(this);
    m_InAllViews = true;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
        AssignSceneViewID();
    if ((mode & 1) != 0 && m_ViewID.type == NetworkViewID::kScene)
        m_ViewID.levelPrefix = static_cast<uint32_t>(net->GetLevelPrefix());
}

void NetworkView::AssignSceneViewID()
{
    // Scene identifiers are settled while the world is not playing (a scene being made).
    if (IsWorldPlayingThisFrame())
        return;
    NetworkManager* net = GetNetworkManager();
    if (net == nullptr)
        return;
    if (m_ViewID.id != 0 || m_ViewID.levelPrefix != 0 || m_ViewID.type != 0)
        m_ViewID = net->ValidateSceneViewID(this, m_ViewID);
    else
    {
        net->NetworkLog(this, "Allocating scene view ID to new object");
        m_ViewID = net->AllocateSceneViewID();
    }
}

void NetworkView::AddToManager()
{
    NetworkManager* net = GetNetworkManager();
    if (net == nullptr)
        return;
    if (m_StateSynchronization != kSyncOff)
        net->AddSyncedView(this);
    else
        net->AddUnsyncedView(this);
    m_InManagerList = true;
}

void NetworkView::RemoveFromManager()
{
    if (NetworkManager* net = GetNetworkManager())
        net->RemoveFromManagerLists(this);
    m_InManagerList = false;
}

void NetworkView::SetStateSynchronization(int32_t mode)
{
    m_StateSynchronization = mode;
    if (m_InManagerList)
        AddToManager();
}

Component* NetworkView::GetObserved() const
{
    return m_Observed.Resolve();
}

void NetworkView::SetObserved(Component* component)
{
    m_Observed = PPtr<Component>(component);
}

void NetworkView::SetDefaultObserved()
{
    if (m_Observed.Resolve() != nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    m_Observed = PPtr<Component>(go->QueryComponent<Transform>());
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* net = GetNetworkManager();
    if (net != nullptr)
    {
        net->NetworkLogVerbose(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                               m_ViewID.ToString().c_str(), id.ToString().c_str());
        const int owner = net->FindOwner(id);
        if (owner == net->GetPlayerID())
            m_OwnerAddress = net->GetPeer().GetInternalID(netkit::kUnassignedAddress, 0);
        else if (net->IsServer())
        {
            m_OwnerAddress = netkit::kUnassignedAddress;
            for (const NetworkManager::PlayerRecord& record : net->GetPlayers())
                if (record.playerIndex == owner)
                    m_OwnerAddress = record.address;
        }
        else
            m_OwnerAddress.binaryAddress = 0;
        const uint32_t count = net->GetUsedInitIndices().Count();
        if (count == 0)
            m_Scope.Clear();
        else
            m_Scope.Resize(count, true);
    }
    m_ViewID = id;
}

bool NetworkView::IsInScope(uint32_t connectionIndex)
{
    if (connectionIndex < m_Scope.Count())
        return m_Scope.Test(connectionIndex);
    SetScope(connectionIndex, true);
    return true;
}

void NetworkView::SetScope(uint32_t connectionIndex, bool inScope)
{
    NetworkManager* net = GetNetworkManager();
    const char* word = inScope ? "in" : "out of";
    if (connectionIndex < m_Scope.Count())
    {
        m_Scope.Set(connectionIndex, inScope);
        if (net != nullptr)
            net->NetworkLog(this, "Scope index %u is now %s scope for %s", connectionIndex, word,
                            m_ViewID.ToString().c_str());
        return;
    }
    m_Scope.Resize(connectionIndex + 1, false);
    m_Scope.Set(connectionIndex, inScope);
    if (net != nullptr)
        net->NetworkLog(this, "New scope index %u is now %s scope for %s", connectionIndex, word,
                        m_ViewID.ToString().c_str());
}

void NetworkView::SetInitialStateSent(uint32_t connectionIndex, bool sent)
{
    if (connectionIndex < m_InitialStateSent.Count())
    {
        m_InitialStateSent.Set(connectionIndex, sent);
        if (NetworkManager* net = GetNetworkManager())
            net->NetworkLog(this, "Initial state being sent to index %u", connectionIndex);
        return;
    }
    if (!sent)
        return;
    m_InitialStateSent.Resize(connectionIndex + 1, false);
    m_InitialStateSent.Set(connectionIndex, true);
}

namespace
{
// The observed kinds that live in modules above this one, known by their class names.
bool IsOfClass(const Component& component, const char* className)
{
    TypeManager* types = TypeManager::GetPtr();
    const RTTI* type = types != nullptr ? types->ClassNameToRTTI(className, false) : nullptr;
    return type != nullptr && component.IsDerivedFrom(type);
}

bool SerializeRigidbodyState(Component& component, StatePacker& packer)
{
    IPhysics* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return false;
    // Rigidbody's component part is its start (single inheritance from Component).
    Rigidbody& body = reinterpret_cast<Rigidbody&>(component);
    BodyState state;
    physics->GetBodyState(body, state);
    packer.Serialize(state.position, 1e-5f);
    packer.Serialize(state.rotation, 1e-4f);
    packer.Serialize(state.velocity, 1e-5f);
    packer.Serialize(state.angularVelocity, 1e-5f);
    if (packer.IsReading())
        physics->SetBodyState(body, state);
    return packer.HasChanged();
}

bool SerializeAnimationState(Component& component, StatePacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    const int32_t count = provider->GetStateCount(component);
    if (count <= 0)
        return packer.HasChanged();
    std::vector<AnimationStateForNetwork> states(static_cast<size_t>(count));
    provider->GetStates(component, states.data(), count);
    for (AnimationStateForNetwork& state : states)
    {
        packer.Serialize(state.enabled);
        packer.Serialize(state.weight, 0.01f);
        packer.Serialize(state.time, 0.01f);
    }
    if (packer.IsReading())
        provider->SetStates(component, states.data(), count);
    return packer.HasChanged();
}
} // namespace

bool NetworkView::PackTransformState(Component& component, StatePacker& packer)
{
    Transform& transform = static_cast<Transform&>(component);
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, 1e-5f);
    packer.Serialize(rotation, 1e-4f);
    packer.Serialize(scale, 1e-5f);
    return packer.HasChanged();
}

bool NetworkView::UnpackTransformState(Component& component, StatePacker& packer)
{
    Transform& transform = static_cast<Transform&>(component);
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, 1e-5f);
    packer.Serialize(rotation, 1e-4f);
    packer.Serialize(scale, 1e-5f);
    transform.SetLocalTRS(position, rotation, scale);
    return packer.HasChanged();
}

bool NetworkView::PackState(netkit::BitStream& stream, const uint8_t* previousState, int previousSize,
                            std::vector<uint8_t>* newState, uint8_t messageType)
{
    stream.Reset();
    NetworkManager* net = GetNetworkManager();
    Component* observed = GetObserved();
    if (net != nullptr && net->IsUsingProxy() && net->IsClient())
        stream.Write(static_cast<uint8_t>(NetworkManager::kProxyInitHeader));
    stream.Write(static_cast<uint8_t>(netkit::kMsgTimestamp));
    stream.Write(static_cast<uint64_t>(netkit::TimeMs()));
    stream.Write(messageType);
    WriteCompressedViewID(m_ViewID, stream);
    if (observed == nullptr)
        return false;
    StatePacker packer(stream, newState, previousState, previousSize, false);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    const NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    if (IsOfClass(*observed, "Rigidbody"))
        return SerializeRigidbodyState(*observed, packer);
    if (observed->IsDerivedFrom<Transform>())
        return PackTransformState(*observed, packer);
    if (IsOfClass(*observed, "Animation"))
        return SerializeAnimationState(*observed, packer);
    if (bridge != nullptr && bridge->isScript != nullptr && bridge->isScript(*observed))
    {
        GameObject* go = observed->GetGameObjectPtr();
        if (go != nullptr && go->IsActiveInHierarchy() && bridge->serializeScriptState != nullptr)
            bridge->serializeScriptState(*observed, packer, info);
        return packer.HasChanged();
    }
    LogMessage((std::string("Network View synchronization of  ") + observed->GetClassName() +
                " is not supported. Pack the state manually from a script.")
                   .c_str(),
               0, "", 0, kLogModeError, GetInstanceID());
    return false;
}

void NetworkView::UnpackState(StatePacker& packer, const NetworkMessageInfo& info)
{
    Component* observed = GetObserved();
    if (observed == nullptr)
    {
        LogInfoMessage("Receiving state for an object whose network view exists but the observed object no longer "
                       "exists");
        return;
    }
    if (IsOfClass(*observed, "Rigidbody"))
    {
        SerializeRigidbodyState(*observed, packer);
        return;
    }
    if (observed->IsDerivedFrom<Transform>())
    {
        UnpackTransformState(*observed, packer);
        return;
    }
    if (IsOfClass(*observed, "Animation"))
    {
        SerializeAnimationState(*observed, packer);
        return;
    }
    const NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    if (bridge != nullptr && bridge->isScript != nullptr && bridge->isScript(*observed))
    {
        GameObject* go = observed->GetGameObjectPtr();
        if (go != nullptr && go->IsActiveInHierarchy() && bridge->serializeScriptState != nullptr)
            bridge->serializeScriptState(*observed, packer, info);
        return;
    }
    LogMessage("Network View synchronization error. Received packet but the observed class is not supported as a "
               "synchronization type",
               0, "", 0, kLogModeError, GetInstanceID());
}

bool NetworkView::RPC(const char* name, int mode, int target, const netkit::BitStream& arguments)
{
    NetworkManager* net = GetNetworkManager();
    return net != nullptr && net->SendRPC(*this, name, mode, target, arguments);
}
