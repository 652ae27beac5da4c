#include "Runtime/Player/ShellMessages.h"

#include <mutex>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/MessagesByName.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
constexpr int kMaximumNestingLevels = 10;

struct QueuedMessageList
{
    std::mutex lock;
    std::vector<QueuedMessage> messages;
    // The batch being delivered, swapped with `messages`: both keep their capacity, so senders
    // do not grow the list from nothing under the lock after every delivery. Delivering thread only.
    std::vector<QueuedMessage> delivering;
    bool inDelivery = false;
};

// Made on first use and kept to the end of the process: plug-in threads may still send while
// the process ends.
QueuedMessageList& GetQueuedMessageList()
{
    static QueuedMessageList* s_List = new QueuedMessageList();
    return *s_List;
}

ScriptingClassPtr CorlibClass(const char* name)
{
    return ScriptingClassFromName(ScriptingGetCorlibImage(), "System", name);
}

ScriptingObjectPtr ConvertAtDepth(const SendMessageValue& value, int depth)
{
    if (depth >= kMaximumNestingLevels)
        return nullptr;
    switch (value.type)
    {
        case SendMessageValue::kInteger:
        {
            const int32_t number = value.intValue;
            ScriptingClassPtr klass = CorlibClass("Int32");
            return klass != nullptr ? ScriptingValueBox(klass, &number) : nullptr;
        }
        case SendMessageValue::kFloat:
        {
            const float number = value.floatValue;
            ScriptingClassPtr klass = CorlibClass("Single");
            return klass != nullptr ? ScriptingValueBox(klass, &number) : nullptr;
        }
        case SendMessageValue::kString:
            return ScriptingStringNewLength(value.stringValue.data(), value.stringValue.size());
        case SendMessageValue::kArray:
        {
            ScriptingClassPtr objectClass = CorlibClass("Object");
            if (objectClass == nullptr)
                return nullptr;
            const uint32_t elementSize = sizeof(ScriptingObjectPtr);
            ScriptingArrayPtr array =
                ScriptingArrayNew(objectClass, elementSize, static_cast<int64_t>(value.arrayValue.size()));
            if (array == nullptr)
                return nullptr;
            for (size_t i = 0; i < value.arrayValue.size(); ++i)
            {
                ScriptingObjectPtr element = ConvertAtDepth(value.arrayValue[i], depth + 1);
                auto* slot = static_cast<ScriptingObjectPtr*>(
                    ScriptingArrayElementPtr(array, static_cast<int64_t>(i), elementSize));
                ScriptingSlotStore(slot, element);
            }
            return array;
        }
        default: return nullptr;
    }
}

} // namespace

void DeliverQueuedMessage(const QueuedMessage& message)
{
    Transform* found = GameObject::Find(message.objectName.c_str());
    GameObject* target = found != nullptr ? found->GetGameObjectPtr() : nullptr;
    if (target == nullptr)
    {
        PrintConsole("SendMessage: object %s not found!\n", message.objectName.c_str());
        return;
    }
    ScriptingObjectPtr argument = IsScriptingRuntimeInitialized() ? ConvertMessageValue(message.argument) : nullptr;
    if (!SendMessageToGameObject(*target, message.methodName.c_str(), argument))
        PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", message.objectName.c_str(),
                     message.methodName.c_str());
}

ScriptingObjectPtr ConvertMessageValue(const SendMessageValue& value)
{
    return ConvertAtDepth(value, 0);
}

namespace
{
void Enqueue(QueuedMessage&& queued)
{
    QueuedMessageList& list = GetQueuedMessageList();
    std::lock_guard<std::mutex> guard(list.lock);
    list.messages.push_back(std::move(queued));
}
} // namespace

void ShellSendMessage(const char* objectName, const char* methodName, const char* message)
{
    QueuedMessage queued;
    queued.objectName = objectName != nullptr ? objectName : "";
    queued.methodName = methodName != nullptr ? methodName : "";
    queued.argument.type = SendMessageValue::kString;
    queued.argument.intValue = -1;
    queued.argument.floatValue = -1.0f;
    queued.argument.stringValue = message != nullptr ? message : "";
    Enqueue(std::move(queued));
}

void ShellSendMessageValue(const char* objectName, const char* methodName, const SendMessageValue& argument)
{
    QueuedMessage queued;
    queued.objectName = objectName != nullptr ? objectName : "";
    queued.methodName = methodName != nullptr ? methodName : "";
    queued.argument = argument;
    Enqueue(std::move(queued));
}

void DeliverQueuedMessages()
{
    QueuedMessageList& list = GetQueuedMessageList();
    // A receiver that delivers again: the outer pass goes on until the queue stays empty.
    if (list.inDelivery)
        return;
    list.inDelivery = true;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> guard(list.lock);
            if (list.messages.empty())
                break;
            list.delivering.swap(list.messages);
        }
        // Outside the lock: receivers may send again, or wait on threads that send.
        for (const QueuedMessage& message : list.delivering)
            DeliverQueuedMessage(message);
        list.delivering.clear();
    }
    list.inDelivery = false;
}

size_t QueuedMessageCount()
{
    QueuedMessageList& list = GetQueuedMessageList();
    std::lock_guard<std::mutex> guard(list.lock);
    return list.messages.size();
}
