#pragma once
// ScriptLanguage.Dynamic: the runtime services that code written in the engine's second script
// language leans on wherever its compiler left a value's type open: joining a text with any
// value, comparing two values, and testing a value for truth.
//
//     Ref<String> line = Dynamic::Concat("count: "_s, scriptrt::Box(3));   // "count: 3"
//     Dynamic::Equal(scriptrt::Box(1), scriptrt::Box(1.0f));               // true
//     if (Dynamic::IsTrue(terrain)) ...                                    // false once destroyed
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace ScriptLanguage
{
using scriptrt::Ref;

class Dynamic : public System::Object
{
    SCRIPT_CLASS(Dynamic, System::Object);

public:
    // `text` followed by the value's invariant text; a null text or value adds nothing.
    static Ref<System::String> Concat(Ref<System::String> text, Ref<System::Object> value);
    // Both null; engine objects by the engine's null rule (a destroyed one equals null); boxed
    // numbers by value across the integer and floating types; texts by content; else `Equals`.
    static bool Equal(Ref<System::Object> a, Ref<System::Object> b);
    // False for null, a destroyed engine object, false, a zero number and the empty text.
    static bool IsTrue(Ref<System::Object> value);
};
} // namespace ScriptLanguage
