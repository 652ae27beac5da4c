#include "Runtime/BaseClasses/TagManager.h"

#include <cstdio>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(TagManager, 78, "")

namespace
{
// Plain log messages.
constexpr uint32_t kLogModeLog = 4;

const EngineString& EmptyString()
{
    static const EngineString empty;
    return empty;
}

void LogDuplicate(const char* prefix, std::string_view name, int32_t instanceID)
{
    EngineString message(prefix);
    message += name;
    message += " already registered";
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeLog, instanceID);
}
}

TagManager::TagManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SortingLayers(label), m_DefaultSortingLayerIndex(0)
{
    ResetToDefaults();
}

std::atomic<uint32_t> TagManager::s_TagNamesGeneration{0};

void TagManager::ResetToDefaults()
{
    s_TagNamesGeneration.fetch_add(1, std::memory_order_relaxed);
    m_StringToTag.clear();
    m_TagToString.clear();
    m_StringToLayer.clear();
    for (EngineString& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerIndex = 0;

    RegisterDefaultTag(0, "Untagged");
    RegisterDefaultTag(1, "Respawn");
    RegisterDefaultTag(2, "Finish");
    RegisterDefaultTag(3, "EditorOnly");
    RegisterDefaultTag(5, "MainCamera");
    RegisterDefaultTag(7, "GameController");
    RegisterDefaultTag(6, "Player");
    RegisterDefaultLayer(0, "Default");
    RegisterDefaultLayer(1, "TransparentFX");
    RegisterDefaultLayer(2, "Ignore Raycast");
    RegisterDefaultLayer(4, "Water");
    RegisterDefaultLayer(5, "UI");
}

void TagManager::RegisterDefaultTag(uint32_t number, std::string_view name)
{
    s_TagNamesGeneration.fetch_add(1, std::memory_order_relaxed);
    const bool nameAdded = m_StringToTag.emplace(EngineString(name), static_cast<int32_t>(number)).second;
    if (!nameAdded && !name.empty())
        LogDuplicate("Default GameObject Tag: ", name, GetInstanceID());
    const bool numberAdded = m_TagToString.emplace(number, EngineString(name)).second;
    if (!numberAdded)
        LogDuplicate("Default GameObject Tag for name: ", name, GetInstanceID());
}

void TagManager::RegisterDefaultLayer(int32_t index, std::string_view name)
{
    if (index < 0 || index >= kLayerCount)
    {
        LogMessage("Layer index out of bounds", 0, "", __LINE__, kLogModeError, 0);
        return;
    }
    const bool nameAdded = m_StringToLayer.emplace(EngineString(name), index).second;
    if (!nameAdded && !name.empty())
        LogDuplicate("Default GameObject BitMask: ", name, GetInstanceID());
    if (!m_LayerNames[index].empty())
        LogDuplicate("Default GameObject BitMask for name: ", name, GetInstanceID());
    else
        m_LayerNames[index] = name;
}

int32_t TagManager::StringToTag(std::string_view name) const
{
    auto found = m_StringToTag.find(name);
    return found == m_StringToTag.end() ? -1 : found->second;
}

const EngineString& TagManager::TagToString(uint32_t number) const
{
    auto found = m_TagToString.find(number);
    return found == m_TagToString.end() ? EmptyString() : found->second;
}

int32_t TagManager::StringToLayer(std::string_view name) const
{
    auto found = m_StringToLayer.find(name);
    return found == m_StringToLayer.end() ? -1 : found->second;
}

const EngineString& TagManager::LayerToString(int32_t index) const
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kLayerCount))
    {
        LogMessage("Layer index out of bounds", 0, "", __LINE__, kLogModeError, 0);
        return EmptyString();
    }
    return m_LayerNames[index];
}

uint32_t TagManager::GetSortingLayerUniqueIDFromName(std::string_view name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (std::string_view(entry.name) == name)
            return entry.uniqueID;
    return 0;
}

int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerIndex;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == uniqueID)
            return true;
    return false;
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == 0)
            return;
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
    m_DefaultSortingLayerIndex = 0;
}

void TagManager::UpdateDefaultSortingLayerIndex()
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = static_cast<int32_t>(i);
            return;
        }
}

const char* TagManager::OldLayerFieldName(int32_t index)
{
    static char names[kLayerCount][20];
    if (names[0][0] == '\0')
        for (int32_t i = 0; i < kLayerCount; ++i)
            std::snprintf(names[i], sizeof(names[i]), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
    return names[index];
}

TagManager* GetTagManager()
{
    return static_cast<TagManager*>(GetGlobalManager(ManagerContext::kTagManager));
}

IMPLEMENT_OBJECT_SERIALIZE(TagManager)
