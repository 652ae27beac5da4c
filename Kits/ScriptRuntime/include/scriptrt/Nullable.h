#pragma once
// System.Nullable`1: a value or nothing. An empty one boxes to null and a full one to a box of T;
// both unbox back (null to empty). The runtime's boxing and widening know the class, so fields,
// parameters and results of a nullable type behave alike through reflection and invokers.
//
//   System::Nullable<int32_t> n;                  // empty
//   n = 5;  n.get_HasValue();  n.get_Value();     // get_Value of an empty one: InvalidOperationException
//   Ref<Object> o = scriptrt::Box(n);             // a System.Int32 box, or null
//   auto back = scriptrt::Unbox<System::Nullable<int32_t>>(o);
#include <cstddef>

#include "scriptrt/Collections.h"

namespace scriptrt
{
const ClassInfo* NullableDefinitionClass();
bool IsNullableClass(const ClassInfo* klass);
[[noreturn]] void RaiseNullableEmpty();
} // namespace scriptrt

namespace System
{

template<class T>
struct Nullable
{ // "System.Nullable`1"
    using Self = Nullable;
    static_assert(std::is_trivially_copyable_v<T> && !scriptrt::detail::IsRef<T>::value,
                  "Nullable holds value types only");
    SCRIPT_REFLECT_TEMPLATE("System", "Nullable`1", &::scriptrt::NullableDefinitionClass, (T),
                            SCRIPT_PRIVATE_FIELD(hasValue), SCRIPT_PRIVATE_FIELD(value));

public:
    Nullable() = default;
    Nullable(std::nullptr_t) {}
    Nullable(T v) : hasValue(true), value(v) {}

    bool get_HasValue() const { return hasValue; }
    T get_Value() const
    {
        if (!hasValue)
            scriptrt::RaiseNullableEmpty();
        return value;
    }
    T GetValueOrDefault() const { return hasValue ? value : T{}; }
    T GetValueOrDefault(T fallback) const { return hasValue ? value : fallback; }
    friend bool operator==(const Nullable& a, std::nullptr_t) { return !a.hasValue; }

private:
    bool hasValue = false;
    T value{};
};

} // namespace System
