#include "Game/DataBinding/ServiceContainer.h"

#include <cstring>

#include "Game/Foundation/ReflectionUtility.h"
#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Array.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/ReflectionEnums.h"

namespace Game
{
using System::Object;
using System::String;
using System::Type;
using System::Reflection::BindingFlags;
using System::Reflection::FieldInfo;
using System::Reflection::MemberInfo;
using System::Reflection::PropertyInfo;

namespace
{
bool Serves(Ref<ServiceRegistration> registration, Ref<Type> type)
{
    return type == registration->Type || type->IsAssignableFrom(registration->Type);
}

// The element type of a generic collection type that implements the generic enumerable
// interface (recognised by its name), else null.
Ref<Type> EnumerableElement(Ref<Type> type)
{
    if (!type->get_IsGenericType())
        return nullptr;
    for (const scriptrt::InterfaceEntry& entry : type->Info()->interfaces)
        if (std::strcmp(entry.iface->name, "IEnumerable`1") == 0)
            return (*type->GetGenericArguments())[0];
    return nullptr;
}

} // namespace

Ref<ServiceContainer::Registrations> ServiceContainer::Find(Ref<Type> type, Ref<String> name)
{
    auto found = Registrations::New();
    const bool byName = !String::IsNullOrEmpty(name);
    for (const Ref<ServiceRegistration>& registration : *S().registrations)
        if (byName ? registration->get_HasName() && registration->Name == name : Serves(registration, type))
            found->Add(registration);
    return found;
}

void ServiceContainer::Register(Ref<Object> instance)
{
    Ref<Type> type = instance->GetType();
    if (type->get_IsGenericType() || type->get_IsArray())
    {
        QuellinEngine::Debug::LogError(DataBindingTexts::ServiceGenericType());
        return;
    }
    auto registration = ServiceRegistration::New();
    registration->Type = type;
    registration->Instance = instance;
    auto attributes = type->GetCustomAttributes(scriptrt::typeof<ServiceAttribute>(), true);
    Ref<String> name =
        attributes->get_Length() == 0 ? nullptr : scriptrt::Cast<ServiceAttribute>((*attributes)[0])->Name;
    registration->Name = name == nullptr ? String::Empty() : name;
    S().registrations->Add(registration);
    // A snapshot: filling a member may run code that injects or releases.
    auto waiting = Injections::New();
    for (const Ref<PendingInjection>& pending : *S().injections)
        if (Waits(pending, registration))
            waiting->Add(pending);
    for (const Ref<PendingInjection>& pending : *waiting)
        Fill(pending->Target, pending->Member, pending->Name);
}

bool ServiceContainer::Waits(Ref<PendingInjection> pending, Ref<ServiceRegistration> registration)
{
    if (registration->get_HasName())
        return pending->get_HasName() && pending->Name == registration->Name;
    // A member that asks for a name is filled from that name only, so an unnamed service that
    // happens to match its type neither fills it nor clears it when it leaves.
    if (pending->get_HasName())
        return false;
    Ref<Type> memberType = pending->MemberType;
    if (memberType == registration->Type || memberType->IsAssignableFrom(registration->Type))
        return true;
    if (memberType->get_IsArray())
        return memberType->GetElementType()->IsAssignableFrom(registration->Type);
    if (memberType->get_IsGenericType())
        return (*memberType->GetGenericArguments())[0]->IsAssignableFrom(registration->Type);
    return false;
}

void ServiceContainer::Unregister(Ref<Object> instance)
{
    auto removed = Registrations::New();
    Ref<Registrations> registrations = S().registrations;
    for (int32_t i = 0; i < registrations->get_Count();)
    {
        Ref<ServiceRegistration> registration = registrations->get_Item(i);
        if (registration->Instance.object() == instance.object())
        {
            removed->Add(registration);
            registrations->RemoveAt(i);
        }
        else
            ++i;
    }
    // The members are cleared, not re-resolved, even when another registration would serve them.
    auto pendings = Injections::New();
    for (const Ref<PendingInjection>& pending : *S().injections)
        pendings->Add(pending);
    for (const Ref<ServiceRegistration>& registration : *removed)
        for (const Ref<PendingInjection>& pending : *pendings)
            if (Waits(pending, registration))
                ClearMember(pending->Member, pending->Target);
}

Ref<Object> ServiceContainer::Resolve(Ref<Type> type)
{
    Ref<Registrations> found = Find(type, nullptr);
    if (found->get_Count() > 1)
        QuellinEngine::Debug::LogWarning(String::Concat(DataBindingTexts::ServiceAmbiguous(), type->get_FullName()));
    return found->get_Count() == 0 ? nullptr : found->get_Item(0)->Instance;
}

Ref<Object> ServiceContainer::Resolve(Ref<String> name)
{
    Ref<Registrations> found = Find(nullptr, name);
    if (found->get_Count() > 1)
        QuellinEngine::Debug::LogWarning(String::Concat(DataBindingTexts::ServiceAmbiguous(), name));
    return found->get_Count() == 0 ? nullptr : found->get_Item(0)->Instance;
}

ServiceContainer::Objects ServiceContainer::ResolveAll(Ref<Type> type)
{
    Ref<Registrations> found = Find(type, nullptr);
    auto all = scriptrt::Array<Ref<Object>>::New(found->get_Count());
    for (int32_t i = 0; i < found->get_Count(); ++i)
        (*all)[i] = found->get_Item(i)->Instance;
    return all;
}

ServiceContainer::Objects ServiceContainer::ResolveAll(Ref<String> name)
{
    Ref<Registrations> found = Find(nullptr, name);
    auto all = scriptrt::Array<Ref<Object>>::New(found->get_Count());
    for (int32_t i = 0; i < found->get_Count(); ++i)
        (*all)[i] = found->get_Item(i)->Instance;
    return all;
}

bool ServiceContainer::IsRegistered(Ref<Type> type)
{
    return Find(type, nullptr)->get_Count() > 0;
}

bool ServiceContainer::IsRegistered(Ref<String> name)
{
    return Find(nullptr, name)->get_Count() > 0;
}

void ServiceContainer::Fill(Ref<Object> target, Ref<MemberInfo> member, Ref<String> name)
{
    Ref<Type> memberType = ReflectionUtility::GetMemberType(member);
    Ref<Type> element = memberType->get_IsArray() ? memberType->GetElementType() : EnumerableElement(memberType);
    if (element != nullptr)
    {
        Ref<Registrations> found = Find(element, name);
        Ref<System::Array> array(static_cast<System::Array*>(scriptrt::NewArray(element->Info(), found->get_Count())));
        for (int32_t i = 0; i < found->get_Count(); ++i)
        {
            Ref<Object> service = found->get_Item(i)->Instance;
            if (!element->get_IsInterface() && !element->IsInstanceOfType(service))
                scriptrt::Throw(System::InvalidCastException::New(element->get_FullName()));
            array->SetValue(service, i);
        }
        ReflectionUtility::SetMemberValue(member, target, Ref<Object>(array));
        return;
    }
    // The first match, without collecting the others.
    const bool byName = !String::IsNullOrEmpty(name);
    for (const Ref<ServiceRegistration>& registration : *S().registrations)
        if (byName ? registration->get_HasName() && registration->Name == name : Serves(registration, memberType))
        {
            ReflectionUtility::SetMemberValue(member, target, registration->Instance);
            return;
        }
}

void ServiceContainer::InjectMembers(Ref<Object> target, bool remember)
{
    // A type's marked members and their names never change: they are gathered once per type.
    Ref<Type> type = target->GetType();
    Ref<InjectionPlan> plan;
    if (!S().plans->TryGetValue(type, plan))
    {
        plan = InjectionPlan::New();
        plan->members = System::Collections::Generic::List<Ref<MemberInfo>>::New();
        plan->names = System::Collections::Generic::List<Ref<String>>::New();
        const BindingFlags flags = BindingFlags::Public | BindingFlags::Instance;
        auto marked = [&](Ref<MemberInfo> member) {
            auto attributes = member->GetCustomAttributes(scriptrt::typeof<InjectAttribute>(), true);
            if (attributes->get_Length() == 0)
                return;
            Ref<String> name = scriptrt::Cast<InjectAttribute>((*attributes)[0])->Name;
            plan->members->Add(member);
            plan->names->Add(name == nullptr ? String::Empty() : name);
        };
        for (const Ref<FieldInfo>& field : *type->GetFields(flags))
            marked(field);
        for (const Ref<PropertyInfo>& property : *type->GetProperties(flags))
            marked(property);
        S().plans->Add(type, plan);
    }
    Ref<System::Collections::Generic::List<Ref<MemberInfo>>> members = plan->members;
    Ref<System::Collections::Generic::List<Ref<String>>> names = plan->names;
    for (int32_t i = 0; i < members->get_Count(); ++i)
    {
        Ref<MemberInfo> member = members->get_Item(i);
        Ref<String> name = names->get_Item(i);
        Fill(target, member, name);
        if (!remember)
            continue;
        auto pending = PendingInjection::New();
        pending->MemberType = ReflectionUtility::GetMemberType(member);
        pending->Name = name;
        pending->Member = member;
        pending->Target = target;
        S().injections->Add(pending);
    }
}

void ServiceContainer::Inject(Ref<Object> target)
{
    InjectMembers(target, true);
}

void ServiceContainer::InjectOnce(Ref<Object> target)
{
    InjectMembers(target, false);
}

void ServiceContainer::Release(Ref<Object> target)
{
    // Injected properties are cleared as well as fields, so a released view holds no service.
    Ref<Type> type = target->GetType();
    const BindingFlags flags = BindingFlags::Public | BindingFlags::Instance | BindingFlags::Static;
    for (const Ref<FieldInfo>& field : *type->GetFields(flags))
        if (field->IsDefined(scriptrt::typeof<InjectAttribute>(), true))
            field->SetValue(target, nullptr);
    for (const Ref<PropertyInfo>& property : *type->GetProperties(flags))
        if (property->IsDefined(scriptrt::typeof<InjectAttribute>(), true) && property->get_CanWrite())
            property->SetValue(target, nullptr, nullptr);
    Ref<Injections> injections = S().injections;
    for (int32_t i = injections->get_Count() - 1; i >= 0; --i)
        if (injections->get_Item(i)->Target.object() == target.object())
            injections->RemoveAt(i);
}

void ServiceContainer::ReleaseMember(Ref<MemberInfo> member, Ref<Object> target)
{
    ClearMember(member, target);
    Ref<Injections> injections = S().injections;
    for (int32_t i = injections->get_Count() - 1; i >= 0; --i)
    {
        Ref<PendingInjection> pending = injections->get_Item(i);
        if (pending->Target.object() == target.object() && pending->Member->Equals(Ref<Object>(member)))
            injections->RemoveAt(i);
    }
}

void ServiceContainer::ClearMember(Ref<MemberInfo> member, Ref<Object> target)
{
    ReflectionUtility::SetMemberValue(member, target, nullptr);
}
} // namespace Game

SCRIPT_REFLECT(Game::InjectionPlan, "Game", SCRIPT_FIELD(members), SCRIPT_FIELD(names));
SCRIPT_REFLECT(Game::ServiceRegistration, "Game", SCRIPT_FIELD(Type), SCRIPT_FIELD(Instance), SCRIPT_FIELD(Name),
               SCRIPT_PROPERTY(HasName));
SCRIPT_REFLECT(Game::PendingInjection, "Game", SCRIPT_FIELD(MemberType), SCRIPT_FIELD(Name), SCRIPT_FIELD(Member),
               SCRIPT_FIELD(Target), SCRIPT_PROPERTY(HasName));
SCRIPT_REFLECT(Game::InjectAttribute, "Game", SCRIPT_FIELD(Name), SCRIPT_PROPERTY(HasName),
               SCRIPT_METHOD_SIG(ctor, void()), SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>)));
SCRIPT_REFLECT(Game::ServiceAttribute, "Game", SCRIPT_FIELD(Name), SCRIPT_PROPERTY(HasName),
               SCRIPT_METHOD_SIG(ctor, void()), SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>)));
SCRIPT_REFLECT(Game::ServiceContainer, "Game", SCRIPT_METHOD(Register), SCRIPT_METHOD(Unregister),
               SCRIPT_METHOD(Inject), SCRIPT_METHOD(InjectOnce), SCRIPT_METHOD(Release));
