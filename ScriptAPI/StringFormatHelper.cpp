#include "ScriptAPI/StringFormatHelper.h"

#include "scriptrt/Failures.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
scriptrt::Ref<System::String> StringFormatHelper::Format(
    scriptrt::Ref<System::String> format, scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>> args)
{
    if (format.object() == nullptr)
        scriptrt::RaiseArgumentNull("format");
    if (args.object() == nullptr)
        scriptrt::RaiseArgumentNull("args");
    return System::String::FormatObjects(format, args->data(), args->get_Length());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::StringFormatHelper, "QuellinEngine", SCRIPT_METHOD(Format));
