// The engine start-up and shut-down (see EngineStartup.h for the steps and their order).
#include "Runtime/Player/TouchScreenKeyboard.h"
#include "Runtime/Player/EngineStartup.h"

#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterialHooks.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/QuellinAnalytics.h"
#include "Runtime/CloudServices/QuellinConnectService.h"
#include "Runtime/Player/ConnectPlatformHooks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

#include "Runtime/Player/ApplicationPlayerBindings.h"
#include "Runtime/Player/DisplayBindings.h"
#include "Runtime/Player/GameCenterBindings.h"
#include "Runtime/Player/NotificationBindings.h"
#include "Runtime/Player/IMGUIHooks.h"
#include "Runtime/Player/InputBindings.h"
#include "Runtime/Player/ScreenBindings.h"
#include "Runtime/Player/TimeBindings.h"
#include "Runtime/Player/PlayerPrefsBindings.h"

#include <cstdlib>

#include <malloc.h>

#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/Caching/Caching.h"
#include "Runtime/Assets/Loading/LoadOperation.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Loading/PreloadData.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Assets/Loading/UnloadUnusedAssetsOperation.h"
#include "Runtime/Assets/Misc/BackgroundJobQueue.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Assets/Misc/PrimitiveCreation.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Animation/TorvikAnimation.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Scripting/AnimationEventDelivery.h"
#include "Runtime/Scripting/StateMachineBehaviourDelivery.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/RegisterEngineClasses.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Meshes/Renderers/LODGroupManager.h"
#include "Runtime/Textures/GlobalTextureSettings.h"
#include "Runtime/Textures/Splash/SplashScreenSequence.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Bindings/RegisterEngineModules.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Bindings/AudioBindings.h"
#include "Runtime/Bindings/CameraBindings.h"
#include "Runtime/Bindings/CullingGroupBindings.h"
#include "Runtime/Bindings/PlayableBindings.h"
#include "Runtime/Bindings/PhysicsBindings.h"
#include "Runtime/Bindings/Physics2DBindings.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Bindings/TextBindings.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/Bindings/UIBindings.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Bindings/SceneEventsForScripts.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/AssetBundleFileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Player/ScreenCapture.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Core/Utilities/PreferenceStore.h"
#include "Runtime/Director/DirectorPlayerLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Persistence/IDCollectorFunctor.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerPrefsPreferenceStore.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/VR/VRModule.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/GfxDevice/Batching/RenderNodeBatches.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Camera/CullingGroups/CullingGroup.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/ShaderTimeValues.h"
#include "Runtime/Textures/GrabPassTextures.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingLiveness.h"
#include "Runtime/Bindings/NetworkScriptBridge.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/TypeLoadOrderTable.h"
#include "Runtime/UI/CanvasManager.h"
#include "Kits/SystemShell/Foundation/Log.h"

namespace
{
int32_t SpriteLayoutForRectTransform(GameObject& gameObject, RectTransform::SpriteLayout& out)
{
    return QuerySpriteLayoutForRectTransform(gameObject, out.rectWidth, out.rectHeight, out.pixelsPerUnit,
                                             out.boundsMin);
}
} // namespace

namespace
{
// The legacy networking's phase: managers 13 then 14, once a frame while the world plays.
constexpr int kPlayerLoopNetworkPhase = 57;
void NetworkPhase()
{
    if (!IsWorldPlayingThisFrame())
        return;
    for (int index : {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface})
        if (GameManager* manager = static_cast<GameManager*>(GetGlobalManager(index)))
            manager->FrameHook();
}

bool IsApplicationQuitting()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && (input->IsQuitRequested() || input->IsQuitNow());
}

// What the Director reads each frame: the time manager's steps and scale, and whether the device
// can draw (its last phase runs only then).
DirectorFrameTimes ReadDirectorFrameTimes()
{
    DirectorFrameTimes times;
    if (TimeManager* time = GetTimeManager())
    {
        times.deltaTime = time->GetDeltaTime();
        times.unscaledDeltaTime = static_cast<float>(time->GetUnscaledDeltaTime());
        times.fixedDeltaTime = time->GetFixedDeltaTime();
        times.timeScale = time->GetTimeScale();
    }
    return times;
}

bool IsDirectorDeviceValid()
{
    return IsGfxDevice() && GetGfxDevice().IsValidState();
}

const size_t kMainThreadTempAllocatorSize = 1024 * 1024;

bool s_Started = false;
// The stages that ran (StartEngineEarly sets s_Started).
bool s_RuntimeStarted = false;
bool s_EngineInitialized = false;
bool s_DeviceCreated = false;
// The persistent manager and the read thread, ended after the script runtime.
bool s_ReadServices = false;
EngineStartupOptions s_Options;
CodeManager* s_ScriptingManager = nullptr;

// ---- Steps ------------------------------------------------------------------------------------

// The preload thread runs script code (script fields of the objects it reads): it attaches to the
// runtime's domain for its whole life.
void* CaptureScriptDomain()
{
    return ScriptingDomainGet();
}

void* AttachPreloadThread(void* domain)
{
    if (ScriptingThreadCurrent() != nullptr)
        return nullptr;
    return ScriptingAttachThread(static_cast<ScriptingDomainPtr>(domain)) != nullptr ? reinterpret_cast<void*>(1)
                                                                                     : nullptr;
}

void DetachPreloadThread(void* token)
{
    if (token != nullptr)
        ScriptingDetachCurrentThread();
}

const PreloadThreadHooks kPreloadThreadHooks = {&CaptureScriptDomain, &AttachPreloadThread, &DetachPreloadThread};

// The shaders' built-in time values read the player's clocks.
ShaderTimeInputs ReadShaderTimeInputs()
{
    ShaderTimeInputs inputs;
    if (const TimeManager* time = GetTimeManager())
    {
        inputs.timeSinceLevelLoad = time->GetTimeSinceLevelLoad();
        inputs.deltaTime = time->GetDeltaTime();
        inputs.smoothDeltaTime = time->GetSmoothDeltaTime();
    }
    return inputs;
}

// The physics fixed step advances by the time manager's fixed delta time.
float ReadPhysicsFixedDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// 2D physics also reads the frame's time step (animation moves of 2D bodies).
float ReadDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.02f;
}

// Particle systems step by the frame's time, split at the time manager's largest particle step.
float ReadMaximumParticleDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetMaximumParticleDeltaTime() : 0.03f;
}

double ReadCurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

double ReadTimeSinceLevelLoad()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0;
}

// Cameras size their viewports by the screen and their velocities by the frame's time step; their
// script events are raised by name when the script runtime runs.
void ReadScreenSize(int32_t& width, int32_t& height)
{
    const ScreenManager* screen = GetScreenManager();
    width = screen != nullptr ? screen->GetWidth() : 0;
    height = screen != nullptr ? screen->GetHeight() : 0;
}
float ReadInverseDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
}
// Render textures and cameras meet here: textures ask for the current camera and tell the cameras
// when surfaces go; cameras reach their target textures by instance identifier.
RenderTexture* RenderTextureOf(int32_t textureID)
{
    return dynamic_cast<RenderTexture*>(Object::IDToPointer(textureID));
}
bool ReadCurrentCamera(CurrentCameraInfo& info)
{
    const RenderManager* manager = GetRenderManagerPtr();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    info.screenViewport = camera->GetScreenViewportRect();
    info.targetRect = camera->GetCameraTargetRect();
    info.currentlyRendering = camera->IsRendering();
    info.hdr = camera->GetHDR();
    return true;
}
bool ReadScreenSizeForTextures(int32_t& width, int32_t& height)
{
    if (GetScreenManager() == nullptr)
        return false;
    ReadScreenSize(width, height);
    return true;
}
const RenderTextureCameraHooks kRenderTextureCameraHooks = {
    &ReadCurrentCamera,
    [](RenderTexture* texture) {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->CheckTargetTextureRelease(texture->GetInstanceID());
    },
    [](RenderSurfaceBase* surface) {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->CheckTextureRelease(0, surface);
    },
    &ReadScreenSizeForTextures,
};
const CameraTargetTextures kCameraTargetTextures = {
    [](int32_t id, int32_t& width, int32_t& height) {
        const RenderTexture* texture = RenderTextureOf(id);
        if (texture == nullptr)
            return false;
        width = texture->GetWidth();
        height = texture->GetHeight();
        return true;
    },
    [](int32_t id) {
        RenderTexture* texture = RenderTextureOf(id);
        return texture != nullptr && (texture->IsCreated() || texture->Create());
    },
    [](int32_t id) -> RenderSurfaceBase* {
        const RenderTexture* texture = RenderTextureOf(id);
        return texture != nullptr ? texture->GetColorSurface() : nullptr;
    },
    [](int32_t id) -> RenderSurfaceBase* {
        const RenderTexture* texture = RenderTextureOf(id);
        return texture != nullptr ? texture->GetDepthSurface() : nullptr;
    },
    [](int32_t id) {
        const RenderTexture* texture = RenderTextureOf(id);
        return texture != nullptr ? texture->GetAntiAliasing() : 1;
    },
    [](int32_t id) {
        if (RenderTexture* texture = RenderTextureOf(id))
            texture->Release();
    },
};

// Primitive creation's steps on meshes, renderers and materials.
void SetPrimitiveSharedMesh(Component& meshFilter, Object* mesh)
{
    static_cast<MeshFilter&>(meshFilter).SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

Object* GetPrimitiveDefaultMaterial()
{
    return GetDefaultMaterialPointer();
}

void SetPrimitiveMaterial(Component& component, int32_t slot, Object* material)
{
    Renderer& renderer = static_cast<Renderer&>(component);
    if (renderer.GetMaterialCount() <= slot)
        renderer.SetMaterialCount(slot + 1);
    renderer.SetMaterial(material != nullptr ? material->GetInstanceID() : 0, slot);
}

const PrimitiveCreationHooks kPrimitiveCreationHooks = {&SetPrimitiveSharedMesh, &GetPrimitiveDefaultMaterial,
                                                        &SetPrimitiveMaterial};

// A camera or canvas on display n sizes itself by that display's rendering size; a display the
// shell does not drive (or a size it cannot answer) is not known.
bool ReadDisplayRenderingSize(int32_t display, int32_t& width, int32_t& height)
{
    const DisplayRenderingRecord* record = GetDisplayRenderingSize(display);
    if (record == nullptr || record->renderingWidth <= 0 || record->renderingHeight <= 0)
        return false;
    width = record->renderingWidth;
    height = record->renderingHeight;
    return true;
}

void InstallCameraHooks(bool scripting)
{
    CameraHooks hooks;
    hooks.getScreenSize = &ReadScreenSize;
    hooks.getDisplayRenderingSize = &ReadDisplayRenderingSize;
    hooks.getInverseDeltaTime = &ReadInverseDeltaTime;
    hooks.fireScriptEvent = scripting ? &FireCameraScriptEvent : nullptr;
    SetCameraHooks(hooks);
    SetCullingGroupEventSender(scripting ? &SendCullingGroupEventsToScript : nullptr);
    TextRendering::SetFontTextureRebuiltHandler(scripting ? &RaiseFontTextureRebuiltInScript : nullptr);
    SetWillRenderCanvasesFunction(scripting ? &SendWillRenderCanvasesToScript : nullptr);
    RectTransform::SetReapplyDrivenPropertiesFunction(scripting ? &SendReapplyDrivenPropertiesToScript : nullptr);
    // A rect transform added beside a sprite renderer takes the sprite's size and pivot.
    RectTransform::SetSpriteLayoutQuery(&SpriteLayoutForRectTransform);
    SetCanvasHookDisplayIndexFunction(&GetRenderHookDisplayIndex);
    SetRenderTextureCameraHooks(kRenderTextureCameraHooks);
    SetCameraTargetTextures(kCameraTargetTextures);
}

// A scene that replaced the others starts its fixed steps afresh.
void SyncTimeToLevelLoad()
{
    if (TimeManager* time = GetTimeManager())
        time->SyncToLevelLoad();
}
// What a single-mode load leaves behind is collected once the new scene is in (scripts included).
void QueueUnloadUnusedAssets()
{
    Resources::UnloadUnusedAssets(1)->Release();
}
// The audio module's scene-change step: its registered objects' clean-up.
void AudioSceneChange()
{
    if (IAudio* audio = GetAudioModuleInterface())
        audio->ListHook6();
}
// A script class added by name is one the build's scripts list, else one of the built-in scripts
// (the default resources' script rows, such as the user-authorization dialog's): the first time
// it is asked for, the row's script is loaded and registered with the code manager, which
// answers for it from then on.
ScriptClassRef FindScriptClassOrBuiltinByName(const char* className)
{
    const ComponentScriptHooks& scripts = GetScriptComponentHooks();
    if (ScriptClassRef found = scripts.findScriptClassByName(className))
        return found;
    BuiltinResourceManager* builtin = GetBuiltinResourceManager();
    CodeManager* code = GetCodeManager();
    if (builtin == nullptr || code == nullptr || className == nullptr || className[0] == '\0')
        return nullptr;
    const int32_t row = builtin->FindResource(TypeOf<CodeScript>(), className);
    Object* loaded = row != 0 ? PPtr<Object>(row).Resolve() : nullptr;
    CodeScript* script = loaded != nullptr ? dynamic_cast<CodeScript*>(loaded) : nullptr;
    if (script == nullptr || script->GetScriptType() != kScriptTypeBehaviour)
        return nullptr;
    code->AddScript(row);
    return scripts.findScriptClassByName(className);
}

const ComponentScriptHooks& PlayerComponentScriptHooks()
{
    static const ComponentScriptHooks hooks = [] {
        ComponentScriptHooks player = GetScriptComponentHooks();
        player.findScriptClassByName = &FindScriptClassOrBuiltinByName;
        return player;
    }();
    return hooks;
}

// Only a Texture2D with an upload still running answers.
const AsyncUploadHooks kTextureUploadHooks = {&QueryPendingTextureUploadFence, &HasTextureUploadFencePassed};
// A scene that replaces the others also takes away the on-screen keyboard they opened.
const SceneLoadHooks kSceneLoadHooks = {&QueueUnloadUnusedAssets, &TouchScreenKeyboard::HideKeyboard, &AudioSceneChange,
                                        &ResetPlayerForSceneLoad, &SyncTimeToLevelLoad};

// The platform kit sits below the engine and logs through a hook: its lines join the engine's log.
void ForwardPlatformLog(plat::LogLevel level, const char* text)
{
    const uint32_t mode = level == plat::LogLevel::Error     ? kLogModeError
                          : level == plat::LogLevel::Warning ? kLogModeWarning
                                                             : kLogModeLog;
    LogMessage(text, 0, "", 0, mode, 0);
}

// Data the player cannot run ends it; tests and tools replace this with a hook that records.
void EndProcess(int status)
{
    std::exit(status);
}

// The methods the build runs when the game starts, found and called through the scripting bridge.
const void* FindStaticScriptMethod(const char* assembly, const char* nameSpace, const char* className,
                                   const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClass(assembly, nameSpace, className);
    return klass != nullptr ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr;
}

void InvokeStaticScriptMethod(const void* method)
{
    ScriptingCall call(static_cast<ScriptingMethodPtr>(method));
    ScriptingExceptionPtr exception = nullptr; // logged by the call
    call.Invoke(&exception, false);
}

// The quality level chosen is remembered in the player preferences.
int32_t GetIntPreference(const char* key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(key, defaultValue);
}

void SetIntPreference(const char* key, int32_t value)
{
    PlayerPrefs::SetInt(key, value);
}

void EarlySetup(const EngineStartupOptions& options)
{
    if (options.argc > 0)
        SetupCommandLine(options.argc, options.argv);
    Thread::SetMainThreadID();
    plat::SetLogHook(&ForwardPlatformLog);
    if (options.memoryManager)
    {
        GetMemoryManager().InitializeThreadTempAllocator(kMainThreadTempAllocatorSize);
        ApplyStackTraceLogTypeFromCommandLine();
    }
    if (options.fileSystem)
        CreateFileSystem();
    StaticInitCleanupRegistry::ExecuteInitializations();
    if (options.playerPreferences)
        SetPreferenceStore(&GetPlayerPrefsPreferenceStore());
    Application::SetShellLink(options.applicationShellLink);
}

bool StartScriptRuntime(const EngineStartupOptions& options)
{
    // Stubs resolve their natives by name from their first call on: every internal call is in the
    // registry before any script code runs.
    RegisterAllInternalCalls();
    // The player's own classes (the time manager, the player preferences) register theirs here.
    RegisterTimeInternalCalls();
    RegisterPlayerPrefsInternalCalls();
    RegisterApplicationPlayerInternalCalls();
    RegisterInputInternalCalls();
    RegisterScreenInternalCalls();
    RegisterDisplayInternalCalls();
    RegisterGameCenterInternalCalls();
    RegisterNotificationInternalCalls();
    return InitializeScriptingRuntime("", "", options.argc, options.argv);
}

// The player settings hand their cursor to the input manager's default-cursor record.
void InstallDefaultCursorHook(bool install)
{
    PlayerSettingsHooks hooks = GetPlayerSettingsHooks();
    hooks.setCursor = install ? &SetDefaultCursorTexture : nullptr;
    SetPlayerSettingsHooks(hooks);
}

// The graphics device asks the project's settings two things: whether it renders in linear colour
// space (the device must then read and write sRGB), and, for "-force-gfx-jobs", to turn graphics
// jobs on. Before the global managers load there are no player settings: gamma, nothing to set.
bool ActiveColorSpaceIsLinear()
{
    return GetActiveColorSpace() == 1;
}

void ForceGraphicsJobs()
{
    if (PlayerSettings* settings = GetPlayerSettings())
        settings->m_GraphicsJobs = true;
}

// The OpenGL ES back end makes the real device for its renderer codes, the Metal back end for
// code 16 (over the display the platform layer registered for Metal); the screen capture takes
// pending requests just before each present.
GfxDevice* CreateBackEndDevice(int32_t rendererCode, bool)
{
    if (rendererCode == kGfxRendererMetal)
        return CreateGfxDeviceMetalForRenderer(rendererCode);
    return CreateGfxDeviceGLES(rendererCode);
}

void InstallGraphicsSettingsHooks(bool install)
{
    GetGfxDeviceHooks().createRealDevice = install ? &CreateBackEndDevice : nullptr;
    InstallGfxDeviceClientHooks(install);
    GetGfxDeviceHooks().beforePresent = install ? &CaptureScreenshotIfRequested : nullptr;
    if (!install)
        ShutdownScreenCapture();
    SetActiveColorSpaceIsLinearFunction(install ? &ActiveColorSpaceIsLinear : nullptr);
    GetGfxDeviceHooks().forceGraphicsJobs = install ? &ForceGraphicsJobs : nullptr;
    // GfxDevice::CreateGpuProgram reaches the program factory; back ends register their creators.
    InstallGpuProgramFactoryHooks(install);
}

void InitializeEngineSteps(const EngineStartupOptions& options)
{
    TypeManager& types = TypeManager::Get();
    PlayerClassRegistrations playerClasses;
    playerClasses.timeManager = &RegisterClass_TimeManager;
    playerClasses.inputManager = &RegisterClass_InputManager;
    SetPlayerClassRegistrations(playerClasses);
    if (options.engineClasses)
        RegisterEngineClasses();
    else if (options.builtinTypes)
        types.RegisterBuiltinTypes();
    for (EngineClassRegistrationFunction* registerClasses : options.classRegistrations)
        registerClasses();
    // The animation module's interface object comes first: the classes' initialisation registers
    // their animation bindings with it.
    InitializeTorvikAnimation();
    RegisterRendererAnimationBindings();
    DirectorPlayerLoopHooks directorHooks;
    directorHooks.getFrameTimes = &ReadDirectorFrameTimes;
    directorHooks.isDeviceValid = &IsDirectorDeviceValid;
    InstallDirectorPlayerLoop(directorHooks);
    types.InitializeAllTypes();

    if (options.scriptRuntime)
        CreateManagedAttributeManager();
    if (options.asyncReadManager)
        CreateAsyncReadManager();
    if (options.messageHandler)
        GetMessageHandler().Initialize(&types, TypeOf<Object>());
    if (options.managerTable)
        InitManagerTypeTable();
    if (options.engineModules)
    {
        ModuleRegistry& modules = ModuleRegistry::Get();
        SetRegisterModulesFunction(&RegisterEngineModules);
        RegisterModulesAndStaticInit(modules);
        // The VR layer lives in the player (it writes the input and screen managers), so it joins
        // the module list here rather than in the build's module table.
        RegisterVRModule();
        RegisterCloudWebServicesModule();
        // The connect session and the analytics manager; the service follows the life-cycle
        // callbacks from here on.
        QuellinEngine::Connect::RegisterConnectModule();
        RegisterAnalyticsModule();
        QuellinEngine::Connect::CreateQuellinConnectService();
        InstallConnectPlatformHooks(true);
        modules.m_InitializeHooks.Invoke();
        // Real-time GI: its manager behind the GI interface slot and the player loop's GI slot.
        InitializeEnlightenModule();
    }
    types.CallStartupCallbacks();
    if (options.scriptRuntime)
    {
        CreateTypeLoadOrderTable();
        // Script behaviours go through the same addition rules as native components.
        SetComponentScriptHooks(&PlayerComponentScriptHooks());
        PreloadManager::SetThreadHooks(&kPreloadThreadHooks);
        InstallCodeBehaviourHooks();
        // The unused-asset collection keeps what scripts reach (mode 1).
        SetUnusedAssetScriptingHooks(&GetUnusedAssetScriptingHooksForScripts());
        // The audio manager raises the configuration event through the script side.
        SetAudioScriptingHooks(&GetAudioScriptingHooksForScripts());
        // Animation events call script methods through the script side.
        SetAnimationScriptingHooks(&GetAnimationScriptingHooksForScripts());
        // State machine behaviours hear their messages through the script side too.
        SetStateMachineBehaviourScriptHooks(&GetStateMachineBehaviourHooksForScripts());
        if (IAnimation* animation = GetTorvikAnimationInterface())
            animation->RegisterCustomBinding(114, 24, &GetCodeBehaviourPropertyBinding());
        // The immediate-mode GUI calls OnGUI and its script entry points through these.
        InstallIMGUIHooks();
        // Script playables get their callbacks, handles and user data through the script side.
        SetPlayableScriptHooks(GetPlayableScriptHooksForScripts());
    }
    // Every class has registered its message handlers by now; sends find none until this runs.
    if (options.messageHandler)
        GetMessageHandler().ResolveCallbacks();
    // Loading: the global-manager loader reads the preload data of "globalgamemanagers.assets";
    // the built-in files are found in the application's folder.
    InstallPreloadDataAssetsFunction();
    if (options.persistentManager && options.fileSystem && GetFileSystem() != nullptr)
        InstallBuiltinResourcePaths(std::string(GetFileSystem()->GetApplicationPath().c_str()));
    if (options.builtinResources)
        BuiltinResourceManager::MarkInitialized();
    SetGameClock(&GetTimeManagerClock());
    SetPhysicsFixedDeltaTimeFunction(&ReadPhysicsFixedDeltaTime);
    SetPhysics2DTimeHooks({&ReadPhysicsFixedDeltaTime, &ReadDeltaTime});
    SetParticleSystemTimeHooks({&ReadDeltaTime, &ReadPhysicsFixedDeltaTime, &ReadMaximumParticleDeltaTime,
                                &ReadCurrentTime, &ReadTimeSinceLevelLoad});
    SetScriptCollisionFunction(&CollisionToScriptObject);
    SetControllerHitScriptFunction(&ControllerHitToScriptObject);
    CollisionListener2D::SetConvertToCollision2DFunction(&ConvertToCollision2D);
    SetShaderTimeInputsFunction(&ReadShaderTimeInputs);
    InstallCameraHooks(options.scriptRuntime);
    InstallRenderLoops(true);
    InstallDefaultCursorHook(true);
    InstallGraphicsSettingsHooks(true);
    InstallGrabPassTextureHooks();
    InstallMaterialTextureHook(true);
    MeshRenderer::SetRenderNodeBatchHook(&RenderNodeBatches);
    GraphicsHelper::SetClearQuadFunction(&GraphicsHelper::DrawClearQuadWithClearShader);
    // Reloaded textures (or a new master limit) leave every sprite's UVs due.
    SetTextureReloadListener(&MarkAllSpritesForRebuild);
    SetSplashScreenClock(&GetMonotonicSeconds);
    InstallPlayerLoopCallbacks();
    PlayerLoopCallbacks[kPlayerLoopNetworkPhase] = &NetworkPhase;
    // Procedural materials (the full engine): the system exists before any procedural material
    // loads; operations on a frozen one raise the script exception.
    if (options.engineModules)
    {
        InstallProceduralMaterials(true);
        SetProceduralInvalidOperationHook([](const char* message) { RaiseInvalidOperationException("%s", message); });
    }
    NetworkManager::SetQuitQuery(&IsApplicationQuitting);
    InstallNetworkScriptBridge(options.scriptRuntime);
    InstallGameCenterDelivery();
    InstallNotificationServices();
    // Objects destroyed with their hierarchy are freed off the main thread; the end-of-frame
    // destruction runs the same checks as the immediate one.
    CreateBatchDeleteObjects();
    SetDelayedDestroyFunction(&DestroyObjectCheckedDelayed);
    // The scene list; what survives a single-mode load is the marked objects and all they own.
    RuntimeSceneManager::Initialize();
    RuntimeSceneManager::SetObjectIDCollector(&CollectObjectIDs);
    SetSceneLoadHooks(&kSceneLoadHooks);
    SetPrimitiveCreationHooks(&kPrimitiveCreationHooks);
    // A streamed texture holds back the rest of its load until its upload is on the device. The
    // preload manager steps the uploads before each integration step, so a load waited on
    // without frames (the preload wait, a caller stepping the manager alone) still advances.
    LoadOperation::SetAsyncUploadHooks(&kTextureUploadHooks);
    PreloadManager::SetUploadStep(&UpdateAsyncResourceUpload);
    // Unused-asset collection: every scene's managers are roots.
    GetGlobalCallbacks().collectUnusedAssetRoots.Register(&MarkSceneManagersForCollection);
    // ... and so is what a finished asset request holds until the request goes.
    GetGlobalCallbacks().collectUnusedAssetRoots.Register(&MarkAssetRequestObjects);
    SetBuildSettingsExitHook(&EndProcess);
    if (options.playerPreferences)
    {
        QualitySettingsHooks quality = GetQualitySettingsHooks();
        quality.getIntPreference = &GetIntPreference;
        quality.setIntPreference = &SetIntPreference;
        SetQualitySettingsHooks(quality);
    }
    {
        // A quality level sets the texture settings (reloading for a new master limit) and the
        // level-of-detail bias and first level.
        QualitySettingsHooks quality = GetQualitySettingsHooks();
        quality.setAnisotropicFiltering = [](int32_t mode) { SetAnisotropicFilteringMode(mode, false); };
        quality.setMasterTextureLimit = [](int32_t limit) { SetMasterTextureLimit(limit, true); };
        quality.setLODBias = [](float bias) { GetLODGroupManager().SetLODBias(bias); };
        quality.setMaximumLODLevel = [](int32_t level) { GetLODGroupManager().SetMaximumLODLevel(level); };
        SetQualitySettingsHooks(quality);
    }
    if (options.scriptRuntime)
    {
        RuntimeInitializeScriptingHooks scripting;
        scripting.findStaticMethod = &FindStaticScriptMethod;
        scripting.invokeStaticMethod = &InvokeStaticScriptMethod;
        SetRuntimeInitializeScriptingHooks(scripting);
        InstallSceneEventsForScripts(true);
    }
}

void CreateScriptingManager(const std::vector<const char*>& assemblies)
{
    s_ScriptingManager =
        static_cast<CodeManager*>(Object::Produce(TypeOf<CodeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kCodeManager, s_ScriptingManager);
    std::vector<EngineString> names;
    for (const char* assembly : assemblies)
        names.emplace_back(assembly);
    s_ScriptingManager->SetAssemblyNames(names);
    s_ScriptingManager->AwakeAfterLoad(kAwakeFromLoadDefault);
}

// ---- Shut-down steps, each the reverse of one start-up step --------------------------------------

void DestroyScriptingManager()
{
    if (s_ScriptingManager == nullptr)
        return;
    SetManagerPtrInContext(ManagerContext::kCodeManager, nullptr);
    Object::Destroy(s_ScriptingManager);
    s_ScriptingManager = nullptr;
}

void CleanupEngineSteps(const EngineStartupOptions& options)
{
    // Queued loads are cancelled; what the preload thread took is completed first.
    DestroyPreloadManager();
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
        scenes->UnloadPendingScenes();
    RuntimeSceneManager::Cleanup();
    RuntimeSceneManager::SetObjectIDCollector(nullptr);
    SetSceneLoadHooks(nullptr);
    GetGlobalCallbacks().collectUnusedAssetRoots.Unregister(&MarkSceneManagersForCollection);
    GetGlobalCallbacks().collectUnusedAssetRoots.Unregister(&MarkAssetRequestObjects);
    if (options.builtinResources && GetBuiltinResourceManager() != nullptr)
        GetBuiltinResourceManager()->DestroyResources();
    RemovePreloadDataAssetsFunction();
    PreloadManager::SetThreadHooks(nullptr);
    PreloadManager::SetUploadStep(nullptr);
    LoadOperation::SetAsyncUploadHooks(nullptr);
    SetDelayedDestroyFunction(nullptr);
    StopBatchDeleteObjects();
    // Built from the classes registered now; a later start-up may register others.
    CleanupComponentRules();
    SetRuntimeInitializeScriptingHooks(RuntimeInitializeScriptingHooks());
    SetQualitySettingsHooks(QualitySettingsHooks());
    SetBuildSettingsExitHook(nullptr);
    UninstallGameCenterDelivery();
    UninstallNotificationServices();
    InstallProceduralMaterials(false);
    SetProceduralInvalidOperationHook(nullptr);
    ClearPlayerLoopCallbacks();
    InstallDefaultCursorHook(false);
    InstallGraphicsSettingsHooks(false);
    InstallConnectPlatformHooks(false);
    SetGrabPassHooks({});
    InstallMaterialTextureHook(false);
    MeshRenderer::SetRenderNodeBatchHook(nullptr);
    GraphicsHelper::SetClearQuadFunction(nullptr);
    SetTextureReloadListener(nullptr);
    SetSplashScreenClock(nullptr);
    SetGameClock(nullptr);
    SetPhysicsFixedDeltaTimeFunction(nullptr);
    SetPhysics2DTimeHooks({});
    SetParticleSystemTimeHooks({});
    SetScriptCollisionFunction(nullptr);
    SetControllerHitScriptFunction(nullptr);
    CollisionListener2D::SetConvertToCollision2DFunction(nullptr);
    SetShaderTimeInputsFunction(nullptr);
    SetCameraHooks(CameraHooks());
    SetCullingGroupEventSender(nullptr);
    TextRendering::SetFontTextureRebuiltHandler(nullptr);
    SetWillRenderCanvasesFunction(nullptr);
    RectTransform::SetReapplyDrivenPropertiesFunction(nullptr);
    RectTransform::SetSpriteLayoutQuery(nullptr);
    SetCanvasHookDisplayIndexFunction(nullptr);
    InstallRenderLoops(false);
    SetRenderTextureCameraHooks(RenderTextureCameraHooks());
    SetCameraTargetTextures(CameraTargetTextures());
    SetComponentScriptHooks(nullptr);
    if (options.scriptRuntime)
    {
        InstallSceneEventsForScripts(false);
        RemoveCodeBehaviourHooks();
        SetUnusedAssetScriptingHooks(nullptr);
        SetAudioScriptingHooks(nullptr);
        SetAnimationScriptingHooks(nullptr);
        SetStateMachineBehaviourScriptHooks(nullptr);
        DestroyTypeLoadOrderTable();
    }
    TypeManager::Get().CallShutdownCallbacks();
    UninstallDirectorPlayerLoop();
    GetDirectorManager().ExitPlayMode();
    // After the drain: destroyed script playables still hear OnDestroy and free their handles.
    if (options.scriptRuntime)
        SetPlayableScriptHooks(PlayableScriptHooks());
    CleanupTorvikAnimation();
    if (options.engineModules)
    {
        ModuleRegistry& modules = ModuleRegistry::Get();
        // Does nothing by now; kept so that a clean-up without a start-up still sees the modules.
        RegisterModulesAndStaticInit(modules);
        CleanupEnlightenModule();
        modules.m_CleanupHooks.Invoke();
        // A later start-up in the same process registers the modules again.
        ResetModuleRegistry(modules);
        SetRegisterModulesFunction(nullptr);
    }
    if (options.messageHandler)
        GetMessageHandler().Cleanup();
    if (options.scriptRuntime)
        DestroyManagedAttributeManager();
}

void FinalCleanup(const EngineStartupOptions& options)
{
    if (options.playerPreferences)
        SetPreferenceStore(nullptr);
    StaticInitCleanupRegistry::ExecuteCleanups();
    plat::SetLogHook(nullptr);
    // The bundle cache's index reader and the "archive:/" handler go before the file system.
    DestroyCachingManager();
    AssetBundleFileSystem::Destroy();
    if (options.fileSystem)
        DestroyFileSystem();
    if (options.memoryManager && options.memoryManagerShutdown)
    {
        GetMemoryManager().FrameMaintenance(true);
        CleanupLogging();
        GetMemoryManager().ThreadCleanup();
    }
}
} // namespace

// ---- Start and stop -------------------------------------------------------------------------------

EngineStartupOptions EngineStartupOptions::ObjectModelOnly()
{
    EngineStartupOptions options;
    options.playerPreferences = false;
    options.memoryManager = false;
    options.fileSystem = false;
    options.scriptRuntime = false;
    options.persistentManager = false;
    options.engineClasses = false;
    options.asyncReadManager = false;
    options.messageHandler = false;
    options.managerTable = false;
    options.engineModules = false;
    options.graphicsDevice = false;
    options.builtinResources = false;
    return options;
}

EngineStartupOptions EngineStartupOptions::ScriptingWithoutData()
{
    EngineStartupOptions options;
    options.playerPreferences = false;
    options.memoryManager = false;
    options.fileSystem = false;
    options.persistentManager = false;
    options.asyncReadManager = false;
    options.engineModules = false;
    options.graphicsDevice = false;
    options.builtinResources = false;
    return options;
}

EngineStartupOptions EngineStartupOptions::ScriptingWithGameImages()
{
    EngineStartupOptions options = ScriptingWithoutData();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp.dll"};
    return options;
}

bool StartEngineEarly(const EngineStartupOptions& options)
{
    if (s_Started)
    {
        PrintConsole("StartEngine: the engine is already started\n");
        return false;
    }
    EarlySetup(options);
    s_Options = options;
    s_Started = true;
    return true;
}

bool StartEngineScriptRuntime()
{
    if (!s_Started)
        return false;
    if (s_RuntimeStarted || !s_Options.scriptRuntime)
        return true;
    if (!StartScriptRuntime(s_Options))
        return false;
    s_RuntimeStarted = true;
    return true;
}

void StartEngineWithoutGraphics()
{
    if (!s_Started || s_EngineInitialized)
        return;
    if (s_Options.persistentManager)
        CreatePersistentManager();
    InitializeEngineSteps(s_Options);
    s_EngineInitialized = true;
    s_ReadServices = true;
}

namespace
{
// A graphics driver takes and gives back its working memory for each frame (a software rasterizer
// the binned scene, in many short blocks). With the C library's defaults the freed
// top of the heap goes back to the system at once and every frame faults it in again page by
// page, which on a virtual machine costs more than drawing the frame. Freed memory up to these
// sizes stays with the process for the next frame; the mmap threshold is fixed at the largest the
// library allows because setting the trim threshold stops it from adapting by itself.
void KeepFreedHeapMemory()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}
} // namespace

bool StartEngineGraphicsDevice(unsigned flags)
{
    if (!s_Started)
        return false;
    if (s_DeviceCreated)
        return true;
    KeepFreedHeapMemory();
    if (InitializeGfxDevice(flags) == nullptr)
        return false;
    s_DeviceCreated = true;
    // Vertex formats declared before the device existed get their layouts now.
    StaticVertexFormat::ResolveAll();
    return true;
}

bool StartEngine(const EngineStartupOptions& options)
{
    if (!StartEngineEarly(options))
        return false;
    if (!StartEngineScriptRuntime())
    {
        PrintConsole("StartEngine: the script runtime failed to start\n");
        StopEngineEarly();
        return false;
    }
    StartEngineWithoutGraphics();
    if (options.graphicsDevice)
    {
        ParseGfxThreadingOptions();
        if (!StartEngineGraphicsDevice(options.graphicsDeviceFlags))
        {
            PrintConsole("   %s\n", "gfx device initialization failed");
            StopEngine();
            return false;
        }
        const EngineString refusal = CheckLinearRenderingSupport(GetGraphicsCaps());
        if (!refusal.empty())
        {
            PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", refusal.c_str());
            StopEngine();
            return false;
        }
    }
    if (!options.scriptAssemblies.empty())
        CreateScriptingManager(options.scriptAssemblies);
    return true;
}

void StopEngineGraphicsDevice()
{
    if (!s_DeviceCreated)
        return;
    ReleaseDefaultVertexBuffers();
    ReleaseSkyboxMeshes();
    ReleaseScreenSpaceShadowMaterial();
    DestroyGfxDevice();
    s_DeviceCreated = false;
}

void StopEngineWithoutGraphics()
{
    DestroyScriptingManager();
    // Joined before the modules clean up: no worker may still be running module code.
    DestroyBackgroundJobQueue();
    if (s_EngineInitialized)
        CleanupEngineSteps(s_Options);
    s_EngineInitialized = false;
}

void StopEngineScriptRuntime()
{
    if (s_RuntimeStarted)
        ShutdownScriptingRuntime();
    s_RuntimeStarted = false;
    if (!s_ReadServices)
        return;
    s_ReadServices = false;
    // The persistent manager's clean-up also stops the read thread.
    if (s_Options.persistentManager)
        CleanupPersistentManager();
    else if (s_Options.asyncReadManager)
        DestroyAsyncReadManager();
}

void StopEngineEarly()
{
    if (!s_Started)
        return;
    // Whatever a caller left running goes first, in the usual order.
    StopEngineGraphicsDevice();
    StopEngineWithoutGraphics();
    StopEngineScriptRuntime();
    FinalCleanup(s_Options);
    Application::SetShellLink(ApplicationShellLink());
    s_Started = false;
}

void StopEngine()
{
    if (!s_Started)
        return;
    DestroyScriptingManager();
    DestroyBackgroundJobQueue();
    StopEngineGraphicsDevice();
    StopEngineWithoutGraphics();
    StopEngineScriptRuntime();
    StopEngineEarly();
}

bool IsEngineStarted()
{
    return s_Started;
}

const EngineStartupOptions& GetEngineStartupOptions()
{
    return s_Options;
}
