#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/VR/VRDevice.h"

#include <set>
#include <string>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/BackgroundJobQueue.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CurrentDirectory.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/ScreenManagerIPhone.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/TouchInput.h"
#include "Runtime/Scripting/ScriptLogging.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/GlobalShaderProperties.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Shaders/ShaderTimeValues.h"

#ifndef QUELLIN_BUILD_REVISION
#define QUELLIN_BUILD_REVISION "unknown"
#endif

namespace
{
const char* const kEngineVersion = "5.5.0p2";
const char* const kGlobalManagersFile = "globalgamemanagers";
const char* const kGlobalManagerAssetsFile = "globalgamemanagers.assets";
const char* const kPlayerDataArchiveFile = "data.quellin3d";
// The bits of the managers the first stage loads (0, 1, 6, 10, 11, 19); the graphics stage loads
// the other indices of the file.
const uint32_t kFirstStageManagers = (1u << 0) | (1u << 1) | (1u << 6) | (1u << 10) | (1u << 11) | (1u << 19);
const uint32_t kGraphicsStageManagers = ((1u << ManagerContext::kGlobalManagerCount) - 1u) & ~kFirstStageManagers;
// Object flags of the packed word: hide flag 4 (kept by the engine across loads) and the bit of an
// object that belongs to a file.
const uint32_t kHideFlagDontUnload = 4;

bool s_EarlyInitialized = false;
bool s_GraphicsInitialized = false;
ScreenManagerIPhone* s_ScreenManager = nullptr;

PlayerLifeCycleStepListener* s_StepListener = nullptr;
void (*s_OrientationNotificationStop)() = nullptr;

// One step of the shut-down, for whoever follows it (tests compare the order).
void Step(const char* name)
{
    if (s_StepListener != nullptr)
        s_StepListener(name);
}

EngineStartupOptions& Options()
{
    static EngineStartupOptions s_Options;
    return s_Options;
}

bool IsKeptHidden(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagDontUnload) != 0;
}

// Entries of the manager table, looked up while objects are deleted around them.
std::set<const Object*> ManagerTableEntries()
{
    std::set<const Object*> managers;
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
        if (const Object* manager = GetGlobalManager(index))
            managers.insert(manager);
    return managers;
}

bool IsRootGameObject(GameObject& gameObject)
{
    const Transform* transform = gameObject.QueryComponent<Transform>();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Each root game object the filter accepts goes with its whole hierarchy. Identifiers are taken
// first: a destruction removes other game objects of the list.
template<class Filter>
void DestroyRootGameObjects(Filter accept)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindObjectsOfTypeIDs(TypeOf<GameObject>(), ids, true);
    for (int32_t id : ids)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(id));
        if (gameObject != nullptr && accept(*gameObject) && IsRootGameObject(*gameObject))
            DestroyGameObjectHierarchy(*gameObject);
    }
}

template<class Filter>
void DeleteObjects(Filter accept)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindObjectsOfTypeIDs(TypeOf<Object>(), ids, true);
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && accept(*object))
            Object::Destroy(object);
    }
}

void SendToAllActiveGameObjects(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToAllActiveGameObjects(message, data);
}
} // namespace

// ---- Options and the early set-up -----------------------------------------------------------------

void SetPlayerLifeCycleStepListener(PlayerLifeCycleStepListener* listener)
{
    s_StepListener = listener;
}

void NotePlayerLifeCycleStep(const char* name)
{
    Step(name);
}

void SetOrientationNotificationStop(void (*stop)())
{
    s_OrientationNotificationStop = stop;
}

void SetPlayerStartupOptions(const EngineStartupOptions& options)
{
    Options() = options;
}

EngineStartupOptions& GetPlayerStartupOptions()
{
    return Options();
}

void PlayerEarlyInitialize()
{
    if (s_EarlyInitialized)
        return;
    Thread::SetMainThreadID();
    s_EarlyInitialized = true;
    StartEngineEarly(Options());
}

bool IsPlayerEarlyInitialized()
{
    return s_EarlyInitialized;
}

// ---- Start-up without graphics ---------------------------------------------------------------------

bool InitializeEngine()
{
    Thread::SetMainThreadID();
    // The launch starts the script runtime first; an engine started without it starts it here.
    if (!StartEngineScriptRuntime())
        return false;
    StartEngineWithoutGraphics();
    if (s_ScreenManager == nullptr)
    {
        s_ScreenManager = new ScreenManagerIPhone();
        SetScreenManager(s_ScreenManager);
    }
    return true;
}

bool PlayerInitEngineNoGraphics(const char* dataPath, const char* applicationBundlePath)
{
    const std::string data = dataPath != nullptr ? dataPath : "";
    // The data files are named relative to the data folder.
    SetCurrentDirectory(data.c_str());
    if (!InitializeEngine())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    if (applicationBundlePath != nullptr)
        InstallBuiltinResourcePaths(applicationBundlePath);

    // The packed data, when the build made one, is laid over the data folder before any data
    // file is looked for. Data files are named relative to the data folder's text, so the
    // archive serves paths under exactly that text.
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->MountPlayerDataArchive(data.c_str(), AppendPathName(data, kPlayerDataArchiveFile).c_str());

    if (!FileExists(AppendPathName(data, kGlobalManagersFile)))
    {
        PrintConsole("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    const EngineString error = LoadGlobalManagersWithoutGraphics(kGlobalManagersFile);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GetGlobalCallbacks().initializedEngineNoGraphics.Invoke();
    return true;
}

// ---- Start-up with graphics -----------------------------------------------------------------------

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s (%s)\n", kEngineVersion, QUELLIN_BUILD_REVISION);
    if (GetJobQueue() == nullptr)
        CreateJobQueue("Quellin Job System", "Worker Thread", -1);
    GetBackgroundJobQueue().Start(false);
    CreateGlobalShaderProperties();
    TypeManager::Get().CallLateStartupCallbacks();
    GetMessageHandler().ResolveCallbacks();
    BuiltinResourceManager::MarkInitialized();
    // The error shader stands in for any shader that cannot draw; a data folder without the
    // default resources leaves it unset, and the next request asks again.
    Shader::LoadDefaultShader();
    // The shaders the build always includes are loaded now, before any scene names them; the
    // settings' references keep them loaded.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        for (const ShaderPPtr& reference : settings->m_AlwaysIncludedShaders)
            if (reference.GetInstanceID() != 0 && static_cast<Object*>(reference) == nullptr)
                LogStringOnce("An always-included shader of the graphics settings is missing from the build",
                              kLogModeWarning, reference.GetInstanceID());
    s_GraphicsInitialized = true;
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return s_GraphicsInitialized;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const EngineString refusal = CheckLinearRenderingSupport(GetGraphicsCaps());
    if (!refusal.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", refusal.c_str());
        return false;
    }
    const EngineString error =
        LoadGlobalManagersWithGraphics(kGlobalManagersFile, kGlobalManagerAssetsFile, kGraphicsStageManagers);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    SetShaderTimeValues(-1.0f);
    // The preloaded collections are warmed now that every manager and the assets they name are
    // loaded, so their programs are compiled before the first scene draws.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmUpPreloadedShaders();
    GetGlobalCallbacks().didInitializeGraphics.Invoke();
    return true;
}

// ---- The first scene ---------------------------------------------------------------------------------

LoadSceneOperation* PlayerLoadFirstScene(bool async)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return nullptr;
    GetGlobalCallbacks().beforeFirstSceneLoad.Invoke();
    // A VR device shows its splash first; the splash loads the scene behind it.
    if (VRDevice* device = GetVRDevice())
        if (device->ShouldShowSplash())
        {
            device->ShowSplash();
            return nullptr;
        }
    return StartFirstSceneLoad(async);
}

LoadSceneOperation* StartFirstSceneLoad(bool async)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return nullptr;
    // The clocks start again: the first frame measures from here, not from the start-up.
    if (TimeManager* time = GetTimeManager())
        time->ResetTime(true);
    if (!async)
    {
        LoadFirstScene();
        return nullptr;
    }
    scenes->ClearDontDestroyOnLoad();
    scenes->ActivateFirstScene();
    const BuildSettings* build = GetBuildSettingsPtr();
    const char* path = build != nullptr && build->GetSceneCount() > 0 ? build->m_Scenes[0].c_str() : "";
    return CreateLoadSceneOperation(path, "level0", "sharedassets0.assets", nullptr, 0, kLoadSceneFirst, false);
}

// ---- Quit and shut-down ---------------------------------------------------------------------------

bool PlayerQuitRequest(bool force)
{
    if (GetPlayerSettings() == nullptr)
        return true;
    InputManager* input = GetInputManager();
    if (input != nullptr)
        input->RequestQuit();
    SendToAllActiveGameObjects(kOnApplicationQuit);
    // The networking managers' quit hooks (they act only when the quit stands).
    for (int index : {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface})
        if (GameManager* manager = static_cast<GameManager*>(GetGlobalManager(index)))
            manager->AuxiliaryHook();
    const bool cancelled = input != nullptr && !input->IsQuitRequested() && !input->IsQuitNow();
    if (!force && cancelled)
        return false;
    if (IAudio* audio = GetAudioModuleInterface())
        audio->ApplicationQuit();

    if (ScreenManager* screen = GetScreenManager())
    {
        screen->SetIsFocused(false);
        screen->SetAllowCursorLock(false);
    }
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Stop();
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
    {
        scenes->UnloadScenesForReplacement();
        scenes->UnloadPendingScenes();
    }
    return true;
}

bool PlayerCleanup(bool force)
{
    Step("SetPlayerPauseState");
    SetPlayerPauseState(2);
    Step("PlayerQuitRequest");
    if (!PlayerQuitRequest(force))
    {
        SetPlayerPauseState(0);
        return false;
    }
    Step("playerQuit callbacks");
    GetGlobalCallbacks().playerQuit.Invoke();
    Step("DestroyPreloadManager");
    DestroyPreloadManager();
    Step("PlayerPrefs::Save");
    PlayerPrefs::Save();
    Step("CleanupEngine");
    CleanupEngine();
    Step("ShutdownScriptingLogging");
    ShutdownScriptingLogging();
    Step("DestroyJobQueue");
    DestroyJobQueue();
    Step("touch and sensor input reset");
    ShutdownTouchInput();
    Step("orientation notifications stopped");
    if (s_OrientationNotificationStop != nullptr)
        s_OrientationNotificationStop();
    // The script runtime ends after the engine's objects; the read thread after the runtime.
    Step("DestroyAsyncReadManager");
    StopEngineScriptRuntime();
    return true;
}

void CleanupEngine()
{
    Step("GfxDevice::FinishCommands");
    if (IsGfxDevice())
        GetGfxDevice().FinishCommands();
    // The text meshes cached for the GUI go first: the cache holds them by pointer.
    if (TextRendering::ITextRendering* text = GetTextRenderingInterface())
        text->Flush();
    Step("DestroyAllObjectsAtShutdown");
    DestroyAllObjectsAtShutdown();
    // The default shader's built form outlives its object: it goes while the device can still
    // destroy its GPU programs (the engine steps' clean-up takes the program factory away).
    if (s_GraphicsInitialized)
        Shader::UnloadDefaultShader();
    // The managed attributes, the message handler, the classes' and the modules' clean-ups, the
    // render loops' hooks; the asset-bundle background queue is joined first.
    Step("engine clean-up callbacks");
    StopEngineWithoutGraphics();
    Step("CleanupEngineGraphics");
    CleanupEngineGraphics();
    Step("screen manager destroyed");
    if (s_ScreenManager != nullptr)
    {
        SetScreenManager(nullptr);
        delete s_ScreenManager;
        s_ScreenManager = nullptr;
    }
}

void DestroyAllObjectsAtShutdown()
{
    Step("start-of-destruction callbacks");
    GetGlobalCallbacks().beforeDestroyRemainingObjects.Invoke();
    Step("plain root game objects");
    DestroyRootGameObjects(
        [](GameObject& gameObject) { return !IsKeptHidden(gameObject) && !gameObject.IsPersistent(); });
    Step("root game objects not loaded");
    DestroyRootGameObjects([](GameObject& gameObject) { return !gameObject.IsPersistent(); });

    LockObjectCreation();
    Step("temporary render textures released");
    DestroyRenderTextureTempManager();
    std::set<const Object*> managers = ManagerTableEntries();
    // The loaded hierarchies of each step go whole first: deleted one object at a time, in
    // identifier order, a transform could outlive its parent's transform or game object and reach
    // it as it goes.
    DestroyRootGameObjects([](GameObject& gameObject) { return !IsKeptHidden(gameObject); });
    Step("objects not kept hidden");
    DeleteObjects([&](Object& object) { return managers.count(&object) == 0 && !IsKeptHidden(object); });
    Step("middle-of-destruction callbacks");
    GetGlobalCallbacks().destroyingRemainingObjects.Invoke();
    managers = ManagerTableEntries();
    Step("objects that are not global managers");
    DestroyRootGameObjects([](GameObject&) { return true; });
    DeleteObjects([&](Object& object) { return managers.count(&object) == 0; });
    Step("global managers");
    for (int index = ManagerContext::kManagerCount - 1; index >= 1; --index)
    {
        if (Object* manager = GetGlobalManager(index))
        {
            SetManagerPtrInContext(index, nullptr);
            Object::Destroy(manager);
        }
    }
    // The player settings go last, and with them their table entry: nothing may reach a deleted
    // object through it.
    Object* playerSettings = GetGlobalManager(ManagerContext::kPlayerSettings);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    Object::Destroy(playerSettings);
    Step("remaining objects");
    DeleteObjects([](Object&) { return true; });
    // Nothing is left to load into: the preload thread has ended before the lock goes.
    Step("preload thread waited for");
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Stop();
    UnlockObjectCreation();
}

void CleanupEngineGraphics()
{
    if (!s_GraphicsInitialized)
        return;
    ForgetGrabPassTextures();
    Shader::UnloadDefaultShader();
    if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
        resources->DestroyResources();
    DestroyGlobalShaderProperties();
    s_GraphicsInitialized = false;
}

void PlayerFinalCleanup()
{
    if (!s_EarlyInitialized)
        return;
    Step("PlayerFinalCleanup");
    s_EarlyInitialized = false;
    SetCurrentDirectory("");
    StopEngineEarly();
}
