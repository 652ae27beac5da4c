#include "ScriptAPI/UnhandledExceptionHandler.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
UnhandledExceptionHandler::Statics& UnhandledExceptionHandler::S()
{
    static Statics statics;
    return statics;
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    S().registered = true;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::UnhandledExceptionHandler, "QuellinEngine", SCRIPT_PRIVATE_STATIC_FIELD(registered),
               SCRIPT_METHOD(RegisterUECatcher));
