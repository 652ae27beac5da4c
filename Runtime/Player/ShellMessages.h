#pragma once
// Messages that native plug-in code sends by name to a game object's scripts: queued from any
// thread, delivered once per frame on the main thread by the player loop (the shell's queued
// messages phase).
//
//     ShellSendMessage("Store", "OnPurchase", "gold_100");        // any thread
//     ...
//     DeliverQueuedMessages();    // next frame: Store's behaviours with OnPurchase get "gold_100"
//
// Delivery finds the object with GameObject::Find (a null name counts as empty) and sends the
// method by name to its script behaviours with the converted argument. A missing object prints
// "SendMessage: object <name> not found!", an object without a receiver "SendMessage: object
// <name> does not have receiver for function <method>!"; the message is dropped either way.
// The queue is taken out under its lock and delivered outside it, again until it stays empty:
// a message queued during delivery arrives in the same pass, and a receiver may wait on a
// thread that is itself sending.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingApi.h"

// The argument of a queued message. Copies are deep.
struct SendMessageValue
{
    enum Type : int32_t
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };
    int32_t type = kNone; // any other value means no argument
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    std::vector<SendMessageValue> arrayValue;
};

struct QueuedMessage
{
    std::string objectName;
    std::string methodName;
    SendMessageValue argument;
};

// Queues a message whose argument is the text (type 4, integer -1, float -1). Null texts count
// as empty. Any thread.
void ShellSendMessage(const char* objectName, const char* methodName, const char* message);
// The same with any argument (the native plug-in interface's typed form).
void ShellSendMessageValue(const char* objectName, const char* methodName, const SendMessageValue& argument);
// The player-loop step: delivers every queued message in sending order. Main thread.
void DeliverQueuedMessages();
// Delivers one message now, as the queue's delivery does (main thread).
void DeliverQueuedMessage(const QueuedMessage& message);
// Messages waiting for the next delivery.
size_t QueuedMessageCount();

// Boxed System.Int32, System.Single, a string, an object array of the converted elements; null
// for any other type and for values nested deeper than ten levels.
ScriptingObjectPtr ConvertMessageValue(const SendMessageValue& value);
