#include "Game/DataBinding/BindingContext.h"

#include <cstring>

#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/GenericHelpers.h"
#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/SerializeField.h"
#include "scriptrt/Class.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/ReflectionEnums.h"

namespace Game
{
using System::String;
using System::Type;
using System::Reflection::BindingFlags;
using System::Reflection::FieldInfo;
using System::Reflection::MemberInfo;
using System::Reflection::PropertyInfo;
namespace Texts = DataBindingTexts;

namespace
{
bool Playing()
{
    return QuellinEngine::Application::get_isPlaying();
}

bool Alive(const Ref<BindingContext>& context)
{
    return context != nullptr;
}
} // namespace

void BindingContext::Log(Ref<String> step, Ref<System::Object> value)
{
    if (!DebugMode)
        return;
    Ref<String> text = value == nullptr ? Texts::NoModelText() : value->ToString();
    QuellinEngine::Debug::Log(String::Concat(
        String::Concat(scriptrt::Box(GetInstanceID())->ToString(), Texts::DebugSeparator(), get_name()), step, text));
}

Ref<BindingContext::BindingList> BindingContext::Snapshot()
{
    auto copy = BindingList::New();
    if (bindings != nullptr)
        for (const Ref<IBinding>& binding : *bindings)
            copy->Add(binding);
    return copy;
}

// ---- Type cache ----

void BindingContext::BuildTypeCache()
{
    Statics& s = S();
    if (s.types != nullptr)
        return;
    const std::string excluded = Texts::TypeCacheExclusion()->ToUTF8();
    auto types = TypeList::New();
    auto assemblies = AssemblyList::New();
    auto namespaces = TextList::New();
    for (const scriptrt::ClassInfo* klass : scriptrt::AllClasses())
    {
        if (klass == nullptr || klass->image == nullptr || klass->image->assemblyName == nullptr)
            continue;
        if (std::strstr(klass->image->assemblyName, excluded.c_str()) != nullptr ||
            std::strcmp(klass->image->assemblyName, "mscorlib") == 0)
            continue;
        if ((klass->flags & scriptrt::kTypeVisibilityMask) != scriptrt::kTypePublic)
            continue;
        Ref<Type> type(scriptrt::ClassGetTypeObject(klass));
        if (type->get_IsGenericType())
            continue;
        types->Add(type);
        Ref<System::Reflection::Assembly> assembly = type->get_Assembly();
        if (!assemblies->Contains(assembly))
            assemblies->Add(assembly);
        Ref<String> space = type->get_Namespace();
        if (space != nullptr && !namespaces->Contains(space))
            namespaces->Add(space);
    }
    types->Sort(
        [](const Ref<Type>& a, const Ref<Type>& b) { return String::CompareOrdinal(a->get_Name(), b->get_Name()); });
    assemblies->Sort([](const Ref<System::Reflection::Assembly>& a, const Ref<System::Reflection::Assembly>& b) {
        return String::CompareOrdinal(a->get_FullName(), b->get_FullName());
    });
    namespaces->Sort([](const Ref<String>& a, const Ref<String>& b) { return String::CompareOrdinal(a, b); });
    s.assemblies = assemblies;
    s.namespaces = namespaces;
    s.types = types;
}

Ref<BindingContext::AssemblyList> BindingContext::get_ModelAssemblies()
{
    BuildTypeCache();
    return S().assemblies;
}

Ref<BindingContext::TypeList> BindingContext::get_ModelTypes()
{
    BuildTypeCache();
    return S().types;
}

Ref<BindingContext::TextList> BindingContext::get_ModelNamespaces()
{
    BuildTypeCache();
    return S().namespaces;
}

Ref<Type> BindingContext::FindModelType()
{
    for (const Ref<Type>& type : *get_ModelTypes())
        if (type->get_FullName() == FullName)
            return type;
    return nullptr;
}

bool BindingContext::HasModelTypeName()
{
    return !String::IsNullOrEmpty(FullName) && !String::IsNullOrEmpty(Namespace);
}

// ---- Model ----

void BindingContext::Start()
{
    Refresh();
}

void BindingContext::Refresh()
{
    Log(Texts::StepRefresh(), scriptrt::Box(Mode));
    switch (Mode)
    {
        case BindingContextMode::None:
            Reset();
            SetModel(Ref<System::Object>());
            break;
        case BindingContextMode::Instance:
            set_Context(nullptr);
            SetModel(Ref<System::Object>(InstanceSource));
            break;
        case BindingContextMode::TypeOnly:
            set_Context(nullptr);
            if (ModelType == nullptr)
                SetModelType(FindModelType());
            break;
        case BindingContextMode::ParentProperty:
            set_Context(HierarchyUtility::FindInParents<BindingContext>(Ref<QuellinEngine::Component>(this), true));
            if (!Playing())
                DeriveTypeFromParent();
            break;
        case BindingContextMode::Service:
            set_Context(nullptr);
            if (Playing())
                StartCoroutine(WaitForService());
            else if (!String::IsNullOrEmpty(FullName))
                SetModelType(Type::GetType(FullName));
            break;
        default: break;
    }
}

void BindingContext::Reset()
{
    SetModelType(nullptr);
    set_Context(nullptr);
    if (ParentObservable != nullptr)
    {
        ParentObservable = nullptr;
        UpdateFromParent();
    }
    AssemblyName = nullptr;
    Namespace = nullptr;
    FullName = nullptr;
    TypeName = nullptr;
}

Ref<System::Collections::IEnumerator> BindingContext::WaitForService()
{
    if (!HasModelTypeName())
        co_return;
    Ref<Type> type = FindModelType();
    if (type == nullptr && !warnedUnknownType)
    {
        warnedUnknownType = true;
        QuellinEngine::Debug::LogWarning(String::Concat(Texts::UnknownModelType(), FullName));
    }
    co_yield nullptr;
    for (;;)
    {
        SetModel(type == nullptr ? Ref<System::Object>() : ServiceContainer::Resolve(type));
        co_yield nullptr;
        if (Model != nullptr)
            co_return;
    }
}

void BindingContext::SetModelType(Ref<Type> type)
{
    if (type == ModelType)
        return;
    Log(Texts::StepSetModelType(), Ref<System::Object>(type));
    ModelType = type;
    if (type == nullptr)
        return;
    TypeName = type->get_Name();
    FullName = type->get_FullName();
    Namespace = type->get_Namespace();
    AssemblyName = type->get_Assembly()->GetName()->get_Name();
}

void BindingContext::SetModel(Ref<System::Object> model)
{
    if (model.object() == Model.object())
        return;
    Log(Texts::StepSetModel(), model);
    Unbind();
    Model = model;
    if (model != nullptr)
        Bind();
}

void BindingContext::Bind()
{
    SetModelType(Model->GetType());
    if (!Playing())
        return;
    Log(Texts::StepBind(), Model);
    if (auto own = scriptrt::As<IObservableModel>(Model); own != nullptr)
    {
        observable = own;
        ownsAdapter = false;
    }
    else
    {
        observable = Ref<IObservableModel>(ObservableAdapter::New(Model));
        ownsAdapter = true;
    }
    observable->add_PropertyChanged(scriptrt::Bind<&BindingContext::OnObservableChanged>(this));
    for (const Ref<IBinding>& binding : *Snapshot())
        if (binding->get_Context().object() == this)
            binding->SetModel(observable);
}

void BindingContext::Unbind()
{
    if (!Playing())
        return;
    Log(Texts::StepUnbind(), Model);
    if (observable != nullptr)
    {
        observable->remove_PropertyChanged(scriptrt::Bind<&BindingContext::OnObservableChanged>(this));
        if (ownsAdapter)
            scriptrt::Cast<ObservableAdapter>(Ref<System::Object>(observable.object()))->Dispose();
    }
    observable = nullptr;
    ownsAdapter = false;
    for (const Ref<IBinding>& binding : *Snapshot())
        if (binding->get_Context().object() == this)
            binding->SetModel(Ref<IObservableModel>());
}

scriptrt::Array<int64_t>* BindingContext::ResolvedBindings()
{
    // An enumerator carries the list's change count.
    const int64_t list = reinterpret_cast<int64_t>(bindings.object());
    const int32_t version = bindings == nullptr ? 0 : bindings->GetEnumerator().version;
    if (resolved == nullptr || list != resolvedList || version != resolvedVersion)
    {
        const int32_t count = bindings == nullptr ? 0 : bindings->get_Count();
        resolved = scriptrt::Array<int64_t>::New(2 * static_cast<int64_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            const Ref<IBinding> binding = bindings->get_Item(i);
            (*resolved)[2 * i] = reinterpret_cast<int64_t>(binding.object());
            (*resolved)[2 * i + 1] = reinterpret_cast<int64_t>(binding.get());
        }
        resolvedList = list;
        resolvedVersion = version;
    }
    return resolved.get();
}

void BindingContext::OnObservableChanged(Ref<PropertyChangedArgs> args)
{
    // A copy: bindings may attach or detach themselves while a record is handed on. A context
    // of a menu holds a few bindings: their copy lives on the stack, where the collector sees the
    // objects' starts.
    constexpr int32_t kOnStack = 16;
    scriptrt::Array<int64_t>* current = ResolvedBindings();
    const int32_t count = static_cast<int32_t>(current->get_Length() / 2);
    if (count > kOnStack)
    {
        for (const Ref<IBinding>& binding : *Snapshot())
            binding->OnModelPropertyChanged(args);
        return;
    }
    System::Object* keep[kOnStack];
    IBinding* call[kOnStack];
    const int64_t* pairs = current->data();
    for (int32_t i = 0; i < count; ++i)
    {
        keep[i] = reinterpret_cast<System::Object*>(pairs[2 * i]);
        call[i] = reinterpret_cast<IBinding*>(pairs[2 * i + 1]);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (keep[i] == nullptr)
            scriptrt::RaiseNullReference();
        call[i]->OnModelPropertyChanged(args);
    }
}

void BindingContext::AddBinding(Ref<IBinding> binding)
{
    if (bindings == nullptr)
        bindings = BindingList::New();
    if (!bindings->Contains(binding))
        bindings->Add(binding);
    binding->SetModel(observable);
}

void BindingContext::RemoveBinding(Ref<IBinding> binding)
{
    binding->SetModel(Ref<IObservableModel>());
    if (bindings != nullptr)
        bindings->Remove(binding);
}

void BindingContext::ClearBindings()
{
    if (bindings != nullptr)
        bindings->Clear();
}

// ---- As a binding of a parent context ----

void BindingContext::set_Context(Ref<BindingContext> context)
{
    if (context == ParentContext || (context == nullptr && ParentContext == nullptr))
        return;
    Log(Texts::StepAttach(), Ref<System::Object>(context));
    if (Alive(ParentContext))
        ParentContext->RemoveBinding(Ref<IBinding>(this));
    ParentContext = context;
    if (Alive(context))
        context->AddBinding(Ref<IBinding>(this));
}

void BindingContext::SetModel(Ref<IObservableModel> parentObservable)
{
    if (parentObservable.object() == ParentObservable.object())
        return;
    ParentObservable = parentObservable;
    UpdateFromParent();
}

void BindingContext::set_ParentPropertyName(Ref<String> value)
{
    if (value == ParentPropertyName)
        return;
    ParentPropertyName = value;
    if (!Playing())
        DeriveTypeFromParent();
    UpdateFromParent();
}

void BindingContext::UpdateFromParent()
{
    if (!Playing() || String::IsNullOrEmpty(ParentPropertyName) || ParentObservable == nullptr)
        return;
    SetModel(ParentObservable->GetValue(ParentPropertyName));
}

void BindingContext::OnModelPropertyChanged(Ref<PropertyChangedArgs> args)
{
    if (args->PropertyName == ParentPropertyName)
        SetModel(args->Value);
}

void BindingContext::DeriveTypeFromParent()
{
    if (Playing() || String::IsNullOrEmpty(Namespace) || String::IsNullOrEmpty(TypeName))
        return;
    if (!Alive(ParentContext) || ParentContext->ModelType == nullptr)
        return;
    auto members = ParentContext->ModelType->GetMember(
        ParentPropertyName, BindingFlags::Public | BindingFlags::Instance | BindingFlags::Static);
    if (members->get_Length() == 0)
        return;
    Ref<MemberInfo> member = (*members)[0];
    if (auto field = scriptrt::As<FieldInfo>(member); field != nullptr)
        SetModelType(field->get_FieldType());
    else if (auto property = scriptrt::As<PropertyInfo>(member); property != nullptr)
        SetModelType(property->get_PropertyType());
}

void BindingContext::DebugInfo()
{
    Ref<String> typeName = ModelType == nullptr ? String::Empty() : ModelType->get_Name();
    Ref<String> model = Model == nullptr ? Texts::NoModelText() : Model->ToString();
    const int32_t count = bindings == nullptr ? 0 : bindings->get_Count();
    QuellinEngine::Debug::Log(String::Concat(String::Concat(Texts::ContextInfo(), scriptrt::Box(count)->ToString()),
                                             Texts::DebugSeparator(), typeName,
                                             String::Concat(Texts::DebugSeparator(), model)));
}
} // namespace Game

SCRIPT_REFLECT(Game::IBinding, "Game");
SCRIPT_REFLECT(Game::BindingContext, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Mvvm/Components/BindingContext"_s),
               SCRIPT_FIELD(Mode), SCRIPT_FIELD(AssemblyName), SCRIPT_FIELD(Namespace), SCRIPT_FIELD(FullName),
               SCRIPT_FIELD(TypeName), SCRIPT_FIELD(InstanceSource), SCRIPT_FIELD(ModelType, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(Model, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(DebugMode), SCRIPT_FIELD(ParentContext),
               SCRIPT_FIELD(ParentObservable, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(ParentPropertyName),
               SCRIPT_PRIVATE_FIELD(observable), SCRIPT_PRIVATE_FIELD(bindings), SCRIPT_PRIVATE_FIELD(resolved),
               SCRIPT_PRIVATE_FIELD(resolvedList), SCRIPT_PRIVATE_FIELD(resolvedVersion),
               SCRIPT_PRIVATE_FIELD(ownsAdapter), SCRIPT_PRIVATE_FIELD(warnedUnknownType),
               SCRIPT_IMPLEMENTS(Game::IBinding), SCRIPT_METHOD(Refresh), SCRIPT_METHOD(SetModelType),
               SCRIPT_METHOD_SIG(SetModel, void(scriptrt::Ref<System::Object>)), SCRIPT_METHOD(AddBinding),
               SCRIPT_METHOD(RemoveBinding), SCRIPT_METHOD(ClearBindings), SCRIPT_METHOD(FindModelType),
               SCRIPT_METHOD(HasModelTypeName), SCRIPT_METHOD(Reset),
               SCRIPT_METHOD(DebugInfo, SCRIPT_ATTR(QuellinEngine::ContextCommandAttribute, "Debug Info"_s)),
               SCRIPT_PROPERTY(Context), SCRIPT_PROPERTY(ParentPropertyName), SCRIPT_PROPERTY(Observable),
               SCRIPT_PROPERTY(Bindings), SCRIPT_METHOD(Start), SCRIPT_METHOD(WaitForService),
               SCRIPT_METHOD(OnObservableChanged), SCRIPT_PROPERTY(ModelAssemblies), SCRIPT_PROPERTY(ModelTypes),
               SCRIPT_PROPERTY(ModelNamespaces));
