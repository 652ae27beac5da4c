#pragma once
// GameObject: the scene entity. A named holder of an ordered list of components (the transform
// always first), with a layer, a tag and an active flag. Whether it is active in hierarchy
// depends on its own flag and on its parent's.
//
//     GameObject* ship = CreateGameObjectWithTransform("Ship");
//     Hull* hull = ship->QueryComponent<Hull>();        // first Hull or subclass, or null
//     ship->SetActive(false);                           // deactivates components, deepest first
//     ship->SendMessageAny(kOnLayersChanged, data);     // to every component that handles it
//
// The transform hierarchy is reached through TransformHierarchyAccess, which the transform
// module installs; until then every game object is a root.
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Strings/SharedConstString.h"

class ActivationAwakeQueue;
class GameObject;
class LoadedObjectLists;
class Transform;
struct MessageIdentifier;
struct MessageData;

// One entry of the component list. The runtime type index duplicates the component's own, so
// list scans never touch the components.
struct ComponentPair
{
    int32_t typeIndex;
    DirectPPtr<Component> component;

    uint32_t GetTypeIndex() const { return static_cast<uint32_t>(typeIndex); }
    Component* GetComponentPtr() const { return component.Get(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(component, "component");
    }
    static const char* GetTypeString() { return "ComponentPair"; }
    // Holds a reference; the type index is not stored, so memory bytes are not serialized bytes.
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
};

// Membership in one of the two active lists (a circular list with a sentinel head).
struct GameObjectListNode
{
    GameObjectListNode* prev = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    void Unlink();
    void InsertAfter(GameObjectListNode& head);
};

// The two active lists: 0 holds the active game objects with a tag other than 0, 1 those with
// tag 0. Insertion is at the front.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;
};

// How game objects reach the transform hierarchy. The transform module installs one; with none
// installed the transform range is that of class id 4 and every object is a root.
struct TransformHierarchyAccess
{
    const RTTI* transformType;                                // Transform and its subclasses
    GameObject* (*getParentGameObject)(Component& transform); // null for a root
    int32_t (*getChildCount)(Component& transform);
    GameObject* (*getChildGameObject)(Component& transform, int32_t index);
};

class GameObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef dynamic_array<ComponentPair> Container;

    // Bits of the activation state.
    enum
    {
        kActivatingFirstHalf = 1,
        kActivatingSecondHalf = 2,
        kDeactivatingFirstHalf = 4,
        kDeactivatingSecondHalf = 8,
        kBeingDestroyed = 16,
        kActivationPassMask = 1 | 2 | 4 | 8,
    };
    static constexpr uint8_t kActiveCacheUnknown = 255;
    static constexpr uint32_t kMaxLayer = 31;
    static constexpr int32_t kSerializedVersion = 5;

    GameObject(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GameObject() override;

    // ---- Object operations
    // Leaves the active lists while still on the main thread (batch deletion frees elsewhere).
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    // Repairs a loaded component list (duplicates, missing or foreign components, transforms).
    void CheckConsistency() override;
    void ResetToDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t flags) override;

    // ---- Component list (every query scans in list order and returns the first match)
    int32_t GetComponentCount() const { return static_cast<int32_t>(m_Components.size()); }
    Component& GetComponentAtIndex(int32_t index) const { return *m_Components[index].component; }
    uint32_t GetComponentTypeIndexAtIndex(int32_t index) const { return m_Components[index].GetTypeIndex(); }
    const Container& GetComponentContainer() const { return m_Components; }

    // First component of the class or a subclass (one subtraction and compare per entry).
    Component* QueryComponentByType(const RTTI* type) const
    {
        const uint32_t first = type->runtimeTypeIndex;
        const uint32_t count = type->descendantCount;
        for (const ComponentPair& pair : m_Components)
            if (pair.GetTypeIndex() - first < count)
                return pair.GetComponentPtr();
        return nullptr;
    }
    Component* QueryComponentByExactType(const RTTI* type) const;
    template<class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentByType(TypeOf<T>()));
    }
    // First component in the transform range, or null.
    Component* GetTransformComponent() const;
    // Components in the class's range; 0 when no class has the id.
    int32_t CountDerivedComponents(int32_t classID) const;
    // For each component in order, the first listed class it derives from (the list is the
    // component-type map's for the class id; the class itself when no map is installed).
    Component* FindComponentOfTypes(int32_t classID) const;
    int32_t GetComponentIndex(const Component* component) const;

    // Appends, sets the component's game object and hide flags, refreshes the supported
    // messages and awakes the component (kAwakeFromLoadActivate when active in hierarchy, else kAwakeFromLoadDefault).
    void AddComponentInternal(Component* component);
    // Appends and sets the component's game object; nothing else.
    void AppendComponent(Component* component);
    // Removes the entry, detaches the component and tells the remaining components.
    void RemoveComponentAtIndex(int32_t index);
    // Loading only: takes every entry of a component that will never be integrated (its stored
    // data could not be read) out of the list, without messages; true when there was one.
    bool ForgetUnloadedComponent(const Component* component);

    // ---- Activation
    bool IsActive() const { return m_IsActive; }
    bool IsActiveInHierarchy() const;
    void Activate();
    void Deactivate(int32_t mode);
    void SetActive(bool active);
    void ActivateRecursively(int32_t mode);
    void RefreshActivationAfterParentChange();
    void MarkBeingDestroyed();
    uint8_t GetActivationState() const { return m_ActivationState; }
    bool IsActivating() const { return (m_ActivationState & kActivationPassMask) != 0; }
    bool IsBeingDestroyed() const { return (m_ActivationState & kBeingDestroyed) != 0; }
    // Sets the flag without running a pass (loading and cloning).
    void SetActiveFlagInternal(bool active) { m_IsActive = active; }

    // ---- Properties
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    const SharedConstString& GetNameString() const { return m_Name; }
    // Copies layer, tag and active flag, forgets the target's cached activity and shares the name.
    void CopyBasicFields(GameObject& target) const;

    // ---- Messages
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    // Works the combined answer out again unless nothing it depends on can have changed since the
    // last time (MessageHandler::GetSupportGeneration): a pooled object's every switch on asks
    // once for each of its behaviours.
    void UpdateSupportedMessages();

    // Appends every component's instance identifier for the collector of unreferenced objects.
    void MarkComponentsReachable(dynamic_array<int32_t>& reachable) const;

    // ---- Active lists
    const GameObjectListNode& GetActiveListNode() const { return m_ActiveListNode; }
    static void InitializeClass();
    static void CleanupClass();

    // ---- Transform repair (GameObjectRepair.cpp)
    // Leaves exactly one transform, first in the list; true when the list was sound. With
    // keepLater a later transform of another class wins; a persistent object is left alone
    // unless allowPersistent is set.
    bool RepairTransforms(bool keepLater, bool allowPersistent);
    // Merges transform a into b: b takes a's place in the tree and a's children (and, with
    // keepPose, a's local values).
    static void MergeTransform(Transform& a, Transform& b, bool keepPose);

    // The transform at a path of game object names ("Ship/Hull/Mast"); a leading '/' requires the
    // first name to be a root. The first name is matched as a prefix of the path. (Transform.cpp)
    static Transform* Find(const char* path);

    // ---- Searches (GameObjectQueries.cpp)
    // The first game object of the active lists (tagged, then untagged) with the tag, or null.
    static GameObject* FindGameObjectWithTag(uint16_t tag);
    // Every game object of the active lists with the tag, in list order.
    static void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& result);
    // Components deriving from the class on the game object, then on each child, depth first,
    // whatever their active state.
    static void GetComponentsInChildren(GameObject& gameObject, int32_t classID, dynamic_array<Component*>& result);
    // The same with a type record; without includeInactive, game objects not active in hierarchy
    // add no components (their children are still visited).
    static void GetComponentsInChildrenOfType(GameObject& gameObject, bool includeInactive, const RTTI* type,
                                              dynamic_array<Component*>& result);
    // From the game object up through its parents: the first component of the class or a derived
    // one, or of exactly the class.
    static Component* FindComponentInParents(GameObject& gameObject, int32_t classID);
    static Component* FindExactComponentInParents(GameObject& gameObject, int32_t classID);

    // ---- Transform hierarchy (installed by the transform module; null restores the default)
    static void SetTransformHierarchyAccess(const TransformHierarchyAccess* access);
    static const TransformHierarchyAccess* GetTransformHierarchyAccess();
    // Component-type map: the class ids to look for when a class id is asked for.
    typedef void FindComponentTypesFunction(int32_t classID, dynamic_array<int32_t>& outClassIDs);
    static void SetComponentTypeMap(FindComponentTypesFunction* function);
    // The class whose range counts as the transform (null when none is registered).
    static const RTTI* GetTransformType();

    // Appends a component read from a stored list (its type index from the loaded component).
    void AppendLoadedComponent(Component* component);

private:
    void ActivateAwakeRecursivelyInternal(int32_t deactivateMode, ActivationAwakeQueue& awakeQueue);
    void UpdateActiveGONode();
    // Every change of the component list goes through here: the supported messages of the game
    // object (and of any other counted at the same support generation) are to be counted again.
    static void ComponentListChanged();

    Container m_Components;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    uint8_t m_ActivationState;
    uint32_t m_SupportedMessages;
    uint64_t m_SupportedMessagesGeneration; // the support generation m_SupportedMessages was counted at; 0 none
    SharedConstString m_Name;
    GameObjectListNode m_ActiveListNode;
};

// Stored form of versions 4 and lower: (class id, component) pairs.
struct LegacyComponentPair
{
    int32_t classID;
    PPtr<Component> component;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(classID, "first");
        transfer.Transfer(component, "second");
    }
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
};

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    // Object and EditorExtension transfer nothing of their own.
    transfer.SetVersion(kSerializedVersion);

    if ((transfer.GetFlags() & Component::kTransferSkipHierarchyLinks) == 0)
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            dynamic_array<LegacyComponentPair> legacy(kMemTempAlloc);
            transfer.Transfer(legacy, "m_Component", Component::kHierarchyLinkMetaFlags);
            if (transfer.DidReadLastProperty())
            {
                ComponentListChanged();
                m_Components.clear();
                for (const LegacyComponentPair& pair : legacy)
                    if (Component* component = pair.component)
                        AppendLoadedComponent(component);
            }
        }
        else
        {
            transfer.Transfer(m_Components, "m_Component", Component::kHierarchyLinkMetaFlags);
            if (transfer.IsReading())
            {
                ComponentListChanged();
                for (ComponentPair& pair : m_Components)
                {
                    Component* component = pair.GetComponentPtr();
                    pair.typeIndex = component ? static_cast<int32_t>(component->GetRuntimeTypeIndex()) : 0;
                }
            }
        }
    }

    transfer.Transfer(m_Layer, "m_Layer");

    // The name travels as an engine string; names read from files are kept with the string label.
    EngineString name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading() && transfer.DidReadLastProperty())
        m_Name.Assign(name.c_str(), kMemString);

    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");

    if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
        m_IsActive = true;
}

void RegisterClass_GameObject();

// The pair of active-list heads; null outside the class's start-up and shut-down callbacks.
ActiveGameObjectLists* GetActiveGameObjectList();

// A new game object named `name` ("New Game Object" for null) with one Transform component,
// activated. Null when no Transform class is registered (with an error).
GameObject* CreateGameObjectWithTransform(const char* name);
