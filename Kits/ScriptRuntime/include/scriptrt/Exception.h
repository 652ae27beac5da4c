#pragma once
// Managed exceptions.
//
//   class ReloadException : public System::InvalidOperationException {
//     SCRIPT_EXCEPTION(ReloadException, System::InvalidOperationException);
//   };
//   scriptrt::Throw(System::ArgumentException::New("bad range"_s, "count"_s));
//   try { ... } catch (scriptrt::Catch<System::ArgumentException> e) { e->get_Message(); }
//   scriptrt::RaiseException("System", "FormatException", "bad digit %d", d);   // from native code
//
// Throw throws scriptrt::Thrown<DynamicType>, which derives Thrown<Base>, so a catch of a base
// exception class catches subclasses. Thrown holds a collector root, so the exception object
// survives collections while the stack unwinds. Classes deriving System::Exception declare
// themselves with SCRIPT_EXCEPTION (SCRIPT_CLASS plus the class's own thrower).
#include <cstdint>

#include "scriptrt/Object.h"

namespace scriptrt
{
struct MethodInfo;
}

namespace System
{

class Exception : public Object
{ // "System.Exception"
public:
    using Self = Exception;
    using Base = Object;
    static scriptrt::ClassInfo s_scriptClass;
    static const scriptrt::ClassInfo* Class() { return &s_scriptClass; }
    template<class... A>
    static scriptrt::Ref<Exception> New(A&&... a)
    {
        return scriptrt::Make<Exception>(static_cast<A&&>(a)...);
    }
    Object* q_object() override { return this; }

    scriptrt::Ref<String> _message;
    scriptrt::Ref<Exception> _innerException;
    scriptrt::Ref<String> _stackTraceString;
    int32_t _HResult;
    // The throw site and the script frames at the throw, for StackTrace(Exception): an intptr_t
    // array of the site's file and function texts (static storage), its line, then the frames'
    // method records, innermost first. Null until thrown.
    scriptrt::Ref<Object> _traceFrames;

    void ctor();
    void ctor(scriptrt::Ref<String> message);
    void ctor(scriptrt::Ref<String> message, scriptrt::Ref<Exception> inner);

    virtual scriptrt::Ref<String> get_Message();
    scriptrt::Ref<Exception> get_InnerException() { return _innerException; }
    // The class library's code for the exception's class unless one was set (HResults.cpp).
    int32_t get_HResult();
    void set_HResult(int32_t value) { _HResult = value; }
    virtual scriptrt::Ref<String> get_StackTrace() { return _stackTraceString; }
    scriptrt::Ref<String> ToString() override; // "Ns.Class: message"

    // Throws scriptrt::Thrown<dynamic class>; generated per class by SCRIPT_EXCEPTION.
    [[noreturn]] virtual void ScriptThrow();

protected:
    Exception() = default;

private:
    friend struct scriptrt::Access;
    friend struct scriptrt::Reflect<Exception>;
};

} // namespace System

namespace scriptrt
{

// The C++ exception object: a refcounted, uncollectable root slot whose copy cannot throw.
class ThrownBase
{
public:
    explicit ThrownBase(System::Exception* exception);
    ThrownBase(const ThrownBase& other) noexcept;
    ThrownBase& operator=(const ThrownBase&) = delete;
    ~ThrownBase();
    System::Exception* exception() const noexcept;

private:
    struct Root;
    Root* root_;
};

template<class E>
class Thrown : public Thrown<typename E::Base>
{
public:
    explicit Thrown(E* e) : Thrown<typename E::Base>(e) {}
    Ref<E> get() const noexcept { return Ref<E>(static_cast<E*>(this->exception())); }
    E* operator->() const noexcept { return static_cast<E*>(this->exception()); }
};
template<>
class Thrown<System::Exception> : public ThrownBase
{
public:
    explicit Thrown(System::Exception* e) : ThrownBase(e) {}
    Ref<System::Exception> get() const noexcept { return Ref<System::Exception>(exception()); }
    System::Exception* operator->() const noexcept { return exception(); }
};

// catch (Catch<System::ArgumentException> e) catches ArgumentException and its subclasses.
template<class E>
using Catch = const Thrown<E>&;

// A throw site. The compiler built-ins, as default arguments, name the caller's file, line and
// function; unlike std::source_location they need no clang 15 with libstdc++ 12.
struct SourceLocation
{
    const char* file;
    const char* function;
    unsigned line;
};

// Records the throw site and the script stack, then throws. A null exception throws
// NullReferenceException, as `throw null` does.
[[noreturn]] void Throw(Ref<System::Exception> exception,
                        SourceLocation where = {__builtin_FILE(), __builtin_FUNCTION(), __builtin_LINE()});

// Raises a new exception of class `nameSpace.name` (any image; System.Exception when there is
// none such) with a printf-formatted message of at most 5,120 bytes.
[[noreturn]] void RaiseException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseMissingMethod(const char* text);

// The exception being handled inside a catch block as a managed object: Thrown's exception,
// OutOfMemoryException for bad_alloc, Exception(what()) for other C++ exceptions. Never throws.
System::Exception* CurrentExceptionObject() noexcept;

// ---- Script stack (for stack traces) ----
struct ScriptFrame
{
    const MethodInfo* method;
    System::Object* target;
};
namespace detail
{
struct ShadowStack
{
    static constexpr int kCapacity = 256;
    ScriptFrame frames[kCapacity];
    int depth;
};
// Local-exec: the runtime is linked into programs, never into a shared object (one would fail to
// link rather than misbehave), so every access is at a fixed offset from the thread pointer, with
// no offset kept in a register across the invoked call.
extern constinit thread_local ShadowStack t_shadowStack __attribute__((tls_model("local-exec")));
} // namespace detail

// Pushed by invokers at every engine-to-script entry; popped on leaving, also by unwinding.
class ShadowFrame
{
public:
    ShadowFrame(const MethodInfo* method, System::Object* target) noexcept : m_Depth(detail::t_shadowStack.depth)
    {
        detail::ShadowStack& s = detail::t_shadowStack;
        if (m_Depth < detail::ShadowStack::kCapacity)
            s.frames[m_Depth] = {method, target};
        s.depth = m_Depth + 1;
    }
    // The depth found on entry is put back rather than the stored one decremented: frames nest
    // (nothing else moves the depth, and no script stack is ever switched), so the two agree, and
    // the next entry's load of the depth then waits on one store instead of a load and a store.
    ~ShadowFrame() { detail::t_shadowStack.depth = m_Depth; }
    ShadowFrame(const ShadowFrame&) = delete;
    ShadowFrame& operator=(const ShadowFrame&) = delete;

private:
    int m_Depth;
};
// The calling thread's frames, innermost last (deeper frames than the capacity are not recorded).
int ShadowStackDepth();
const ScriptFrame* ShadowStackFrames();

} // namespace scriptrt

#define SCRIPT_EXCEPTION(T, B)               \
    SCRIPT_CLASS(T, B);                      \
                                             \
public:                                      \
    [[noreturn]] void ScriptThrow() override \
    {                                        \
        throw ::scriptrt::Thrown<T>(this);   \
    }                                        \
                                             \
private:                                     \
    static_assert(true)

// ---- The class library's exceptions ----
// A class with the default message of its parameterless constructor.
#define SCRIPTRT_SYSTEM_EXCEPTION(T, B)                                          \
    class T : public B                                                           \
    {                                                                            \
        SCRIPT_EXCEPTION(T, B);                                                  \
                                                                                 \
    public:                                                                      \
        void ctor();                                                             \
        void ctor(scriptrt::Ref<String> message) { _message = message; }         \
        void ctor(scriptrt::Ref<String> message, scriptrt::Ref<Exception> inner) \
        {                                                                        \
            _message = message;                                                  \
            _innerException = inner;                                             \
        }                                                                        \
    }

namespace System
{

SCRIPTRT_SYSTEM_EXCEPTION(SystemException, Exception);

class ArgumentException : public SystemException
{ // "System.ArgumentException"
    SCRIPT_EXCEPTION(ArgumentException, SystemException);

public:
    scriptrt::Ref<String> m_paramName;
    void ctor();
    void ctor(scriptrt::Ref<String> message) { _message = message; }
    void ctor(scriptrt::Ref<String> message, scriptrt::Ref<String> paramName)
    {
        _message = message;
        m_paramName = paramName;
    }
    scriptrt::Ref<String> get_ParamName() { return m_paramName; }
    scriptrt::Ref<String> get_Message() override; // the message, then "Parameter name: x"
};

// ArgumentNullException(paramName) and ArgumentOutOfRangeException(paramName) take the name first.
class ArgumentNullException : public ArgumentException
{
    SCRIPT_EXCEPTION(ArgumentNullException, ArgumentException);

public:
    void ctor();
    void ctor(scriptrt::Ref<String> paramName);
    void ctor(scriptrt::Ref<String> paramName, scriptrt::Ref<String> message)
    {
        m_paramName = paramName;
        _message = message;
    }
};
class ArgumentOutOfRangeException : public ArgumentException
{
    SCRIPT_EXCEPTION(ArgumentOutOfRangeException, ArgumentException);

public:
    void ctor();
    void ctor(scriptrt::Ref<String> paramName);
    void ctor(scriptrt::Ref<String> paramName, scriptrt::Ref<String> message)
    {
        m_paramName = paramName;
        _message = message;
    }
};

SCRIPTRT_SYSTEM_EXCEPTION(IndexOutOfRangeException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(NullReferenceException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(InvalidCastException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(InvalidOperationException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(ObjectDisposedException, InvalidOperationException);
SCRIPTRT_SYSTEM_EXCEPTION(NotSupportedException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(NotImplementedException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(FormatException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(ArithmeticException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(OverflowException, ArithmeticException);
SCRIPTRT_SYSTEM_EXCEPTION(DivideByZeroException, ArithmeticException);
SCRIPTRT_SYSTEM_EXCEPTION(OutOfMemoryException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(ArrayTypeMismatchException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(RankException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(TypeLoadException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(MemberAccessException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(MissingMemberException, MemberAccessException);
SCRIPTRT_SYSTEM_EXCEPTION(MissingMethodException, MissingMemberException);
SCRIPTRT_SYSTEM_EXCEPTION(MissingFieldException, MissingMemberException);

} // namespace System
