#pragma once
// MessageHandler: delivers engine messages to components. Classes register a handler per
// message in their start-up callbacks; ResolveCallbacks turns the registrations into a bit
// matrix (class x message), so a send tests one bit per component and calls only the
// components that handle the message.
//
//     static void OnLayers(Component* receiver, int32_t messageID, MessageData& data) { ... }
//     GetMessageHandler().RegisterMessageCallback(TypeOf<Hull>(), kOnLayersChanged, &OnLayers, nullptr);
//     ...
//     GetMessageHandler().ResolveCallbacks();          // once, after every start-up callback
//
// Start-up: Initialize after the classes are numbered, registrations, then ResolveCallbacks;
// sends before that find an empty matrix. Cleanup runs before the classes' shut-down callbacks.
// Main thread only.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Component;
class TypeManager;
struct RTTI;

typedef void MessageCallback(Component* receiver, int32_t messageID, MessageData& data);
typedef bool CanHandleMessageCallback(Component* receiver, int32_t messageID);

class MessageHandler
{
public:
    MessageHandler();
    ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Collects the messages of the global list and numbers them by byte-wise name order;
    // conflicting definitions are logged and the first one kept.
    void Initialize(TypeManager* types, const RTTI* objectType);
    // The same over an explicit list of records (the global list's walk, or a test's own).
    void InitializeWithMessages(TypeManager* types, const RTTI* objectType, MessageIdentifier* const* messages,
                                int32_t count);

    // `parameterType` null means the handler takes whatever the message carries.
    void RegisterMessageCallback(const RTTI* classType, const MessageIdentifier& message, MessageCallback* handler,
                                 const RTTI* parameterType);
    // For every message flagged for scripts (script behaviours).
    void RegisterAllMessagesCallback(const RTTI* classType, MessageCallback* handler,
                                     CanHandleMessageCallback* canHandle);
    // Inheritance from base classes, then the bit matrix; mismatching handlers are disabled.
    void ResolveCallbacks();
    void Cleanup();

    // Changes whenever any handler numbers its messages or forgets them (message identifiers
    // carry their numbers): an answer derived from the numbers is good while this stays.
    static uint32_t GetNumberingGeneration() { return s_NumberingGeneration; }

    // Changes whenever anything a component's GetSupportedMessages answer can depend on may have
    // changed: any handler registered, resolved, switched on or off or forgotten, the messages
    // renumbered, a component added to or taken from a game object, an object's script instance
    // bound or let go, a script behaviour's class bound or let go. A game object's combined
    // answer worked out at one value is still right while this stays the same; never 0.
    static uint64_t GetSupportGeneration() { return s_SupportGeneration.load(std::memory_order_relaxed); }
    static void NoteSupportChanged() { s_SupportGeneration.fetch_add(1, std::memory_order_relaxed); }

    int32_t GetMessageCount() const { return m_MessageCount; }
    const char* GetMessageName(int32_t messageID) const;
    const RTTI* GetMessageParameterType(int32_t messageID) const;
    MessageIdentifier GetMessage(int32_t messageID) const;
    // -1 when no message has the name.
    int32_t MessageNameToID(const char* name) const;

    bool CanHandle(uint32_t classIndex, const MessageIdentifier& message) const;
    bool WillHandle(uint32_t classIndex, Component* component, const MessageIdentifier& message) const;
    void HandleMessage(Component* receiver, uint32_t classIndex, int32_t messageID, MessageData& data) const;
    void SendMessageToComponent(Component* receiver, const MessageIdentifier& message, MessageData& data) const;

    // The matrix bit: components of the class handle the message.
    bool HasMessageCallback(uint32_t classIndex, int32_t messageID) const
    {
        if (classIndex >= m_ClassCount || static_cast<uint32_t>(messageID) >= m_MessageCount)
            return false;
        const uint32_t bit = classIndex + static_cast<uint32_t>(messageID) * m_ClassCount;
        return (m_Bits[bit >> 5] >> (bit & 31)) & 1u;
    }

    // Switches one class's bit for one message on or off, leaving its handler registered: while
    // off, sends skip components of exactly that class (the physics write-back silences
    // "OnTransformChanged" this way). Nothing for indices outside the matrix, or to switch on a
    // bit whose class has no handler for the message.
    void SetMessageCallbackEnabled(uint32_t classIndex, int32_t messageID, bool enabled)
    {
        if (classIndex >= m_ClassCount || static_cast<uint32_t>(messageID) >= m_MessageCount)
            return;
        if (enabled && EntryAt(classIndex, messageID).handler == nullptr)
            return;
        const uint32_t bit = classIndex + static_cast<uint32_t>(messageID) * m_ClassCount;
        NoteSupportChanged();
        if (enabled)
            m_Bits[bit >> 5] |= 1u << (bit & 31);
        else
            m_Bits[bit >> 5] &= ~(1u << (bit & 31));
    }

private:
    struct Entry
    {
        MessageCallback* handler;
        const RTTI* parameterType;
    };
    struct ClassRecord
    {
        MessageCallback* generic;
        CanHandleMessageCallback* canHandle;
    };

    bool EnsureClassRecords(uint32_t classIndex);
    Entry& EntryAt(uint32_t classIndex, int32_t messageID)
    {
        return m_Entries[classIndex * m_MessageCount + messageID];
    }
    const Entry& EntryAt(uint32_t classIndex, int32_t messageID) const
    {
        return m_Entries[classIndex * m_MessageCount + messageID];
    }
    bool ParameterTypeMatches(const RTTI* registered, const MessageIdentifier& message) const;

    TypeManager* m_Types;
    const RTTI* m_ObjectType;
    dynamic_array<uint32_t> m_Bits;
    uint32_t m_BitCount;
    dynamic_array<Entry> m_Entries; // class-major: [class][message]
    dynamic_array<ClassRecord> m_Classes;
    uint32_t m_ClassCount; // classes covered by the matrix
    uint32_t m_MessageCount;
    dynamic_array<MessageIdentifier> m_Messages;
    std::map<std::string, int32_t> m_NameToID;
    static uint32_t s_NumberingGeneration;
    static std::atomic<uint64_t> s_SupportGeneration; // objects are made and bound on loading threads too
};

MessageHandler& GetMessageHandler();
