#pragma once
// Describing script classes to the runtime. Include in .cpp files only.
//
//   // Unit.cpp (at global namespace scope)
//   SCRIPT_REFLECT(Game::Unit, "Game",
//     SCRIPT_FIELD(hitPoints),                                        // public field
//     SCRIPT_PRIVATE_FIELD(secret, SCRIPT_ATTR(QuellinEngine::SerializeField)),
//     SCRIPT_FIELD(oldName, SCRIPT_ATTR(FormerlySerializedAs, "name"_s), SCRIPT_NONSERIALIZED),
//     SCRIPT_STATIC_FIELD(count),                                     // member of the class's S() statics
//     SCRIPT_METHOD(Fire), SCRIPT_METHOD_SIG(Move, void(float)),      // _SIG picks an overload
//     SCRIPT_PROPERTY(speed),                                         // get_speed / set_speed
//     SCRIPT_IMPLEMENTS(Game::IDamageable), SCRIPT_ATTR(DefaultExecutionOrder, 5),
//     SCRIPT_NESTED_IN(Game::Fleet), SCRIPT_FINALIZER(), SCRIPT_SERIALIZABLE);
//
//   // Enums: after the enum, at namespace scope, in the header
//   enum class Stance : int32_t { Idle, Attack = 4 };
//   SCRIPT_ENUM(Stance, "Game", Idle, Attack);
//
// Also: SCRIPT_PROTECTED_FIELD, SCRIPT_PRIVATE_STATIC_FIELD, SCRIPT_READONLY (init-only flag),
// SCRIPT_CTOR() (names an overloaded `void ctor()`), SCRIPT_GENERIC_DEFINITION(m, paramCount).
//
// The registered name is the C++ name. Engine callbacks and messages (Awake, Update, OnEnable,
// OnCollisionEnter, ...) and a parameterless `void ctor()` register themselves when the class
// itself declares them. A field registered with SCRIPT_FIELD must be public and one registered
// with SCRIPT_PRIVATE_FIELD must not be (checked at compile time); every instance field must be
// registered (checked by the layout self-check, scriptrt::CheckClassLayouts).
//
// The per-class expansion is a few small lambdas; the builder work is in ClassBuilder (Registry.cpp).
#include <cstdint>
#include <type_traits>

#include "scriptrt/Class.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Object.h"
#include "scriptrt/TypeOf.h"

#ifndef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "Assembly-CSharp.dll"
#endif

namespace scriptrt
{

// One modifier of a class, field or method: an attribute, flags, a declaring type.
struct Extra
{
    enum Kind : uint8_t
    {
        kNone,
        kAttribute,
        kFlags,
        kNestedIn,
        kFinalizer,
        kTypeFlags
    };
    Kind kind = kNone;
    uint32_t flags = 0;
    ClassGetter klass = nullptr;
    System::Object* (*make)() = nullptr;
};

// Receives the registrations of one class (implemented in Registry.cpp).
class ClassBuilder
{
public:
    struct Shape
    {
        const char* name; // C++ spelling, qualified or not
        const char* nameSpace;
        const char* image;
        ClassKind kind;
        uint32_t size, align;
        bool isAbstract, isFinal;
        ClassGetter parent;
        void (*rawConstruct)(void*);
    };
    virtual void Begin(const Shape& shape) = 0;
    virtual void AddField(const char* name, uint16_t flags, int32_t offset, uint32_t size, TypeGetter type,
                          void* (*staticAddress)(), const Extra* extras, int extraCount) = 0;
    virtual void AddMethod(const char* name, uint16_t flags, const TypeGetter* params, int paramCount,
                           TypeGetter returnType, const void* identity, bool genericDefinition, bool genericInstance,
                           const Extra* extras, int extraCount) = 0;
    // The invokers of the method added last.
    virtual void SetInvokers(void* raw, void* boxed) = 0;
    virtual bool HasMethod(const char* name) = 0;
    virtual void AddProperty(const char* name, const char* getter, const char* setter) = 0;
    virtual void AddInterface(ClassGetter iface, int32_t offset, uint32_t size) = 0;
    virtual void AddExtras(const Extra* extras, int extraCount) = 0;
    virtual void SetConstructor(void (*ctor)(System::Object*)) = 0;
    virtual void SetEnum(const EnumValue* values, int count, TypeGetter underlying) = 0;
    virtual void SetValueOps(const ValueOps& ops) = 0;
    // A registration the runtime cannot work with; Initialize reports failure.
    virtual void Problem(const char* text) = 0;

protected:
    ~ClassBuilder() = default;
};

// A registration run by Initialize (constant list node; linking it allocates nothing).
struct Registrar
{
    Registrar(ClassInfo* klass, void (*build)(ClassBuilder&), const char* image);
    ClassInfo* klass;
    void (*build)(ClassBuilder&);
    const char* image;
    Registrar* next;
};

namespace detail
{

enum MemberKind : uint8_t
{
    kPublicField,
    kPrivateField,
    kProtectedField,
    kStaticField,
    kPrivateStaticField,
    kMethod,
    kGenericDefinition,
    kProperty,
    kPrivateMethod
};

template<int N>
struct Extras
{
    Extra items[N > 0 ? N : 1];
};
template<class... X>
constexpr Extras<sizeof...(X)> MakeExtras(X... x)
{
    return {{x...}};
}

template<MemberKind K, class L, int N>
struct MemberDecl
{
    const char* name;
    L lambda;
    Extras<N> extras;
    int paramCount; // generic definitions
};
template<MemberKind K, class L, class... X>
constexpr MemberDecl<K, L, sizeof...(X)> Member(const char* name, L lambda, X... extras)
{
    return {name, lambda, MakeExtras(extras...), 0};
}
template<class I>
struct ImplementsDecl
{
};
template<class LG, class LS>
struct PropertyDecl
{
    const char* name;
    const char* getterName;
    const char* setterName;
};
struct CtorDecl
{
};

// ---- Compile-time access check, evaluated at namespace scope (no friendship) ----
template<class T, class S>
constexpr bool AccessOk(const S&)
{
    return true;
}
template<class T, MemberKind K, class L, int N>
constexpr bool AccessOk(const MemberDecl<K, L, N>&)
{
    if constexpr (K == kPublicField)
        static_assert(
            requires(L l) { l(static_cast<T*>(nullptr)); },
            "SCRIPT_FIELD names a field that is not public (use SCRIPT_PRIVATE_FIELD)");
    else if constexpr (K == kPrivateField || K == kProtectedField)
        static_assert(
            !requires(L l) { l(static_cast<T*>(nullptr)); },
            "SCRIPT_PRIVATE_FIELD names a public field (use SCRIPT_FIELD)");
    return true;
}
template<class T, class... S>
constexpr bool CheckAccess(int, const S&... decls)
{
    return (AccessOk<T>(decls) && ... && true);
}

// ---- Member pointer traits ----
template<class M>
struct MemberFn;
template<class C, class R, class... A>
struct MemberFn<R (C::*)(A...)>
{
    using Class = C;
    using Ret = R;
    static constexpr bool isStatic = false;
    static constexpr int n = sizeof...(A);
    static constexpr TypeGetter params[n > 0 ? n : 1] = {&TypeOf<A>...};
};
template<class C, class R, class... A>
struct MemberFn<R (C::*)(A...) const> : MemberFn<R (C::*)(A...)>
{
};
template<class C, class R, class... A>
struct MemberFn<R (C::*)(A...) noexcept> : MemberFn<R (C::*)(A...)>
{
};
template<class C, class R, class... A>
struct MemberFn<R (C::*)(A...) const noexcept> : MemberFn<R (C::*)(A...)>
{
};
template<class R, class... A>
struct MemberFn<R (*)(A...)>
{
    using Class = void;
    using Ret = R;
    static constexpr bool isStatic = true;
    static constexpr int n = sizeof...(A);
    static constexpr TypeGetter params[n > 0 ? n : 1] = {&TypeOf<A>...};
};
template<class R, class... A>
struct MemberFn<R (*)(A...) noexcept> : MemberFn<R (*)(A...)>
{
};
template<class M>
struct MemberData;
template<class C, class F>
struct MemberData<F C::*>
{
    using Class = C;
    using Field = F;
};

// Picks one overload: SCRIPT_METHOD_SIG(Move, void(float)).
template<class Sig>
struct Pick;
template<class R, class... A>
struct Pick<R(A...)>
{
    template<class C>
    static constexpr auto Of(R (C::*m)(A...))
    {
        return m;
    }
    template<class C>
    static constexpr auto Of(R (C::*m)(A...) const)
    {
        return m;
    }
    static constexpr auto Of(R (*m)(A...)) { return m; }
};

template<class T, class I>
__attribute__((no_sanitize("undefined"))) int32_t InterfaceOffset()
{
    alignas(T) static char probe[sizeof(T)];
    T* t = reinterpret_cast<T*>(probe);
    return int32_t(reinterpret_cast<char*>(static_cast<I*>(t)) - probe);
}

template<class T, class Mp>
int32_t DataOffset(Mp mp)
{
    // A data member pointer is its offset in the Itanium C++ ABI.
    static_assert(sizeof(Mp) == sizeof(ptrdiff_t));
    ptrdiff_t offset;
    __builtin_memcpy(&offset, &mp, sizeof offset);
    return int32_t(offset);
}

// Value-type field offsets count the header of the boxed form; objects and interfaces start at 0.
template<class T>
constexpr uint32_t HeaderOf()
{
    return std::is_base_of_v<System::Object, T> || std::is_base_of_v<Interface, T> ? 0u : 16u;
}

template<class T, class X>
void Add(ClassBuilder&, const X&)
{
    static_assert(kAlwaysFalse<X>, "not a SCRIPT_REFLECT member");
}

template<class T, MemberKind K, class L, int N>
void Add(ClassBuilder& b, const MemberDecl<K, L, N>& s)
{
    if constexpr (K == kPublicField || K == kPrivateField || K == kProtectedField)
    {
        using Mp = decltype(L{}(static_cast<T*>(nullptr)));
        using D = MemberData<Mp>;
        static_assert(std::is_same_v<typename D::Class, T>, "the field is not declared by this class");
        constexpr uint16_t access = K == kPublicField    ? kFieldPublic
                                    : K == kPrivateField ? kFieldPrivate
                                                         : kFieldFamily;
        b.AddField(s.name, access, DataOffset<T>(L{}(static_cast<T*>(nullptr))) + HeaderOf<T>(),
                   sizeof(typename D::Field), &TypeOf<typename D::Field>, nullptr, s.extras.items, N);
    }
    else if constexpr (K == kStaticField || K == kPrivateStaticField)
    {
        using P = decltype(L{}(static_cast<T*>(nullptr)));
        using F = std::remove_pointer_t<P>;
        b.AddField(
            s.name, uint16_t((K == kStaticField ? kFieldPublic : kFieldPrivate) | kFieldStatic), 0, sizeof(F),
            &TypeOf<F>, +[]() -> void* { return const_cast<std::remove_cv_t<F>*>(L{}(static_cast<T*>(nullptr))); },
            s.extras.items, N);
    }
    else if constexpr (K == kMethod || K == kPrivateMethod)
    {
        constexpr auto mp = L{}(static_cast<T*>(nullptr));
        using Fn = MemberFn<std::remove_cv_t<decltype(mp)>>;
        static_assert(Fn::isStatic || std::is_same_v<typename Fn::Class, T>,
                      "the method is not declared by this class");
        constexpr uint16_t access = K == kMethod ? kMethodPublic : kMethodPrivate;
        b.AddMethod(s.name, uint16_t(access | (Fn::isStatic ? kMethodStatic : 0)), Fn::params, Fn::n,
                    &TypeOf<typename Fn::Ret>, &MemberIdentity<mp>::id, false, false, s.extras.items, N);
        b.SetInvokers(reinterpret_cast<void*>(&InvokeRaw<T, mp>), reinterpret_cast<void*>(&InvokeBoxed<T, mp>));
    }
    else if constexpr (K == kGenericDefinition)
    {
        static constexpr TypeGetter params[8] = {&TypeOf<Ref<System::Object>>, &TypeOf<Ref<System::Object>>,
                                                 &TypeOf<Ref<System::Object>>, &TypeOf<Ref<System::Object>>,
                                                 &TypeOf<Ref<System::Object>>, &TypeOf<Ref<System::Object>>,
                                                 &TypeOf<Ref<System::Object>>, &TypeOf<Ref<System::Object>>};
        b.AddMethod(s.name, kMethodPublic, params, s.paramCount, &TypeOf<Ref<System::Object>>, nullptr, true, false,
                    s.extras.items, N);
    }
}

template<class T, class LG, class LS>
void Add(ClassBuilder& b, const PropertyDecl<LG, LS>& s)
{
    using G = decltype(LG{}(static_cast<T*>(nullptr)));
    using S = decltype(LS{}(static_cast<T*>(nullptr)));
    static_assert(!std::is_null_pointer_v<G> || !std::is_null_pointer_v<S>, "SCRIPT_PROPERTY(P) needs get_P or set_P");
    const char* getter = nullptr;
    const char* setter = nullptr;
    if constexpr (!std::is_null_pointer_v<G>)
    {
        Add<T>(b, MemberDecl<kMethod, LG, 0>{s.getterName, LG{}, {}, 0});
        getter = s.getterName;
    }
    if constexpr (!std::is_null_pointer_v<S>)
    {
        Add<T>(b, MemberDecl<kMethod, LS, 0>{s.setterName, LS{}, {}, 0});
        setter = s.setterName;
    }
    b.AddProperty(s.name, getter, setter);
}

template<class T, class I>
void Add(ClassBuilder& b, const ImplementsDecl<I>&)
{
    static_assert(std::is_base_of_v<I, T>, "SCRIPT_IMPLEMENTS names an interface the class does not derive from");
    b.AddInterface(&I::Class, InterfaceOffset<T, I>() + int32_t(HeaderOf<T>()), sizeof(I));
}

template<class T>
void Add(ClassBuilder& b, const Extra& e)
{
    b.AddExtras(&e, 1);
}

template<class T>
void Add(ClassBuilder& b, const CtorDecl&)
{
    b.SetConstructor(+[](System::Object* self) { Access::Ctor(static_cast<T*>(self)); });
}

template<class B>
struct BaseMemberProbe
{
    static void Take(void (B::*)());
};

template<class T>
void RawConstruct(void* memory)
{
    Access::Construct<T>(memory);
}

// A value type's own ToString, exact equality (EqualsValue) and GetHashCode, when it declares
// them, so that its boxes dispatch to them rather than to the byte-wise defaults.
template<class T>
ValueOps StructValueOps()
{
    ValueOps ops;
    if constexpr (requires(const T& v) { v.ToString().get(); })
        ops.toString = +[](const ClassInfo*, const void* p) -> System::String* {
            return static_cast<const T*>(p)->ToString().get();
        };
    if constexpr (requires(const T& v) { bool(v.EqualsValue(v)); })
        ops.equals = +[](const ClassInfo*, const void* a, const void* b) -> bool {
            return static_cast<const T*>(a)->EqualsValue(*static_cast<const T*>(b));
        };
    if constexpr (requires(const T& v) { int32_t(v.GetHashCode()); })
        ops.hash = +[](const ClassInfo*, const void* p) -> int32_t { return static_cast<const T*>(p)->GetHashCode(); };
    return ops;
}

template<class T, class... S>
void BuildClass(ClassBuilder& b, const char* nameSpace, const char* name, const char* image, int, const S&... decls)
{
    ClassKind kind = ClassKind::Class;
    ClassGetter parent = nullptr;
    void (*raw)(void*) = nullptr;
    if constexpr (std::is_base_of_v<System::Object, T>)
    {
        static_assert(std::is_trivially_destructible_v<T>, "script classes must be trivially destructible");
        if constexpr (!std::is_same_v<T, System::Object>)
            parent = &T::Base::Class;
        if constexpr (!std::is_abstract_v<T>)
            raw = &RawConstruct<T>;
        // References hold the object start as Object*: the Object-derived base must come first.
        if (InterfaceOffset<T, System::Object>() != 0)
            b.Problem("the System::Object-derived base must come first in the base list");
    }
    else if constexpr (std::is_base_of_v<Interface, T>)
    {
        kind = ClassKind::Interface;
    }
    else
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>,
                      "SCRIPT_STRUCT value types must be trivially copyable and standard layout");
        kind = ClassKind::Struct;
    }
    b.Begin({name, nameSpace, image, kind, uint32_t(sizeof(T)), uint32_t(alignof(T)), std::is_abstract_v<T>,
             std::is_final_v<T>, parent, raw});
    (Add<T>(b, decls), ...);
    if constexpr (!std::is_base_of_v<System::Object, T> && !std::is_base_of_v<Interface, T>)
    {
        const ValueOps ops = StructValueOps<T>();
        if (ops.toString || ops.equals || ops.hash)
            b.SetValueOps(ops);
    }
    Reflect<T>::AutoMembers(b);
}

} // namespace detail

// Engine callbacks and messages that register themselves when a class declares them.
// clang-format off
#define SCRIPTRT_ENGINE_CALLBACKS(X)                                                                        \
  X(Update) X(LateUpdate) X(FixedUpdate) X(Awake) X(Start) X(Main) X(OnRenderObject) X(OnEnable)            \
  X(OnDisable) X(OnDisableINTERNAL) X(OnRenderImage) X(OnDrawGizmos) X(OnDrawGizmosSelected) X(OnGUI)       \
  X(OnValidate) X(OnSerializeNetworkView) X(OnNetworkInstantiate) X(OnDestroy) X(OnAudioFilterRead)         \
  X(OnDidApplyAnimationProperties) X(OnStateEnter) X(OnStateExit) X(OnStateUpdate) X(OnStateMove)           \
  X(OnStateIK) X(OnStateMachineEnter) X(OnStateMachineExit) X(OnLevelWasLoaded) X(Reset)                    \
  X(OnApplicationFocus) X(OnApplicationPause) X(OnApplicationQuit) X(OnBecameVisible) X(OnBecameInvisible)  \
  X(OnPreCull) X(OnPreRender) X(OnPostRender) X(OnWillRenderObject) X(OnCollisionEnter) X(OnCollisionExit)  \
  X(OnCollisionStay) X(OnCollisionEnter2D) X(OnCollisionExit2D) X(OnCollisionStay2D) X(OnTriggerEnter)      \
  X(OnTriggerExit) X(OnTriggerStay) X(OnTriggerEnter2D) X(OnTriggerExit2D) X(OnTriggerStay2D)               \
  X(OnControllerColliderHit) X(OnJointBreak) X(OnJointBreak2D) X(OnParticleCollision) X(OnParticleTrigger)  \
  X(OnAnimatorMove) X(OnAnimatorIK) X(OnTransformChildrenChanged) X(OnTransformParentChanged)               \
  X(OnBeforeTransformParentChanged) X(OnRectTransformDimensionsChange) X(OnRectTransformRemoved)            \
  X(OnCanvasGroupChanged) X(OnCanvasHierarchyChanged) X(OnMouseDown) X(OnMouseUp) X(OnMouseUpAsButton)      \
  X(OnMouseEnter) X(OnMouseExit) X(OnMouseOver) X(OnMouseDrag) X(OnPlayerConnected) X(OnPlayerDisconnected) \
  X(OnServerInitialized) X(OnConnectedToServer) X(OnDisconnectedFromServer) X(OnFailedToConnect)            \
  X(OnFailedToConnectToMasterServer) X(OnMasterServerEvent)
// clang-format on

template<class T>
void Reflect<T>::AutoMembers(ClassBuilder& b)
{
    if constexpr (std::is_base_of_v<System::Object, T>)
    {
        // A `void ctor()` the class itself declares (an inherited one would match the base's pointer type).
        if constexpr (
            requires { static_cast<void (T::*)()>(&T::ctor); } &&
            !requires { detail::BaseMemberProbe<typename T::Base>::Take(&T::ctor); })
            b.SetConstructor(+[](System::Object* self) { static_cast<T*>(self)->ctor(); });
#define SCRIPTRT_AUTO_CALLBACK(N)                                                                                  \
    if constexpr (requires { detail::MemberFn<decltype(&T::N)>::n; })                                              \
    {                                                                                                              \
        if constexpr (std::is_same_v<typename detail::MemberFn<decltype(&T::N)>::Class, T>)                        \
            if (!b.HasMethod(#N))                                                                                  \
                detail::Add<T>(                                                                                    \
                    b, detail::MemberDecl<detail::kMethod, decltype([](T*) { return &T::N; }), 0>{#N, {}, {}, 0}); \
    }
        SCRIPTRT_ENGINE_CALLBACKS(SCRIPTRT_AUTO_CALLBACK)
#undef SCRIPTRT_AUTO_CALLBACK
    }
}

} // namespace scriptrt

#define SCRIPTRT_CAT2(a, b) a##b
#define SCRIPTRT_CAT(a, b) SCRIPTRT_CAT2(a, b)
#define SCRIPTRT_MEMBER_PTR(m) \
    [](auto* p) -> decltype(&std::remove_pointer_t<decltype(p)>::m) { return &std::remove_pointer_t<decltype(p)>::m; }

#define SCRIPT_FIELD(x, ...) \
    ::scriptrt::detail::Member<::scriptrt::detail::kPublicField>(#x, SCRIPTRT_MEMBER_PTR(x) __VA_OPT__(, ) __VA_ARGS__)
#define SCRIPT_PRIVATE_FIELD(x, ...) \
    ::scriptrt::detail::Member<::scriptrt::detail::kPrivateField>(#x, SCRIPTRT_MEMBER_PTR(x) __VA_OPT__(, ) __VA_ARGS__)
#define SCRIPT_PROTECTED_FIELD(x, ...)                                  \
    ::scriptrt::detail::Member<::scriptrt::detail::kProtectedField>(#x, \
                                                                    SCRIPTRT_MEMBER_PTR(x) __VA_OPT__(, ) __VA_ARGS__)
// A member of the class's statics record: `static Statics& S()`.
#define SCRIPT_STATIC_FIELD(x, ...)                               \
    ::scriptrt::detail::Member<::scriptrt::detail::kStaticField>( \
        #x, [](auto* p) { return &std::remove_pointer_t<decltype(p)>::S().x; } __VA_OPT__(, ) __VA_ARGS__)
#define SCRIPT_PRIVATE_STATIC_FIELD(x, ...)                              \
    ::scriptrt::detail::Member<::scriptrt::detail::kPrivateStaticField>( \
        #x, [](auto* p) { return &std::remove_pointer_t<decltype(p)>::S().x; } __VA_OPT__(, ) __VA_ARGS__)
#define SCRIPT_METHOD(m, ...)                                \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>( \
        #m, [](auto* p) { return &std::remove_pointer_t<decltype(p)>::m; } __VA_OPT__(, ) __VA_ARGS__)
#define SCRIPT_METHOD_SIG(m, Sig, ...)                                                    \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>(#m, [](auto* p) {             \
        return ::scriptrt::detail::Pick<Sig>::Of(&std::remove_pointer_t<decltype(p)>::m); \
    } __VA_OPT__(, ) __VA_ARGS__)
// A method reflection reports as private (binding flag NonPublic; not visible from subclasses).
#define SCRIPT_PRIVATE_METHOD(m, ...)                               \
    ::scriptrt::detail::Member<::scriptrt::detail::kPrivateMethod>( \
        #m, [](auto* p) { return &std::remove_pointer_t<decltype(p)>::m; } __VA_OPT__(, ) __VA_ARGS__)
#define SCRIPT_PRIVATE_METHOD_SIG(m, Sig, ...)                                            \
    ::scriptrt::detail::Member<::scriptrt::detail::kPrivateMethod>(#m, [](auto* p) {      \
        return ::scriptrt::detail::Pick<Sig>::Of(&std::remove_pointer_t<decltype(p)>::m); \
    } __VA_OPT__(, ) __VA_ARGS__)
// A generic method definition (skipped by method searches), with its parameter count.
#define SCRIPT_GENERIC_DEFINITION(m, paramCount)                                   \
    ::scriptrt::detail::MemberDecl<::scriptrt::detail::kGenericDefinition, int, 0> \
    {                                                                              \
#m, 0, {}, paramCount                                                      \
    }
#define SCRIPT_PROPERTY(P)                                                             \
    ::scriptrt::detail::PropertyDecl<decltype([](auto* p) {                            \
                                         using U = std::remove_pointer_t<decltype(p)>; \
                                         if constexpr (requires { &U::get_##P; })      \
                                             return &U::get_##P;                       \
                                         else                                          \
                                             return nullptr;                           \
                                     }),                                               \
                                     decltype([](auto* p) {                            \
                                         using U = std::remove_pointer_t<decltype(p)>; \
                                         if constexpr (requires { &U::set_##P; })      \
                                             return &U::set_##P;                       \
                                         else                                          \
                                             return nullptr;                           \
                                     })>                                               \
    {                                                                                  \
#P, "get_" #P, "set_" #P                                                       \
    }
#define SCRIPT_CTOR()            \
    ::scriptrt::detail::CtorDecl \
    {                            \
    }
#define SCRIPT_IMPLEMENTS(I)              \
    ::scriptrt::detail::ImplementsDecl<I> \
    {                                     \
    }
#define SCRIPT_ATTR(A, ...)                                                                  \
    ::scriptrt::Extra                                                                        \
    {                                                                                        \
        ::scriptrt::Extra::kAttribute, 0, &A::Class,                                         \
            +[]() -> ::System::Object* { return ::scriptrt::Make<A>(__VA_ARGS__).object(); } \
    }
#define SCRIPT_NONSERIALIZED                                                         \
    ::scriptrt::Extra                                                                \
    {                                                                                \
        ::scriptrt::Extra::kFlags, ::scriptrt::kFieldNotSerialized, nullptr, nullptr \
    }
#define SCRIPT_READONLY                                                         \
    ::scriptrt::Extra                                                           \
    {                                                                           \
        ::scriptrt::Extra::kFlags, ::scriptrt::kFieldInitOnly, nullptr, nullptr \
    }
#define SCRIPT_NESTED_IN(Outer)                                 \
    ::scriptrt::Extra                                           \
    {                                                           \
        ::scriptrt::Extra::kNestedIn, 0, &Outer::Class, nullptr \
    }
#define SCRIPT_FINALIZER()                                 \
    ::scriptrt::Extra                                      \
    {                                                      \
        ::scriptrt::Extra::kFinalizer, 0, nullptr, nullptr \
    }
#define SCRIPT_SERIALIZABLE                                                            \
    ::scriptrt::Extra                                                                  \
    {                                                                                  \
        ::scriptrt::Extra::kTypeFlags, ::scriptrt::kTypeSerializable, nullptr, nullptr \
    }

// Registers class, struct or interface T (at global namespace scope, in one .cpp).
#define SCRIPT_REFLECT(T, NS, ...)                                                                  \
    static_assert(::scriptrt::detail::CheckAccess<T>(0 __VA_OPT__(, ) __VA_ARGS__));                \
    constinit ::scriptrt::ClassInfo T::s_scriptClass{};                                             \
    template<>                                                                                      \
    void scriptrt::Reflect<T>::Build(::scriptrt::ClassBuilder& b)                                   \
    {                                                                                               \
        ::scriptrt::detail::BuildClass<T>(b, NS, #T, SCRIPTRT_IMAGE, 0 __VA_OPT__(, ) __VA_ARGS__); \
    }                                                                                               \
    static ::scriptrt::Registrar SCRIPTRT_CAT(scriptrt_registrar_, __COUNTER__)(                    \
        &T::s_scriptClass, &::scriptrt::Reflect<T>::Build, SCRIPTRT_IMAGE)

// The core library's own classes: built explicitly by Initialize, image "mscorlib.dll".
#define SCRIPTRT_REFLECT_CORE(T, NS, ...)                                                           \
    static_assert(::scriptrt::detail::CheckAccess<T>(0 __VA_OPT__(, ) __VA_ARGS__));                \
    constinit ::scriptrt::ClassInfo T::s_scriptClass{};                                             \
    template<>                                                                                      \
    void scriptrt::Reflect<T>::Build(::scriptrt::ClassBuilder& b)                                   \
    {                                                                                               \
        ::scriptrt::detail::BuildClass<T>(b, NS, #T, "mscorlib.dll", 0 __VA_OPT__(, ) __VA_ARGS__); \
    }
