#pragma once
// Raising managed exceptions from internal calls. Every raiser formats its message printf-style
// into a buffer of kScriptingExceptionMessageBufferSize bytes (a longer message is cut, never in
// the middle of a UTF-8 sequence), creates the exception object by namespace and class name and
// throws it through the runtime. A raiser never returns: the C++ unwinding runs the destructors
// of every native frame it leaves, so raise before changing any state.
//
//     if (index < 0 || index >= count)
//         RaiseIndexOutOfRangeException("Index %d is out of range (count %d)", index, count);
//     if (name == nullptr) RaiseArgumentNullException("name");
//
// System exceptions come from the core library; QuellinException from the engine's own assembly
// (the first of the scripting manager's list).

#include <cstddef>

#include "Runtime/Scripting/ScriptingApi.h"

// Bytes for the formatted message, the terminating zero included.
constexpr size_t kScriptingExceptionMessageBufferSize = 5120;

[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseQuellinException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The runtime's ArgumentNullException for a parameter name (no formatting).
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
// NullReferenceException with the empty message; the argument is not used (it lets the call
// stand where a handler taking a pointer is expected).
[[noreturn]] void RaiseNullReferenceNoMessage(void* unused);

// Creates (without throwing) an exception of class nameSpace.name of `image` carrying `message`
// (null or "" leave the empty message). When the class is missing or is not an exception, the
// miss is logged and a System.Exception is made instead.
ScriptingExceptionPtr ScriptingExceptionNew(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                            const char* message);
// Throws an exception object through the runtime (null throws NullReferenceException).
[[noreturn]] void ScriptingRaiseException(ScriptingExceptionPtr exception);
// The image QuellinException is made in: the scripting manager's first assembly, else the
// runtime's "QuellinEngine.dll"; null when neither is there.
ScriptingImagePtr GetEngineExceptionImage();
