#pragma once
// Boxes: a header, then the value at byte 16. A box's class is the value type's class.
//
//   Ref<System::Object> o = scriptrt::Box(42);        // System.Int32
//   int32_t v = scriptrt::Unbox<int32_t>(o);          // exact class (or enum to its underlying type)
//   o->ToString();                                    // "42", through the value type's operations
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "scriptrt/Failures.h"
#include "scriptrt/Object.h"
#include "scriptrt/TypeOf.h"

namespace scriptrt
{

class BoxObject final : public System::Object
{
public:
    void* value() { return reinterpret_cast<char*>(this) + 16; }
    Ref<System::String> ToString() override;
    bool Equals(Ref<System::Object> other) override;
    int32_t GetHashCode() override;

private:
    friend struct Access;
    BoxObject() = default;
};
static_assert(sizeof(BoxObject) == 16);

// Boxes `valueClass`'s value at `value` (any value type, also ones C++ never instantiated);
// a null `value` boxes a zeroed value.
System::Object* BoxValue(const ClassInfo* valueClass, const void* value);

namespace detail
{
// Boxes the value `bits` (zero-extended) of `valueClass`, which must be the class of a C++
// arithmetic or enum type: the values results and arguments box most often, with none of the
// general path's class tests.
System::Object* BoxPrimitiveBits(const ClassInfo* valueClass, uint64_t bits);

// ClassOf, looked up once per type: classes are built once and never move (a lookup before the
// runtime starts is not kept).
template<class V>
const ClassInfo* CachedClassOf()
{
    static const ClassInfo* cached;
    const ClassInfo* k = __atomic_load_n(&cached, __ATOMIC_RELAXED);
    if (__builtin_expect(!k, 0))
    {
        k = ClassOf<V>();
        __atomic_store_n(&cached, k, __ATOMIC_RELAXED);
    }
    return k;
}
template<class T>
constexpr bool kBoxesAsBits = (std::is_arithmetic_v<T> || std::is_enum_v<T>)&&sizeof(T) <= 8;
} // namespace detail

// A primitive or enum value boxed without a copy through memory or a dispatch on its size.
template<class T>
[[gnu::always_inline]] inline System::Object* BoxSmall(T value)
{
    static_assert(detail::kBoxesAsBits<T>);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return detail::BoxPrimitiveBits(detail::CachedClassOf<T>(), bits);
}

// Address of the value inside a box (no check).
inline void* UnboxAddress(System::Object* box)
{
    return reinterpret_cast<char*>(box) + 16;
}
// True when a box of `boxClass` may be unboxed as `target` (same class, or enum and its underlying type).
bool CanUnboxAs(const ClassInfo* boxClass, const ClassInfo* target);

template<class T>
Ref<System::Object> Box(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only value types box");
    if constexpr (detail::kBoxesAsBits<T>)
        return Ref<System::Object>(BoxSmall(value));
    else
        return Ref<System::Object>(BoxValue(ClassOf<T>(), &value));
}

bool UnboxWidening(System::Object* box, const ClassInfo* target, void* out);

template<class T>
T Unbox(const Ref<System::Object>& box)
{
    System::Object* o = box.object();
    if constexpr (requires { &T::get_HasValue; })
    {
        // Nullable: null unboxes to an empty one.
        T out{};
        if (o && !UnboxWidening(o, ClassOf<T>(), &out))
            RaiseInvalidCast(o, ClassOf<T>());
        return out;
    }
    if (!o)
        RaiseNullReference();
    if (!CanUnboxAs(o->GetClassInfo(), ClassOf<T>()))
        RaiseInvalidCast(o, ClassOf<T>());
    T out;
    std::memcpy(&out, UnboxAddress(o), sizeof(T));
    return out;
}

// An argument as an object: references as they are, values boxed (String.Format and friends).
template<class T>
Ref<System::Object> ToObjectArgument(const T& value)
{
    if constexpr (detail::IsRef<T>::value)
        return Ref<System::Object>(value.object());
    else if constexpr (std::is_null_pointer_v<T>)
        return nullptr;
    else if constexpr (std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>)
        static_assert(detail::kAlwaysFalse<T>, "pass strings as Ref<String> (\"text\"_s)");
    else
        return Box(value);
}

} // namespace scriptrt
