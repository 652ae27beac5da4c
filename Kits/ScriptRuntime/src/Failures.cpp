#include "scriptrt/Failures.h"

#include <cstdio>
#include <cstdlib>

#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Log.h"
#include "scriptrt/String.h"

namespace scriptrt
{

namespace
{
Ref<System::String> Text(const char* text)
{
    return text ? System::String::FromUTF8(text) : nullptr;
}
} // namespace

void RaiseNullReference()
{
    Throw(Make<System::NullReferenceException>());
}

void RaiseInvalidCast(const System::Object* object, const ClassInfo* target)
{
    char text[512];
    snprintf(text, sizeof text, "Cannot cast from source type %s to destination type %s.",
             object && object->GetClassInfo() ? ClassGetFullName(object->GetClassInfo()) : "null",
             target ? ClassGetFullName(target) : "null");
    Throw(Make<System::InvalidCastException>(Text(text)));
}

void RaiseIndexOutOfRange()
{
    Throw(Make<System::IndexOutOfRangeException>());
}

void RaiseArgumentNull(const char* parameter)
{
    Throw(Make<System::ArgumentNullException>(Text(parameter)));
}

void RaiseArgumentOutOfRange(const char* parameter, const char* message)
{
    if (message)
        Throw(Make<System::ArgumentOutOfRangeException>(Text(parameter), Text(message)));
    Throw(Make<System::ArgumentOutOfRangeException>(Text(parameter)));
}

void RaiseArgument(const char* message, const char* parameter)
{
    Ref<System::ArgumentException> e = Make<System::ArgumentException>();
    if (message)
        e->_message = Text(message);
    e->m_paramName = Text(parameter);
    Throw(e);
}

void RaiseFormat(const char* message)
{
    Throw(Make<System::FormatException>(Text(message)));
}
void RaiseOverflow(const char* message)
{
    Throw(Make<System::OverflowException>(Text(message)));
}
void RaiseInvalidOperation(const char* message)
{
    Throw(Make<System::InvalidOperationException>(Text(message)));
}

void RaiseOutOfMemory()
{
    Ref<System::Exception> e = Make<System::OutOfMemoryException>();
    if (!e.object())
    {
        Log(LogLevel::Error, "OutOfMemoryException: no memory left for the exception object");
        abort();
    }
    Throw(e);
}

} // namespace scriptrt
