#pragma once
// QuellinEngine.ILogHandler: where a logger sends the messages that pass its filter. The engine's
// own handler is DebugLogHandler; script code may install its own on a logger.
//
//     class Capture : public System::Object, public QuellinEngine::ILogHandler { ... };
//     Debug::get_logger()->set_logHandler(Capture::New());
#include "ScriptAPI/LogType.h"
#include "scriptrt/Array.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class Object;

class ILogHandler : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILogHandler);

public:
    virtual void LogFormat(LogType logType, scriptrt::Ref<QuellinEngine::Object> context,
                           scriptrt::Ref<System::String> format,
                           scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>> args) = 0;
    virtual void LogException(scriptrt::Ref<System::Exception> exception,
                              scriptrt::Ref<QuellinEngine::Object> context) = 0;
};
} // namespace QuellinEngine
