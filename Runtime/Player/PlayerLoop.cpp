#include "Runtime/Player/PlayerLoop.h"

#include <algorithm>

#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/BackgroundJobQueue.h"
#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/GUIEventQueue.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/ShellDeferredEvents.h"
#include "Runtime/Player/ShellMessages.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
bool s_InPlayerLoop = false;
WorldPlayingFunction* s_WorldPlaying = nullptr;
// The input manager's text-field flag as phase 44 saw it.
bool s_SavedTextFieldInput = false;

// Clears the guard however the frame ends, a failure unwinding out of a phase included.
struct LoopGuard
{
    LoopGuard() { s_InPlayerLoop = true; }
    ~LoopGuard() { s_InPlayerLoop = false; }
};

inline void Run(int index)
{
    // Read at call time: an entry cleared by an earlier phase of this frame is not called.
    if (PlayerLoopCallback* callback = PlayerLoopCallbacks[index])
        callback();
}

inline void RunRange(int first, int last)
{
    for (int index = first; index <= last; ++index)
        Run(index);
}

void UpdateDelayedCalls(uint32_t modeMask)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(modeMask);
}

// ---- The player's phases ------------------------------------------------------------------

void TimeUpdatePhase()
{
    // Motion-vector bookkeeping visits the render manager's cameras; with no render manager there
    // are none. A frame-start module, were one present, would own the time update.
    if (GetFrameStartInterface() != nullptr)
        return;
    if (TimeManager* time = GetTimeManager())
        time->Update();
}

// The asset-bundle step: work finished on other threads completes on the main thread. A queue
// nobody has asked for has nothing queued, so the step does not create one.
void AssetBundlePhase()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueueIfCreated())
        queue->RunMainThreadCallbacks();
}

void FocusFromPointerPhase()
{
    if (IsBatchmode())
        return;
    const InputManager* input = GetInputManager();
    ScreenManager* screen = GetScreenManager();
    if (input == nullptr || screen == nullptr)
        return;
    const Vector2f& pointer = input->GetMousePosition();
    const bool focused = pointer.x >= 0.0f && pointer.y >= 0.0f &&
                         pointer.x <= static_cast<float>(screen->GetWidth()) &&
                         pointer.y <= static_cast<float>(screen->GetHeight());
    screen->SetIsFocused(focused);
}

void InputUpdatePhase()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (InputManager* input = GetInputManager())
        input->ProcessInput();
}

void SaveTextFieldInputPhase()
{
    const InputManager* input = GetInputManager();
    s_SavedTextFieldInput = input != nullptr && input->GetTextFieldInput();
}

void ApplyResolutionPhase()
{
    if (ScreenManager* screen = GetScreenManager())
        screen->ApplyRequestedResolution();
}

void InputEndFramePhase()
{
    if (InputManager* input = GetInputManager())
        input->EndFrame();
}

// Mouse messages to the game objects' scripts, when the build uses them; render-texture cameras
// never take part.
void SendMouseEventsPhase()
{
    if (!IsWorldPlayingThisFrame() || !IsScriptingRuntimeInitialized())
        return;
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || !build->m_UsesOnMouseEvents)
        return;
    ScriptingMethodPtr method = GetCommonScriptingClasses().sendMouseEvents_DoSendMouseEvents;
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    call.Arguments().AddInt(1);
    ScriptingExceptionPtr exception = nullptr; // logged by the call
    call.Invoke(&exception, false);
}

// Events no GUI dispatch used do not carry over into the next frame.
void GUIEventQueueClearPhase()
{
    GetGUIEventQueue().Clear();
}

void TextFieldInputResetPhase()
{
    // A text field that took the keyboard during this frame must not also leave keys and axes
    // held for the game.
    InputManager* input = GetInputManager();
    if (input != nullptr && input->GetTextFieldInput() && !s_SavedTextFieldInput)
        input->ResetInputState();
}

void StartupDelayedCallsPhase()
{
    UpdateDelayedCalls(DelayedCallManager::kRunStartupFrame);
}

void FixedBehaviourPhase()
{
    if (IsWorldPlayingThisFrame() && BehaviourManagersExist())
        GetFixedBehaviourManager().Update();
}

void FixedDelayedCallsPhase()
{
    if (IsWorldPlayingThisFrame())
        UpdateDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
}

void BehaviourPhase()
{
    if (BehaviourManagersExist())
        GetBehaviourManager().Update();
}

void DynamicDelayedCallsPhase()
{
    UpdateDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
}

void LateBehaviourPhase()
{
    if (BehaviourManagersExist())
        GetLateBehaviourManager().Update();
}

void AfterLateUpdateHookPhase()
{
    InvokePlayerLoopCallback(105);
}

void CanvasRenderHooksPhase()
{
    InvokePlayerLoopCallback(99);
    InvokePlayerLoopCallback(100);
}

void MainThreadJobPhase()
{
    if (JobQueue* queue = GetJobQueue())
        queue->ExecuteMainThreadJob();
}

void CameraCanvasHooksPhase()
{
    InvokePlayerLoopCallback(102);
    InvokePlayerLoopCallback(101);
}

void EndOfFrameDelayedCallsPhase()
{
    if (!IsPlayerRendering())
        return;
    UpdateDelayedCalls(DelayedCallManager::kEndOfFrame);
    InvokePlayerLoopCallback(106);
}

void RenderFramePhase()
{
    if (IsPlayerRendering() && !IsBatchmode())
        RenderFrame(false);
}

void EndAndPresentPhase()
{
    if (!IsPlayerRendering() || IsBatchmode() || !IsGfxDevice())
        return;
    GetGfxDevice().EndFrame();
    PresentFrameStep();
}

void ResetFrameStatsPhase()
{
    if (IsGfxDevice())
        GetGfxDevice().ResetFrameStats();
}

// Temporaries nobody asked for during 15 frames are destroyed.
void TemporaryRenderTexturesPhase()
{
    GetRenderTextureTempManager().GarbageCollect(15);
    InvokePlayerLoopCallback(107);
}

void MemoryMaintenancePhase()
{
    GetMemoryManager().FrameMaintenance(false);
}

void PostPresentPhase()
{
    if (IsPlayerRendering())
        InvokePlayerLoopCallback(kPlayerLoopPostPresentPhase);
}
} // namespace

// Streamed textures reach the device a few at a time, within the quality level's time slice.
void UpdateAsyncResourceUpload()
{
    if (!IsGfxDevice())
        return;
    QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t timeSlice = quality != nullptr ? quality->GetCurrent().asyncUploadTimeSlice : 2;
    const int32_t bufferSize = quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : 4;
    GetGfxDevice().AsyncResourceUpload(timeSlice, uint32_t(std::max(bufferSize, 0)), 0);
}

void PlayerLoop()
{
    if (s_InPlayerLoop)
    {
        LogMessage("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                   "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                   "troubleshoot it.",
                   0, "", __LINE__, kLogModeError, 0);
        return;
    }
    LoopGuard guard;
    SetWorldPlayingThisFrame(s_WorldPlaying != nullptr ? s_WorldPlaying() : IsWorldPlaying());

    Run(0);
    Run(1);
    Run(3);
    Run(2);
    RunRange(4, 30);

    // Without a time manager no fixed step is ever due.
    while (TimeManager* time = GetTimeManager())
    {
        if (!time->StepFixedTime())
            break;
        RunRange(31, 41);
    }

    RunRange(42, 62);
    Run(66);
    Run(67);
    Run(63);
    Run(64);
    Run(65);
    RunRange(68, 85);
    Run(98);
    RunRange(87, 97);
}

void InstallPlayerLoopCallbacks()
{
    SetBatchmode(HasCommandLineArgument("batchmode"));
    PlayerLoopCallbacks[0] = &TimeUpdatePhase;
    PlayerLoopCallbacks[1] = &UpdateAsyncResourceUpload;
    PlayerLoopCallbacks[11] = &AssetBundlePhase;
    // Bundle streams of finished web downloads go to the preload manager.
    PlayerLoopCallbacks[17] = &WWWAssetBundleStream::IntegrateAll;
    PlayerLoopCallbacks[12] = &FocusFromPointerPhase;
    PlayerLoopCallbacks[18] = &UpdatePreloadingPhase;
    PlayerLoopCallbacks[20] = &TemporaryRenderTexturesPhase;
    PlayerLoopCallbacks[23] = &InputUpdatePhase;
    PlayerLoopCallbacks[26] = &StartupDelayedCallsPhase;
    PlayerLoopCallbacks[28] = &ProcessDeferredShellEvents;
    PlayerLoopCallbacks[34] = &FixedBehaviourPhase;
    PlayerLoopCallbacks[41] = &FixedDelayedCallsPhase;
    PlayerLoopCallbacks[44] = &SaveTextFieldInputPhase;
    PlayerLoopCallbacks[46] = &SendMouseEventsPhase;
    PlayerLoopCallbacks[49] = &BehaviourPhase;
    PlayerLoopCallbacks[51] = &DynamicDelayedCallsPhase;
    PlayerLoopCallbacks[61] = &LateBehaviourPhase;
    PlayerLoopCallbacks[62] = &AfterLateUpdateHookPhase;
    PlayerLoopCallbacks[64] = &CanvasRenderHooksPhase;
    // Calls queued during LateUpdate.
    PlayerLoopCallbacks[67] = &DynamicDelayedCallsPhase;
    PlayerLoopCallbacks[75] = &DeliverQueuedMessages;
    PlayerLoopCallbacks[78] = &MainThreadJobPhase;
    PlayerLoopCallbacks[79] = &CameraCanvasHooksPhase;
    PlayerLoopCallbacks[80] = &RenderFramePhase;
    PlayerLoopCallbacks[82] = &EndOfFrameDelayedCallsPhase;
    PlayerLoopCallbacks[84] = &EndAndPresentPhase;
    PlayerLoopCallbacks[87] = &ApplyResolutionPhase;
    PlayerLoopCallbacks[88] = &InputEndFramePhase;
    PlayerLoopCallbacks[89] = &GUIEventQueueClearPhase;
    PlayerLoopCallbacks[91] = &TextFieldInputResetPhase;
    PlayerLoopCallbacks[94] = &MemoryMaintenancePhase;
    PlayerLoopCallbacks[97] = &ResetFrameStatsPhase;
    PlayerLoopCallbacks[98] = &PostPresentPhase;
}

void SetWorldPlayingFunction(WorldPlayingFunction* function)
{
    s_WorldPlaying = function;
}
