#include "Runtime/BaseClasses/MessageHandler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
MessageHandler s_MessageHandler;

bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Parameter types compare by record when both are resolved, else by class name (a message may
// name a class that no module of this build registers).
const char* ParameterTypeName(const MessageIdentifier& message)
{
    if (message.parameterType != nullptr)
        return message.parameterType->className;
    return message.parameterTypeName;
}
}

MessageHandler& GetMessageHandler()
{
    return s_MessageHandler;
}

uint32_t MessageHandler::s_NumberingGeneration = 0;
std::atomic<uint64_t> MessageHandler::s_SupportGeneration{1};

MessageHandler::MessageHandler()
    : m_Types(nullptr)
    , m_ObjectType(nullptr)
    , m_Bits(kMemPermanent)
    , m_BitCount(0)
    , m_Entries(kMemPermanent)
    , m_Classes(kMemPermanent)
    , m_ClassCount(0)
    , m_MessageCount(0)
    , m_Messages(kMemPermanent)
{
}

MessageHandler::~MessageHandler()
{
    Cleanup();
}

// ---- Collect and number -----------------------------------------------------------------

void MessageHandler::Initialize(TypeManager* types, const RTTI* objectType)
{
    dynamic_array<MessageIdentifier*> messages(kMemTempAlloc);
    for (MessageIdentifier::ListNode* node = MessageIdentifier::GetGlobalList(); node != nullptr; node = node->next)
        messages.push_back(node->message);
    InitializeWithMessages(types, objectType, messages.data(), static_cast<int32_t>(messages.size()));
}

void MessageHandler::InitializeWithMessages(TypeManager* types, const RTTI* objectType,
                                            MessageIdentifier* const* messages, int32_t count)
{
    Cleanup();
    m_Types = types;
    m_ObjectType = objectType;

    // Parameter types are named; resolve them now that every class is registered.
    for (int32_t i = 0; i < count; ++i)
    {
        MessageIdentifier& message = *messages[i];
        if (message.parameterTypeName != nullptr && types != nullptr)
            message.parameterType = types->ClassNameToRTTI(message.parameterTypeName, false);
    }

    std::map<std::string, const MessageIdentifier*> kept;
    for (int32_t i = 0; i < count; ++i)
    {
        const MessageIdentifier& message = *messages[i];
        if (message.options & MessageIdentifier::kDontSendToHandler)
            continue;
        auto inserted = kept.emplace(message.name, &message);
        if (inserted.second)
            continue;
        const MessageIdentifier& first = *inserted.first->second;
        const bool differentType = !SameText(ParameterTypeName(first), ParameterTypeName(message));
        const bool differentScriptName = !SameText(first.scriptParameterName, message.scriptParameterName);
        for (int n = (differentType ? 1 : 0) + (differentScriptName ? 1 : 0); n > 0; --n)
        {
            std::string text =
                std::string("There are conflicting definitions of the message: ") + message.name +
                ". The parameter of one message has to be the same across all definitions of that message.";
            LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
        }
        if (first.options != message.options)
        {
            std::string text = std::string("There are conflicting options of the message: ") + message.name;
            LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
        }
    }

    m_Messages.clear();
    m_NameToID.clear();
    m_Messages.reserve(kept.size());
    int32_t id = 0;
    for (const auto& entry : kept)
    {
        MessageIdentifier copy = *entry.second;
        copy.messageID = id;
        m_Messages.push_back(copy);
        m_NameToID.emplace(entry.first, id);
        ++id;
    }
    m_MessageCount = static_cast<uint32_t>(m_Messages.size());

    for (int32_t i = 0; i < count; ++i)
    {
        MessageIdentifier& message = *messages[i];
        auto found = m_NameToID.find(message.name);
        if (found != m_NameToID.end() && (message.options & MessageIdentifier::kDontSendToHandler) == 0)
            message.messageID = found->second;
    }
    ++s_NumberingGeneration;
    NoteSupportChanged();
}

// ---- Registration -----------------------------------------------------------------------

bool MessageHandler::EnsureClassRecords(uint32_t classIndex)
{
    if (m_ObjectType == nullptr || m_ObjectType->runtimeTypeIndex == RTTI::kUndefinedRuntimeTypeIndex)
        return false;
    const size_t classCount = m_ObjectType->runtimeTypeIndex + m_ObjectType->descendantCount;
    if (classIndex >= classCount)
        return false;
    if (m_Classes.size() < classCount)
    {
        m_Classes.resize_initialized(classCount, ClassRecord{nullptr, nullptr});
        m_Entries.resize_initialized(classCount * m_MessageCount, Entry{nullptr, nullptr});
    }
    return true;
}

void MessageHandler::RegisterMessageCallback(const RTTI* classType, const MessageIdentifier& message,
                                             MessageCallback* handler, const RTTI* parameterType)
{
    const int32_t messageID = message.messageID;
    if (classType == nullptr || messageID < 0 || static_cast<uint32_t>(messageID) >= m_MessageCount ||
        !EnsureClassRecords(classType->runtimeTypeIndex))
    {
        char text[512];
        std::snprintf(text, sizeof(text), "Cannot register a handler of %s for the message %s: %s.",
                      classType ? classType->className : "(null class)", message.name,
                      messageID < 0 ? "the message has no identifier" : "the class is not numbered");
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
        return;
    }
    Entry& entry = EntryAt(classType->runtimeTypeIndex, messageID);
    entry.handler = handler;
    entry.parameterType = parameterType;
    NoteSupportChanged();
}

void MessageHandler::RegisterAllMessagesCallback(const RTTI* classType, MessageCallback* handler,
                                                 CanHandleMessageCallback* canHandle)
{
    if (classType == nullptr || !EnsureClassRecords(classType->runtimeTypeIndex))
    {
        char text[256];
        std::snprintf(text, sizeof(text), "Cannot register a message handler of %s: the class is not numbered.",
                      classType ? classType->className : "(null class)");
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
        return;
    }
    ClassRecord& record = m_Classes[classType->runtimeTypeIndex];
    record.generic = handler;
    record.canHandle = canHandle;
    NoteSupportChanged();
}

// ---- Matrix -----------------------------------------------------------------------------

bool MessageHandler::ParameterTypeMatches(const RTTI* registered, const MessageIdentifier& message) const
{
    if (registered == nullptr)
        return true;
    if (message.parameterType != nullptr)
        return registered == message.parameterType;
    return message.parameterTypeName != nullptr && std::strcmp(registered->className, message.parameterTypeName) == 0;
}

void MessageHandler::ResolveCallbacks()
{
    NoteSupportChanged();
    const uint32_t classCount = static_cast<uint32_t>(m_Classes.size());

    // Inheritance: a class without its own handler takes its nearest ancestor's.
    if (m_Types != nullptr)
    {
        for (uint32_t i = 0; i < classCount; ++i)
        {
            const RTTI* type = m_Types->RuntimeTypeIndexToRTTI(i);
            if (type == nullptr)
                continue;
            ClassRecord& record = m_Classes[i];
            for (const RTTI* base = type->base; base != nullptr; base = base->base)
            {
                const uint32_t baseIndex = base->runtimeTypeIndex;
                if (baseIndex >= classCount)
                    continue;
                for (uint32_t j = 0; j < m_MessageCount; ++j)
                {
                    Entry& entry = EntryAt(i, static_cast<int32_t>(j));
                    if (entry.handler == nullptr)
                        entry = EntryAt(baseIndex, static_cast<int32_t>(j));
                }
                if (record.generic == nullptr)
                {
                    record.generic = m_Classes[baseIndex].generic;
                    record.canHandle = m_Classes[baseIndex].canHandle;
                }
            }
        }
    }

    m_ClassCount = classCount;
    const uint64_t bitCount = static_cast<uint64_t>(classCount) * m_MessageCount;
    if (bitCount == 0)
    {
        m_Bits.clear_dealloc();
        m_BitCount = 0;
        return;
    }
    m_BitCount = static_cast<uint32_t>(bitCount);
    m_Bits.clear();
    m_Bits.resize_initialized((m_BitCount + 31) / 32, 0u);

    for (uint32_t i = 0; i < classCount; ++i)
    {
        for (uint32_t j = 0; j < m_MessageCount; ++j)
        {
            const MessageIdentifier& message = m_Messages[j];
            if (!CanHandle(i, message))
                continue;
            const Entry& entry = EntryAt(i, static_cast<int32_t>(j));
            if (entry.handler != nullptr && !ParameterTypeMatches(entry.parameterType, message))
            {
                const char* messageType = ParameterTypeName(message);
                char text[4096];
                std::snprintf(text, sizeof(text),
                              "The message: %s in the class with type index: %d uses a parameter type that is "
                              "different from the message's parameter type: %s != %s.",
                              message.name, static_cast<int>(i), entry.parameterType->className,
                              messageType ? messageType : "null");
                LogMessage(text, 0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
                continue;
            }
            const uint32_t bit = i + j * classCount;
            m_Bits[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

void MessageHandler::Cleanup()
{
    m_Types = nullptr;
    m_ObjectType = nullptr;
    m_Bits.clear_dealloc();
    m_BitCount = 0;
    m_Entries.clear_dealloc();
    m_Classes.clear_dealloc();
    m_ClassCount = 0;
    m_MessageCount = 0;
    m_Messages.clear_dealloc();
    m_NameToID.clear();
    ++s_NumberingGeneration;
    NoteSupportChanged();
}

// ---- Queries and delivery ---------------------------------------------------------------

const char* MessageHandler::GetMessageName(int32_t messageID) const
{
    if (messageID < 0 || static_cast<uint32_t>(messageID) >= m_MessageCount)
        return nullptr;
    return m_Messages[messageID].name;
}

const RTTI* MessageHandler::GetMessageParameterType(int32_t messageID) const
{
    if (messageID < 0 || static_cast<uint32_t>(messageID) >= m_MessageCount)
        return nullptr;
    return m_Messages[messageID].parameterType;
}

MessageIdentifier MessageHandler::GetMessage(int32_t messageID) const
{
    if (messageID < 0 || static_cast<uint32_t>(messageID) >= m_MessageCount)
        return MessageIdentifier{nullptr, nullptr, -1, nullptr, 0, nullptr};
    return m_Messages[messageID];
}

int32_t MessageHandler::MessageNameToID(const char* name) const
{
    if (name == nullptr)
        return -1;
    auto found = m_NameToID.find(name);
    return found == m_NameToID.end() ? -1 : found->second;
}

bool MessageHandler::CanHandle(uint32_t classIndex, const MessageIdentifier& message) const
{
    const int32_t messageID = message.messageID;
    if (classIndex >= m_Classes.size() || messageID < 0 || static_cast<uint32_t>(messageID) >= m_MessageCount)
        return false;
    if (EntryAt(classIndex, messageID).handler != nullptr)
        return true;
    return m_Classes[classIndex].generic != nullptr && (message.options & MessageIdentifier::kSendToScripts) != 0;
}

bool MessageHandler::WillHandle(uint32_t classIndex, Component* component, const MessageIdentifier& message) const
{
    const int32_t messageID = message.messageID;
    if (classIndex >= m_Classes.size() || messageID < 0 || static_cast<uint32_t>(messageID) >= m_MessageCount)
        return false;
    if (EntryAt(classIndex, messageID).handler != nullptr)
        return true;
    const ClassRecord& record = m_Classes[classIndex];
    if (record.generic == nullptr || (message.options & MessageIdentifier::kSendToScripts) == 0)
        return false;
    return record.canHandle == nullptr || record.canHandle(component, messageID);
}

void MessageHandler::HandleMessage(Component* receiver, uint32_t classIndex, int32_t messageID, MessageData& data) const
{
    if (classIndex >= m_Classes.size() || messageID < 0 || static_cast<uint32_t>(messageID) >= m_MessageCount)
        return;
    if (MessageCallback* handler = EntryAt(classIndex, messageID).handler)
        handler(receiver, messageID, data);
    else if (MessageCallback* generic = m_Classes[classIndex].generic)
        generic(receiver, messageID, data);
}

void MessageHandler::SendMessageToComponent(Component* receiver, const MessageIdentifier& message,
                                            MessageData& data) const
{
    if (receiver == nullptr)
        return;
    const uint32_t classIndex = receiver->GetRuntimeTypeIndex();
    if (HasMessageCallback(classIndex, message.messageID))
        HandleMessage(receiver, classIndex, message.messageID, data);
}
