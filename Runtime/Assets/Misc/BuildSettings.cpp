#include "Runtime/Assets/Misc/BuildSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Serialize/SerializeTransfer.h"

// A class as stored in the hash table: its persistent class identifier (-1 for none), with the
// stored type name "Type*".
struct StoredClassID
{
    int32_t value = -1;
};

template<>
struct SerializeTraits<StoredClassID>
{
    typedef StoredClassID value_type;
    static const char* GetTypeString() { return "Type*"; }
    static constexpr bool IsBasicType() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumSerializedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data.value);
    }
};

namespace
{
IncompatibleDataExitFunction* s_ExitHook = nullptr;

const char kAssetsPrefix[] = "Assets/";
const size_t kAssetsPrefixLength = sizeof(kAssetsPrefix) - 1;
const char kSceneExtension[] = ".quellin";
const size_t kSceneExtensionLength = sizeof(kSceneExtension) - 1;

inline char LowerASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerASCII(a[i]) != LowerASCII(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

// The path less its extension: the text from the last '.' on, when that '.' follows the last '/'.
std::string_view WithoutExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return path;
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

// The last path component less its extension, found in one backward scan over that component
// (the lookup by scene name runs it over every scene).
std::string_view FileNameWithoutExtension(std::string_view path)
{
    const char* const begin = path.data();
    const char* end = begin + path.size();
    const char* cursor = end;
    while (cursor != begin && cursor[-1] != '/')
    {
        --cursor;
        if (*cursor == '.' && end == begin + path.size())
            end = cursor;
    }
    return std::string_view(cursor, static_cast<size_t>(end - cursor));
}

// Whether the path's last component less its extension equals `wanted`, a name without '/'.
bool FileNameEquals(std::string_view path, std::string_view wanted)
{
    // Scene paths end in the scene extension (its '.' is then the last one): the name is the
    // text just before it, reached without a scan.
    if (path.size() >= kSceneExtensionLength &&
        std::memcmp(path.data() + path.size() - kSceneExtensionLength, kSceneExtension, kSceneExtensionLength) == 0)
    {
        const size_t end = path.size() - kSceneExtensionLength;
        if (end < wanted.size())
            return false;
        const size_t start = end - wanted.size();
        // A match holds no '/', so it is the whole last component exactly when a '/' precedes it.
        if (start > 0 && path[start - 1] != '/')
            return false;
        return EqualsIgnoreCase(path.substr(start, wanted.size()), wanted);
    }
    return EqualsIgnoreCase(FileNameWithoutExtension(path), wanted);
}

bool ClassHashLess(const BuildSettings::ClassHash& a, const BuildSettings::ClassHash& b)
{
    if (a.first != b.first)
        return std::less<const RTTI*>()(a.first, b.first);
    return a.second < b.second;
}

const RTTI* TypeOfStoredClass(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    TypeManager& types = TypeManager::Get();
    const RTTI* type = types.ClassIDToRTTI(classID);
    return type != nullptr ? type : types.GetUnregisteredType(classID);
}

// Data of an engine older than this cannot be run.
void CheckBuildVersion(const EngineString& stored)
{
    static const Version kOldestSupported = Version::Parse("5.0.0a1");
    if (!Version::Compare(Version::Parse(stored.c_str()), kOldestSupported))
        return;
    LogErrorMessage("Incompatible build settings.");
    if (s_ExitHook != nullptr)
        s_ExitHook(1);
}
} // namespace

IMPLEMENT_OBJECT_CLASS(BuildSettings, 141, "")

void SetBuildSettingsExitHook(IncompatibleDataExitFunction* function)
{
    s_ExitHook = function;
}

IncompatibleDataExitFunction* GetBuildSettingsExitHook()
{
    return s_ExitHook;
}

BuildSettings::BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version("1.6.0"), m_GraphicsAPIs(kMemDynamicArray)
{
}

void BuildSettings::AwakeAfterLoad(int32_t mode)
{
    m_LevelNames.resize(m_Scenes.size());
    char name[32];
    for (size_t i = 0; i < m_LevelNames.size(); ++i)
    {
        std::snprintf(name, sizeof(name), "level%d", static_cast<int>(i));
        m_LevelNames[i] = name;
    }
}

int BuildSettings::GetSceneIndex(const char* name) const
{
    const std::string_view wanted(name != nullptr ? name : "");
    const int count = static_cast<int>(m_Scenes.size());
    if (wanted.find('/') == std::string_view::npos)
    {
        for (int i = 0; i < count; ++i)
            if (FileNameEquals(std::string_view(m_Scenes[i]), wanted))
                return i;
        return -1;
    }
    for (int i = 0; i < count; ++i)
        if (EqualsIgnoreCase(std::string_view(m_Scenes[i]), wanted))
            return i;
    for (int i = 0; i < count; ++i)
    {
        std::string_view path = WithoutExtension(std::string_view(m_Scenes[i]));
        if (StartsWithIgnoreCase(path, kAssetsPrefix))
            path.remove_prefix(kAssetsPrefixLength);
        if (EqualsIgnoreCase(path, wanted))
            return i;
    }
    return -1;
}

EngineString BuildSettings::GetLevelPathAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_Scenes.size()) || index >= static_cast<int>(m_LevelNames.size()))
        return EngineString();
    return m_LevelNames[index];
}

EngineString BuildSettings::CompleteScenePath(const char* path)
{
    const std::string_view text(path != nullptr ? path : "");
    EngineString complete;
    if (!StartsWithIgnoreCase(text, kAssetsPrefix))
        complete.append(kAssetsPrefix, kAssetsPrefixLength);
    complete.append(text.data(), text.size());
    if (!EndsWithIgnoreCase(text, kSceneExtension))
        complete.append(kSceneExtension, kSceneExtensionLength);
    return complete;
}

Hash128 BuildSettings::GetRuntimeClassHash(const RTTI* type) const
{
    const auto found = std::lower_bound(
        m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), type,
        [](const ClassHash& entry, const RTTI* key) { return std::less<const RTTI*>()(entry.first, key); });
    return found != m_RuntimeClassHashes.end() && found->first == type ? found->second : Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& script) const
{
    const auto found = std::lower_bound(m_ScriptHashes.begin(), m_ScriptHashes.end(), script,
                                        [](const ScriptHash& entry, const Hash128& key) { return entry.first < key; });
    return found != m_ScriptHashes.end() && found->first == script ? found->second : Hash128();
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Transfer(m_EnabledVRDevices, "enabledVRDevices");
    transfer.Transfer(m_HasShadows, "hasShadows");
    transfer.Transfer(m_HasSoftShadows, "hasSoftShadows");
    transfer.Transfer(m_HasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(m_HasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");

    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        if constexpr (TransferFunction::IsReading())
            CheckBuildVersion(m_Version);

        // Stored by persistent class identifier; held by type record.
        std::vector<std::pair<StoredClassID, Hash128>> stored;
        if constexpr (!TransferFunction::IsReading())
        {
            stored.resize(m_RuntimeClassHashes.size());
            for (size_t i = 0; i < stored.size(); ++i)
            {
                const RTTI* type = m_RuntimeClassHashes[i].first;
                stored[i].first.value = type != nullptr ? type->persistentTypeID : -1;
                stored[i].second = m_RuntimeClassHashes[i].second;
            }
        }
        transfer.TransferWithTypeString(stored, "runtimeClassHashes", "map");
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.DidReadLastProperty())
            {
                m_RuntimeClassHashes.resize(stored.size());
                for (size_t i = 0; i < stored.size(); ++i)
                    m_RuntimeClassHashes[i] = ClassHash(TypeOfStoredClass(stored[i].first.value), stored[i].second);
                // Lookups search the table.
                std::sort(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), &ClassHashLess);
            }
        }

        transfer.TransferWithTypeString(m_ScriptHashes, "scriptHashes", "map");
        if constexpr (TransferFunction::IsReading())
            std::stable_sort(m_ScriptHashes.begin(), m_ScriptHashes.end(),
                             [](const ScriptHash& a, const ScriptHash& b) { return a.first < b.first; });
    }
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

BuildSettings& GetBuildSettings()
{
    return *GetBuildSettingsPtr();
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetGlobalManager(ManagerContext::kBuildSettings));
}

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)
