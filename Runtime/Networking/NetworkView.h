#pragma once
// NetworkView: the component that gives a game object its identity on the legacy network. It
// carries the view identifier every peer agrees on, names the component whose state is kept in
// step (the observed one: a transform, or a script with "OnSerializeNetworkView"), belongs to
// one of 32 groups and keeps per-player scope and initial-state bits by connection index.
//
//     NetworkView* view = go->QueryComponent<NetworkView>();
//     view->SetViewID(net.AllocateViewID());
//     view->SetObserved(go->QueryComponent<Transform>());
//
// Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Kits/NetworkingKit/BitStream.h"
#include "Kits/NetworkingKit/Types.h"
#include "Runtime/Networking/BitSet.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <cstdint>
#include <vector>

class StatePacker;
struct NetworkMessageInfo;

class NetworkView : public Behaviour
{
    QUELLIN_OBJECT_CLASS(NetworkView, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum Synchronization
    {
        kSyncOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,
    };

    NetworkView(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NetworkView() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    void AssignSceneViewID();
    Component* GetObserved() const;
    void SetObserved(Component* component);
    // Observes the game object's transform when nothing valid is observed.
    void SetDefaultObserved();
    int32_t GetGroup() const { return m_Group; }
    void SetGroup(int32_t group) { m_Group = group & 31; }
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode);
    const netkit::Address& GetOwnerAddress() const { return m_OwnerAddress; }
    void ClearOwnerAddressWord() { m_OwnerAddress.binaryAddress = 0; }

    bool IsInScope(uint32_t connectionIndex);
    void SetScope(uint32_t connectionIndex, bool inScope);
    bool HasInitialStateSent(uint32_t connectionIndex) const { return m_InitialStateSent.Test(connectionIndex); }
    void SetInitialStateSent(uint32_t connectionIndex, bool sent);
    void ClearInitialStateSent() { m_InitialStateSent.Clear(); }
    bool HasReceivedInitialState() const { return m_ReceivedInitialState; }
    void SetReceivedInitialState(bool received) { m_ReceivedInitialState = received; }
    std::vector<uint8_t>& LastSentState() { return m_LastSentState; }
    std::vector<uint8_t>& LastReceivedState() { return m_LastReceivedState; }

    // Clears the stream and writes the state message (the proxy byte when a client goes through
    // a proxy, the time stamp, the message type, the identifier) and the observed values.
    // Answers whether any value went onto the stream as changed.
    bool PackState(netkit::BitStream& stream, const uint8_t* previousState, int previousSize,
                   std::vector<uint8_t>* newState, uint8_t messageType);
    // Unpacks a received state into the observed component.
    void UnpackState(StatePacker& packer, const NetworkMessageInfo& info);

    // A call of `name` on this view's scripts: mode & 3 picks the receivers (0 the server, 1 the
    // others, 2 everybody, 3 the player `target`), 4 buffers it for late joiners.
    bool RPC(const char* name, int mode, int target, const netkit::BitStream& arguments);

    // The observed serializers; each answers the packer's changed flag.
    static bool PackTransformState(Component& transform, StatePacker& packer);
    static bool UnpackTransformState(Component& transform, StatePacker& packer);

private:
    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    netkit::Address m_OwnerAddress;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    ConnectionBitSet m_InitialStateSent;
    ConnectionBitSet m_Scope;
    bool m_ReceivedInitialState = false;
    bool m_InManagerList = false;
    bool m_InAllViews = false;
};

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", 0x10);
}

void RegisterClass_NetworkView();
