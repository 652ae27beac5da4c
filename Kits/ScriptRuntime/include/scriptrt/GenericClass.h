#pragma once
// Generic classes of the script runtime: the closed types of a generic class template build their
// class records on their first Class() call, inflated from the open record ("Name`N") with the
// type arguments set. Light on purpose, so that the delegate and comparer headers can declare
// generic classes without the collections.
//
//   template<class T>
//   class Box : public System::Object
//   {
//       SCRIPT_CLASS_TEMPLATE(Box, System::Object);
//       SCRIPT_REFLECT_TEMPLATE("Game", "Box`1", &BoxDefinitionClass, (T), SCRIPT_FIELD(value));
//   public:
//       T value;
//   };
#include <array>
#include <type_traits>

#include "scriptrt/Object.h"
#include "scriptrt/Reflect.h"

namespace scriptrt
{

// Builds the class record of a closed generic type once (thread-safe); returns `storage`.
const ClassInfo* BuildInflatedClass(ClassInfo* storage, ClassGetter definition, const ClassInfo* const* arguments,
                                    int argumentCount, void (*build)(ClassBuilder&));

// The same for a generic class of another image (`image` is the image's name, as SCRIPTRT_IMAGE),
// with the class kind the closed types take (delegates: ClassKind::Delegate).
const ClassInfo* BuildInflatedClassIn(ClassInfo* storage, const char* image, ClassKind kind, ClassGetter definition,
                                      const ClassInfo* const* arguments, int argumentCount,
                                      void (*build)(ClassBuilder&));
// The open record of a generic class ("Name`N"), for a Registrar's build function: the class
// getter that SCRIPT_REFLECT_TEMPLATE_IN names as DEF returns `storage`.
void BuildGenericDefinition(ClassBuilder& b, ClassInfo* storage, const char* nameSpace, const char* name,
                            const char* image, ClassGetter parent);

namespace detail
{

template<class... A>
std::array<const ClassInfo*, sizeof...(A)> ClassesOf()
{
    return {ClassOf<A>()...};
}

template<class T>
struct IsRefT : std::false_type
{
};
template<class T>
struct IsRefT<Ref<T>> : std::true_type
{
};

} // namespace detail

} // namespace scriptrt
// Declares a script class template; the class body also holds its SCRIPT_REFLECT_TEMPLATE.
#define SCRIPT_CLASS_TEMPLATE(T, B) \
    SCRIPTRT_CLASS_MEMBERS(T, B)    \
                                    \
private:                            \
    static_assert(true)

// Class() of a closed generic type: NAME is the managed name ("List`1"), DEF the definition's
// class getter, the parenthesised ARGS its type arguments, then SCRIPT_REFLECT members.
#define SCRIPT_REFLECT_TEMPLATE(NS, NAME, DEF, ARGS, ...) \
    SCRIPT_REFLECT_TEMPLATE_IN("mscorlib.dll", NS, NAME, DEF, ARGS __VA_OPT__(, ) __VA_ARGS__)

// The same for a generic class of the including image (SCRIPTRT_IMAGE) or any other.
#define SCRIPT_REFLECT_TEMPLATE_IN(IMAGE, NS, NAME, DEF, ARGS, ...)         \
    SCRIPTRT_INFLATED_CLASS(IMAGE, ::scriptrt::ClassKind::Class, DEF, ARGS, \
                            ::scriptrt::detail::BuildClass<Self>(b, NS, NAME, IMAGE, 0 __VA_OPT__(, ) __VA_ARGS__))

// Class() of a closed generic type: its record is built once, in IMAGE with KIND, from the open
// record's getter DEF and the parenthesised type arguments ARGS; the rest are the statements that
// fill the class builder `b` (the record itself is `storage`).
#define SCRIPTRT_INFLATED_CLASS(IMAGE, KIND, DEF, ARGS, ...)                          \
public:                                                                               \
    static const ::scriptrt::ClassInfo* Class()                                       \
    {                                                                                 \
        static constinit ::scriptrt::ClassInfo storage{};                             \
        if (!__atomic_load_n(&storage.built, __ATOMIC_ACQUIRE))                       \
        {                                                                             \
            const auto args = ::scriptrt::detail::ClassesOf<SCRIPTRT_UNPAREN ARGS>(); \
            ::scriptrt::BuildInflatedClassIn(                                         \
                &storage, IMAGE, KIND, DEF, args.data(), int(args.size()),            \
                +[](::scriptrt::ClassBuilder& b) { __VA_ARGS__; });                   \
        }                                                                             \
        return &storage;                                                              \
    }                                                                                 \
                                                                                      \
private:                                                                              \
    static_assert(true)

#define SCRIPTRT_UNPAREN(...) __VA_ARGS__

// A member registered under the managed name `Name`: the by-value entry points below stand for
// the C++ members that take `const T&`, which reflection would see as by-reference parameters.
#define SCRIPTRT_MANAGED_AS(Name, m)                         \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>( \
        Name, [](auto* p) { return &std::remove_pointer_t<decltype(p)>::m; })

// Class() of a closed generic interface of the core library (same arguments).
#define SCRIPT_REFLECT_INTERFACE_TEMPLATE(NS, NAME, DEF, ARGS, ...)  \
    SCRIPTRT_INFLATED_CLASS(                                         \
        "mscorlib.dll", ::scriptrt::ClassKind::Interface, DEF, ARGS, \
        ::scriptrt::detail::BuildClass<Self>(b, NS, NAME, "mscorlib.dll", 0 __VA_OPT__(, ) __VA_ARGS__))
