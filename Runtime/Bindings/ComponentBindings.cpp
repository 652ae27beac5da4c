// Internal calls of QuellinEngine.Component, GameObject, Behaviour and LayerMask: the component
// model as script code sees it.
#include <cstddef>
#include <string>

#include "Runtime/Assets/Misc/PrimitiveCreation.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/ComponentQueries.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
// A game object's transform is its first component. One whose transform was left out of a damaged
// load has none: it answers null, never another component (or a slot past the end) taken for it.
Component* TransformOrNull(const GameObject& gameObject)
{
    const RTTI* transformType = GameObject::GetTransformType();
    if (gameObject.GetComponentCount() > 0 && transformType != nullptr)
    {
        Component& first = gameObject.GetComponentAtIndex(0);
        if (first.IsDerivedFrom(transformType))
            return &first;
    }
    return gameObject.GetTransformComponent();
}

// ---- Helpers ----

// The tag manager is a global manager; script code runs only after the managers loaded, but a
// missing one must not crash the call.
const TagManager& GetTagManagerOrRaise()
{
    const TagManager* tags = GetTagManager();
    if (tags == nullptr)
        RaiseQuellinException("%s", "The tag manager is not loaded.");
    return *tags;
}

// The tag number of a name by the general path: converted to UTF-8 and looked up by name.
[[gnu::noinline]] int32_t LookUpTagNumberOrRaise(ScriptingStringPtr name, const TagManager& tags)
{
    const EngineString text = ScriptingStringArgument(name);
    const int32_t tag = tags.StringToTag(std::string_view(text.c_str(), text.size()));
    if (tag == -1)
        RaiseQuellinException("Tag: %s is not defined.", text.c_str());
    return tag;
}

// Tag names compared from script code, kept per thread with their numbers: a script compares
// the same few literals over and over, and converting one to UTF-8 and searching the names for
// every call cost more than the rest of the call. A slot is found by the string object's address
// and trusted only when the characters match too (the address of a collected string may come
// back with other text), and only while the tag manager and its names are the ones it was
// filled from. Only defined names are kept: an undefined one raises by the general path.
constexpr size_t kTagSlots = 4;
constexpr int32_t kTagSlotUnits = 30;

struct TagSlot
{
    const void* string = nullptr; // null: unused
    const TagManager* tags = nullptr;
    uint32_t generation = 0;
    int32_t units = 0;
    int32_t tag = 0;
    char16_t chars[kTagSlotUnits];
};

struct TagSlots
{
    TagSlot slots[kTagSlots];
    size_t next = 0;
};

TagSlots& ThreadTagSlots()
{
    thread_local TagSlots slots;
    return slots;
}

// The tag number of a name for the comparing calls: null and undefined names raise.
int32_t TagNumberOrRaise(ScriptingStringPtr name)
{
    if (name == nullptr)
        RaiseNullReferenceException("%s", "Tag: tag name is null.");
    const TagManager& tags = GetTagManagerOrRaise();
    const uint32_t generation = TagManager::GetTagNamesGeneration();
    const int32_t units = ScriptingStringLength(&name);
    const char16_t* chars = ScriptingStringChars(&name);
    TagSlots& cache = ThreadTagSlots();
    for (const TagSlot& slot : cache.slots)
        if (slot.string == name && slot.units == units && slot.tags == &tags && slot.generation == generation &&
            ScriptingStringUnitsEqual(slot.chars, chars, units))
            return slot.tag;

    const int32_t tag = LookUpTagNumberOrRaise(name, tags);
    if (units <= kTagSlotUnits)
    {
        TagSlot& slot = cache.slots[cache.next];
        cache.next = (cache.next + 1) % kTagSlots;
        slot.string = name;
        slot.tags = &tags;
        slot.generation = generation;
        slot.units = units;
        slot.tag = tag;
        for (int32_t i = 0; i < units; ++i)
            slot.chars[i] = chars[i];
    }
    return tag;
}

// ---- The generic query's fast path ----

// What a type object stands for, remembered by the fast paths so that the usual query (an engine
// class asked for again) runs inside the internal call, without the general query behind it. A
// type object stands for one class for the life of the process, and a script class maps to the
// same engine class while its manager lives, so an entry holds while its manager is the current
// one: every entry goes whenever the code manager's slot is written (ForgetQueriedTypes), and one
// is made only when the slot holds a manager whose tables exist, as the general query asks. So
// the fast path needs no test of the manager. Main thread only, like all script code.
//
// An entry of an engine class holds the type object's address as it is; one of any other type
// (answered by the general query) holds it with the lowest bit set, as unused entries hold 1. So
// the fast path's one test of the key lets through only remembered engine classes.
struct alignas(16) QueriedType
{
    uintptr_t key = 1;
    const RTTI* engineClass = nullptr;
};
QueriedType s_QueriedTypes[64];
static_assert(sizeof(QueriedType) == 16, "an entry's offset is the hashed bits in place");

void ForgetQueriedTypes(int managerIndex)
{
    if (managerIndex == ManagerContext::kCodeManager || managerIndex < 0)
        for (QueriedType& entry : s_QueriedTypes)
            entry = QueriedType();
}

const ScriptingManager* CurrentCodeManager()
{
    return static_cast<const ScriptingManager*>(g_ManagerTable.managers[ManagerContext::kCodeManager]);
}

// Bits 4-9 of the type object's address pick the entry, already in place for 16-byte entries.
QueriedType& QueriedTypeSlot(ScriptingTypeObjectPtr type)
{
    const uintptr_t offset = reinterpret_cast<uintptr_t>(type) & (63u << 4);
    return *reinterpret_cast<QueriedType*>(reinterpret_cast<char*>(s_QueriedTypes) + offset);
}

// Remembers what `type` stands for, when the manager's tables exist and the type has a class.
void RememberQueriedType(ScriptingTypeObjectPtr type, const ScriptingManager* manager)
{
    if (type == nullptr || manager == nullptr || manager->GetCodeBehaviourType() == nullptr)
        return;
    ScriptingClassPtr klass = ScriptingClassFromTypeObject(type);
    if (klass == nullptr)
        return;
    const RTTI* engineClass = manager->GetNativeTypeOfScriptingClass(klass);
    const uintptr_t address = reinterpret_cast<uintptr_t>(type);
    QueriedTypeSlot(type) = {engineClass != nullptr ? address : address | 1, engineClass};
}

// The general query's answer stored into the slot (null first, in case it raises), and the type
// remembered when it is new under the current manager (the one after the query, should the query
// have changed it). The way for every type but a remembered engine class, and for a found component
// without its managed object yet.
[[gnu::noinline]] void StoreGeneralAnswer(GameObject& gameObject, ScriptingTypeObjectPtr type, intptr_t slotEnd)
{
    ScriptingStoreFastPathResult(slotEnd, nullptr);
    ScriptingStoreFastPathResult(slotEnd, GetComponentFastPath(gameObject, type));
    const QueriedType& entry = QueriedTypeSlot(type);
    if ((entry.key | 1) != (reinterpret_cast<uintptr_t>(type) | 1))
        RememberQueriedType(type, CurrentCodeManager());
}

// The fast path's answer for a remembered engine class when the first component is not the usual
// hit (no component, a null one, one of another class, or one without its managed object yet): the
// components scanned in order. A match without its managed object gets one from the general query.
[[gnu::noinline]] void StoreScannedComponent(GameObject& gameObject, ScriptingTypeObjectPtr type,
                                             const RTTI* engineClass, intptr_t slotEnd)
{
    const GameObject::Container& components = gameObject.GetComponentContainer();
    for (size_t index = 0; index < components.size(); ++index)
    {
        if (RTTI::IsDerivedFromRuntimeTypeIndex(components[index].GetTypeIndex(), engineClass))
        {
            Component* component = components[index].GetComponentPtr();
            ScriptingObjectPtr cached = component != nullptr ? component->GetCachedScriptObject() : nullptr;
            if (component != nullptr && cached == nullptr)
                return StoreGeneralAnswer(gameObject, type, slotEnd);
            return ScriptingStoreFastPathResult(slotEnd, cached);
        }
    }
    ScriptingStoreFastPathResult(slotEnd, nullptr);
}

// Stores the first component of `type` on the game object into the slot: the component query's fast
// path, answered here for a remembered engine class whose first component is of it and has its
// managed object (the usual query), without a call; every other case goes to the general query.
// Every path writes the slot.
[[gnu::always_inline]] inline void StoreFirstComponent(GameObject& gameObject, ScriptingTypeObjectPtr type,
                                                       intptr_t slotEnd)
{
    const QueriedType& entry = QueriedTypeSlot(type);
    if (entry.key != reinterpret_cast<uintptr_t>(type)) [[unlikely]]
        return StoreGeneralAnswer(gameObject, type, slotEnd);

    const RTTI* engineClass = entry.engineClass;
    const GameObject::Container& components = gameObject.GetComponentContainer();
    if (components.size() == 0) [[unlikely]]
        return StoreScannedComponent(gameObject, type, engineClass, slotEnd);
    const ComponentPair* pair = components.data();
    Component* component = pair->GetComponentPtr();
    if (component == nullptr) [[unlikely]]
        return StoreScannedComponent(gameObject, type, engineClass, slotEnd);
    // The class test and the managed object's test as one branch: the managed object is kept only
    // when the first component is of the class.
    const uintptr_t ofClass =
        0 - static_cast<uintptr_t>(pair->GetTypeIndex() - engineClass->runtimeTypeIndex < engineClass->descendantCount);
    const uintptr_t cached = reinterpret_cast<uintptr_t>(component->GetCachedScriptObject()) & ofClass;
    if (cached == 0) [[unlikely]]
        return StoreScannedComponent(gameObject, type, engineClass, slotEnd);
    ScriptingStoreFastPathResult(slotEnd, reinterpret_cast<ScriptingObjectPtr>(cached));
}

// A query on a missing object: null in the slot, then NullReferenceException.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseNullReferenceInSlot(intptr_t slotEnd)
{
    ScriptingStoreFastPathResult(slotEnd, nullptr);
    RaiseNullReferenceException("%s", "");
}

// ---- QuellinEngine.Component ----

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Component& component = GetNativeOrRaise<Component>(self);
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseQuellinException("%s", "The component is not attached to any game object!");
    return GetOrCreateScriptingWrapper(TransformOrNull(*gameObject));
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(GetNativeOrRaise<Component>(self).GetGameObjectPtr());
}

// Aligned to a cache line: the whole fast path (about 130 bytes) then takes the fewest lines and
// fetch windows wherever the linker places it.
[[gnu::aligned(64)]] void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingTypeObjectPtr type,
                                                         intptr_t slotEnd)
{
    Component* component = static_cast<Component*>(ScriptingObjectGetCachedPtrInline(self));
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        RaiseNullReferenceInSlot(slotEnd);
    StoreFirstComponent(*gameObject, type, slotEnd);
}

bool Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject* gameObject = GetNativeOrRaise<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNullReferenceException("%s", "");
    return gameObject->GetTag() == TagNumberOrRaise(tag);
}

// ---- QuellinEngine.GameObject ----

// Aligned as Component_GetComponentFastPath is.
[[gnu::aligned(64)]] void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingTypeObjectPtr type,
                                                          intptr_t slotEnd)
{
    GameObject* gameObject = static_cast<GameObject*>(ScriptingObjectGetCachedPtrInline(self));
    if (gameObject == nullptr)
        RaiseNullReferenceInSlot(slotEnd);
    StoreFirstComponent(*gameObject, type, slotEnd);
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    GameObject& gameObject = GetNativeOrRaise<GameObject>(self);
    return GetOrCreateScriptingWrapper(TransformOrNull(gameObject));
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(GetNativeOrRaise<GameObject>(self).GetLayer());
}

void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    GetNativeOrRaise<GameObject>(self).SetLayer(static_cast<uint32_t>(layer));
}

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<GameObject>(self).IsActiveInHierarchy();
}

bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<GameObject>(self).IsActive();
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<GameObject>(self).SetActive(value);
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    GameObject& gameObject = GetNativeOrRaise<GameObject>(self);
    const EngineString& name = GetTagManagerOrRaise().TagToString(gameObject.GetTag());
    if (name.empty())
        RaiseQuellinException("%s", "GameObject has undefined tag!");
    return ScriptingStringNew(name.c_str());
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject& gameObject = GetNativeOrRaise<GameObject>(self);
    if (tag == nullptr)
    {
        LogMessage("Tag: tag name is null.", 0, __FILE__, __LINE__, kLogModeError, gameObject.GetInstanceID());
        return;
    }
    const EngineString text = ScriptingStringArgument(tag);
    const int32_t number = GetTagManagerOrRaise().StringToTag(std::string_view(text.c_str(), text.size()));
    if (number == -1)
    {
        const std::string message = std::string("Tag: ") + text.c_str() + " is not defined.";
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, gameObject.GetInstanceID());
        return;
    }
    gameObject.SetTag(static_cast<uint16_t>(number));
}

bool GameObject_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject& gameObject = GetNativeOrRaise<GameObject>(self);
    return gameObject.GetTag() == TagNumberOrRaise(tag);
}

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const EngineString text = ScriptingStringArgument(name);
    GameObject* gameObject = CreateGameObjectWithTransform(name != nullptr ? text.c_str() : nullptr);
    if (gameObject != nullptr)
        BindScriptingObject(self, gameObject);
}

ScriptingObjectPtr GameObject_CreatePrimitive(int32_t type)
{
    GameObject* gameObject = CreatePrimitive(type);
    return gameObject != nullptr ? GetOrCreateScriptingWrapper(gameObject) : nullptr;
}

// ---- QuellinEngine.Behaviour ----

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Behaviour>(self).GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool value)
{
    GetNativeOrRaise<Behaviour>(self).SetEnabled(value);
}

bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Behaviour>(self).IsAddedToManager();
}

// ---- QuellinEngine.LayerMask ----

ScriptingStringPtr LayerMask_LayerToName(int32_t layer)
{
    return ScriptingStringNew(GetTagManagerOrRaise().LayerToString(layer).c_str());
}

int32_t LayerMask_NameToLayer(ScriptingStringPtr name)
{
    const EngineString text = ScriptingStringArgument(name);
    return GetTagManagerOrRaise().StringToLayer(std::string_view(text.c_str(), text.size()));
}

// ---- Registration ----

void Register_Component_get_transform()
{
    RegisterInternalCall("QuellinEngine.Component::get_transform", &Component_get_transform);
}
void Register_Component_get_gameObject()
{
    RegisterInternalCall("QuellinEngine.Component::get_gameObject", &Component_get_gameObject);
}
void Register_Component_GetComponentFastPath()
{
    RegisterInternalCall("QuellinEngine.Component::GetComponentFastPath", &Component_GetComponentFastPath);
}
void Register_Component_CompareTag()
{
    RegisterInternalCall("QuellinEngine.Component::CompareTag", &Component_CompareTag);
}
void Register_GameObject_GetComponentFastPath()
{
    RegisterInternalCall("QuellinEngine.GameObject::GetComponentFastPath", &GameObject_GetComponentFastPath);
}
void Register_GameObject_get_transform()
{
    RegisterInternalCall("QuellinEngine.GameObject::get_transform", &GameObject_get_transform);
}
void Register_GameObject_get_layer()
{
    RegisterInternalCall("QuellinEngine.GameObject::get_layer", &GameObject_get_layer);
}
void Register_GameObject_set_layer()
{
    RegisterInternalCall("QuellinEngine.GameObject::set_layer", &GameObject_set_layer);
}
void Register_GameObject_get_active()
{
    RegisterInternalCall("QuellinEngine.GameObject::get_active", &GameObject_get_activeInHierarchy);
}
void Register_GameObject_SetActive()
{
    RegisterInternalCall("QuellinEngine.GameObject::SetActive", &GameObject_SetActive);
}
void Register_GameObject_get_activeSelf()
{
    RegisterInternalCall("QuellinEngine.GameObject::get_activeSelf", &GameObject_get_activeSelf);
}
void Register_GameObject_get_activeInHierarchy()
{
    RegisterInternalCall("QuellinEngine.GameObject::get_activeInHierarchy", &GameObject_get_activeInHierarchy);
}
void Register_GameObject_get_tag()
{
    RegisterInternalCall("QuellinEngine.GameObject::get_tag", &GameObject_get_tag);
}
void Register_GameObject_set_tag()
{
    RegisterInternalCall("QuellinEngine.GameObject::set_tag", &GameObject_set_tag);
}
void Register_GameObject_CompareTag()
{
    RegisterInternalCall("QuellinEngine.GameObject::CompareTag", &GameObject_CompareTag);
}
void Register_GameObject_Internal_CreateGameObject()
{
    RegisterInternalCall("QuellinEngine.GameObject::Internal_CreateGameObject", &GameObject_Internal_CreateGameObject);
}
void Register_GameObject_CreatePrimitive()
{
    RegisterInternalCall("QuellinEngine.GameObject::CreatePrimitive", &GameObject_CreatePrimitive);
}
void Register_Behaviour_get_enabled()
{
    RegisterInternalCall("QuellinEngine.Behaviour::get_enabled", &Behaviour_get_enabled);
}
void Register_Behaviour_set_enabled()
{
    RegisterInternalCall("QuellinEngine.Behaviour::set_enabled", &Behaviour_set_enabled);
}
void Register_Behaviour_get_isActiveAndEnabled()
{
    RegisterInternalCall("QuellinEngine.Behaviour::get_isActiveAndEnabled", &Behaviour_get_isActiveAndEnabled);
}
void Register_LayerMask_LayerToName()
{
    RegisterInternalCall("QuellinEngine.LayerMask::LayerToName", &LayerMask_LayerToName);
}
void Register_LayerMask_NameToLayer()
{
    RegisterInternalCall("QuellinEngine.LayerMask::NameToLayer", &LayerMask_NameToLayer);
}
} // namespace

void RegisterComponentInternalCalls()
{
    // Before the fast paths can remember anything.
    AddManagerChangedFunction(&ForgetQueriedTypes);
    Register_Component_get_transform();
    Register_Component_get_gameObject();
    Register_Component_GetComponentFastPath();
    Register_Component_CompareTag();
    Register_GameObject_GetComponentFastPath();
    Register_GameObject_get_transform();
    Register_GameObject_get_layer();
    Register_GameObject_set_layer();
    Register_GameObject_get_active();
    Register_GameObject_SetActive();
    Register_GameObject_get_activeSelf();
    Register_GameObject_get_activeInHierarchy();
    Register_GameObject_get_tag();
    Register_GameObject_set_tag();
    Register_GameObject_CompareTag();
    Register_GameObject_Internal_CreateGameObject();
    Register_GameObject_CreatePrimitive();
    Register_Behaviour_get_enabled();
    Register_Behaviour_set_enabled();
    Register_Behaviour_get_isActiveAndEnabled();
    Register_LayerMask_LayerToName();
    Register_LayerMask_NameToLayer();
}
