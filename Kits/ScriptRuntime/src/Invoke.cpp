// The out-of-line half of the invokers: entry points, exception capture, primitive widening.
#include "scriptrt/Invoke.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "scriptrt/Log.h"
#include "scriptrt/String.h"

namespace scriptrt
{

namespace
{

const ClassInfo* PrimitiveOf(const ClassInfo* k)
{
    if (k && k->IsEnum() && k->enumBaseType)
        return k->enumBaseType->klass;
    return k;
}

// Widening conversions the class library's reflection accepts (source code -> allowed targets).
bool CanWiden(uint8_t from, uint8_t to)
{
    if (from == to)
        return true;
    switch (from)
    {
        case kTypeChar:
            return to == kTypeU2 || to == kTypeU4 || to == kTypeI4 || to == kTypeU8 || to == kTypeI8 || to == kTypeR4 ||
                   to == kTypeR8;
        case kTypeI1: return to == kTypeI2 || to == kTypeI4 || to == kTypeI8 || to == kTypeR4 || to == kTypeR8;
        case kTypeU1:
            return to == kTypeChar || to == kTypeU2 || to == kTypeI2 || to == kTypeU4 || to == kTypeI4 ||
                   to == kTypeU8 || to == kTypeI8 || to == kTypeR4 || to == kTypeR8;
        case kTypeI2: return to == kTypeI4 || to == kTypeI8 || to == kTypeR4 || to == kTypeR8;
        case kTypeU2:
            return to == kTypeU4 || to == kTypeI4 || to == kTypeU8 || to == kTypeI8 || to == kTypeR4 || to == kTypeR8;
        case kTypeI4: return to == kTypeI8 || to == kTypeR4 || to == kTypeR8;
        case kTypeU4: return to == kTypeU8 || to == kTypeI8 || to == kTypeR4 || to == kTypeR8;
        case kTypeI8:
        case kTypeU8: return to == kTypeR4 || to == kTypeR8;
        case kTypeR4: return to == kTypeR8;
        default: return false;
    }
}

template<class T>
T Load(const void* p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

bool UnboxWidening(System::Object* box, const ClassInfo* target, void* out)
{
    // The common case first: a box of exactly the parameter's type, copied at a fixed size.
    if (box && box->GetClassInfo() == target)
    {
        const void* v = UnboxAddress(box);
        switch (target->valueSize)
        {
            case 4: memcpy(out, v, 4); return true;
            case 8: memcpy(out, v, 8); return true;
            case 1: memcpy(out, v, 1); return true;
            default: memcpy(out, v, target->valueSize); return true;
        }
    }
    if (IsNullableClass(target))
    {
        // Null gives an empty one; a value of (or widening to) the underlying type a full one.
        auto* bytes = static_cast<unsigned char*>(out);
        memset(bytes, 0, target->valueSize);
        if (!box)
            return true;
        if (!UnboxWidening(box, target->genericArguments[0], bytes + target->fields[1].offset - 16))
            return false;
        bytes[target->fields[0].offset - 16] = 1;
        return true;
    }
    if (!box || !target)
        return false;
    const ClassInfo* source = box->GetClassInfo();
    if (CanUnboxAs(source, target))
    {
        memcpy(out, UnboxAddress(box), target->valueSize);
        return true;
    }
    const ClassInfo* from = PrimitiveOf(source);
    const ClassInfo* to = PrimitiveOf(target);
    if (!from || !to || from->kind != ClassKind::Primitive || to->kind != ClassKind::Primitive)
        return false;
    if (!CanWiden(from->typeCode, to->typeCode))
        return false;
    const void* v = UnboxAddress(box);
    bool isSigned = true, isFloat = false;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    switch (from->typeCode)
    {
        case kTypeChar:
        case kTypeU2:
            u = Load<uint16_t>(v);
            isSigned = false;
            break;
        case kTypeU1:
            u = Load<uint8_t>(v);
            isSigned = false;
            break;
        case kTypeU4:
            u = Load<uint32_t>(v);
            isSigned = false;
            break;
        case kTypeU8:
            u = Load<uint64_t>(v);
            isSigned = false;
            break;
        case kTypeI1: i = Load<int8_t>(v); break;
        case kTypeI2: i = Load<int16_t>(v); break;
        case kTypeI4: i = Load<int32_t>(v); break;
        case kTypeI8: i = Load<int64_t>(v); break;
        case kTypeR4:
            d = Load<float>(v);
            isFloat = true;
            break;
        default: return false;
    }
    if (!isFloat)
        d = isSigned ? double(i) : double(u);
    if (!isSigned)
        i = int64_t(u);
    auto store = [&](auto value) { memcpy(out, &value, sizeof value); };
    switch (to->typeCode)
    {
        case kTypeChar:
        case kTypeU2: store(uint16_t(i)); break;
        case kTypeI2: store(int16_t(i)); break;
        case kTypeU4: store(uint32_t(i)); break;
        case kTypeI4: store(int32_t(i)); break;
        case kTypeU8: store(uint64_t(i)); break;
        case kTypeI8: store(int64_t(i)); break;
        case kTypeR4: store(isFloat ? float(d) : isSigned ? float(i) : float(u)); break;
        case kTypeR8: store(d); break;
        default: return false;
    }
    return true;
}

System::Object* detail::NoInvoker(const MethodInfo* method, System::Object** exception)
{
    if (exception)
        *exception = nullptr;
    Log(LogLevel::Error, "Cannot invoke %s: it has no invoker",
        method && method->name ? method->name : "a null method");
    return nullptr;
}

System::Object* RuntimeInvokeBoxed(const MethodInfo* method, System::Object* target, System::Object** args,
                                   System::Object** exception)
{
    if (exception)
        *exception = nullptr;
    if (!method || !method->invokeBoxed)
    {
        Log(LogLevel::Error, "Cannot invoke %s: it has no invoker",
            method && method->name ? method->name : "a null method");
        return nullptr;
    }
    return static_cast<const BoxedEntry*>(method->invokeBoxed)->boxed(method, target, args, exception);
}

const MethodInfo* GetVirtualMethod(const System::Object* object, const MethodInfo* method)
{
    if (!object || !method)
        return nullptr;
    return IsSubclassOf(object->GetClassInfo(), method->klass) ? method : nullptr;
}

namespace detail
{

void RethrowObject(System::Object* exception)
{
    // Passing on what a call raised: the trace recorded at its throw stands.
    auto* e = static_cast<System::Exception*>(exception);
    if (e && e->_traceFrames.object())
        e->ScriptThrow();
    Throw(Ref<System::Exception>(e)); // never thrown before (made from a C++ exception): record here
}

System::Object* InvokeFailed(System::Object** exception) noexcept
{
    System::Exception* e = CurrentExceptionObject();
    if (exception)
    {
        *exception = e;
    }
    else
    {
        std::string text;
        try
        {
            text = e ? e->ToString()->ToUTF8() : "an exception";
        }
        catch (...)
        {
            text = "an exception";
        }
        Log(LogLevel::Error, "Unhandled exception in an invoked method: %s", text.c_str());
    }
    return nullptr;
}

void RaiseArgumentType(System::Object* given, const ClassInfo* expected)
{
    RaiseException("System", "ArgumentException", "Object of type '%s' cannot be converted to type '%s'.",
                   given ? ClassGetFullName(given->GetClassInfo()) : "null", ClassGetFullName(expected));
}

void RaiseTargetMissing(const MethodInfo* method)
{
    RaiseException("System", "NullReferenceException", "Non-static method %s requires a target.",
                   method && method->name ? method->name : "?");
}

System::Object* WidenIntoBox(System::Object* box, const ClassInfo* target)
{
    System::Object* out = BoxValue(target, nullptr);
    if (!out || !UnboxWidening(box, target, UnboxAddress(out)))
        RaiseArgumentType(box, target);
    return out;
}

} // namespace detail
} // namespace scriptrt
