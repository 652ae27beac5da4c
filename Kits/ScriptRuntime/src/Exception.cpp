// Managed exceptions: the class library's exception classes, Thrown roots, Throw, raising from
// native code, and the per-thread script stack that stack traces are built from.
#include "scriptrt/Exception.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "scriptrt/Array.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/GC.h"
#include "scriptrt/Log.h"
#include "CorlibReflect.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

using scriptrt::Ref;

#define SCRIPTRT_REGISTER_EXCEPTION(T, ...)                                        \
    SCRIPTRT_REFLECT_CORE(System::T, "System" __VA_OPT__(, ) __VA_ARGS__);         \
    static ::scriptrt::Registrar scriptrt_exception_##T(&System::T::s_scriptClass, \
                                                        &::scriptrt::Reflect<System::T>::Build, "mscorlib.dll")

// The constructors reflection sees (C#'s three, or the argument exceptions' name-and-message pair).
#define SCRIPTRT_EXCEPTION_CTORS                                                         \
    SCRIPT_METHOD_SIG(ctor, void()), SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>)), \
        SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, Ref<System::Exception>))
#define SCRIPTRT_ARGUMENT_CTORS                                                          \
    SCRIPT_METHOD_SIG(ctor, void()), SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>)), \
        SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, Ref<System::String>))
SCRIPTRT_REGISTER_EXCEPTION(Exception, SCRIPT_FIELD(_message), SCRIPT_FIELD(_innerException),
                            SCRIPT_FIELD(_stackTraceString), SCRIPT_FIELD(_HResult), SCRIPT_FIELD(_traceFrames),
                            SCRIPT_PROPERTY(Message), SCRIPT_PROPERTY(InnerException), SCRIPT_PROPERTY(StackTrace),
                            SCRIPT_PROPERTY(HResult), SCRIPT_METHOD(ToString), SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(SystemException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(ArgumentException, SCRIPT_FIELD(m_paramName), SCRIPT_PROPERTY(ParamName),
                            SCRIPTRT_ARGUMENT_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(ArgumentNullException, SCRIPTRT_ARGUMENT_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(ArgumentOutOfRangeException, SCRIPTRT_ARGUMENT_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(IndexOutOfRangeException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(NullReferenceException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(InvalidCastException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(InvalidOperationException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(ObjectDisposedException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(NotSupportedException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(NotImplementedException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(FormatException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(ArithmeticException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(OverflowException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(DivideByZeroException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(OutOfMemoryException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(ArrayTypeMismatchException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(RankException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(TypeLoadException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(MemberAccessException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(MissingMemberException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(MissingMethodException, SCRIPTRT_EXCEPTION_CTORS);
SCRIPTRT_REGISTER_EXCEPTION(MissingFieldException, SCRIPTRT_EXCEPTION_CTORS);

// ============================================================================================
// [SECTION] Exception classes
// ============================================================================================

namespace System
{

void Exception::ctor()
{
}
void Exception::ctor(Ref<String> message)
{
    _message = message;
}
void Exception::ctor(Ref<String> message, Ref<Exception> inner)
{
    _message = message;
    _innerException = inner;
}

Ref<String> Exception::get_Message()
{
    if (_message.object())
        return _message;
    return String::FromUTF8(std::string("Exception of type '") + scriptrt::ClassGetFullName(GetClassInfo()) +
                            "' was thrown.");
}

Ref<String> Exception::ToString()
{
    Ref<String> text = String::FromUTF8(scriptrt::ClassGetFullName(GetClassInfo()));
    Ref<String> message = get_Message();
    if (!String::IsNullOrEmpty(message))
        text = String::Concat(text, String::FromUTF8(": "), message);
    return text;
}

void Exception::ScriptThrow()
{
    throw scriptrt::Thrown<Exception>(this);
}

Ref<String> ArgumentException::get_Message()
{
    Ref<String> message = Exception::get_Message();
    if (String::IsNullOrEmpty(m_paramName))
        return message;
    return String::Concat(message, String::FromUTF8("\nParameter name: "), m_paramName);
}

#define SCRIPTRT_DEFAULT_MESSAGE(T, text)  \
    void T::ctor()                         \
    {                                      \
        _message = String::FromUTF8(text); \
    }
SCRIPTRT_DEFAULT_MESSAGE(SystemException, "System error.")
SCRIPTRT_DEFAULT_MESSAGE(ArgumentException, "Value does not fall within the expected range.")
SCRIPTRT_DEFAULT_MESSAGE(ArgumentNullException, "Value cannot be null.")
SCRIPTRT_DEFAULT_MESSAGE(ArgumentOutOfRangeException, "Specified argument was out of the range of valid values.")
SCRIPTRT_DEFAULT_MESSAGE(IndexOutOfRangeException, "Array index is out of range.")
SCRIPTRT_DEFAULT_MESSAGE(NullReferenceException, "Object reference not set to an instance of an object")
SCRIPTRT_DEFAULT_MESSAGE(InvalidCastException, "Specified cast is not valid.")
SCRIPTRT_DEFAULT_MESSAGE(InvalidOperationException, "Operation is not valid due to the current state of the object.")
SCRIPTRT_DEFAULT_MESSAGE(ObjectDisposedException, "The object was used after being disposed.")
SCRIPTRT_DEFAULT_MESSAGE(NotSupportedException, "Specified method is not supported.")
SCRIPTRT_DEFAULT_MESSAGE(NotImplementedException, "The method or operation is not implemented.")
SCRIPTRT_DEFAULT_MESSAGE(FormatException, "Invalid format.")
SCRIPTRT_DEFAULT_MESSAGE(ArithmeticException, "Overflow or underflow in the arithmetic operation.")
SCRIPTRT_DEFAULT_MESSAGE(OverflowException, "Arithmetic operation resulted in an overflow.")
SCRIPTRT_DEFAULT_MESSAGE(DivideByZeroException, "Attempted to divide by zero.")
SCRIPTRT_DEFAULT_MESSAGE(OutOfMemoryException, "Out of memory.")
SCRIPTRT_DEFAULT_MESSAGE(ArrayTypeMismatchException,
                         "Attempted to access an element as a type incompatible with the array.")
SCRIPTRT_DEFAULT_MESSAGE(RankException, "Attempted to operate on an array with the incorrect number of dimensions.")
SCRIPTRT_DEFAULT_MESSAGE(TypeLoadException, "A type load exception has occurred.")
SCRIPTRT_DEFAULT_MESSAGE(MemberAccessException, "Cannot access member.")
SCRIPTRT_DEFAULT_MESSAGE(MissingMemberException, "Cannot find the requested class member.")
SCRIPTRT_DEFAULT_MESSAGE(MissingMethodException, "Cannot find the requested method.")
SCRIPTRT_DEFAULT_MESSAGE(MissingFieldException, "Cannot find requested field.")
#undef SCRIPTRT_DEFAULT_MESSAGE

void ArgumentNullException::ctor(Ref<String> paramName)
{
    ctor();
    m_paramName = paramName;
}
void ArgumentOutOfRangeException::ctor(Ref<String> paramName)
{
    ctor();
    m_paramName = paramName;
}

} // namespace System

namespace scriptrt
{

// ============================================================================================
// [SECTION] Thrown roots
// ============================================================================================

struct ThrownBase::Root
{
    System::Exception* exception; // in uncollectable memory: a root while any copy lives
    std::atomic<int> refs;
};

ThrownBase::ThrownBase(System::Exception* exception)
{
    void* memory = AllocUncollectable(sizeof(Root));
    if (!memory)
    {
        Log(LogLevel::Error, "Out of memory while throwing %s",
            exception ? ClassGetFullName(exception->GetClassInfo()) : "an exception");
        abort();
    }
    root_ = ::new (memory) Root{exception, {1}};
}

ThrownBase::ThrownBase(const ThrownBase& other) noexcept : root_(other.root_)
{
    root_->refs.fetch_add(1, std::memory_order_relaxed);
}

ThrownBase::~ThrownBase()
{
    if (root_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        root_->exception = nullptr;
        FreeUncollectable(root_);
    }
}

System::Exception* ThrownBase::exception() const noexcept
{
    return root_->exception;
}

// ============================================================================================
// [SECTION] Script stack
// ============================================================================================

constinit thread_local detail::ShadowStack detail::t_shadowStack{};

namespace
{
thread_local bool t_capturing = false;

std::string TypeName(const TypeInfo* type)
{
    if (!type || !type->klass)
        return "?";
    std::string name = type->klass->name ? type->klass->name : "?";
    if (type->byRef)
        name += '&';
    return name;
}

void AppendFrame(std::string& out, const MethodInfo* m)
{
    if (!m)
        return;
    out += m->klass ? ClassGetFullName(m->klass) : "?";
    out += ':';
    out += m->name ? m->name : "?";
    out += '(';
    for (uint32_t i = 0; i < m->parameters.count; ++i)
    {
        if (i)
            out += ", ";
        out += TypeName(m->parameters[i]);
    }
    out += ")\n";
}
} // namespace

int ShadowStackDepth()
{
    const int depth = detail::t_shadowStack.depth;
    return depth < detail::ShadowStack::kCapacity ? depth : detail::ShadowStack::kCapacity;
}
const ScriptFrame* ShadowStackFrames()
{
    return detail::t_shadowStack.frames;
}

// ============================================================================================
// [SECTION] Throwing
// ============================================================================================

void Throw(Ref<System::Exception> exception, SourceLocation where)
{
    if (!exception.object())
    {
        exception = Make<System::NullReferenceException>();
        if (!exception.object())
        {
            Log(LogLevel::Error, "Cannot allocate the exception for a null throw");
            abort();
        }
    }
    if (!t_capturing)
    { // building the trace allocates; a failure there must not recurse
        t_capturing = true;
        try
        {
            std::string trace;
            trace += where.function;
            trace += " (at ";
            trace += where.file;
            trace += ':';
            trace += std::to_string(where.line);
            trace += ")\n";
            for (int i = ShadowStackDepth() - 1; i >= 0; --i)
                AppendFrame(trace, detail::t_shadowStack.frames[i].method);
            exception->_stackTraceString = System::String::FromUTF8(trace);
            const int depth = ShadowStackDepth();
            Ref<Array<intptr_t>> frames = Array<intptr_t>::New(3 + depth);
            intptr_t* slot = frames->data();
            slot[0] = reinterpret_cast<intptr_t>(where.file);
            slot[1] = reinterpret_cast<intptr_t>(where.function);
            slot[2] = intptr_t(where.line);
            for (int i = 0; i < depth; ++i)
                slot[3 + i] = reinterpret_cast<intptr_t>(detail::t_shadowStack.frames[depth - 1 - i].method);
            exception->_traceFrames = frames;
        }
        catch (...)
        {
        }
        t_capturing = false;
    }
    exception->ScriptThrow();
    abort(); // ScriptThrow always throws; never fall out of a noreturn function
}

void RaiseException(const char* nameSpace, const char* name, const char* format, ...)
{
    char message[5121];
    message[0] = 0;
    if (format)
    {
        va_list args;
        va_start(args, format);
        int n = vsnprintf(message, sizeof message, format, args);
        va_end(args);
        if (n >= int(sizeof message))
        { // cut at 5,120 bytes, never inside a UTF-8 sequence
            const size_t end = sizeof message - 1;
            size_t lead = end - 1;
            while (lead > 0 && (uint8_t(message[lead]) & 0xC0) == 0x80)
                --lead;
            const uint8_t b = uint8_t(message[lead]);
            const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (lead + length > end)
                message[lead] = 0;
        }
    }
    const ClassInfo* klass = ClassFromName(GetCorlibImage(), nameSpace ? nameSpace : "", name ? name : "");
    if (!klass)
        for (const ClassInfo* k : AllClasses())
            if (k->name && name && strcmp(k->name, name) == 0 && strcmp(k->nameSpace, nameSpace ? nameSpace : "") == 0)
            {
                klass = k;
                break;
            }
    if (!klass || !IsSubclassOf(klass, System::Exception::Class()))
    {
        Log(LogLevel::Error, "No exception class %s.%s; raising System.Exception", nameSpace ? nameSpace : "",
            name ? name : "");
        klass = System::Exception::Class();
    }
    System::Object* object = ObjectNew(klass);
    if (!object)
    {
        Log(LogLevel::Error, "Cannot create %s: %s", ClassGetFullName(klass), message);
        abort();
    }
    RunConstructors(object);
    auto* exception = static_cast<System::Exception*>(object);
    if (message[0])
        exception->_message = System::String::FromUTF8(message);
    Throw(Ref<System::Exception>(exception));
}

void RaiseMissingMethod(const char* text)
{
    Throw(Make<System::MissingMethodException>(System::String::FromUTF8(text ? text : "")));
}

System::Exception* CurrentExceptionObject() noexcept
{
    try
    {
        try
        {
            throw;
        }
        catch (const ThrownBase& t)
        {
            return t.exception();
        }
        catch (const std::bad_alloc&)
        {
            return Make<System::OutOfMemoryException>().get();
        }
        catch (const std::exception& e)
        {
            return Make<System::Exception>(System::String::FromUTF8(e.what())).get();
        }
        catch (...)
        {
            return Make<System::Exception>(System::String::FromUTF8("A native exception of unknown type was raised."))
                .get();
        }
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace scriptrt
