#include "Runtime/Scripting/MessagesByName.h"

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Core/Utilities/UnicodeConversion.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "scriptrt/Invoke.h"

namespace
{
GameObject* GameObjectOfID(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && RTTI::IsDerivedFrom(object->GetType(), TypeOf<GameObject>())
               ? static_cast<GameObject*>(object)
               : nullptr;
}

// Names sent from script code, kept converted per thread: a script sends the same few names over
// and over, and converting one to UTF-8 and hashing it again for every receiver cost more than
// the delivery. A slot is found by the string object's address and trusted only when the
// characters match too (the address of a collected string may come back with other text). Each
// slot also keeps the methods the name found in the last few classes, while the method cache
// has not been emptied since.
constexpr size_t kNameSlots = 16;
constexpr int32_t kSlotNameUnits = 63;
constexpr size_t kSlotClasses = 4;

struct NameSlot
{
    const void* string = nullptr; // null: unused
    uint64_t serial = 0;          // changes whenever the slot takes another name
    int32_t units = 0;
    char16_t chars[kSlotNameUnits];
    char name[4 * kSlotNameUnits + 1];
    uint32_t nameHash = 0;
    uint32_t generation = 0;
    size_t nextClass = 0;
    ScriptingClassPtr classes[kSlotClasses] = {};
    ScriptingMethodPtr methods[kSlotClasses] = {};
};

struct NameSlots
{
    NameSlot slots[kNameSlots];
    uint64_t serials = 0;
};

NameSlots& ThreadNameSlots()
{
    thread_local NameSlots slots;
    return slots;
}

// One send's name. A receiver may send other names and so take this name's slot: the serial
// tells, and the name is then converted again from the string, which the caller still holds.
// Nothing is converted, hashed or looked up until the first script behaviour asks: most game
// objects a message goes to (colliders under the pointer, children of a broadcast) have none.
class MessageName
{
public:
    explicit MessageName(const char* name) : m_Name(name) {}
    explicit MessageName(ScriptingStringPtr string) : m_String(string), m_FromString(true) {}

    MessageName(const MessageName&) = delete;
    MessageName& operator=(const MessageName&) = delete;

    ScriptingMethodPtr FindMethod(ScriptingClassPtr klass)
    {
        if (!m_Ready)
            Prepare();
        ScriptMethodCache& cache = ScriptMethodCache::Get();
        NameSlot* slot = m_Slot != nullptr && m_Slot->serial == m_Serial ? m_Slot : nullptr;
        if (slot == nullptr)
        {
            if (m_Slot != nullptr)
            {
                m_Slot = nullptr;
                Convert();
            }
            return cache.Find(klass, m_Name, m_Hash);
        }
        // Taken before the search: a cache emptied meanwhile leaves the answer marked stale.
        const uint32_t generation = cache.GetGeneration();
        if (slot->generation != generation)
        {
            for (size_t i = 0; i < kSlotClasses; ++i)
                slot->classes[i] = nullptr;
            slot->generation = generation;
        }
        for (size_t i = 0; i < kSlotClasses; ++i)
            if (slot->classes[i] == klass)
                return slot->methods[i];
        ScriptingMethodPtr method = cache.Find(klass, m_Name, m_Hash);
        // The search may run script code that sends messages and takes this slot.
        if (slot->serial == m_Serial && slot->generation == generation)
        {
            slot->classes[slot->nextClass] = klass;
            slot->methods[slot->nextClass] = method;
            slot->nextClass = (slot->nextClass + 1) % kSlotClasses;
        }
        return method;
    }

private:
    [[gnu::noinline]] void Prepare()
    {
        m_Ready = true;
        if (!m_FromString)
        {
            m_Hash = ScriptMethodCache::HashName(m_Name);
            return;
        }
        ScriptingStringPtr string = m_String;
        const int32_t units = ScriptingStringLength(&string);
        const char16_t* chars = ScriptingStringChars(&string);
        if (string == nullptr || units > kSlotNameUnits)
        {
            Convert();
            return;
        }
        NameSlots& slots = ThreadNameSlots();
        NameSlot& slot = slots.slots[(reinterpret_cast<uintptr_t>(string) >> 4) % kNameSlots];
        const bool same =
            slot.string == string && slot.units == units && ScriptingStringUnitsEqual(slot.chars, chars, units);
        if (!same)
        {
            int32_t length = 0;
            if (units > 0)
                ConvertUTF16ToUTF8(chars, units, slot.name, int32_t(sizeof(slot.name) - 1), &length);
            slot.name[length] = '\0';
            slot.string = string;
            slot.units = units;
            if (units > 0)
                std::memcpy(slot.chars, chars, sizeof(char16_t) * size_t(units));
            slot.nameHash = ScriptMethodCache::HashName(slot.name);
            slot.serial = ++slots.serials;
            slot.nextClass = 0;
            for (size_t i = 0; i < kSlotClasses; ++i)
                slot.classes[i] = nullptr;
        }
        m_Slot = &slot;
        m_Serial = slot.serial;
        m_Name = slot.name;
        m_Hash = slot.nameHash;
    }

    void Convert()
    {
        m_Converted = ScriptingStringToEngineString(m_String);
        m_Name = m_Converted.c_str();
        m_Hash = ScriptMethodCache::HashName(m_Name);
    }

    ScriptingStringPtr m_String = nullptr;
    bool m_FromString = false;
    bool m_Ready = false;
    NameSlot* m_Slot = nullptr;
    uint64_t m_Serial = 0;
    EngineString m_Converted;
    const char* m_Name = nullptr;
    uint32_t m_Hash = 0;
};

// What one send hands its receivers: an object as it is, or a value that a method taking exactly
// its type gets without a box. Any other receiver of the value gets a box of it, made at the
// first such receiver and shared by the rest of the send, as a sent box is.
class MessageArgument
{
public:
    explicit MessageArgument(ScriptingObjectPtr object) : m_Object(object) {}
    explicit MessageArgument(const scriptrt::DirectValue& value)
        : m_Object(reinterpret_cast<ScriptingObjectPtr>(value.box)), m_Direct(&value)
    {
    }
    MessageArgument(const MessageArgument&) = delete;
    MessageArgument& operator=(const MessageArgument&) = delete;

    void Deliver(CodeBehaviour& behaviour, ScriptingMethodPtr method)
    {
        if (m_Direct != nullptr)
        {
            if (m_Direct->Fits(method))
            {
                const int32_t id = behaviour.GetInstanceID();
                System::Object* exception =
                    m_Direct->call(method, reinterpret_cast<System::Object*>(behaviour.GetInstance()), m_Direct->value);
                if (exception != nullptr)
                    LogScriptingException(reinterpret_cast<ScriptingExceptionPtr>(exception), id, "");
                return;
            }
            if (m_Object == nullptr)
                m_Object = ScriptingValueBox(m_Direct->klass, m_Direct->value);
        }
        InvokeMethodAndStartCoroutine(behaviour, method, m_Object);
    }

private:
    ScriptingObjectPtr m_Object = nullptr;
    const scriptrt::DirectValue* m_Direct = nullptr;
};

// The delivery to a game object known to be active in the hierarchy.
bool SendToActiveGameObject(GameObject& gameObject, MessageName& name, MessageArgument& argument)
{
    if ((GetExecutionRestrictions() & kDisableSendMessage) != 0)
        LogMessage("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", 0, __FILE__, __LINE__,
                   kLogModeWarning, gameObject.GetInstanceID());
    const ScriptingManager* manager = GetScriptingManager();
    const RTTI* codeBehaviourType = manager != nullptr ? manager->GetCodeBehaviourType() : TypeOf<CodeBehaviour>();
    // The list keeps each component's exact type index: the components that are not script
    // behaviours are passed over without being touched.
    const uint32_t codeBehaviourIndex = codeBehaviourType->runtimeTypeIndex;
    const bool byIndex = codeBehaviourIndex != RTTI::kUndefinedRuntimeTypeIndex;
    const int32_t id = gameObject.GetInstanceID();
    bool received = false;
    // The list may change under a receiver (added or removed components): index and count are
    // read again on every step.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (byIndex && gameObject.GetComponentTypeIndexAtIndex(i) != codeBehaviourIndex)
            continue;
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!byIndex && component.GetType() != codeBehaviourType)
            continue;
        CodeBehaviour& behaviour = static_cast<CodeBehaviour&>(component);
        ScriptingClassPtr klass = behaviour.GetClass();
        if (!behaviour.HasInstance() || klass == nullptr)
            continue;
        ScriptingMethodPtr method = name.FindMethod(klass);
        if (method == nullptr)
            continue;
        received = true;
        argument.Deliver(behaviour, method);
        if (Object::IDToPointer(id) != &gameObject)
            return true;
    }
    return received;
}

bool SendToGameObject(GameObject& gameObject, MessageName& name, MessageArgument& argument)
{
    return gameObject.IsActiveInHierarchy() && SendToActiveGameObject(gameObject, name, argument);
}

bool SendUpwards(GameObject& gameObject, MessageName& name, MessageArgument& argument)
{
    // Identifiers, read after each delivery: an ancestor a receiver destroyed is not visited.
    int32_t next = gameObject.GetInstanceID();
    bool received = false;
    while (GameObject* go = GameObjectOfID(next))
    {
        received |= SendToGameObject(*go, name, argument);
        go = GameObjectOfID(next);
        Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        next = parentObject != nullptr ? parentObject->GetInstanceID() : 0;
    }
    return received;
}

bool Broadcast(GameObject& gameObject, MessageName& name, MessageArgument& argument)
{
    // Depth first with an explicit stack of identifiers (a deep hierarchy cannot exhaust the
    // thread's stack). The children's identifiers are taken right after their parent's delivery,
    // and each must still resolve at its turn.
    std::vector<int32_t> pending{gameObject.GetInstanceID()};
    bool received = false;
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        GameObject* go = GameObjectOfID(id);
        if (go == nullptr)
            continue;
        received |= SendToGameObject(*go, name, argument);
        go = GameObjectOfID(id);
        Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
        if (transform == nullptr)
            continue;
        for (int32_t i = transform->GetChildrenCount() - 1; i >= 0; --i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                pending.push_back(child->GetInstanceID());
    }
    return received;
}
} // namespace

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (methodName == nullptr || !gameObject.IsActiveInHierarchy())
        return false;
    MessageName name(methodName);
    MessageArgument passed(argument);
    return SendToActiveGameObject(gameObject, name, passed);
}

bool SendMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (methodName == nullptr)
        return false;
    MessageName name(methodName);
    MessageArgument passed(argument);
    return SendUpwards(gameObject, name, passed);
}

bool BroadcastMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (methodName == nullptr)
        return false;
    MessageName name(methodName);
    MessageArgument passed(argument);
    return Broadcast(gameObject, name, passed);
}

bool SendMessageToGameObject(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActiveInHierarchy())
        return false;
    MessageName name(methodName);
    MessageArgument passed(argument);
    return SendToActiveGameObject(gameObject, name, passed);
}

bool SendMessageUpwards(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr argument)
{
    MessageName name(methodName);
    MessageArgument passed(argument);
    return SendUpwards(gameObject, name, passed);
}

bool BroadcastMessage(GameObject& gameObject, ScriptingStringPtr methodName, ScriptingObjectPtr argument)
{
    MessageName name(methodName);
    MessageArgument passed(argument);
    return Broadcast(gameObject, name, passed);
}

bool SendMessageToGameObject(GameObject& gameObject, ScriptingStringPtr methodName, const scriptrt::DirectValue& value)
{
    if (!gameObject.IsActiveInHierarchy())
        return false;
    MessageName name(methodName);
    MessageArgument passed(value);
    return SendToActiveGameObject(gameObject, name, passed);
}
