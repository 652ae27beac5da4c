#pragma once
// Component: base of everything attached to a game object (transforms, renderers, behaviours,
// ...). It holds its owning game object, set and cleared by the game object's list operations,
// and the virtual operations through which the game object talks to its components.
//
//     class Hull : public Component
//     {
//         QUELLIN_OBJECT_CLASS(Hull, Component)
//     public:
//         Hull(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
//         void Deactivate(int32_t mode) override;       // the game object is being deactivated
//     };
//
//     if (GameObject* owner = hull->GetGameObjectPtr()) ...
//     hull->SendMessageAny(kOnLayersChanged, data);    // to every component of the owner

#include <cstdint>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class GameObject;
struct MessageIdentifier;
struct MessageData;

class Component : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Transfer flag: the links between game objects, components and transforms are skipped
    // (data copied onto an existing object keeps that object's place in the hierarchy).
    static constexpr uint32_t kTransferSkipHierarchyLinks = 0x4000;
    // Meta flags of the hierarchy links: strong reference (0x40) and 0x1.
    static constexpr uint32_t kHierarchyLinkMetaFlags = 0x41;

    Component(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Component() override;

    // Object operations.
    void AwakeAfterLoad(int32_t mode) override {}
    // Re-adds the component to its game object's list when the list lacks it (with an error).
    void CheckConsistency() override;
    // The game object's name when attached, else the class name.
    const char* GetName() const override;
    // Renames the game object; nothing when detached.
    void SetName(const char* name) override;

    // Component operations (slots 23-29).
    // Bits of the messages the component wants; the game object ORs those of its components and
    // keeps the mask until MessageHandler::GetSupportGeneration changes, so an answer may change
    // only together with MessageHandler::NoteSupportChanged.
    virtual uint32_t GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(uint32_t mask) {}
    // The game object is marked as being destroyed.
    virtual void WillDestroyGameObject() {}
    // The game object is being deactivated (mode as given to GameObject::Deactivate).
    virtual void Deactivate(int32_t mode) {}
    virtual bool HasEnabledProperty() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Classes without an enabled state refuse with a warning.
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    int32_t GetGameObjectInstanceID() const;
    // Only the game object's list operations (and loading) set it.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // Forwards to the game object; nothing when detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    // Appends the game object's instance identifier (0 when detached) for the collector of
    // objects no longer referenced.
    void MarkGameObjectReachable(dynamic_array<int32_t>& reachable) const;

private:
    DirectPPtr<GameObject> m_GameObject;
};

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if ((transfer.GetFlags() & kTransferSkipHierarchyLinks) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject", kHierarchyLinkMetaFlags);
}

void RegisterClass_Component();
