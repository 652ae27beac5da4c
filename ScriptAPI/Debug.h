#pragma once
// QuellinEngine.Debug: script code's log. Every member goes through one default logger (over a
// DebugLogHandler), made on first use; its filter and enabled flag are the script's to change.
//
//     Debug::Log("Spawned"_s);                                    // log type Log
//     Debug::LogWarning("Low ammunition"_s, turret);              // with a context object
//     Debug::get_logger()->set_filterLogType(LogType::Warning);   // plain logs are dropped now
//
// Any thread may log; only the main thread attaches a context object's identifier.
#include "ScriptAPI/Color.h"
#include "ScriptAPI/ILogger.h"
#include "ScriptAPI/Logger.h"
#include "ScriptAPI/Vector3.h"

namespace QuellinEngine
{
using scriptrt::Ref;
using ObjectArray = scriptrt::Array<Ref<System::Object>>;

class Debug : public System::Object
{
    SCRIPT_CLASS(Debug, System::Object);

public:
    struct Statics
    {
        // Debug's own logger is never replaced (only its settings change), so the facade calls it
        // directly: a dropped message costs the filter test alone.
        Ref<Logger> s_Logger;
    };
    static Statics& S();

    static Ref<ILogger> get_logger() { return Ref<ILogger>(S().s_Logger); }

    static void Log(Ref<System::Object> message);
    static void Log(Ref<System::Object> message, Ref<QuellinEngine::Object> context);
    static void LogFormat(Ref<System::String> format, Ref<ObjectArray> args);
    static void LogFormat(Ref<QuellinEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args);
    static void LogWarning(Ref<System::Object> message);
    static void LogWarning(Ref<System::Object> message, Ref<QuellinEngine::Object> context);
    static void LogWarningFormat(Ref<System::String> format, Ref<ObjectArray> args);
    static void LogWarningFormat(Ref<QuellinEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args);
    static void LogError(Ref<System::Object> message);
    static void LogError(Ref<System::Object> message, Ref<QuellinEngine::Object> context);
    static void LogErrorFormat(Ref<System::String> format, Ref<ObjectArray> args);
    static void LogErrorFormat(Ref<QuellinEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args);
    static void LogException(Ref<System::Exception> exception);
    static void LogException(Ref<System::Exception> exception, Ref<QuellinEngine::Object> context);

    // Lines and rays draw nothing in the player; the call is still made.
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration)
    {
        DrawLine(start, end, color, duration, true);
    }
    static void DrawLine(Vector3 start, Vector3 end, Color color) { DrawLine(start, end, color, 0.0f, true); }
    static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest);
    static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration)
    {
        DrawRay(start, dir, color, duration, true);
    }
    // Pausing the editor: nothing to pause in the player.
    static void Break();
    static bool get_isDebugBuild();

private:
    static void INTERNAL_CALL_DrawLine(Vector3& start, Vector3& end, Color& color, float duration, bool depthTest);
};
} // namespace QuellinEngine
