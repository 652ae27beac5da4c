#pragma once
// The errors script-side code raises. They never return. Until the runtime's exception classes
// exist these end the program with a clear message; the exception layer replaces their bodies
// with managed exceptions (NullReferenceException, IndexOutOfRangeException, ...), so callers
// do not change.
namespace System
{
class Object;
}

namespace scriptrt
{

struct ClassInfo;

[[noreturn]] void RaiseNullReference();
[[noreturn]] void RaiseInvalidCast(const System::Object* object, const ClassInfo* target);
[[noreturn]] void RaiseIndexOutOfRange();
[[noreturn]] void RaiseArgumentNull(const char* parameter);
[[noreturn]] void RaiseArgumentOutOfRange(const char* parameter, const char* message = nullptr);
[[noreturn]] void RaiseArgument(const char* message, const char* parameter = nullptr);
[[noreturn]] void RaiseFormat(const char* message);
[[noreturn]] void RaiseOverflow(const char* message);
[[noreturn]] void RaiseOutOfMemory();
[[noreturn]] void RaiseInvalidOperation(const char* message);

} // namespace scriptrt
