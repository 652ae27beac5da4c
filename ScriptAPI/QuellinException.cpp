#include "ScriptAPI/QuellinException.h"

#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
void QuellinException::ctor()
{
    _message = System::String::FromUTF8("A Quellin Runtime error occurred!");
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::QuellinException, "QuellinEngine", SCRIPT_CTOR());
