#include "Runtime/BaseClasses/ManagerContext.h"

#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

ManagerContext g_ManagerTable;

namespace
{
const char* const kManagerClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "CodeManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "QuellinAdsManager",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "QuellinAnalyticsManager",
    "QuellinConnectSettings",
    "CrashReportManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

// Loaded before the graphics exist, in this order.
const int kManagersWithoutGraphics[] = {
    ManagerContext::kPlayerSettings,  ManagerContext::kInputManager,
    ManagerContext::kBuildSettings,   ManagerContext::kGraphicsSettings,
    ManagerContext::kQualitySettings, ManagerContext::kRuntimeInitializeOnLoadManager,
};

bool s_WorldPlaying = true;
PreloadDataAssetsFunction* s_PreloadDataAssets = nullptr;
ManagerChangedFunction* s_ChangeListeners[4] = {};

void TellListeners(int index)
{
    for (ManagerChangedFunction* listener : s_ChangeListeners)
        if (listener != nullptr)
            listener(index);
}

// Every write of an entry goes through here, so that no cache outlives the manager it describes.
void StoreEntry(int index, Object* object)
{
    g_ManagerTable.managers[index] = object;
    TellListeners(index);
}

void ClearManagerTable(void*)
{
    std::memset(&g_ManagerTable, 0, sizeof(g_ManagerTable));
    TellListeners(-1);
}

StaticInitCleanupRegistrar s_ManagerTableRegistrar(&ClearManagerTable, &ClearManagerTable);

bool IsValidIndex(int index)
{
    return index >= 0 && index < ManagerContext::kManagerCount;
}

// The object of (file, index + 1), loading it if needed.
Object* ResolveManager(const char* fileName, int index)
{
    const int32_t instanceID = GetPersistentManager().InstanceIDForPathAndLocalID(fileName, index + 1);
    return ResolvePPtrInstanceID(instanceID);
}
}

const char* ManagerContext::GetClassName(int index)
{
    return IsValidIndex(index) ? kManagerClassNames[index] : "";
}

bool IsManagerPresent(int index)
{
    return GetGlobalManager(index) != nullptr;
}

void SetManagerPtrInContext(int index, Object* object)
{
    if (!IsValidIndex(index))
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Manager index %d is out of range [0...27].", index);
        LogMessage(message, 0, "", __LINE__, kLogModeError, object ? object->GetInstanceID() : 0);
        return;
    }
    StoreEntry(index, object);
}

void RemoveManagerFromContext(const Object* manager)
{
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
        if (g_ManagerTable.managers[index] == manager)
            StoreEntry(index, nullptr);
}

void AddManagerChangedFunction(ManagerChangedFunction* function)
{
    for (ManagerChangedFunction* listener : s_ChangeListeners)
        if (listener == function)
            return;
    for (ManagerChangedFunction*& listener : s_ChangeListeners)
    {
        if (listener == nullptr)
        {
            listener = function;
            return;
        }
    }
    LogMessage("Too many manager change listeners.", 0, "", __LINE__, kLogModeError, 0);
}

void InitManagerTypeTable()
{
    TypeManager* types = TypeManager::GetPtr();
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
        g_ManagerTable.managerTypes[i] = types ? types->ClassNameToRTTI(kManagerClassNames[i], false) : nullptr;
}

bool IsWorldPlaying()
{
    return s_WorldPlaying;
}

EngineString LoadGlobalManagersWithoutGraphics(const char* fileName)
{
    for (int index : kManagersWithoutGraphics)
    {
        Object* manager = ResolveManager(fileName, index);
        StoreEntry(index, manager);
        const RTTI* type = g_ManagerTable.managerTypes[index];
        // Without a registered class no object can be of the entry's type.
        if (manager == nullptr || type == nullptr || !manager->IsDerivedFrom(type))
        {
            char message[256];
            std::snprintf(message, sizeof(message),
                          "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built "
                          "with mismatching\r\neditor and platform support versions.",
                          kManagerClassNames[index], index);
            return EngineString(message);
        }
    }
    return EngineString();
}

EngineString LoadGlobalManagersWithGraphics(const char* fileName, const char* assetsFileName, uint32_t indexMask)
{
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        const RTTI* type = g_ManagerTable.managerTypes[index];
        if ((indexMask & (1u << index)) == 0)
            continue;
        Object* manager = ResolveManager(fileName, index);
        // Accessors cast the entry to its class: an object of another class must not get in. An
        // entry whose class this build lacks can hold nothing: an object there is misplaced (a
        // damaged table moved another manager), and saying so keeps the damage from passing silently.
        if (manager != nullptr && (type == nullptr || !manager->IsDerivedFrom(type)))
        {
            char message[256];
            std::snprintf(message, sizeof(message),
                          "The object at internal index #%i is a %s, not a %s; the manager is left out.", index,
                          manager->GetClassName(), kManagerClassNames[index]);
            LogMessage(message, 0, "", __LINE__, kLogModeError, manager->GetInstanceID());
            manager = nullptr;
        }
        StoreEntry(index, manager);
    }
    // Every object of the file sits in a manager's slot: one outside them is a damaged table (a
    // manager's identifier changed), which would otherwise only leave that manager out unseen.
    if (const int64_t stray =
            GetPersistentManager().FindObjectOutsideRange(fileName, 1, ManagerContext::kGlobalManagerCount);
        stray != 0)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "%s holds an object with identifier %lld, which is no manager's slot; it is left out.", fileName,
                      static_cast<long long>(stray));
        LogMessage(message, 0, "", __LINE__, kLogModeError, 0);
    }

    Object* preload = ResolvePPtrInstanceID(GetPersistentManager().InstanceIDForPathAndLocalID(assetsFileName, 1));
    TypeManager* types = TypeManager::GetPtr();
    const RTTI* preloadType = types ? types->ClassNameToRTTI("PreloadData", false) : nullptr;
    if (preload == nullptr || preloadType == nullptr || !preload->IsDerivedFrom(preloadType) ||
        s_PreloadDataAssets == nullptr)
        return EngineString("PreloadData is missing. It should always be there.");

    dynamic_array<int32_t> assets(kMemTempJobAlloc);
    s_PreloadDataAssets(preload, assets);
    GetPersistentManager().LoadObjectsThreaded(assets.data(), assets.size());

    if (GetPersistentManager().LoadFileForStartup(assetsFileName) != 0)
        return EngineString("PlayerInitEngineGraphics: Loading game manager assets failed");
    return EngineString();
}

void SetPreloadDataAssetsFunction(PreloadDataAssetsFunction* function)
{
    s_PreloadDataAssets = function;
}
