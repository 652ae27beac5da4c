#include "Runtime/CloudServices/ConnectConfig.h"

#include <algorithm>

#include <rapidjson/document.h>

#include "Runtime/Assets/Misc/BackgroundJobQueue.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"

namespace QuellinEngine::Connect
{
namespace
{
constexpr size_t kMaxRetryValues = 20;

std::atomic<RemoteSettingsUpdateFunction*> s_UpdateFunction{nullptr};

void RunRemoteSettingsUpdate(void*)
{
    if (RemoteSettingsUpdateFunction* function = s_UpdateFunction.load())
        function();
}
} // namespace

ConfigListenerMap* ConfigListenerMap::Create()
{
    return new ConfigListenerMap();
}

void ConfigListenerMap::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

ConfigSectionCallbacks& ConfigListenerMap::GetListeners(const std::string& section)
{
    return m_Lists[section];
}

bool ConfigListenerMap::RegisterSectionCallback(const std::string& section, ConfigSectionCallbacks::Function function)
{
    // The list logs the refusal of a full list itself.
    return GetListeners(section).Register(function);
}

bool ConfigListenerMap::RegisterSectionCallback(const std::string& section,
                                                ConfigSectionCallbacks::FunctionWithUserData function, void* userData)
{
    return GetListeners(section).Register(function, userData);
}

void ConfigListenerMap::UnregisterSectionCallback(const std::string& section, ConfigSectionCallbacks::Function function)
{
    auto found = m_Lists.find(section);
    if (found != m_Lists.end())
        found->second.Unregister(function);
}

void ConfigListenerMap::UnregisterSectionCallback(const std::string& section,
                                                  ConfigSectionCallbacks::FunctionWithUserData function, void* userData)
{
    auto found = m_Lists.find(section);
    if (found != m_Lists.end())
        found->second.Unregister(function, userData);
}

void ConfigListenerMap::DispatchConfigSections(const std::string& text)
{
    JsonReadTransfer reader(text.c_str(), text.size(), 0, MemLabelIdentifier(kMemCloudService));
    for (auto& [section, list] : m_Lists)
    {
        if (reader.GetParseError() != 0 || reader.GetMember(section.c_str()) == nullptr)
            continue;
        list.Invoke(section.c_str(), reader);
    }
}

void ReadRetryList(JsonReadTransfer& reader, std::vector<int32_t>& list)
{
    const JsonValue* node = reader.GetMember("dispatch_retry_in_sec");
    if (node == nullptr || !node->IsArray() || node->Empty())
        return;
    std::vector<int32_t> values;
    const size_t count = std::min<size_t>(node->Size(), kMaxRetryValues);
    for (size_t index = 0; index < count; ++index)
    {
        int32_t value = 0;
        reader.EnterNode((*node)[static_cast<rapidjson::SizeType>(index)], "int");
        reader.TransferBasicData(value);
        reader.LeaveNode();
        if (value != 0)
            values.push_back(value);
    }
    if (!values.empty())
        list = values;
}

void ReadConnectSection(JsonReadTransfer& reader, ConfigValue& value)
{
    const JsonValue* connect = reader.GetMember("connect");
    if (connect == nullptr || !connect->IsObject())
        return;
    if (!reader.BeginTransfer("connect", "ConfigValue", kNoTransferFlags))
        return;
    reader.Transfer(value.enabled, "enabled");
    reader.Transfer(value.eventsEndPoint, "events_end_point");
    reader.Transfer(value.eventsNewEndPoint, "events_new_end_point");
    reader.Transfer(value.protocolVersion, "protocol_version");
    reader.Transfer(value.appRunningEventTimeoutInSec, "app_running_event_timeout_in_sec");
    const JsonValue* session = reader.GetMember("session");
    if (session != nullptr && session->IsObject() && reader.BeginTransfer("session", "SessionConfig", kNoTransferFlags))
    {
        int32_t resume = 0;
        reader.Transfer(resume, "resume_timeout_in_sec");
        if (reader.MemberWasRead() && resume != 0)
            value.session.resumeTimeoutInSec = resume;
        ReadRetryList(reader, value.session.dispatchRetryInSec);
        const JsonValue* grouping = reader.GetMember("grouping");
        if (grouping != nullptr && grouping->IsObject() &&
            reader.BeginTransfer("grouping", "GroupingConfig", kNoTransferFlags))
        {
            GroupingConfig& group = value.session.grouping;
            reader.Transfer(group.maxNumInQueue, "max_num_in_queue");
            reader.Transfer(group.maxNumInGroup, "max_num_in_group");
            reader.Transfer(group.minWaitNumInGroup, "min_wait_num_in_group");
            reader.Transfer(group.maxTimeoutInSec, "max_timeout_in_sec");
            reader.Transfer(group.archivedSessionExpiryTimeInSec, "archived_session_expiry_time_in_sec");
            reader.Transfer(group.maxContinuousRequest, "max_continuous_request");
            reader.Transfer(group.maxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
            reader.EndTransfer();
        }
        reader.EndTransfer();
    }
    reader.EndTransfer();
}

void SetRemoteSettingsUpdateFunction(RemoteSettingsUpdateFunction* function)
{
    s_UpdateFunction.store(function);
}

void QueueRemoteSettingsUpdate()
{
    if (s_UpdateFunction.load() != nullptr)
        GetBackgroundJobQueue().QueueMainThreadCallback(&RunRemoteSettingsUpdate, nullptr);
}

void RemoteSettingsStore::ReadPrefsSection(JsonReadTransfer& reader)
{
    const JsonValue* prefs = reader.GetMember("prefs");
    if (prefs == nullptr || !prefs->IsObject())
        return;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Values.clear();
        for (auto member = prefs->MemberBegin(); member != prefs->MemberEnd(); ++member)
        {
            const JsonValue& node = member->value;
            RemoteSettingValue value;
            if (node.IsInt())
            {
                value.type = RemoteSettingValue::kInt;
                value.intValue = node.GetInt();
            }
            else if (node.IsDouble())
            {
                value.type = RemoteSettingValue::kFloat;
                value.floatValue = node.GetDouble();
            }
            else if (node.IsBool())
            {
                value.type = RemoteSettingValue::kBool;
                value.boolValue = node.GetBool();
            }
            else if (node.IsString())
            {
                value.type = RemoteSettingValue::kString;
                value.text.assign(node.GetString(), node.GetStringLength());
            }
            else
                continue;
            m_Values.emplace(std::string(member->name.GetString(), member->name.GetStringLength()), value);
        }
    }
    QueueRemoteSettingsUpdate();
}

bool RemoteSettingsStore::Get(const std::string& name, RemoteSettingValue& out) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto found = m_Values.find(name);
    if (found == m_Values.end())
        return false;
    out = found->second;
    return true;
}

bool RemoteSettingsStore::HasKey(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Values.count(name) != 0;
}

size_t RemoteSettingsStore::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Values.size();
}

std::vector<std::string> RemoteSettingsStore::GetKeys() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<std::string> keys;
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}
} // namespace QuellinEngine::Connect
