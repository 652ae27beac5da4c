#pragma once
// TagManager: the global manager (table index 2) that names tags, the 32 layers and the
// sorting layers. Read-only once the global managers are loaded.
//
//     TagManager* tags = GetTagManager();
//     int32_t player = tags->StringToTag("Player");                  // 6; -1 when unknown
//     const EngineString& water = tags->LayerToString(4);            // "Water"
//     int32_t order = tags->GetSortingLayerValueFromUniqueID(id);     // < 0 behind "Default"
//
// Tags 0-7 and layers 0-7 are built in; user tags are numbered from 20000 in their stored order,
// user layers are 8-31. Sorting layers are listed back to front; "Default" has unique id 0.

#include <atomic>
#include <cstdint>
#include <map>
#include <string_view>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"

struct SortingLayerEntry
{
    EngineString name;
    uint32_t uniqueID = 0; // 0 is the default layer
    uint8_t flag = 0;      // not stored

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

class TagManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(TagManager, GlobalGameManager)
    // Version 2: "tags", "layers", "m_SortingLayers". Reading starts from the defaults.
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kLayerCount = 32;
    static constexpr int32_t kFirstUserLayer = 8;
    static constexpr uint32_t kFirstUserTag = 20000;
    static constexpr uint32_t kLastUserTag = 30000;

    TagManager(MemLabelIdentifier label, ObjectCreationMode mode);

    // Built-in tags, layers and the single "Default" sorting layer.
    void ResetToDefaults() override;
    // Duplicates are logged and ignored: an existing name or number keeps its first mapping.
    void RegisterDefaultTag(uint32_t number, std::string_view name);
    void RegisterDefaultLayer(int32_t index, std::string_view name);

    int32_t StringToTag(std::string_view name) const; // -1 when no tag has the name
    // Changes whenever any tag manager's names change (or one is made): an answer of StringToTag
    // kept by a caller holds while this stays the same.
    static uint32_t GetTagNamesGeneration() { return s_TagNamesGeneration.load(std::memory_order_relaxed); }
    const EngineString& TagToString(uint32_t number) const; // "" when no tag has the number
    int32_t StringToLayer(std::string_view name) const;     // -1 when no layer has the name
    // "" for an unnamed layer; outside 0-31 logs "Layer index out of bounds" and gives "".
    const EngineString& LayerToString(int32_t index) const;

    // 0 for an empty or unknown name.
    uint32_t GetSortingLayerUniqueIDFromName(std::string_view name) const;
    // Position relative to "Default": negative behind it, positive in front; 0 for unknown ids.
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    // Puts "Default" (unique id 0) in front when no entry has id 0.
    void EnsureDefaultSortingLayer();

    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

private:
    // The default index becomes the position of the first entry with unique id 0.
    void UpdateDefaultSortingLayerIndex();
    static const char* OldLayerFieldName(int32_t index);

    static std::atomic<uint32_t> s_TagNamesGeneration;

    std::map<EngineString, int32_t, std::less<>> m_StringToTag;
    std::map<uint32_t, EngineString> m_TagToString;
    EngineString m_LayerNames[kLayerCount];
    std::map<EngineString, int32_t, std::less<>> m_StringToLayer;
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex;
};

// The manager at table index 2; null until the global managers are loaded.
TagManager* GetTagManager();

void RegisterClass_TagManager();

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);

    if (!transfer.IsReading())
    {
        // Flag bit 0 (a serialized file) leaves unnamed user tags out.
        const bool skipEmpty = (transfer.GetFlags() & 1u) != 0;
        dynamic_array<EngineString> tags(kMemTempAlloc);
        for (auto it = m_TagToString.lower_bound(kFirstUserTag); it != m_TagToString.end() && it->first <= kLastUserTag;
             ++it)
            if (!skipEmpty || !it->second.empty())
                tags.push_back(it->second);
        transfer.Transfer(tags, "tags");

        dynamic_array<EngineString> layers(kMemTempAlloc);
        for (const EngineString& name : m_LayerNames)
            layers.push_back(name);
        transfer.Transfer(layers, "layers");

        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        return;
    }

    ResetToDefaults();

    dynamic_array<EngineString> tags(kMemTempAlloc);
    transfer.Transfer(tags, "tags");
    if (transfer.DidReadLastProperty())
        for (size_t i = 0; i < tags.size(); ++i)
            RegisterDefaultTag(kFirstUserTag + static_cast<uint32_t>(i), tags[i]);

    if (transfer.IsOldVersion(1))
    {
        // Version 1 kept one field per layer; the built-in ones are not taken from the data.
        for (int32_t i = 0; i < kLayerCount; ++i)
        {
            EngineString name;
            transfer.Transfer(name, OldLayerFieldName(i));
            if (i >= kFirstUserLayer && transfer.DidReadLastProperty())
                RegisterDefaultLayer(i, name);
        }
    }
    else
    {
        dynamic_array<EngineString> layers(kMemTempAlloc);
        transfer.Transfer(layers, "layers");
        if (transfer.DidReadLastProperty())
        {
            const size_t count = layers.size() < size_t(kLayerCount) ? layers.size() : size_t(kLayerCount);
            for (size_t i = kFirstUserLayer; i < count; ++i)
                RegisterDefaultLayer(static_cast<int32_t>(i), layers[i]);
        }
    }

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    EnsureDefaultSortingLayer();
    UpdateDefaultSortingLayerIndex();
}
