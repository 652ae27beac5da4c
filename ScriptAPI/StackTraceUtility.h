#pragma once
// Script stack traces as text, called by name from native code: the trace of the moment, the
// message and trace of an exception, and the clean-up the log applies to traces.
//
// A trace has one line per frame, innermost first: "Namespace.Class:Method(ParameterTypes)".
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
        Ref<System::String> projectFolder;
    };
    static Statics& S();

    static void SetProjectFolder(Ref<System::String> folder);
    // The script frames of the calling thread (frames of this class left out).
    static Ref<System::String> ExtractStackTrace();
    // "Namespace.Class: message" and the recorded trace of an exception, inner exceptions
    // following as "Rethrow as" sections. A null exception raises ArgumentException.
    static void ExtractStringFromExceptionInternal(Ref<System::Object> exception, Ref<System::String>& message,
                                                   Ref<System::String>& stackTrace);
    // Drops the project folder from paths and, when asked, the frames of the engine's own
    // call plumbing (this class and SetupCoroutine).
    static Ref<System::String> PostprocessStacktrace(Ref<System::String> trace, bool stripEngineInternalInformation);
};
} // namespace QuellinEngine
