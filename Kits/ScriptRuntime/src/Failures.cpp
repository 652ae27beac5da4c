#include "scriptrt/Failures.h"

#include <cstdio>
#include <cstdlib>

#include "scriptrt/Class.h"
#include "scriptrt/Log.h"
#include "scriptrt/Object.h"

// Until the exception layer exists, a script-side error ends the program with the message the
// exception would carry.
namespace scriptrt {

namespace {
[[noreturn]] void Fail(const char* exception, const char* message) {
  Log(LogLevel::Error, "%s: %s", exception, message ? message : "");
  fflush(stderr);
  abort();
}
}  // namespace

void RaiseNullReference() { Fail("NullReferenceException", "Object reference not set to an instance of an object"); }
void RaiseInvalidCast(const System::Object* object, const ClassInfo* target) {
  char text[512];
  snprintf(text, sizeof text, "Cannot cast from source type %s to destination type %s.",
           object && object->GetClassInfo() ? ClassGetFullName(object->GetClassInfo()) : "null",
           target ? ClassGetFullName(target) : "null");
  Fail("InvalidCastException", text);
}
void RaiseIndexOutOfRange() { Fail("IndexOutOfRangeException", "Array index is out of range."); }
void RaiseArgumentNull(const char* parameter) { Fail("ArgumentNullException", parameter); }
void RaiseArgumentOutOfRange(const char* parameter, const char* message) {
  char text[512];
  snprintf(text, sizeof text, "%s\nParameter name: %s", message ? message : "Argument is out of range.", parameter);
  Fail("ArgumentOutOfRangeException", text);
}
void RaiseArgument(const char* message, const char* parameter) { Fail("ArgumentException", parameter ? parameter : message); }
void RaiseFormat(const char* message) { Fail("FormatException", message); }
void RaiseOverflow(const char* message) { Fail("OverflowException", message); }
void RaiseOutOfMemory() { Fail("OutOfMemoryException", "Out of memory."); }
void RaiseInvalidOperation(const char* message) { Fail("InvalidOperationException", message); }

}  // namespace scriptrt
