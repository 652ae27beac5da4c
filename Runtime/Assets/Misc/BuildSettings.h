#pragma once
// BuildSettings: the global manager (table index 10, class 141) describing the build the player
// runs: its scenes (the order gives each its build index), the layout hashes of the native
// classes and scripts it was built with (bundles are checked against them), a few capability
// switches and the graphics APIs to try.
//
//     BuildSettings& build = GetBuildSettings();
//     int index = build.GetSceneIndex("Menu");                   // -1 when the build has none
//     EngineString level = build.GetLevelPathAt(index);          // "level3"
//     Hash128 layout = build.GetRuntimeClassHash(TypeOf<Mesh>()); // zero when not listed
//
// Data built by an engine older than 5.0.0a1 cannot be run: the read logs "Incompatible build
// settings." and calls the exit hook with status 1 (SetBuildSettingsExitHook; the player's ends
// the process, tests and tools record the call). Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Utilities/Hash128.h"

// Called with the exit status when the data cannot be run; null: nothing ends.
typedef void IncompatibleDataExitFunction(int status);
void SetBuildSettingsExitHook(IncompatibleDataExitFunction* function);
IncompatibleDataExitFunction* GetBuildSettingsExitHook();

class BuildSettings : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::pair<const RTTI*, Hash128> ClassHash;
    typedef std::pair<Hash128, Hash128> ScriptHash;

    BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    // Rebuilds the level names ("level0", "level1", ...).
    void AwakeAfterLoad(int32_t mode) override;

    // The build index of a scene named by its file name ("b", any case), or by a path with or
    // without "Assets/" and the extension; -1 when no scene matches.
    int GetSceneIndex(const char* name) const;
    // "level<index>"; empty for an index outside the scene list.
    EngineString GetLevelPathAt(int index) const;
    // "Assets/" in front and ".quellin" behind, each unless already there (any case).
    static EngineString CompleteScenePath(const char* path);
    // Zero when the class (or script) is not listed.
    Hash128 GetRuntimeClassHash(const RTTI* type) const;
    Hash128 GetScriptHash(const Hash128& script) const;

    int GetSceneCount() const { return static_cast<int>(m_Scenes.size()); }

    std::vector<EngineString> m_Scenes; // paths; the index is the build index
    std::vector<EngineString> m_PreloadedPlugins;
    std::vector<EngineString> m_EnabledVRDevices;
    bool m_HasShadows = true;
    bool m_HasSoftShadows = true;
    bool m_HasLocalLightShadows = true;
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true; // mouse events reach scripts only when set
    bool m_HasClusterRendering = false;
    EngineString m_Version;   // the engine version the build was made with
    EngineString m_AuthToken; // stored with the build; nothing reads it
    // Sorted by type record, then hash; a class id without a class maps to the unregistered type.
    std::vector<ClassHash> m_RuntimeClassHashes;
    // Sorted by key.
    std::vector<ScriptHash> m_ScriptHashes;
    dynamic_array<int32_t> m_GraphicsAPIs;

private:
    std::vector<EngineString> m_LevelNames; // not stored
};

// The manager at table index 10; the pointer form is null before the global managers are loaded.
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

void RegisterClass_BuildSettings();
