#pragma once
// Script stack traces as text, called by name from native code: the trace of the moment, the
// message and trace of an exception (inner exceptions first), and the clean-up the log applies
// to traces before showing them.
//
// A frame line is "Namespace.Class:Method(ParameterTypes)", followed by " (at path:line)" when
// the frame knows its source file (paths relative to the project folder), one line per frame,
// innermost first:
//
//     Game.Turret:Fire(Single, Int32)
//     Game.Turret:Update()
#include <cstdint>
#include <string>

#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class StackTraceUtility : public System::Object
{
    SCRIPT_CLASS(StackTraceUtility, System::Object);

public:
    struct Statics
    {
        Ref<System::String> projectFolder = System::String::FromUTF8("");
    };
    static Statics& S();

    static void SetProjectFolder(Ref<System::String> folder);
    // The caller's script frames (this method's own frame left out).
    static Ref<System::String> ExtractStackTrace();
    static Ref<System::String> ExtractFormattedStackTrace(Ref<System::Diagnostics::StackTrace> stackTrace);
    // Whether a trace line belongs to the runtime or the engine's own plumbing. A non-string
    // raises InvalidCastException, null NullReferenceException.
    static bool IsSystemStacktraceType(Ref<System::Object> name);
    // message: "Type: message" of the innermost exception; stackTrace: the innermost
    // exception's frames, then a "Rethrow as Type: message" line and the frames of each outer one,
    // then the frames of the caller. Null or a non-exception raises ArgumentException.
    static Ref<System::String> ExtractStringFromExceptionInternal(Ref<System::Object> exception,
                                                                  Ref<System::String>& message,
                                                                  Ref<System::String>& stackTrace);
    // Drops blank lines, runtime lines and (when stripping) the engine's internal frames; makes
    // paths relative to the project folder with forward slashes; turns the runtime's location
    // marker into " (at ...)". Null gives "".
    static Ref<System::String> PostprocessStacktrace(Ref<System::String> oldString,
                                                     bool stripEngineInternalInformation);

    // One frame line (with its line end) for a method, the frame's file (null: none) and line;
    // nothing for a method without a declaring class.
    static void AppendFrameLine(std::string& out, const scriptrt::MethodInfo* method, Ref<System::String> file,
                                int32_t line);
};
} // namespace QuellinEngine
