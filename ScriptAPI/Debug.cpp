#include "ScriptAPI/Debug.h"

#include <atomic>

#include "ScriptAPI/DebugLogHandler.h"
#include "ScriptAPI/Logger.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
// The statics once made. Every log call starts here, and a dropped message is its cheapest case:
// one load and a test instead of a call to S() and its first-use guard. The logger itself is read
// through the statics on every call, so a reflection write to the field is still seen.
std::atomic<Debug::Statics*> s_Statics{nullptr};

Logger* DefaultLogger()
{
    Debug::Statics* statics = s_Statics.load(std::memory_order_acquire);
    if (statics == nullptr) [[unlikely]]
    {
        statics = &Debug::S();
        s_Statics.store(statics, std::memory_order_release);
    }
    return statics->s_Logger.get();
}
} // namespace

Debug::Statics& Debug::S()
{
    static Statics statics{Logger::New(Ref<ILogHandler>(DebugLogHandler::New()))};
    return statics;
}

void Debug::Log(Ref<System::Object> message)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Log))
        logger->Logger::Log(LogType::Log, message);
}

void Debug::Log(Ref<System::Object> message, Ref<QuellinEngine::Object> context)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Log))
        logger->Logger::Log(LogType::Log, message, context);
}

void Debug::LogFormat(Ref<System::String> format, Ref<ObjectArray> args)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Log))
        logger->Logger::LogFormat(LogType::Log, format, args);
}

void Debug::LogFormat(Ref<QuellinEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Log))
        logger->Logger::LogFormat(LogType::Log, context, format, args);
}

void Debug::LogWarning(Ref<System::Object> message)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Warning))
        logger->Logger::Log(LogType::Warning, message);
}

void Debug::LogWarning(Ref<System::Object> message, Ref<QuellinEngine::Object> context)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Warning))
        logger->Logger::Log(LogType::Warning, message, context);
}

void Debug::LogWarningFormat(Ref<System::String> format, Ref<ObjectArray> args)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Warning))
        logger->Logger::LogFormat(LogType::Warning, format, args);
}

void Debug::LogWarningFormat(Ref<QuellinEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Warning))
        logger->Logger::LogFormat(LogType::Warning, context, format, args);
}

void Debug::LogError(Ref<System::Object> message)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Error))
        logger->Logger::Log(LogType::Error, message);
}

void Debug::LogError(Ref<System::Object> message, Ref<QuellinEngine::Object> context)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Error))
        logger->Logger::Log(LogType::Error, message, context);
}

void Debug::LogErrorFormat(Ref<System::String> format, Ref<ObjectArray> args)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Error))
        logger->Logger::LogFormat(LogType::Error, format, args);
}

void Debug::LogErrorFormat(Ref<QuellinEngine::Object> context, Ref<System::String> format, Ref<ObjectArray> args)
{
    Logger* logger = DefaultLogger();
    if (logger->Logger::IsLogTypeAllowed(LogType::Error))
        logger->Logger::LogFormat(LogType::Error, context, format, args);
}

void Debug::LogException(Ref<System::Exception> exception)
{
    DefaultLogger()->Logger::LogException(exception, nullptr);
}

void Debug::LogException(Ref<System::Exception> exception, Ref<QuellinEngine::Object> context)
{
    DefaultLogger()->Logger::LogException(exception, context);
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    INTERNAL_CALL_DrawLine(start, end, color, duration, depthTest);
}

void Debug::DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
{
    DrawLine(start, start + dir, color, duration, depthTest);
}

void Debug::INTERNAL_CALL_DrawLine(Vector3& start, Vector3& end, Color& color, float duration, bool depthTest)
{
    SCRIPT_ICALL("QuellinEngine.Debug::INTERNAL_CALL_DrawLine(QuellinEngine.Vector3&,QuellinEngine.Vector3&,"
                 "QuellinEngine.Color&,System.Single,System.Boolean)",
                 void(Vector3*, Vector3*, Color*, float, bool))
    (&start, &end, &color, duration, depthTest);
}

void Debug::Break()
{
    SCRIPT_ICALL("QuellinEngine.Debug::Break()", void())();
}

bool Debug::get_isDebugBuild()
{
    return SCRIPT_ICALL("QuellinEngine.Debug::get_isDebugBuild()", bool())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Debug, "QuellinEngine", SCRIPT_PRIVATE_STATIC_FIELD(s_Logger), SCRIPT_PROPERTY(logger),
               SCRIPT_METHOD_SIG(Log, void(scriptrt::Ref<System::Object>)),
               SCRIPT_METHOD_SIG(LogWarning, void(scriptrt::Ref<System::Object>)),
               SCRIPT_METHOD_SIG(LogError, void(scriptrt::Ref<System::Object>)),
               SCRIPT_METHOD_SIG(LogException, void(scriptrt::Ref<System::Exception>)), SCRIPT_METHOD(Break),
               SCRIPT_PROPERTY(isDebugBuild));
