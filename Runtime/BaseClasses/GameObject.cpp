#include "Runtime/BaseClasses/GameObject.h"

#include <cstdio>
#include <new>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(GameObject, 1, "", false, &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass)

namespace
{
constexpr int32_t kTransformClassID = 4;

ActiveGameObjectLists* s_ActiveLists = nullptr;
const TransformHierarchyAccess* s_HierarchyAccess = nullptr;
const RTTI* s_TransformType = nullptr;
GameObject::FindComponentTypesFunction* s_ComponentTypeMap = nullptr;

void InitListHead(GameObjectListNode& head)
{
    head.prev = &head;
    head.next = &head;
    head.owner = nullptr;
}

void UnlinkAll(GameObjectListNode& head)
{
    while (head.next != &head)
        head.next->Unlink();
}

void RefreshTransformType()
{
    if (s_HierarchyAccess != nullptr)
        s_TransformType = s_HierarchyAccess->transformType;
    else if (TypeManager* types = TypeManager::GetPtr())
        s_TransformType = types->ClassIDToRTTI(kTransformClassID);
    else
        s_TransformType = nullptr;
}
}

// ---- Active-list links ------------------------------------------------------------------

void GameObjectListNode::Unlink()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

void GameObjectListNode::InsertAfter(GameObjectListNode& head)
{
    Unlink();
    prev = &head;
    next = head.next;
    head.next->prev = this;
    head.next = this;
}

ActiveGameObjectLists* GetActiveGameObjectList()
{
    return s_ActiveLists;
}

void GameObject::InitializeClass()
{
    if (s_ActiveLists == nullptr)
    {
        void* memory = LabeledNew(sizeof(ActiveGameObjectLists), kMemBaseObject, alignof(ActiveGameObjectLists),
                                  __FILE__, __LINE__);
        s_ActiveLists = new (memory) ActiveGameObjectLists();
        InitListHead(s_ActiveLists->tagged);
        InitListHead(s_ActiveLists->untagged);
    }
    RefreshTransformType();
}

void GameObject::CleanupClass()
{
    if (s_ActiveLists == nullptr)
        return;
    // Game objects that outlive the lists must not point into freed heads.
    UnlinkAll(s_ActiveLists->tagged);
    UnlinkAll(s_ActiveLists->untagged);
    LabeledDelete(s_ActiveLists, kMemBaseObject);
    s_ActiveLists = nullptr;
}

void GameObject::SetTransformHierarchyAccess(const TransformHierarchyAccess* access)
{
    s_HierarchyAccess = access;
    RefreshTransformType();
}

const TransformHierarchyAccess* GameObject::GetTransformHierarchyAccess()
{
    return s_HierarchyAccess;
}

void GameObject::SetComponentTypeMap(FindComponentTypesFunction* function)
{
    s_ComponentTypeMap = function;
}

const RTTI* GameObject::GetTransformType()
{
    if (s_TransformType == nullptr)
        RefreshTransformType();
    return s_TransformType;
}

// ---- Construction -----------------------------------------------------------------------

GameObject::GameObject(MemLabelIdentifier label, ObjectCreationMode mode)
    : EditorExtension(label, mode)
    , m_Components(label)
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(false)
    , m_IsActiveCached(kActiveCacheUnknown)
    , m_ActivationState(0)
    , m_SupportedMessages(0)
    , m_SupportedMessagesGeneration(0)
{
    m_ActiveListNode.owner = this;
}

GameObject::~GameObject()
{
    // A destroyed game object must not stay reachable from the active lists.
    m_ActiveListNode.Unlink();
}

void GameObject::CleanupBeforeDestroy()
{
    m_ActiveListNode.Unlink();
    EditorExtension::CleanupBeforeDestroy();
}

void GameObject::ResetToDefaults()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(uint32_t flags)
{
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Components.size(); ++i)
        if (Component* component = m_Components[i].GetComponentPtr())
            component->SetHideFlags(flags);
}

void GameObject::AwakeAfterLoad(int32_t mode)
{
    if (mode == kAwakeFromLoadDidLoadFromFile)
        m_IsActiveCached = kActiveCacheUnknown;
    UpdateSupportedMessages();
    UpdateActiveGONode();
}

// ---- Component list ---------------------------------------------------------------------

Component* GameObject::QueryComponentByExactType(const RTTI* type) const
{
    const uint32_t index = type->runtimeTypeIndex;
    for (const ComponentPair& pair : m_Components)
        if (pair.GetTypeIndex() == index)
            return pair.GetComponentPtr();
    return nullptr;
}

Component* GameObject::GetTransformComponent() const
{
    const RTTI* transformType = GetTransformType();
    return transformType ? QueryComponentByType(transformType) : nullptr;
}

int32_t GameObject::CountDerivedComponents(int32_t classID) const
{
    TypeManager* types = TypeManager::GetPtr();
    if (types == nullptr)
        return 0;
    const TypeManager::RuntimeTypeRange range = types->GetRuntimeTypeRange(classID);
    if (range.runtimeTypeIndex == RTTI::kUndefinedRuntimeTypeIndex)
        return 0;
    int32_t count = 0;
    for (const ComponentPair& pair : m_Components)
        if (pair.GetTypeIndex() - range.runtimeTypeIndex < range.descendantCount)
            ++count;
    return count;
}

Component* GameObject::FindComponentOfTypes(int32_t classID) const
{
    TypeManager* types = TypeManager::GetPtr();
    if (types == nullptr)
        return nullptr;
    dynamic_array<int32_t> classIDs(kMemTempAlloc);
    if (s_ComponentTypeMap != nullptr)
        s_ComponentTypeMap(classID, classIDs);
    else
        classIDs.push_back(classID);

    dynamic_array<TypeManager::RuntimeTypeRange> ranges(kMemTempAlloc);
    ranges.reserve(classIDs.size());
    for (int32_t id : classIDs)
        ranges.push_back(types->GetRuntimeTypeRange(id));

    for (const ComponentPair& pair : m_Components)
        for (const TypeManager::RuntimeTypeRange& range : ranges)
            if (pair.GetTypeIndex() - range.runtimeTypeIndex < range.descendantCount)
                return pair.GetComponentPtr();
    return nullptr;
}

int32_t GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Components.size(); ++i)
        if (m_Components[i].GetComponentPtr() == component)
            return static_cast<int32_t>(i);
    return -1;
}

void GameObject::AppendComponent(Component* component)
{
    ComponentPair pair;
    pair.typeIndex = static_cast<int32_t>(component->GetType()->runtimeTypeIndex);
    pair.component = component;
    m_Components.push_back(pair);
    ComponentListChanged();
    component->SetGameObjectInternal(this);
}

void GameObject::AppendLoadedComponent(Component* component)
{
    ComponentPair pair;
    pair.typeIndex = static_cast<int32_t>(component->GetRuntimeTypeIndex());
    pair.component = component;
    m_Components.push_back(pair);
    ComponentListChanged();
}

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
        return;
    AppendComponent(component);
    component->SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    component->AwakeAfterLoad(IsActiveInHierarchy() ? kAwakeFromLoadActivate : kAwakeFromLoadDefault);
}

void GameObject::RemoveComponentAtIndex(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Components.size())
    {
        char message[160];
        std::snprintf(message, sizeof(message), "Cannot remove component %d of a game object with %d components.",
                      index, GetComponentCount());
        LogMessage(message, 0, __FILE__, __LINE__, kLogModeErrorPlain, GetInstanceID());
        return;
    }
    Component* removed = m_Components[index].GetComponentPtr();
    m_Components.erase(m_Components.begin() + index);
    ComponentListChanged();
    if (removed != nullptr)
        removed->SetGameObjectInternal(nullptr);

    MessageData data;
    data.SetObject(TypeOf<Component>(), removed);
    SendMessageAny(kOnDidRemoveComponent, data);
    UpdateSupportedMessages();
}

bool GameObject::ForgetUnloadedComponent(const Component* component)
{
    const size_t before = m_Components.size();
    for (size_t i = 0; i < m_Components.size();)
    {
        if (m_Components[i].GetComponentPtr() == component)
            m_Components.erase(m_Components.begin() + i);
        else
            ++i;
    }
    if (m_Components.size() == before)
        return false;
    ComponentListChanged();
    return true;
}

void GameObject::MarkComponentsReachable(dynamic_array<int32_t>& reachable) const
{
    for (const ComponentPair& pair : m_Components)
        reachable.push_back(pair.component.GetInstanceID());
}

void GameObject::ComponentListChanged()
{
    MessageHandler::NoteSupportChanged();
}

// ---- Activation -------------------------------------------------------------------------

bool GameObject::IsActiveInHierarchy() const
{
    if (m_IsActiveCached != kActiveCacheUnknown)
        return m_IsActiveCached != 0;

    bool result = m_IsActive && !IsPersistent();
    m_IsActiveCached = result ? 1 : 0;

    if (s_HierarchyAccess == nullptr)
        return result;
    Component* transform = GetTransformComponent();
    if (transform == nullptr)
        return result;
    GameObject* parent = s_HierarchyAccess->getParentGameObject(*transform);
    if (parent == nullptr)
        return result;
    if (!result)
    {
        m_IsActiveCached = 0;
        return false;
    }
    result = parent->IsActiveInHierarchy();
    m_IsActiveCached = result ? 1 : 0;
    return result;
}

void GameObject::ActivateAwakeRecursivelyInternal(int32_t deactivateMode, ActivationAwakeQueue& awakeQueue)
{
    if (IsActivating())
    {
        LogMessage("GameObject is already being activated or deactivated.", 0, __FILE__, __LINE__, kLogModeErrorPlain,
                   GetInstanceID());
        return;
    }

    bool active;
    bool changed;
    if (m_IsActiveCached == kActiveCacheUnknown)
    {
        active = IsActiveInHierarchy();
        changed = true;
    }
    else
    {
        const bool wasActive = m_IsActiveCached != 0;
        m_IsActiveCached = kActiveCacheUnknown;
        active = IsActiveInHierarchy();
        changed = wasActive != active;
    }

    m_ActivationState = active ? kActivatingFirstHalf : kDeactivatingFirstHalf;

    // Children first: a deactivation reaches the deepest components before this object's.
    if (s_HierarchyAccess != nullptr)
    {
        if (Component* transform = GetTransformComponent())
        {
            for (int32_t i = 0; i < s_HierarchyAccess->getChildCount(*transform); ++i)
                if (GameObject* child = s_HierarchyAccess->getChildGameObject(*transform, i))
                    child->ActivateAwakeRecursivelyInternal(deactivateMode, awakeQueue);
        }
    }

    if (changed)
    {
        m_ActivationState = active ? kActivatingSecondHalf : kDeactivatingSecondHalf;
        // Callbacks may change the list: re-read the count every time.
        for (size_t i = 0; i < m_Components.size(); ++i)
        {
            Component* component = m_Components[i].GetComponentPtr();
            if (component == nullptr)
                continue;
            if (active)
            {
                component->SetGameObjectInternal(this);
                awakeQueue.Add(component);
            }
            else
            {
                component->Deactivate(deactivateMode);
            }
        }
        if (active)
            UpdateActiveGONode();
        else
            m_ActiveListNode.Unlink();
    }

    m_ActivationState = 0;
}

void GameObject::ActivateRecursively(int32_t mode)
{
    ActivationAwakeQueue awakeQueue;
    ActivateAwakeRecursivelyInternal(mode, awakeQueue);
    awakeQueue.AwakeAll(kAwakeFromLoadActivate);
}

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    if (IsBeingDestroyed())
    {
        LogMessage("GameObjects can not be made active when they are being destroyed.", 0, __FILE__, __LINE__,
                   kLogModeErrorPlain, GetInstanceID());
        return;
    }
    m_IsActive = true;
    ActivateRecursively(0);
}

void GameObject::Deactivate(int32_t mode)
{
    if (IsActiveInHierarchy())
    {
        m_IsActive = false;
        ActivateRecursively(mode);
    }
    else
    {
        m_IsActive = false;
    }
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::RefreshActivationAfterParentChange()
{
    if (m_IsActiveCached != kActiveCacheUnknown)
        ActivateRecursively(0);
}

void GameObject::MarkBeingDestroyed()
{
    m_ActivationState = kBeingDestroyed;
    for (size_t i = 0; i < m_Components.size(); ++i)
        if (Component* component = m_Components[i].GetComponentPtr())
            component->WillDestroyGameObject();
}

void GameObject::UpdateActiveGONode()
{
    m_ActiveListNode.Unlink();
    if (s_ActiveLists == nullptr || !IsActiveInHierarchy())
        return;
    m_ActiveListNode.InsertAfter(m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged);
}

// ---- Properties -------------------------------------------------------------------------

void GameObject::SetLayer(uint32_t layer)
{
    if (layer > kMaxLayer)
    {
        LogMessage("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0, __FILE__,
                   __LINE__, kLogModeErrorPlain, 0);
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    UpdateActiveGONode();
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::CopyBasicFields(GameObject& target) const
{
    target.m_Layer = m_Layer;
    target.m_Tag = m_Tag;
    target.m_IsActive = m_IsActive;
    target.m_IsActiveCached = kActiveCacheUnknown;
    target.m_Name = m_Name;
}

// ---- Messages ---------------------------------------------------------------------------

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    const int32_t messageID = message.messageID;
    if (messageID < 0)
        return;
    const MessageHandler& handler = GetMessageHandler();
    // A handler may change the list: re-read the count after every call.
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        const ComponentPair pair = m_Components[i];
        if (handler.HasMessageCallback(pair.GetTypeIndex(), messageID) && pair.GetComponentPtr() != nullptr)
            handler.HandleMessage(pair.GetComponentPtr(), pair.GetTypeIndex(), messageID, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const int32_t messageID = message.messageID;
    if (messageID < 0)
        return false;
    const MessageHandler& handler = GetMessageHandler();
    for (size_t i = 0; i < m_Components.size(); ++i)
    {
        const ComponentPair& pair = m_Components[i];
        if (handler.HasMessageCallback(pair.GetTypeIndex(), messageID) &&
            handler.WillHandle(pair.GetTypeIndex(), pair.GetComponentPtr(), message))
            return true;
    }
    return false;
}

void GameObject::UpdateSupportedMessages()
{
    const uint32_t previous = m_SupportedMessages;
    if (IsBeingDestroyed())
    {
        m_SupportedMessages = 0;
        m_SupportedMessagesGeneration = 0;
        return;
    }
    // Read before the count: a change made while counting (or by a change callback below)
    // leaves this game object counted at an older generation, so the next call counts again.
    const uint64_t generation = MessageHandler::GetSupportGeneration();
    if (m_SupportedMessagesGeneration == generation)
        return; // the same components giving the same answers: the same mask, nobody to tell
    m_SupportedMessages = 0;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Components.size(); ++i)
        if (Component* component = m_Components[i].GetComponentPtr())
            mask |= component->GetSupportedMessages();
    m_SupportedMessages = mask;
    m_SupportedMessagesGeneration = generation;
    if (mask == previous)
        return;
    for (size_t i = 0; i < m_Components.size(); ++i)
        if (Component* component = m_Components[i].GetComponentPtr())
            component->SupportedMessagesDidChange(mask);
}

// ---- Creation ---------------------------------------------------------------------------

GameObject* CreateGameObjectWithTransform(const char* name)
{
    const RTTI* transformType = GameObject::GetTransformType();
    if (transformType == nullptr || transformType->factory == nullptr)
    {
        LogMessage("Cannot create a game object: no Transform class is registered.", 0, __FILE__, __LINE__,
                   kLogModeErrorPlain, 0);
        return nullptr;
    }

    Object* made = Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (made == nullptr)
        return nullptr;
    GameObject* gameObject = static_cast<GameObject*>(made);
    gameObject->ResetToDefaults();
    gameObject->SetName(name ? name : "New Game Object");
    gameObject->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    gameObject->Activate();

    // Through the addition rules, like every component added at run time.
    EngineString error;
    if (AddComponentChecked(*gameObject, transformType->persistentTypeID, nullptr, &error) == nullptr && !error.empty())
        LogMessage(error.c_str(), 0, __FILE__, __LINE__, kLogModeErrorPlain, gameObject->GetInstanceID());
    return gameObject;
}

IMPLEMENT_OBJECT_SERIALIZE(GameObject)
