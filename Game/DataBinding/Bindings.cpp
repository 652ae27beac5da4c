#include "Game/DataBinding/Bindings.h"

#include "Game/Foundation/GenericHelpers.h"
#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Box.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;
namespace Texts = DataBindingTexts;

namespace
{
bool Playing()
{
    return QuellinEngine::Application::get_isPlaying();
}

Ref<String> Text(Ref<System::Object> value)
{
    return value == nullptr ? Texts::NoModelText() : value->ToString();
}
} // namespace

// ---- BindingBase ----

void BindingBase::LogStep(DataBindingStep step, Ref<System::Object> value)
{
    if (!DebugMode || !Playing())
        return;
    Ref<String> text;
    switch (step)
    {
        case DataBindingStep::Attach: text = Texts::StepAttach(); break;
        case DataBindingStep::SetModel: text = Texts::StepSetModel(); break;
        case DataBindingStep::FindContext: text = Texts::StepFindContext(); break;
        case DataBindingStep::Change: text = Texts::StepChange(); break;
        case DataBindingStep::Shutdown: text = Texts::StepShutdown(); break;
        case DataBindingStep::Call: text = Texts::StepCall(); break;
        case DataBindingStep::RefreshValue: text = Texts::StepRefreshValue(); break;
    }
    QuellinEngine::Debug::Log(
        String::Concat(String::Concat(scriptrt::Box(GetInstanceID())->ToString(), Texts::DebugSeparator(), get_name()),
                       text, Text(value)));
}

void BindingBase::FindContext()
{
    LogStep(DataBindingStep::FindContext, Ref<System::Object>(ContextSource));
    Ref<QuellinEngine::GameObject> start = ContextSource == nullptr ? get_gameObject() : ContextSource;
    Ref<BindingContext> found = HierarchyUtility::FindInParents<BindingContext>(start);
    set_Context(found);
    if (ContextSource != nullptr && found == nullptr)
        QuellinEngine::Debug::LogError(Texts::ContextNotFound());
}

void BindingBase::set_Context(Ref<BindingContext> value)
{
    if (value == context || (value == nullptr && context == nullptr))
        return;
    LogStep(DataBindingStep::Attach, Ref<System::Object>(value));
    if (context != nullptr)
        context->RemoveBinding(Ref<IBinding>(this));
    context = value;
    if (context != nullptr)
        context->AddBinding(Ref<IBinding>(this));
}

void BindingBase::SetModel(Ref<IObservableModel> observable)
{
    if (observable.object() == Model.object())
        return;
    LogStep(DataBindingStep::SetModel, Ref<System::Object>(observable.object()));
    BeforeModelChange();
    Model = observable;
    AfterModelChange();
}

void BindingBase::OnModelPropertyChanged(Ref<PropertyChangedArgs> args)
{
    LogStep(DataBindingStep::Change, Ref<System::Object>(args));
}

Ref<System::Object> BindingBase::GetValue(Ref<String> name)
{
    if (Model != nullptr)
        return Model->GetValue(name);
    QuellinEngine::Debug::LogWarning(String::Concat(Texts::NoModelReadLead(), get_gameObject()->get_name(),
                                                    Texts::NoModelConnector(), GetType()->get_Name()));
    return nullptr;
}

void BindingBase::Invoke(Ref<String> name, Ref<System::Object> argument)
{
    if (!get_enabled())
        return;
    if (Model != nullptr)
    {
        if (argument == nullptr)
            Model->InvokeMethod(name);
        else
            Model->InvokeMethod(name, argument);
        return;
    }
    auto parts = scriptrt::Array<Ref<String>>::New(8);
    (*parts)[0] = Texts::NoModelCallLead();
    (*parts)[1] = get_gameObject()->get_name();
    (*parts)[2] = Texts::NoModelConnector();
    (*parts)[3] = GetType()->get_Name();
    (*parts)[4] = Texts::NoModelInstance();
    (*parts)[5] = scriptrt::Box(GetInstanceID())->ToString();
    (*parts)[6] = Texts::NoModelTransform();
    (*parts)[7] = scriptrt::Box(get_transform()->GetInstanceID())->ToString();
    QuellinEngine::Debug::LogWarning(String::Concat(parts));
}

void BindingBase::DebugInfo()
{
    Ref<String> contextText = context == nullptr ? Texts::NoModelText() : context->get_name();
    QuellinEngine::Debug::Log(String::Concat(contextText, Texts::DebugSeparator(),
                                             Model == nullptr ? Texts::NoModelText() : Model.object()->ToString()));
}

void BindingBase::Start()
{
    FindContext();
}

void BindingBase::OnDestroy()
{
    if (!Playing() || get_IsQuitting())
        return;
    LogStep(DataBindingStep::Shutdown, Ref<System::Object>(context));
    set_Context(nullptr);
    SetModel(Ref<IObservableModel>());
}

void BindingBase::OnApplicationQuit()
{
    set_IsQuitting(true);
}

// ---- PropertyBinding ----

void PropertyBinding::set_PropertyName(Ref<String> value)
{
    if (value == propertyName)
        return;
    propertyName = value;
    Refresh();
}

void PropertyBinding::Refresh()
{
    if (String::IsNullOrEmpty(propertyName) || !Playing() || Model == nullptr)
        return;
    Ref<System::Object> value = GetValue(propertyName);
    LogStep(DataBindingStep::RefreshValue, value);
    ApplyValue(value);
}

void PropertyBinding::OnModelPropertyChanged(Ref<PropertyChangedArgs> args)
{
    // The value is read again: the record may already carry a later notification's value. The
    // name is compared first, as most records are for another binding's member.
    if (String::IsNullOrEmpty(propertyName) || !(args->PropertyName == propertyName) || !get_enabled())
        return;
    ApplyValue(GetValue(propertyName));
}

void PropertyBinding::SetSourceValue(Ref<System::Object> value)
{
    if (get_enabled())
        Invoke(propertyName, value);
}

void PropertyBinding::DebugInfo()
{
    BindingBase::DebugInfo();
    if (context != nullptr && !String::IsNullOrEmpty(propertyName))
        QuellinEngine::Debug::Log(String::Concat(propertyName, Texts::ArgsSeparator(), Text(GetValue(propertyName))));
}

// ---- MethodBinding ----

void MethodBinding::Call()
{
    if (DebugMode)
    {
        auto parts = scriptrt::Array<Ref<String>>::New(6);
        (*parts)[0] = Texts::StepCall();
        (*parts)[1] = methodName;
        (*parts)[2] = Texts::StepCallArgument();
        (*parts)[3] = Text(argument);
        (*parts)[4] = Texts::StepCallModel();
        (*parts)[5] = Text(Ref<System::Object>(Model.object()));
        QuellinEngine::Debug::Log(String::Concat(parts));
    }
    Invoke(methodName, argument);
}
} // namespace Game

SCRIPT_REFLECT(Game::BindingBase, "Game", SCRIPT_FIELD(ContextSource), SCRIPT_FIELD(DebugMode),
               SCRIPT_FIELD(Model, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(context),
               SCRIPT_PRIVATE_FIELD(isQuitting), SCRIPT_IMPLEMENTS(Game::IBinding), SCRIPT_METHOD(FindContext),
               SCRIPT_PROPERTY(Context), SCRIPT_PROPERTY(IsQuitting), SCRIPT_METHOD(GetValue), SCRIPT_METHOD(Invoke),
               SCRIPT_METHOD(DebugInfo), SCRIPT_METHOD(Start), SCRIPT_METHOD(OnDestroy),
               SCRIPT_METHOD(OnApplicationQuit));
SCRIPT_REFLECT(Game::PropertyBinding, "Game",
               SCRIPT_PRIVATE_FIELD(propertyName, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PROPERTY(PropertyName), SCRIPT_METHOD(Refresh), SCRIPT_METHOD(SetSourceValue),
               SCRIPT_METHOD(ClearPropertyName,
                             SCRIPT_ATTR(QuellinEngine::ContextCommandAttribute, "Clear Property BindingInfo"_s)));
SCRIPT_REFLECT(
    Game::MethodBinding, "Game", SCRIPT_PRIVATE_FIELD(methodName, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(argument), SCRIPT_PROPERTY(MethodName), SCRIPT_PROPERTY(Argument), SCRIPT_METHOD(Call),
    SCRIPT_METHOD(ClearMethodName, SCRIPT_ATTR(QuellinEngine::ContextCommandAttribute, "Clear Method BindingInfo"_s)));
SCRIPT_REFLECT(Game::Note, "Game", SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Miscellaneous/Note"_s),
               SCRIPT_FIELD(Text));
