#include "ScriptAPI/AndroidJNIHelper.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void AndroidJNIHelper::set_debug(bool value)
{
    SCRIPT_ICALL("QuellinEngine.AndroidJNIHelper::set_debug(System.Boolean)", void(bool))(value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AndroidJNIHelper, "QuellinEngine", SCRIPT_PROPERTY(debug));
