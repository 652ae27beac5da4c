#include "Runtime/Player/NativeEntryPoints.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/ShellMetalDisplay.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Player/Application.h"
#include "Runtime/Player/DisplayBindings.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Player/JoystickNames.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/ScreenManagerIPhone.h"
#include "Runtime/Player/ShellDeferredEvents.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Player/TouchInput.h"
#include "Runtime/Player/TouchScreenKeyboard.h"
#include "Runtime/Player/VR/VRDevice.h"
#include "Runtime/Textures/Splash/SplashScreenSequence.h"

namespace
{
enum
{
    kPauseRunning = 0,
    kPauseVR = 1,
    kPauseApplication = 2,
};

// The next QuellinPause does not send "OnApplicationPause" itself: it is queued for the frame.
bool s_PauseMessageQueued = false;
bool s_FirstInputDone = false;
bool s_ShutDown = false;

// Start-up failures end the process; what was printed must reach the console first. The engine's
// threads are still running, so the process ends without running static destructors.
[[noreturn]] void FailStartup(const char* what)
{
    PrintConsole("   %s\n", what);
    std::fflush(nullptr);
    std::_Exit(1);
}

// A bundle without its data folder is a command line naming the wrong folder (or none): said with
// the folder looked in, and the run ends as a bad switch value does, before anything starts.
[[noreturn]] void FailMissingDataFolder(const std::string& dataPath)
{
    PrintConsole("No data folder at '%s': the bundle (-bundle DIR, $QUELLIN_BUNDLE or the program's folder) "
                 "keeps the game's data in DIR/Data\n",
                 dataPath.c_str());
    std::fflush(nullptr);
    std::_Exit(2);
}

// The data folder the run was launched on, for messages. Never destroyed: a destructor registered
// here would make this file the one test programs take the string's destructor from, and with it
// the whole shell seam they do not link.
std::string& DataPath()
{
    static std::string* s_Path = new std::string();
    return *s_Path;
}

// The files a run reads from as it goes (the resources, the global managers' assets): an object of
// them that could not be read leaves the game without it (every label its raw term when the texts
// went), so the run does not go on as if nothing were wrong. Said once, naming the file; the run
// ends with status 2 through the ordinary quit.
void EndRunOnDamagedDataFiles()
{
    static bool s_Reported = false;
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (s_Reported || manager == nullptr)
        return;
    for (const char* file : {"resources.assets", "globalgamemanagers.assets"})
    {
        const int32_t leftOut = manager->GetLeftOutCount(file);
        if (leftOut == 0)
            continue;
        s_Reported = true;
        LogErrorMessage(FormatString("The game's data is damaged: '%s' could not be read whole. Build the game's "
                                     "data again or reinstall it; the run ends.",
                                     AppendPathName(DataPath(), file).c_str()));
        Application::SetQuitStatus(2);
        if (InputManager* input = GetInputManager())
            input->RequestQuit();
        return;
    }
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void SendApplicationMessage(const MessageIdentifier& message, bool value)
{
    MessageData data;
    data.SetBool(value);
    SendMessageToAllActiveGameObjects(message, data);
}

bool BuildSettingsLoaded()
{
    return GetBuildSettingsPtr() != nullptr;
}

void ResumePlayerForRunInBackground()
{
    PlayerSetPause(kPauseRunning, true);
}
} // namespace

ApplicationShellLink PlayerApplicationShellLink()
{
    ApplicationShellLink link;
    link.framerateChanged = &ShellFramerateChangeCallback;
    link.resumePlayer = &ResumePlayerForRunInBackground;
    return link;
}

// ---- Life cycle ----------------------------------------------------------------------------------

void QuellinStartProcess(int argc, const char* const* argv)
{
    EngineStartupOptions& options = GetPlayerStartupOptions();
    options.argc = argc;
    options.argv = argv;
    options.applicationShellLink = PlayerApplicationShellLink();
    SetWebRequestShellLink(QUELLIN_WEB_REQUEST_SHELL_LINK);
    KeyboardShellLink keyboard;
    keyboard.setParams = &ShellKeyboardSetParams;
    keyboard.show = &ShellKeyboardShow;
    keyboard.hide = &ShellKeyboardHide;
    keyboard.setText = &ShellKeyboardSetText;
    keyboard.getText = &ShellKeyboardGetText;
    keyboard.isActive = &ShellKeyboardIsActive;
    keyboard.isDone = &ShellKeyboardIsDone;
    keyboard.wasCanceled = &ShellKeyboardWasCanceled;
    keyboard.setInputHidden = &ShellKeyboardSetInputHidden;
    keyboard.isInputHidden = &ShellKeyboardIsInputHidden;
    keyboard.getArea = &ShellKeyboardGetArea;
    SetKeyboardShellLink(keyboard);
    // Each touch update ends by reading the game controllers.
    SetGameControllerPoll(&ShellUpdateJoysticks);
    // The shell's answers about the device, and the orientation notifications it stops.
    SetGyroscopeSupportQuery(&SupportsGyroscope);
    SetMultipleTouchQuery(&ShellMultipleTouchEnabled);
    SetOrientationNotificationStop(&ShellEndOrientationNotifications);
    PlayerEarlyInitialize();
    ParseGfxThreadingOptions();
}

void QuellinLaunchEngine(const char* bundlePath)
{
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string dataPath = AppendPathName(bundle, "Data");
    if (!IsFolder(dataPath))
        FailMissingDataFolder(dataPath);
    DataPath() = dataPath;
    if (!StartEngineScriptRuntime())
        FailStartup("script runtime initialization failed");
    if (!PlayerInitEngineNoGraphics(dataPath.c_str(), bundle.c_str()))
        FailStartup("engine initialization failed");
    if (ScreenManager* screen = GetScreenManager())
        screen->ApplyStartupOrientationFromPlayerSettings();
}

int32_t QuellinSelectRenderingAPIs(int32_t maximumCount, int32_t* outAPIs)
{
    if (outAPIs == nullptr || maximumCount <= 0)
        return 0;
    int32_t written = 0;
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        const int32_t listed = static_cast<int32_t>(build->m_GraphicsAPIs.size());
        for (int32_t i = 0; i < listed && i < maximumCount; ++i)
        {
            switch (build->m_GraphicsAPIs[static_cast<size_t>(i)])
            {
                case kGfxRendererMetal: outAPIs[written++] = 4; break;
                case kGfxRendererOpenGLES3x: outAPIs[written++] = 3; break;
                case kGfxRendererOpenGLES20: outAPIs[written++] = 2; break;
                default: break;
            }
        }
    }
    if (written == 0)
    {
        outAPIs[0] = 2;
        written = 1;
    }
    return written;
}

void QuellinStartGraphics(bool forceDirect)
{
    if (forceDirect)
        SetRequestedGfxThreadingMode(kGfxThreadingDirect);
    // A headless run asks for the client alone; otherwise the selected API's device must exist.
    const unsigned flags = ShellNoGraphicsDeviceRequested() ? kGfxCreateNoRealDevice : 0u;
    // The OpenGL ES device reaches the shell's rendering value and main display through these.
    GfxDeviceEnvironment environment;
    environment.renderingApi = &ShellGetRenderingValue;
    SetGfxDeviceEnvironment(environment);
    GlesShellHooks& gles = GetGlesShellHooks();
    gles.renderingValue = &ShellGetRenderingValue;
    gles.initMainDisplayRendering = &ShellInitMainDisplayRendering;
    gles.presentMainDisplaySurface = &ShellPresentMainDisplaySurface;
    // The Metal device takes the shell's device, queue, drawables and surfaces through these; with
    // Metal selected and no display registered, the shell's main display is the one it presents to.
    MetalShellHooks metal;
    metal.initMainDisplayRendering = &ShellInitMainDisplayRendering;
    metal.device = &GetRenderingSurfaceObject;
    metal.commandQueue = &ShellGetMainDisplaySurface;
    metal.beginFrame = &ShellBeginFrame;
    metal.colorSurface = &GetMainDisplaySurfaceA;
    metal.depthSurface = &GetMainDisplaySurfaceB;
    metal.present = &ShellPresentCallback;
    metal.endFrame = &ShellEndFrame;
    SetMetalShellHooks(metal);
    static ShellMetalDisplay* s_ShellDisplay = nullptr;
    if (QuellinSelectedRenderingAPI() == 4 && GetMetalDisplay() == nullptr && (flags & kGfxCreateNoRealDevice) == 0)
    {
        if (s_ShellDisplay == nullptr)
            s_ShellDisplay = CreateShellMetalDisplay();
        SetMetalDisplay(s_ShellDisplay);
    }
    if (!StartEngineGraphicsDevice(flags))
        FailStartup("gfx device initialization failed");
    SetDisplayCountFunction(&DisplayManagerDisplayCount);
    SetDisplaySizeQueries(&ShellDisplaySystemSize, &ShellDisplayRenderingSize);
    ShellGfxInitedCallback();
    if (ScreenManager* screen = GetScreenManager())
        screen->GetLowerResBlitTexture();
    if (!PlayerInitEngineGraphics())
        FailStartup("gfx initialization failed");
    ResetTouchInput();
    // The splash sequence keeps time only: frames and input wait until it is done.
    if (IsSplashScreenEnabled())
        BeginSplashScreen();
}

void QuellinStartFirstScene()
{
    PlayerLoadFirstScene(false);
    if (IsGfxDevice())
        GetGfxDevice().BeginFrameStats();
}

void QuellinApplyFocus(bool focused)
{
    PlayerSetFocus(focused);
}

void QuellinFeedInput()
{
    if (GetPlayerPauseState() != kPauseRunning)
        return;
    if (!IsSplashScreenDone())
        return;
    // Touches that arrived during the splash screen are dropped with it.
    if (!s_FirstInputDone)
    {
        s_FirstInputDone = true;
        ResetTouchInput();
    }
    UpdateTouchFrame();
}

void QuellinRunFrame()
{
    if (!IsSplashScreenDone())
        return;
    RunPlayerLoopFrame(false);
}

void RunPlayerLoopFrame(bool batchMode)
{
    SetBatchmode(batchMode);
    SetPlayerRendering(!batchMode);
    PlayerLoop();
    EndRunOnDamagedDataFiles();
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    if (input->IsQuitNow())
    {
        QuellinShutdownEngine();
        ShellQuitApplication();
    }
    else if (input->IsQuitRequested())
    {
        QuellinShutdownEngine();
        ShellUnloadEngine();
    }
}

int32_t QuellinQuitStatus()
{
    return Application::GetQuitStatus();
}

void QuellinShutdownEngine()
{
    // Both the quit path and the application's termination call it: the engine ends once.
    if (s_ShutDown)
        return;
    s_ShutDown = true;
    NotePlayerLifeCycleStep("asset catalog unmounted");
    ShellUnmountAssetCatalog();
    PlayerCleanup(true);
    NotePlayerLifeCycleStep("ReleaseDisplayEngineSurfaces");
    ReleaseDisplayEngineSurfaces();
    SetDisplayCountFunction(nullptr);
    NotePlayerLifeCycleStep("DestroyGfxDevice");
    StopEngineGraphicsDevice();
    PlayerFinalCleanup();
}

bool IsEngineShutDown()
{
    return s_ShutDown;
}

// ---- Queries and feeds -------------------------------------------------------------------------------

void QuellinQueryTargetResolution(int32_t* outWidth, int32_t* outHeight)
{
    int32_t width = 0;
    int32_t height = 0;
    if (const auto* platformScreen = dynamic_cast<const ScreenManagerIPhone*>(GetScreenManager()))
    {
        // The shell's screen state keeps the request; the manager's own copy is cleared by the
        // player loop at the end of the very frame that made it, before the shell ever asks.
        platformScreen->GetTargetResolution(&width, &height);
    }
    else if (const ScreenManager* screen = GetScreenManager())
    {
        width = screen->GetRequestedWidth() > 0 ? screen->GetRequestedWidth() : screen->GetWidth();
        height = screen->GetRequestedHeight() > 0 ? screen->GetRequestedHeight() : screen->GetHeight();
    }
    if (outWidth != nullptr)
        *outWidth = width;
    if (outHeight != nullptr)
        *outHeight = height;
}

bool QuellinOrientationAllowed(int32_t orientation)
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr && orientation >= 1 && orientation <= 4 && screen->IsOrientationAllowed(orientation);
}

int32_t QuellinWantedOrientation()
{
    const ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return kScreenOrientationUnknown;
    if (const auto* platformScreen = dynamic_cast<const ScreenManagerIPhone*>(screen))
        return platformScreen->GetTargetOrientation();
    const int32_t requested = screen->GetRequestedOrientation();
    return requested == kAutoRotation ? screen->GetScreenOrientation() : requested;
}

bool QuellinAutoRotationWanted()
{
    const ScreenManager* screen = GetScreenManager();
    if (const auto* platformScreen = dynamic_cast<const ScreenManagerIPhone*>(screen))
        return platformScreen->IsAutorotationRequested();
    return screen != nullptr && screen->GetRequestedOrientation() == kAutoRotation;
}

int32_t QuellinNoteScreenChange(int32_t width, int32_t height, int32_t orientation)
{
    ScreenManager* screen = GetScreenManager();
    if (auto* platformScreen = dynamic_cast<ScreenManagerIPhone*>(screen))
        return platformScreen->UpdateSystemScreen(width, height, orientation);
    if (screen != nullptr)
        screen->SetScreenOrientation(orientation);
    return orientation;
}

void QuellinStoreJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (InputManager* input = GetInputManager())
        input->SetJoystickAxis(joystick, axis, value);
}

void QuellinStoreKeyState(int32_t keyCode, bool down)
{
    // Code 0 is no key: a name the table does not hold comes as 0 and sets nothing.
    if (keyCode == kKeyCodeNone)
        return;
    if (InputManager* input = GetInputManager())
        input->SetKeyState(keyCode, down);
}

int32_t QuellinKeyCodeForName(const char* name)
{
    return name != nullptr && name[0] != '\0' ? StringToKey(name) : 0;
}

void QuellinInstallLogWriter(QuellinLogWriter* writer)
{
    SetPrintfRedirect(writer);
}

void QuellinFlushGraphics()
{
    if (IsGfxDevice())
        GetGfxDevice().FinishCommands();
}

// ---- Pause and focus -------------------------------------------------------------------------------

void QuellinCheckMainThread()
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    std::printf("Warning: Calling QuellinPause functions should be done on the main thread!");
    std::fflush(stdout);
}

void QuellinQueuePauseMessage()
{
    QuellinCheckMainThread();
    s_PauseMessageQueued = true;
    SetWillResignActivePending();
}

void QuellinQueueResumeMessage()
{
    QuellinCheckMainThread();
    s_PauseMessageQueued = true;
    SetDidBecomeActivePending();
}

void QuellinPause(int32_t paused)
{
    QuellinCheckMainThread();
    if (!s_PauseMessageQueued)
        SendApplicationMessage(kOnApplicationPause, paused == 1);
    s_PauseMessageQueued = false;
    PlayerSetPause(paused != 0 ? kPauseApplication : kPauseRunning, true);
    PlayerPrefs::Save();
}

bool QuellinIsApplicationPaused()
{
    return GetPlayerPauseState() == kPauseApplication;
}

namespace
{
// The VR layer pauses the player through the same entry, names its controllers among the
// joysticks and loads the first scene behind its splash.
AsyncOperation* LoadFirstSceneForVR(bool async)
{
    return StartFirstSceneLoad(async);
}
int32_t FindOrAddJoystickForVR(const char* name)
{
    return GetJoystickNames().FindOrAdd(name);
}
void SetJoystickFlagForVR(const char* name, int32_t flag)
{
    GetJoystickNames().SetFlag(name, flag);
}
VRPlayerHooks MakeVRPlayerHooks()
{
    VRPlayerHooks hooks;
    hooks.setPause = &PlayerSetPause;
    hooks.findOrAddJoystick = &FindOrAddJoystickForVR;
    hooks.setJoystickFlag = &SetJoystickFlagForVR;
    hooks.loadFirstScene = &LoadFirstSceneForVR;
    return hooks;
}
const bool s_VRHooksInstalled = (SetVRPlayerHooks(MakeVRPlayerHooks()), true);
} // namespace

void PlayerSetPause(int32_t state, bool notify)
{
    const int32_t current = GetPlayerPauseState();
    if (state == current || (state == kPauseVR && current == kPauseApplication))
        return;
    if (!BuildSettingsLoaded())
        return;
    VRDevice* vr = GetVRDevice();
    if (vr != nullptr && !vr->AllowPauseChange(state))
        return;
    if (IAudio* audio = GetAudioModuleInterface())
        audio->SetPause(state != kPauseRunning);
    if (TimeManager* time = GetTimeManager())
        time->NotifyPauseChanged(state != kPauseRunning);
    if (state == kPauseApplication)
    {
        if (ScreenManager* screen = GetScreenManager())
        {
            screen->SetIsFocused(false);
            screen->SetAllowCursorLock(false);
        }
    }
    SetPlayerPauseState(state);
    if (state == kPauseVR)
        return;
    if (notify)
        InvokeCallbackArrayWithBool(GetGlobalCallbacks().applicationPause, state == kPauseApplication);
    if (vr != nullptr)
        vr->OnPauseChanged(state == kPauseApplication);
}

void PlayerSetFocus(bool focused)
{
    if (!BuildSettingsLoaded())
        return;
    SendApplicationMessage(kOnApplicationFocus, focused);
}

void InvokeCallbackArrayWithBool(CallbackArray<bool>& callbacks, bool value)
{
    callbacks.Invoke(value);
}
