#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"

#include <string>

using plat::SeamRecorder;
using plat::Value;

SeamRecorder& EngineFakeRecorder()
{
    static SeamRecorder s_Recorder;
    return s_Recorder;
}

void QuellinStartProcess(int argc, const char* const* argv)
{
    std::string arguments = std::to_string(argc) + ", [";
    for (int i = 0; i < argc && argv; ++i)
    {
        if (i > 0)
            arguments += ", ";
        arguments += SeamRecorder::quote(argv[i]);
    }
    arguments += "]";
    EngineFakeRecorder().record("QuellinStartProcess", arguments);
}

void QuellinLaunchEngine(const char* bundlePath)
{
    EngineFakeRecorder().record("QuellinLaunchEngine", SeamRecorder::quote(bundlePath));
}

int32_t QuellinSelectRenderingAPIs(int32_t maximumCount, int32_t* outAPIs)
{
    EngineFakeRecorder().record("QuellinSelectRenderingAPIs", std::to_string(maximumCount));
    const Value candidates =
        EngineFakeRecorder().answer("QuellinSelectRenderingAPIs", Value::array({Value::numberWithInt(2)}));
    int32_t count = 0;
    for (const Value& candidate : candidates.arrayValue())
    {
        if (count >= maximumCount || !outAPIs)
            break;
        outAPIs[count++] = candidate.intValue();
    }
    return count;
}

void QuellinStartGraphics(bool forceDirect)
{
    EngineFakeRecorder().record("QuellinStartGraphics", SeamRecorder::boolText(forceDirect));
}

void QuellinStartFirstScene()
{
    EngineFakeRecorder().record("QuellinStartFirstScene");
}

void QuellinApplyFocus(bool focused)
{
    EngineFakeRecorder().record("QuellinApplyFocus", SeamRecorder::boolText(focused));
}

void QuellinFeedInput()
{
    EngineFakeRecorder().record("QuellinFeedInput");
}

void QuellinRunFrame()
{
    EngineFakeRecorder().record("QuellinRunFrame");
}

void QuellinQueuePauseMessage()
{
    EngineFakeRecorder().record("QuellinQueuePauseMessage");
}

void QuellinQueueResumeMessage()
{
    EngineFakeRecorder().record("QuellinQueueResumeMessage");
}

void QuellinRequestScreenCapture(const char* path, int32_t superSize)
{
    EngineFakeRecorder().record("QuellinRequestScreenCapture",
                                std::string(path != nullptr ? path : "") + " " + std::to_string(superSize));
}

void QuellinPause(int32_t paused)
{
    EngineFakeRecorder().record("QuellinPause", std::to_string(paused));
    // Like the engine, the fake stays paused until resumed.
    EngineFakeRecorder().setAnswer("QuellinIsApplicationPaused", Value::numberWithBool(paused != 0));
}

bool QuellinIsApplicationPaused()
{
    EngineFakeRecorder().record("QuellinIsApplicationPaused");
    return EngineFakeRecorder().answer("QuellinIsApplicationPaused", Value::numberWithBool(false)).boolValue();
}

void QuellinUpdateKeyboard()
{
    EngineFakeRecorder().record("QuellinUpdateKeyboard");
}

void QuellinShutdownEngine()
{
    EngineFakeRecorder().record("QuellinShutdownEngine");
}

int32_t ShellAppInBackgroundBehavior()
{
    EngineFakeRecorder().record("ShellAppInBackgroundBehavior");
    return EngineFakeRecorder().answer("ShellAppInBackgroundBehavior", Value::numberWithInt(0)).intValue();
}

int32_t ShellTargetFrameRate()
{
    EngineFakeRecorder().record("ShellTargetFrameRate");
    return EngineFakeRecorder().answer("ShellTargetFrameRate", Value::numberWithInt(30)).intValue();
}
