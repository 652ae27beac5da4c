#pragma once
// QuellinEngine.StringFormatHelper: composite formatting ("{0} x {1}") of a format text over an
// argument array, in the invariant culture; the text forms and messages of several script API
// classes go through it.
//
//     Ref<String> text = StringFormatHelper::Format("{0} x {1}"_s, args);
#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class StringFormatHelper : public System::Object
{
    SCRIPT_CLASS(StringFormatHelper, System::Object);

public:
    // A null format or argument array raises ArgumentNullException; a malformed format, or an
    // index past the arguments, FormatException.
    static scriptrt::Ref<System::String> Format(scriptrt::Ref<System::String> format,
                                                scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Object>>> args);
};
} // namespace QuellinEngine
