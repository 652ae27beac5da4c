#include "Game/DataBinding/ObservableModel.h"

#include "Game/DataBinding/EventAggregator.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/ReflectionEnums.h"

namespace Game
{
using System::Object;
using System::String;
using System::Type;
using System::Reflection::BindingFlags;
using System::Reflection::MemberInfo;
using System::Reflection::MethodInfo;
namespace Texts = DataBindingTexts;

namespace
{
const BindingFlags kPublicMembers = BindingFlags::Public | BindingFlags::Instance | BindingFlags::Static;

Ref<scriptrt::Array<Ref<Object>>> Arguments(int32_t count)
{
    return scriptrt::Array<Ref<Object>>::New(count);
}

Ref<scriptrt::Array<Ref<Object>>> OneArgument(Ref<Object> value)
{
    auto arguments = Arguments(1);
    (*arguments)[0] = value;
    return arguments;
}

bool ReturnsIterator(Ref<MemberInfo> member)
{
    auto method = scriptrt::As<MethodInfo>(member);
    return method != nullptr && method->get_ReturnType() == scriptrt::typeof<System::Collections::IEnumerator>();
}

template<class T>
bool IsPrimitive(Ref<Type> type)
{
    return type->Info() == scriptrt::ClassOf<T>();
}
} // namespace

// ---- PropertyChangedArgs ----

void PropertyChangedArgs::Clear()
{
    Sender = nullptr;
    PropertyName = nullptr;
    Value = nullptr;
}

Ref<String> PropertyChangedArgs::ToString()
{
    Ref<String> value = Value == nullptr ? String::Empty() : Value->ToString();
    return String::Concat(Texts::ArgsPrefix(), PropertyName, Texts::ArgsSeparator(), value);
}

// ---- Nested notifications ----

Ref<PropertyChangedArgs> NestedChangeRecords::Enter(Ref<PropertyChangedArgs> own, Ref<Object> sender, Ref<String> name,
                                                    Ref<Object> value)
{
    Ref<PropertyChangedArgs> record = own;
    if (depth > 0)
    {
        if (deeper == nullptr)
            deeper = System::Collections::Generic::List<Ref<PropertyChangedArgs>>::New();
        while (deeper->get_Count() < depth)
            deeper->Add(PropertyChangedArgs::New());
        record = deeper->get_Item(depth - 1);
    }
    ++depth;
    record->Sender = sender;
    record->PropertyName = name;
    record->Value = value;
    return record;
}

void DeliverChange(Ref<PropertyChangedHandler> handlers, Ref<PropertyChangedArgs> own, Ref<NestedChangeRecords>& nested,
                   Ref<Object> sender, Ref<String> name, Ref<Object> value)
{
    if (nested == nullptr)
        nested = NestedChangeRecords::New();
    if (own == nullptr)
        own = PropertyChangedArgs::New();
    Ref<PropertyChangedArgs> record = nested->Enter(own, sender, name, value);
    struct Leave
    {
        NestedChangeRecords* records;
        ~Leave() { records->Leave(); }
    } leave{nested.get()};
    handlers->Invoke(record);
}

// ---- ObservableAdapter ----

void ObservableAdapter::ctor(Ref<Object> owner)
{
    if (owner == nullptr)
        scriptrt::RaiseArgumentNull("owner");
    args = PropertyChangedArgs::New();
    OwnerType = owner->GetType();
    Owner = owner;
    OwnerBehaviour = scriptrt::As<QuellinEngine::CodeBehaviour>(owner);
    OwnerObservable = scriptrt::As<IObservableModel>(owner);
    if (OwnerObservable != nullptr)
        OwnerObservable->add_PropertyChanged(scriptrt::Bind<&ObservableAdapter::Forward>(this));
}

Ref<ObservableAdapter> ObservableAdapter::ForOwner(Ref<Object> owner)
{
    auto adapter = scriptrt::New<ObservableAdapter>();
    adapter->args = PropertyChangedArgs::New();
    adapter->OwnerType = owner->GetType();
    adapter->Owner = owner;
    adapter->OwnerBehaviour = scriptrt::As<QuellinEngine::CodeBehaviour>(owner);
    adapter->OwnerObservable = scriptrt::As<IObservableModel>(owner);
    return adapter;
}

void ObservableAdapter::add_PropertyChanged(Ref<PropertyChangedHandler> handler)
{
    scriptrt::EventAdd(PropertyChanged, handler);
}

void ObservableAdapter::remove_PropertyChanged(Ref<PropertyChangedHandler> handler)
{
    scriptrt::EventRemove(PropertyChanged, handler);
}

void ObservableAdapter::RaisePropertyChanged(Ref<String> name, Ref<Object> value)
{
    Ref<PropertyChangedHandler> handlers = PropertyChanged;
    if (handlers == nullptr)
        return;
    DeliverChange(handlers, args, nested, Ref<Object>(this), name, value);
}

void ObservableAdapter::Forward(Ref<PropertyChangedArgs> record)
{
    Ref<PropertyChangedHandler> handlers = PropertyChanged;
    if (handlers != nullptr)
        handlers->Invoke(record);
}

void ObservableAdapter::LogMissing(Ref<String> name)
{
    QuellinEngine::Debug::LogError(String::Concat(Texts::MissingMemberLead(), name, Texts::MissingMemberConnector(),
                                                  OwnerType == nullptr ? String::Empty() : OwnerType->get_Name()));
}

namespace
{
using MembersByName = System::Collections::Generic::Dictionary<Ref<String>, Ref<MemberInfo>>;
using MembersByType = System::Collections::Generic::Dictionary<Ref<Type>, Ref<MembersByName>>;

// A type's members never change, so the first public member of each name asked for is kept per
// type: the lookup by name stays on every call, the reflection query behind it runs once.
struct MemberTable
{
    Ref<MembersByType> types = MembersByType::New();
};
MemberTable& Members()
{
    static MemberTable table;
    return table;
}
} // namespace

Ref<MemberInfo> ObservableAdapter::FindMember(Ref<String> name)
{
    Ref<MembersByName> members;
    if (!Members().types->TryGetValue(OwnerType, members))
    {
        members = MembersByName::New();
        Members().types->Add(OwnerType, members);
    }
    Ref<MemberInfo> member;
    if (name != nullptr && members->TryGetValue(name, member))
        return member;
    auto found = OwnerType->GetMember(name, kPublicMembers);
    if (found->get_Length() == 0)
    {
        LogMissing(name);
        return nullptr;
    }
    members->Add(name, (*found)[0]);
    return (*found)[0];
}

Ref<MethodInfo> ObservableAdapter::FindMethod(Ref<String> name)
{
    for (const Ref<MemberInfo>& member : *OwnerType->GetMember(name, kPublicMembers))
        if (auto method = scriptrt::As<MethodInfo>(member); method != nullptr)
            return method;
    LogMissing(name);
    return nullptr;
}

Ref<Object> ObservableAdapter::GetValue(Ref<String> name)
{
    Ref<MemberInfo> member = FindMember(name);
    if (member == nullptr)
        return nullptr;
    return ReflectionUtility::GetMemberValue(member, Owner);
}

Ref<Object> ObservableAdapter::GetValue(Ref<String> name, Ref<Object> argument)
{
    Ref<MethodInfo> method = FindMethod(name);
    if (method == nullptr)
        return nullptr;
    if (argument == nullptr)
        return method->Invoke(Owner, Arguments(0));
    auto parameters = method->GetParameters();
    if (parameters->get_Length() == 0)
        return GetValue(name);
    Ref<Object> converted = ValueConverter::ConvertTo((*parameters)[0]->get_ParameterType(), argument);
    return method->Invoke(Owner, OneArgument(converted));
}

void ObservableAdapter::InvokeMethod(Ref<String> name)
{
    InvokeMethod(name, nullptr);
}

void ObservableAdapter::InvokeMethod(Ref<String> name, Ref<Object> argument)
{
    Ref<MemberInfo> member = FindMember(name);
    if (member == nullptr)
        return;
    // A method without parameters has no conversion target: it is called without the argument.
    Ref<Type> valueType = ReflectionUtility::GetValueType(member);
    Ref<Object> converted = valueType == nullptr ? nullptr : ValueConverter::ConvertTo(valueType, argument);
    if (!ReturnsIterator(member))
    {
        ReflectionUtility::SetMemberValue(member, Owner, converted);
        return;
    }
    if (OwnerBehaviour != nullptr)
    {
        if (!OwnerBehaviour->get_isActiveAndEnabled())
            QuellinEngine::Debug::LogError(Texts::CoroutineOwnerInactive());
        if (converted != nullptr)
            OwnerBehaviour->StartCoroutine(member->get_Name(), converted);
        else
            OwnerBehaviour->StartCoroutine(member->get_Name());
        return;
    }
    auto method = scriptrt::Cast<MethodInfo>(member);
    const bool takesValue = method->GetParameters()->get_Length() > 0;
    Ref<Object> result = method->Invoke(Owner, takesValue ? OneArgument(converted) : Arguments(0));
    CoroutineHandler::get_Instance()->StartCoroutine(scriptrt::Cast<System::Collections::IEnumerator>(result));
}

void ObservableAdapter::Dispose()
{
    if (args != nullptr)
        args->Clear();
    if (OwnerObservable != nullptr)
        OwnerObservable->remove_PropertyChanged(scriptrt::Bind<&ObservableAdapter::Forward>(this));
    OwnerBehaviour = nullptr;
    OwnerObservable = nullptr;
    args = nullptr;
    Owner = nullptr;
    OwnerType = nullptr;
}

// ---- ValueConverter ----

Ref<Object> ValueConverter::ConvertTo(Ref<Type> targetType, Ref<Object> value)
{
    using scriptrt::NumberStyles;
    if (value == nullptr)
        return nullptr;
    if (targetType->IsInstanceOfType(value))
        return value;
    if (targetType->get_IsEnum())
        return System::Enum::Parse(targetType, value->ToString(), false);
    if (targetType == scriptrt::typeof<String>())
        return value->ToString();
    const NumberStyles floating = NumberStyles::Float | NumberStyles::AllowThousands;
    if (IsPrimitive<bool>(targetType))
        return scriptrt::Box(scriptrt::ParseBoolean(value->ToString()));
    if (IsPrimitive<int32_t>(targetType))
        return scriptrt::Box(int32_t(scriptrt::ParseSigned(value->ToString(), NumberStyles::Integer, 4)));
    if (IsPrimitive<float>(targetType))
        return scriptrt::Box(float(scriptrt::ParseFloating(value->ToString(), floating, true)));
    if (IsPrimitive<int64_t>(targetType))
        return scriptrt::Box(int64_t(scriptrt::ParseSigned(value->ToString(), NumberStyles::Integer, 8)));
    if (IsPrimitive<double>(targetType))
        return scriptrt::Box(scriptrt::ParseFloating(value->ToString(), floating, false));
    if (IsPrimitive<int16_t>(targetType))
        return scriptrt::Box(int16_t(scriptrt::ParseSigned(value->ToString(), NumberStyles::Integer, 2)));
    return nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::PropertyChangedArgs, "Game", SCRIPT_FIELD(Sender), SCRIPT_FIELD(PropertyName), SCRIPT_FIELD(Value),
               SCRIPT_METHOD(Clear));
SCRIPT_REFLECT(Game::IObservableModel, "Game");
SCRIPT_REFLECT(Game::NestedChangeRecords, "Game", SCRIPT_FIELD(depth), SCRIPT_FIELD(deeper));
SCRIPT_REFLECT(Game::ObservableAdapter, "Game", SCRIPT_FIELD(OwnerType), SCRIPT_FIELD(args), SCRIPT_FIELD(Owner),
               SCRIPT_FIELD(OwnerBehaviour), SCRIPT_FIELD(OwnerObservable), SCRIPT_FIELD(PropertyChanged),
               SCRIPT_PRIVATE_FIELD(nested), SCRIPT_IMPLEMENTS(Game::IObservableModel), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(RaisePropertyChanged),
               SCRIPT_METHOD_SIG(GetValue, scriptrt::Ref<System::Object>(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(InvokeMethod, void(scriptrt::Ref<System::String>, scriptrt::Ref<System::Object>)),
               SCRIPT_METHOD(Dispose), SCRIPT_METHOD(Forward));
SCRIPT_REFLECT(Game::ValueConverter, "Game", SCRIPT_METHOD(ConvertTo));
