#pragma once
// Delegates and events. Each SCRIPT_DELEGATE is its own class (deriving System.MulticastDelegate),
// so two delegate types with the same signature stay distinct.
//
//   SCRIPT_DELEGATE(RoundEnded, "Game", void(int32_t));          // at namespace scope, in a header
//   Ref<RoundEnded> a = scriptrt::Bind<&Unit::OnRoundEnded>(unit); // a member of an object
//   Ref<RoundEnded> b = scriptrt::Lambda([](int32_t r) { ... });   // a closure (trivially destructible)
//   Ref<RoundEnded> both = Delegate::Combine(a, b);                // invocation in order
//   both->Invoke(3);                                               // an exception skips the rest
//   both = Delegate::Remove(both, a);                              // last occurrence; empty gives null
//   scriptrt::EventAdd(onRoundEnded, handler);                     // events: thread-safe add/remove
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "scriptrt/Array.h"
#include "scriptrt/GenericClass.h"
#include "scriptrt/GC.h"
#include "scriptrt/Invoke.h"

namespace System
{
namespace Reflection
{
class MethodInfo;
}
class Type;

class Delegate : public Object
{ // "System.Delegate"
    SCRIPT_CLASS(Delegate, Object);

public:
    template<class T>
    using Ref = scriptrt::Ref<T>;
    Ref<Object> get_Target() const { return target_; }
    // Null when either side is null; the types must match.
    static Ref<Delegate> Combine(Ref<Delegate> a, Ref<Delegate> b);
    // Removes the last occurrence of `value`'s invocation list from `source`; an empty result is null.
    static Ref<Delegate> Remove(Ref<Delegate> source, Ref<Delegate> value);
    Ref<scriptrt::Array<Ref<Delegate>>> GetInvocationList();
    // The method a single delegate calls (the last one of a multicast), null for a closure.
    Ref<Reflection::MethodInfo> get_Method();
    // A delegate of `type` calling `method` on `target` (null for a static method). A signature
    // that does not fit the delegate type, or a target of the wrong class, raises ArgumentException.
    static Ref<Delegate> CreateDelegate(Ref<Type> type, Ref<Object> target, Ref<Reflection::MethodInfo> method);
    static Ref<Delegate> CreateDelegate(Ref<Type> type, Ref<Reflection::MethodInfo> method);
    bool Equals(Ref<Object> other) override;
    int32_t GetHashCode() override;

    template<class D>
    static Ref<D> Combine(Ref<D> a, Ref<D> b)
    {
        return scriptrt::Cast<D>(Combine(Ref<Delegate>(a), Ref<Delegate>(b)));
    }
    template<class D>
    static Ref<D> Remove(Ref<D> a, Ref<D> b)
    {
        return scriptrt::Cast<D>(Remove(Ref<Delegate>(a), Ref<Delegate>(b)));
    }

protected:
    Ref<Object> target_;                                 // the bound object, or null
    void* closure_;                                      // a lambda's state (collected memory), or null
    void* thunk_;                                        // the type-erased invoker of a single delegate
    const void* identity_;                               // per bound member or lambda type (never a code address)
    Ref<scriptrt::Array<Ref<Delegate>>> invocationList_; // multicast: the singles in order
    const void* method_;                                 // the method record, once known

private:
    friend bool SameSingle(const Delegate* a, const Delegate* b);
    static Ref<Delegate> FromSingles(const Delegate* like, const scriptrt::vector<Delegate*>& singles);
};

class MulticastDelegate : public Delegate
{ // "System.MulticastDelegate"
    SCRIPT_CLASS(MulticastDelegate, Delegate);
};

} // namespace System

namespace scriptrt
{

const ClassInfo* BuildLazyClass(ClassInfo* storage, const char* image, ClassKind kind, void (*build)(ClassBuilder&));

// A new delegate of `delegateClass` over the method record `method` (validated: an unknown
// pointer or a binding CreateDelegate refuses raises ArgumentException, null ArgumentNullException).
System::Delegate* BindDelegateHandle(const ClassInfo* delegateClass, System::Object* target, const void* method);

template<class D, class Sig>
class DelegateOf;
template<class D, class R, class... A>
class DelegateOf<D, R(A...)> : public System::MulticastDelegate
{
public:
    using Thunk = R (*)(System::Delegate*, A...);

    R Invoke(A... args)
    {
        if (auto* list = invocationList_.get())
        {
            const int64_t n = list->get_LongLength();
            for (int64_t i = 0; i + 1 < n; ++i)
                Call(list->data()[i].get(), args...);
            return Call(list->data()[n - 1].get(), args...);
        }
        return Call(this, args...);
    }

    template<auto M, class C>
    static Ref<D> FromMember(C* target)
    {
        if (!target)
            RaiseArgumentNull("target");
        Ref<D> d = scriptrt::New<D>();
        d->target_ = Ref<System::Object>(target);
        d->identity_ = &detail::MemberIdentity<M>::id;
        d->thunk_ = reinterpret_cast<void*>(+[](System::Delegate* self, A... a) -> R {
            return (static_cast<C*>(static_cast<DelegateOf*>(self)->target_.object())->*M)(a...);
        });
        return d;
    }
    template<auto F>
    static Ref<D> FromStatic()
    {
        Ref<D> d = scriptrt::New<D>();
        d->identity_ = &detail::MemberIdentity<F>::id;
        d->thunk_ = reinterpret_cast<void*>(+[](System::Delegate*, A... a) -> R { return F(a...); });
        return d;
    }
    template<class F>
    static Ref<D> FromLambda(const F& f)
    {
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "delegate closures must be trivially copyable: capture Refs and values, not std:: objects");
        Ref<D> d = scriptrt::New<D>();
        static constexpr char identity = 0;
        void* closure = AllocScanned(sizeof(F) ? sizeof(F) : 1);
        if (!closure)
            RaiseOutOfMemory();
        ::new (closure) F(f);
        d->closure_ = closure;
        d->identity_ = &identity;
        d->thunk_ = reinterpret_cast<void*>(+[](System::Delegate* self, A... a) -> R {
            return (*static_cast<F*>(static_cast<DelegateOf*>(self)->closure_))(a...);
        });
        return d;
    }

    // The managed constructor (target, method), declared by each delegate class over this:
    // `method` is the runtime's method record, the handle a method pointer stands for here; the
    // binding is checked as CreateDelegate checks it.
    void BindHandle(Ref<System::Object> target, void* method)
    {
        System::Delegate* bound = BindDelegateHandle(D::Class(), target.object(), method);
        auto* from = static_cast<DelegateOf*>(bound);
        target_ = from->target_;
        identity_ = from->identity_;
        method_ = from->method_;
        thunk_ = from->thunk_;
    }

    // Calls the method's typed entry when its C++ signature is the delegate's, else its raw
    // invoker; checked by Delegate::CreateDelegate beforehand.
    static System::Object* FromMethod(System::Object* target, const MethodInfo* method)
    {
        Ref<D> d = scriptrt::New<D>();
        d->target_ = Ref<System::Object>(target);
        d->identity_ = method->identity;
        d->method_ = method;
        const auto* entry = static_cast<const BoxedEntry*>(method->invokeBoxed);
        if (entry && entry->directSignature == &detail::SignatureKey<R(A...)>::id)
        {
            // As the raw invoker calls: inside the method's script frame, an exception converted
            // to a managed one and thrown on after the frame is popped.
            d->thunk_ = reinterpret_cast<void*>(+[](System::Delegate* self, A... a) -> R {
                auto* me = static_cast<DelegateOf*>(self);
                const auto* m = static_cast<const MethodInfo*>(me->method_);
                const auto* typed = static_cast<const TypedEntry<R(A...)>*>(m->invokeBoxed);
                System::Object* target = me->target_.object();
                System::Object* failure;
                {
                    ShadowFrame frame(m, target);
                    try
                    {
                        return typed->direct(m, target, a...);
                    }
                    catch (...)
                    {
                        failure = CurrentExceptionObject();
                    }
                }
                detail::RethrowObject(failure);
            });
            return d.object();
        }
        d->thunk_ = reinterpret_cast<void*>(+[](System::Delegate* self, A... a) -> R {
            auto* me = static_cast<DelegateOf*>(self);
            void* args[sizeof...(A) > 0 ? sizeof...(A) : 1] = {detail::RawArgument(a)...};
            System::Object* exception = nullptr;
            System::Object* result =
                RuntimeInvoke(static_cast<const MethodInfo*>(me->method_), me->target_.object(), args, &exception);
            if (exception)
                detail::RethrowObject(exception);
            if constexpr (!std::is_void_v<R>)
                return detail::RawResult<R>(result);
        });
        return d.object();
    }

protected:
    DelegateOf() = default;

private:
    static R Call(System::Delegate* d, A... a)
    {
        return reinterpret_cast<Thunk>(static_cast<DelegateOf*>(d)->thunk_)(d, a...);
    }
};

namespace detail
{
template<class T>
void AddInvoke(ClassBuilder& b)
{
    using Fn = MemberFn<decltype(&T::Invoke)>;
    static constexpr char identity = 0;
    b.AddMethod("Invoke", uint16_t(kMethodPublic | kMethodVirtual), Fn::params, Fn::n, &TypeOf<typename Fn::Ret>,
                &identity, false, false, nullptr, 0);
}
} // namespace detail

// A member bound to its object, convertible to any delegate type with a matching signature.
template<auto M, class C>
struct BoundMember
{
    C* target;
    template<class D>
    operator Ref<D>() const
    {
        return D::template FromMember<M>(target);
    }
};
template<auto M, class C>
BoundMember<M, C> Bind(C* target)
{
    return {target};
}
template<auto M, class C>
BoundMember<M, C> Bind(const Ref<C>& target)
{
    return {target.get()};
}
template<auto F>
struct BoundStatic
{
    template<class D>
    operator Ref<D>() const
    {
        return D::template FromStatic<F>();
    }
};
template<auto F>
BoundStatic<F> Bind()
{
    return {};
}
template<class F>
struct LambdaProxy
{
    F f;
    template<class D>
    operator Ref<D>() const
    {
        return D::FromLambda(f);
    }
};
template<class F>
LambdaProxy<F> Lambda(F f)
{
    return {f};
}

// Event add/remove: a compare-and-swap loop, so concurrent subscribers do not lose each other.
template<class D>
void EventAdd(Ref<D>& field, const Ref<D>& handler)
{
    std::atomic_ref<System::Object*> slot(*reinterpret_cast<System::Object**>(&field));
    System::Object* old = slot.load();
    for (;;)
    {
        Ref<System::Delegate> next =
            System::Delegate::Combine(FromObject<System::Delegate>(old), Ref<System::Delegate>(handler));
        if (slot.compare_exchange_weak(old, next.object()))
            return;
    }
}
template<class D>
void EventRemove(Ref<D>& field, const Ref<D>& handler)
{
    std::atomic_ref<System::Object*> slot(*reinterpret_cast<System::Object**>(&field));
    System::Object* old = slot.load();
    for (;;)
    {
        Ref<System::Delegate> next =
            System::Delegate::Remove(FromObject<System::Delegate>(old), Ref<System::Delegate>(handler));
        if (slot.compare_exchange_weak(old, next.object()))
            return;
    }
}

} // namespace scriptrt

// The managed constructor .ctor(Object, IntPtr) of a delegate class.
#define SCRIPTRT_DELEGATE_CTOR()                                                             \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>(".ctor", [](auto* p) {           \
        return ::scriptrt::detail::Pick<void(::scriptrt::Ref<::System::Object>, void*)>::Of( \
            &std::remove_pointer_t<decltype(p)>::ctor);                                      \
    })

// Declares delegate type Name with signature R(A...), in namespace NS of the including image.
#define SCRIPT_DELEGATE(Name, NS, ...)                                                                            \
    class Name final : public ::scriptrt::DelegateOf<Name, __VA_ARGS__>                                           \
    {                                                                                                             \
        SCRIPT_CLASS_TEMPLATE(Name, ::System::MulticastDelegate);                                                 \
                                                                                                                  \
    public:                                                                                                       \
        void ctor(::scriptrt::Ref<::System::Object> target, void* method) { this->BindHandle(target, method); }   \
        static const ::scriptrt::ClassInfo* Class()                                                               \
        {                                                                                                         \
            static constinit ::scriptrt::ClassInfo storage{};                                                     \
            if (!__atomic_load_n(&storage.built, __ATOMIC_ACQUIRE))                                               \
                ::scriptrt::BuildLazyClass(                                                                       \
                    &storage, SCRIPTRT_IMAGE, ::scriptrt::ClassKind::Delegate, +[](::scriptrt::ClassBuilder& b) { \
                        ::scriptrt::detail::BuildClass<Name>(b, NS, #Name, SCRIPTRT_IMAGE, 0,                     \
                                                             SCRIPTRT_DELEGATE_CTOR());                           \
                        ::scriptrt::detail::AddInvoke<Name>(b);                                                   \
                        storage.delegateFromMethod = &Name::FromMethod;                                           \
                    });                                                                                           \
            return &storage;                                                                                      \
        }                                                                                                         \
    }
