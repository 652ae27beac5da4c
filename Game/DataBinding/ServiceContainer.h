#pragma once
// ServiceContainer: the process-wide registry of services and its injector. Views and services
// register themselves; a view asks for its [Inject] fields to be filled; the container remembers
// every filled member, so a service that registers later is pushed into the members waiting for
// it and one that leaves is cleared from them.
//
//     ServiceContainer::Register(levelService);
//     ServiceContainer::Inject(menu);                 // fills menu's [Inject] fields now and later
//     Ref<LevelService> s = ServiceContainer::Resolve<LevelService>();   // base classes and interfaces match
//     ServiceContainer::Unregister(levelService);     // waiting members become null
//
// Lookups by type accept an object of the type or of one derived from it; lookups by name only
// the registrations of a class marked [Service(name)].
#include "scriptrt/Collections.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class ServiceRegistration : public System::Object
{
    SCRIPT_CLASS(ServiceRegistration, System::Object);

public:
    Ref<System::Type> Type;
    Ref<System::Object> Instance;
    Ref<System::String> Name;
    bool get_HasName() { return !System::String::IsNullOrEmpty(Name); }
};

class PendingInjection : public System::Object
{
    SCRIPT_CLASS(PendingInjection, System::Object);

public:
    Ref<System::Type> MemberType;
    Ref<System::String> Name;
    Ref<System::Reflection::MemberInfo> Member;
    Ref<System::Object> Target;
    bool get_HasName() { return !System::String::IsNullOrEmpty(Name); }
};

// The members of one type that receive services, with the names they ask for, in fill order.
class InjectionPlan : public System::Object
{
    SCRIPT_CLASS(InjectionPlan, System::Object);

public:
    Ref<System::Collections::Generic::List<Ref<System::Reflection::MemberInfo>>> members;
    Ref<System::Collections::Generic::List<Ref<System::String>>> names;
};

// Marks a public instance field that receives a service (of its type, or the named one).
class InjectAttribute : public System::Attribute
{
    SCRIPT_CLASS(InjectAttribute, System::Attribute);

public:
    void ctor() {}
    void ctor(Ref<System::String> name) { Name = name; }
    bool get_HasName() { return !System::String::IsNullOrEmpty(Name); }
    Ref<System::String> Name;
};

// Marks a class whose instances register under a service name.
class ServiceAttribute : public System::Attribute
{
    SCRIPT_CLASS(ServiceAttribute, System::Attribute);

public:
    void ctor() {}
    void ctor(Ref<System::String> name) { Name = name; }
    bool get_HasName() { return !System::String::IsNullOrEmpty(Name); }
    Ref<System::String> Name;
};

class ServiceContainer : public System::Object
{
    SCRIPT_CLASS(ServiceContainer, System::Object);

public:
    using Objects = Ref<scriptrt::Array<Ref<System::Object>>>;
    using MemberInfo = System::Reflection::MemberInfo;

    static void Register(Ref<System::Object> instance);
    static void Unregister(Ref<System::Object> instance);
    static Ref<System::Object> Resolve(Ref<System::Type> type);
    static Ref<System::Object> Resolve(Ref<System::String> name);
    static Objects ResolveAll(Ref<System::Type> type);
    static Objects ResolveAll(Ref<System::String> name);
    static bool IsRegistered(Ref<System::Type> type);
    static bool IsRegistered(Ref<System::String> name);
    static void Inject(Ref<System::Object> target);
    static void InjectOnce(Ref<System::Object> target);
    static void Release(Ref<System::Object> target);
    static void ReleaseMember(Ref<MemberInfo> member, Ref<System::Object> target);
    static void ClearMember(Ref<MemberInfo> member, Ref<System::Object> target);

    template<class T>
    static Ref<T> Resolve()
    {
        return scriptrt::Cast<T>(Resolve(scriptrt::typeof<T>()));
    }
    template<class T>
    static Ref<T> Resolve(Ref<System::String> name)
    {
        return scriptrt::Cast<T>(Resolve(name));
    }
    template<class T>
    static Ref<scriptrt::Array<Ref<T>>> ResolveAll()
    {
        Objects all = ResolveAll(scriptrt::typeof<T>());
        auto typed = scriptrt::Array<Ref<T>>::New(int32_t(all->get_Length()));
        for (int32_t i = 0; i < all->get_Length(); ++i)
            (*typed)[i] = scriptrt::Cast<T>((*all)[i]);
        return typed;
    }
    template<class T>
    static bool IsRegistered()
    {
        return IsRegistered(scriptrt::typeof<T>());
    }

    using Registrations = System::Collections::Generic::List<Ref<ServiceRegistration>>;
    using Injections = System::Collections::Generic::List<Ref<PendingInjection>>;
    struct Statics
    {
        Ref<Registrations> registrations = Registrations::New();
        Ref<Injections> injections = Injections::New();
        Ref<System::Collections::Generic::Dictionary<Ref<System::Type>, Ref<InjectionPlan>>> plans =
            System::Collections::Generic::Dictionary<Ref<System::Type>, Ref<InjectionPlan>>::New();
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    static Ref<Registrations> Find(Ref<System::Type> type, Ref<System::String> name);
    static void Fill(Ref<System::Object> target, Ref<MemberInfo> member, Ref<System::String> name);
    static void InjectMembers(Ref<System::Object> target, bool remember);
    static bool Waits(Ref<PendingInjection> pending, Ref<ServiceRegistration> registration);
};

// The menus' front end to the container: the registered service or menu view of type T, or null.
class MenuServices
{
public:
    template<class T>
    static Ref<T> Get()
    {
        return ServiceContainer::Resolve<T>();
    }
};
} // namespace Game
