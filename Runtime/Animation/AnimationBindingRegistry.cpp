#include "Runtime/Animation/AnimationBindingRegistry.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Serialize/TypeTree.h"

namespace AnimationBindingRegistry
{
namespace
{
const int32_t kGameObjectClassID = 1;
// Type-tree meta flags: a field the animation must not touch, and an integer shown as a bool.
const uint32_t kNotAnimatableFlag = 0x800000;
const uint32_t kIntegerAsBoolFlag = 0x100;
const uint32_t kScriptOffsetBit = 0x80000000u;

struct Registration
{
    int32_t classID;
    int32_t customType;
};

struct Registry
{
    dynamic_array<Registration> registrations = dynamic_array<Registration>(kMemDynamicArray);
    const IAnimationBinding* customBindings[kCustomTypeCount] = {};
    PropertyTable* classTables[kClassTableSize] = {};
    dynamic_array<PropertyTable*> scriptTables = dynamic_array<PropertyTable*>(kMemDynamicArray);
    uint32_t activeStateHash = 0;
};

Registry* s_Registry = nullptr;

// Custom registrations may come before the registry's own start-up (the classes register at
// their start-up, the module object may already exist): the registry is made on first use.
Registry& Get()
{
    if (s_Registry == nullptr)
    {
        s_Registry = new Registry();
        s_Registry->activeStateHash = CRC32("m_IsActive");
    }
    return *s_Registry;
}

void FreeTable(PropertyTable* table)
{
    if (table != nullptr)
        GetMemoryManager().Deallocate(table, kMemAnimation);
}

void OnUnloadUnusedAssets()
{
    FlushScriptTables();
}

// Kind of a field node for the table: 5 float, 6 bool, 0 not animatable.
int32_t AnimatableType(const TypeTreeIterator& node)
{
    const TypeTreeNode& data = node.GetNode();
    if ((data.m_MetaFlag & kNotAnimatableFlag) != 0)
        return 0;
    const char* type = node.TypeName();
    if (std::strcmp(type, "float") == 0)
        return kBoundKindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBoundKindBool;
    if (std::strcmp(type, "UInt8") == 0 && (data.m_MetaFlag & kIntegerAsBoolFlag) != 0)
        return kBoundKindBool;
    return 0;
}

struct TableBuild
{
    dynamic_array<PropertyEntry> entries = dynamic_array<PropertyEntry>(kMemTempAlloc);
    bool script = false;
    Component* behaviour = nullptr;
    const void* scriptClass = nullptr;
};

void CollectEntries(const TypeTreeIterator& parent, uint32_t parentState, bool topLevel, TableBuild& build)
{
    for (TypeTreeIterator node = parent.Children(); !node.IsNull(); node = node.Next())
    {
        uint32_t state = parentState;
        if (!topLevel)
            state = CRC32Update(state, ".", 1);
        const char* name = node.Name();
        state = CRC32Update(state, name, std::strlen(name));
        const uint32_t hash = CRC32End(state);
        const int32_t offset = node.ByteOffset();
        const bool inInstance = offset != -1 && (uint32_t(offset) & kScriptOffsetBit) != 0;
        const uint32_t place = uint32_t(offset) & ~kScriptOffsetBit;
        const int32_t type = AnimatableType(node);
        if (!build.script && offset != -1 && !inInstance && type != 0)
            build.entries.push_back(PropertyEntry{hash, place, type, -1});
        else if (build.script && inInstance && type != 0)
            build.entries.push_back(PropertyEntry{hash, place, type, -1});
        else if (build.script && topLevel && type == 0)
        {
            // A field of the script itself that holds an engine object: found in the script
            // class by its name (its stored form is a reference, not the field's own memory).
            const AnimationScriptingHooks* hooks = GetAnimationScriptingHooks();
            uint32_t fieldOffset = 0;
            const int32_t classID = hooks != nullptr && hooks->scriptFieldClassID != nullptr
                                        ? hooks->scriptFieldClassID(*build.behaviour, name, fieldOffset)
                                        : -1;
            if (classID != -1 && classID != 0 && classID != kCodeBehaviourClassID)
                build.entries.push_back(PropertyEntry{hash, fieldOffset, kBoundKindObjectReference, classID});
        }
        CollectEntries(node, state, false, build);
    }
}

PropertyTable* BuildTable(Object& object, const void* scriptClass, const void* instance, int32_t instanceSize,
                          int32_t classID)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, tree, 0, instance, instanceSize);
    TableBuild build;
    build.script = scriptClass != nullptr;
    build.scriptClass = scriptClass;
    build.behaviour = build.script ? static_cast<Component*>(&object) : nullptr;
    if (!tree.Root().IsNull())
        CollectEntries(tree.Root(), CRC32Begin(), true, build);
    std::sort(build.entries.begin(), build.entries.end(),
              [](const PropertyEntry& a, const PropertyEntry& b) { return a.hash < b.hash; });
    const size_t bytes = sizeof(PropertyTable) + sizeof(PropertyEntry) * build.entries.size();
    void* block = GetMemoryManager().Allocate(bytes, 16, kMemAnimation, kAllocateOptionNone, __FILE__, __LINE__);
    PropertyTable* table = static_cast<PropertyTable*>(block);
    table->scriptClass = scriptClass;
    table->classID = classID;
    table->count = build.entries.size();
    table->entries = reinterpret_cast<PropertyEntry*>(table + 1);
    if (!build.entries.empty())
        std::memcpy(table->entries, build.entries.data(), sizeof(PropertyEntry) * build.entries.size());
    return table;
}

int32_t Lookup(const PropertyTable& table, const GenericBinding& binding, Object& object, void* base, BoundCurve& out)
{
    const PropertyEntry* begin = table.entries;
    const PropertyEntry* end = begin + table.count;
    const PropertyEntry* found = std::lower_bound(begin, end, binding.attribute,
                                                  [](const PropertyEntry& e, uint32_t hash) { return e.hash < hash; });
    if (found == end || found->hash != binding.attribute)
    {
        out.bindType = kBoundKindNone;
        return kBoundNone;
    }
    out.targetObject = &object;
    out.targetAddress = static_cast<char*>(base) + found->offset;
    out.bindType = found->type;
    out.customBinding = nullptr;
    if (binding.isPPtrCurve == 0)
    {
        if (found->type == kBoundKindBool)
            return kBoundBool;
        if (found->type == kBoundKindFloat)
            return kBoundFloat;
    }
    else if (found->type == kBoundKindObjectReference)
        return found->classID;
    out.bindType = kBoundKindNone;
    out.targetAddress = nullptr;
    out.targetObject = nullptr;
    return kBoundNone;
}

const RTTI* ClassType(int32_t classID)
{
    return classID >= 0 && classID < kClassTableSize ? TypeManager::Get().ClassIDToRTTI(classID) : nullptr;
}

Component* FirstComponentOfClass(GameObject& gameObject, int32_t classID)
{
    const RTTI* type = ClassType(classID);
    return type != nullptr ? gameObject.QueryComponentByType(type) : nullptr;
}

// The script behaviour on the game object running the binding's script (any behaviour when the
// binding names none).
Component* FindScriptBehaviour(GameObject& gameObject, const GenericBinding& binding)
{
    const RTTI* type = ClassType(kCodeBehaviourClassID);
    if (type == nullptr)
        return nullptr;
    const AnimationScriptingHooks* hooks = GetAnimationScriptingHooks();
    const int32_t script = binding.script.GetInstanceID();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& candidate = gameObject.GetComponentAtIndex(i);
        if (!candidate.IsDerivedFrom(type))
            continue;
        if (script == 0 || hooks == nullptr || hooks->behaviourScript == nullptr ||
            hooks->behaviourScript(candidate) == script)
            return &candidate;
    }
    return nullptr;
}

bool IsTruthy(float value)
{
    return value < -0.001f || value > 0.001f;
}

void OnTargetEvent(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kWillDestroyEvent || userData == nullptr)
        return;
    BoundCurveArrays& arrays = *static_cast<BoundCurveArrays*>(userData);
    for (int32_t a = 0; a < 3; ++a)
        for (size_t i = 0; i < arrays.counts[a]; ++i)
            if (arrays.curves[a][i].targetObject == sender)
                arrays.curves[a][i] = BoundCurve();
}
} // namespace

void Initialize()
{
    Get();
    GetGlobalCallbacks().didUnloadUnusedAssets.Register(&OnUnloadUnusedAssets);
}

void Cleanup()
{
    if (s_Registry == nullptr)
        return;
    GetGlobalCallbacks().didUnloadUnusedAssets.Unregister(&OnUnloadUnusedAssets);
    FlushScriptTables();
    for (PropertyTable*& table : s_Registry->classTables)
    {
        FreeTable(table);
        table = nullptr;
    }
    delete s_Registry;
    s_Registry = nullptr;
}

bool IsInitialized()
{
    return s_Registry != nullptr;
}

void RegisterCustomBinding(int32_t classID, int32_t customType, const IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomTypeCount)
        return;
    Registry& registry = Get();
    if (registry.registrations.size() == registry.registrations.capacity())
        registry.registrations.reserve(registry.registrations.empty() ? 1 : registry.registrations.size() * 2);
    registry.registrations.push_back(Registration{classID, customType});
    registry.customBindings[customType] = binding;
}

const IAnimationBinding* GetCustomBinding(int32_t customType)
{
    if (customType < 0 || customType >= kCustomTypeCount)
        return nullptr;
    return Get().customBindings[customType];
}

size_t GetRegistrationCount()
{
    return Get().registrations.size();
}

GenericBinding CreateGenericBinding(const char* path, int32_t classID, int32_t scriptInstanceID, const char* attribute,
                                    bool isObjectReference)
{
    GenericBinding binding;
    binding.path = CRC32(path);
    binding.attribute = CRC32(attribute);
    binding.classID = static_cast<uint16_t>(classID);
    binding.script = PPtr<Object>(scriptInstanceID);
    binding.isPPtrCurve = isObjectReference ? 1 : 0;
    binding.customType = 0;
    if (classID == kAnimatorClassID && !isObjectReference)
    {
        const int32_t slot = torvik::FindHumanBindingIndex(binding.attribute);
        if (slot != -1)
        {
            binding.attribute = static_cast<uint32_t>(slot);
            binding.customType = kMuscleCustomType;
            return binding;
        }
    }
    // Script classes (100000 and above) are not held by the native class table; their
    // registrations are those of class 114.
    const int32_t nativeID = classID >= kFirstScriptClassID ? kCodeBehaviourClassID : classID;
    const RTTI* type = ClassType(nativeID);
    if (type == nullptr)
        return binding;
    Registry& registry = Get();
    for (const Registration& registration : registry.registrations)
    {
        const RTTI* registered = ClassType(registration.classID);
        const IAnimationBinding* custom = registry.customBindings[registration.customType];
        if (registered == nullptr || custom == nullptr || !RTTI::IsDerivedFrom(type, registered))
            continue;
        GenericBinding candidate = binding;
        if (custom->CreateBinding(attribute, isObjectReference, candidate))
        {
            binding = candidate;
            binding.customType = static_cast<uint8_t>(registration.customType);
            return binding;
        }
    }
    return binding;
}

bool IsMuscleBinding(const GenericBinding& binding)
{
    return binding.classID == kAnimatorClassID && binding.customType == kMuscleCustomType && binding.isPPtrCurve == 0;
}

const PropertyTable* GetClassTable(Object& object, int32_t classID)
{
    if (classID < 0 || classID >= kClassTableSize)
        return nullptr;
    Registry& registry = Get();
    PropertyTable*& table = registry.classTables[classID];
    if (table == nullptr)
        table = BuildTable(object, nullptr, nullptr, 0, classID);
    return table;
}

size_t GetScriptTableCount()
{
    return s_Registry != nullptr ? s_Registry->scriptTables.size() : 0;
}

void FlushScriptTables()
{
    if (s_Registry == nullptr)
        return;
    for (PropertyTable* table : s_Registry->scriptTables)
        FreeTable(table);
    s_Registry->scriptTables.clear();
}

int32_t BindNativeProperty(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out)
{
    Component* component = FirstComponentOfClass(gameObject, binding.classID);
    if (component == nullptr)
        return kBoundNone;
    // The table of the component's own class: the first component of a base class may be of any
    // subclass, whose fields lie elsewhere than another subclass's.
    const PropertyTable* table = GetClassTable(*component, component->GetType()->persistentTypeID);
    if (table == nullptr)
        return kBoundNone;
    return Lookup(*table, binding, *component, component, out);
}

int32_t BindScriptProperty(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out)
{
    out.bindType = kBoundKindNone;
    const AnimationScriptingHooks* hooks = GetAnimationScriptingHooks();
    Component* behaviour = FindScriptBehaviour(gameObject, binding);
    if (behaviour == nullptr || hooks == nullptr || hooks->scriptInstanceMemory == nullptr)
        return kBoundNone;
    void* instance = nullptr;
    int32_t instanceSize = 0;
    const void* scriptClass = nullptr;
    if (!hooks->scriptInstanceMemory(*behaviour, instance, instanceSize, scriptClass) || instance == nullptr ||
        scriptClass == nullptr)
        return kBoundNone;
    Registry& registry = Get();
    PropertyTable* table = nullptr;
    for (PropertyTable* candidate : registry.scriptTables)
        if (candidate->scriptClass == scriptClass)
            table = candidate;
    if (table == nullptr)
    {
        table = BuildTable(*behaviour, scriptClass, instance, instanceSize, kCodeBehaviourClassID);
        registry.scriptTables.push_back(table);
    }
    return Lookup(*table, binding, *behaviour, instance, out);
}

int32_t BindCustomProperty(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out)
{
    Component* target = binding.classID == kCodeBehaviourClassID ? FindScriptBehaviour(gameObject, binding)
                                                                 : FirstComponentOfClass(gameObject, binding.classID);
    if (target == nullptr)
        return kBoundNone;
    const IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (custom == nullptr)
        return kBoundNone;
    BoundCurve prepared;
    prepared.bindType = binding.customType;
    prepared.customBinding = custom;
    prepared.targetObject = target;
    const int32_t result = custom->BindToTarget(target, binding, prepared);
    if (result != kBoundNone)
        out = prepared;
    return result;
}

int32_t BindProperty(const GenericBinding& binding, GameObject& gameObject, BoundCurve& out)
{
    if (binding.classID == kGameObjectClassID)
    {
        if (binding.isPPtrCurve != 0 || binding.attribute != Get().activeStateHash)
            return kBoundNone;
        out = BoundCurve();
        out.bindType = kBoundKindActive;
        out.targetObject = &gameObject;
        return kBoundBool;
    }
    if (binding.customType != 0)
        return BindCustomProperty(binding, gameObject, out);
    if (binding.classID == kCodeBehaviourClassID)
        return BindScriptProperty(binding, gameObject, out);
    if (binding.isPPtrCurve != 0)
        return kBoundNone;
    return BindNativeProperty(binding, gameObject, out);
}

float GetBoundFloatValue(const BoundCurve& bound)
{
    switch (bound.bindType)
    {
        case kBoundKindNone: return 0.0f;
        case kBoundKindFloat:
        {
            float value;
            std::memcpy(&value, bound.targetAddress, sizeof(value));
            return value;
        }
        case kBoundKindBool: return *static_cast<const uint8_t*>(bound.targetAddress) != 0 ? 1.0f : 0.0f;
        case kBoundKindActive: return static_cast<GameObject*>(bound.targetObject)->IsActive() ? 1.0f : 0.0f;
        default: return bound.customBinding != nullptr ? bound.customBinding->ReadFloat(bound) : 0.0f;
    }
}

int32_t GetBoundObjectReference(const BoundCurve& bound)
{
    if (bound.bindType == kBoundKindObjectReference)
    {
        const AnimationScriptingHooks* hooks = GetAnimationScriptingHooks();
        return hooks != nullptr && hooks->readObjectField != nullptr ? hooks->readObjectField(bound.targetAddress) : 0;
    }
    return bound.customBinding != nullptr ? bound.customBinding->ReadObjectReference(bound) : 0;
}

bool SetBoundFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.bindType)
    {
        case kBoundKindNone: return false;
        case kBoundKindFloat:
        {
            float old;
            std::memcpy(&old, bound.targetAddress, sizeof(old));
            std::memcpy(bound.targetAddress, &value, sizeof(value));
            return old != value;
        }
        case kBoundKindBool:
        {
            uint8_t& field = *static_cast<uint8_t*>(bound.targetAddress);
            const uint8_t next = IsTruthy(value) ? 1 : 0;
            const bool changed = field != next;
            field = next;
            return changed;
        }
        case kBoundKindActive:
        {
            GameObject& gameObject = *static_cast<GameObject*>(bound.targetObject);
            const bool on = IsTruthy(value);
            if (gameObject.IsActive() == on)
                return false;
            gameObject.SetActive(on);
            return true;
        }
        default:
            if (bound.customBinding == nullptr)
                return false;
            bound.customBinding->WriteFloat(bound, value);
            return true;
    }
}

bool SetBoundObjectReference(const BoundCurve& bound, int32_t instanceID)
{
    if (bound.bindType == kBoundKindObjectReference)
    {
        const AnimationScriptingHooks* hooks = GetAnimationScriptingHooks();
        return hooks != nullptr && hooks->writeObjectField != nullptr &&
               hooks->writeObjectField(bound.targetAddress, instanceID);
    }
    if (bound.bindType == kBoundKindNone || bound.customBinding == nullptr)
        return false;
    bound.customBinding->WriteObjectReference(bound, instanceID);
    return true;
}

void RegisterDestroyListeners(const BoundCurve* bound, size_t count, BoundCurveArrays* arrays)
{
    for (size_t i = 0; i < count; ++i)
    {
        Object* target = bound[i].targetObject;
        if (target != nullptr && !GetEventManager().HasEvent(*target, &OnTargetEvent, arrays))
            GetEventManager().AddEvent(*target, &OnTargetEvent, arrays);
    }
}

void UnregisterDestroyListeners(const BoundCurve* bound, size_t count, BoundCurveArrays* arrays)
{
    for (size_t i = 0; i < count; ++i)
        if (Object* target = bound[i].targetObject)
            GetEventManager().RemoveEvent(*target, &OnTargetEvent, arrays);
}
} // namespace AnimationBindingRegistry
