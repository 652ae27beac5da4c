#pragma once
// The global manager table: 28 fixed indices through which the engine reaches its singleton
// managers, and the type each entry must have. The two start-up loaders fill indices 0-23 from
// "globalgamemanagers" (local identifier = index + 1); scene loading stores 24-27.
//
//     InitManagerTypeTable();                                   // after the classes are numbered
//     EngineString error = LoadGlobalManagersWithoutGraphics("globalgamemanagers");
//     if (!error.empty()) ...                                   // start-up stops
//     Object* tags = GetGlobalManager(ManagerContext::kTagManager);
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"

class Object;
struct RTTI;

struct ManagerContext
{
    enum ManagerIndex
    {
        kPlayerSettings = 0,
        kInputManager = 1,
        kTagManager = 2,
        kAudioManager = 3,
        kScriptMapper = 4,
        kCodeManager = 5,
        kGraphicsSettings = 6,
        kTimeManager = 7,
        kDelayedCallManager = 8,
        kPhysicsManager = 9,
        kBuildSettings = 10,
        kQualitySettings = 11,
        kResourceManager = 12,
        kNetworkManager = 13,
        kMasterServerInterface = 14,
        kNavMeshProjectSettings = 15,
        kPhysics2DSettings = 16,
        kQuellinAdsManager = 17,
        kClusterInputManager = 18,
        kRuntimeInitializeOnLoadManager = 19,
        kCloudWebServicesManager = 20,
        kQuellinAnalyticsManager = 21,
        kQuellinConnectSettings = 22,
        kCrashReportManager = 23,
        kOcclusionCullingSettings = 24,
        kRenderSettings = 25,
        kLightmapSettings = 26,
        kNavMeshSettings = 27,

        kGlobalManagerCount = 24, // 0-23 live in "globalgamemanagers"
        kManagerCount = 28,
    };

    Object* managers[kManagerCount];
    const RTTI* managerTypes[kManagerCount]; // null where the class is not registered

    // The class each index must hold ("TagManager" for 2).
    static const char* GetClassName(int index);
};

// The table itself, one static record: a per-call reader reaches an entry with one load, where a
// call and a pointer kept by address would take two. Entries are written only through the functions
// below, which tell the change listeners.
extern ManagerContext g_ManagerTable;

inline ManagerContext& GetManagerTable()
{
    return g_ManagerTable;
}

// The entry, or null when absent or the index is outside 0-27.
inline Object* GetGlobalManager(int index)
{
    return static_cast<unsigned>(index) < ManagerContext::kManagerCount ? g_ManagerTable.managers[index] : nullptr;
}
bool IsManagerPresent(int index);
// Out-of-range indices are refused with an error.
void SetManagerPtrInContext(int index, Object* object);
// Clears every index holding `manager` (a manager being destroyed may be registered under several).
void RemoveManagerFromContext(const Object* manager);

// Told after an entry was written, with its index (-1: the whole table was cleared), whether or not
// its value changed. For caches of what a manager answered, which must not outlive it. Installed by
// the modules that keep such caches; the same function is kept once, and at most four are.
typedef void ManagerChangedFunction(int index);
void AddManagerChangedFunction(ManagerChangedFunction* function);
// Looks up the 28 classes by exact name; run once the classes are numbered.
void InitManagerTypeTable();

// True from start-up; nothing in the player clears it.
bool IsWorldPlaying();

// Indices 0, 1, 10, 6, 11 and 19 of `fileName`, in that order; stops at the first one that is
// missing or of the wrong class. Returns the error text, empty on success.
EngineString LoadGlobalManagersWithoutGraphics(const char* fileName);
// Every index 0-23 whose bit is set in `indexMask` and whose class is registered, then the
// preload data of `assetsFileName` and its assets. Returns the error text, empty on success.
EngineString LoadGlobalManagersWithGraphics(const char* fileName, const char* assetsFileName, uint32_t indexMask);

// The "PreloadData" class hands its asset identifiers to the loader through this function,
// installed by the module that owns the class (null uninstalls it).
typedef void PreloadDataAssetsFunction(Object* preloadData, dynamic_array<int32_t>& outInstanceIDs);
void SetPreloadDataAssetsFunction(PreloadDataAssetsFunction* function);
