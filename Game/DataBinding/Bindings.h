#pragma once
// The bindings' bases. A binding is a script component on an interface object that attaches to
// the nearest binding context (on its own object or above, or above ContextSource) and receives
// the context's observable model. PropertyBinding shows one model member and can write a value
// back; MethodBinding calls a model method from Call() (a button's click event, say). Concrete
// property bindings only supply ApplyValue.
//
//     class ScoreLabel : public PropertyBinding { void ApplyValue(Ref<Object> v) override { ... } };
//     binding->set_PropertyName("Score"_s);       // reads and applies at once when a model is there
//     binding->SetSourceValue(scriptrt::Box(3));   // two-way: the model's Score becomes 3
//
// Start-up runs in Start, shutdown (detach, drop the model) in OnDestroy, unless the application
// is quitting.
#include "Game/DataBinding/BindingContext.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"

namespace Game
{
class BindingBase : public QuellinEngine::CodeBehaviour, public IBinding
{
    SCRIPT_CLASS(BindingBase, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> ContextSource;
    bool DebugMode;
    Ref<IObservableModel> Model;

    void FindContext();
    Ref<BindingContext> get_Context() override { return context; }
    void set_Context(Ref<BindingContext> value) override;
    void SetModel(Ref<IObservableModel> observable) override;
    void OnModelPropertyChanged(Ref<PropertyChangedArgs> args) override;
    virtual bool get_IsQuitting() { return isQuitting; }
    virtual void set_IsQuitting(bool value) { isQuitting = value; }

    // The model's member `name`; without a model, a warning and null.
    Ref<System::Object> GetValue(Ref<System::String> name);
    Ref<System::Object> GetModelValue(Ref<System::String> name) { return GetValue(name); }
    // Writes or calls the model's member `name`; nothing while this component is disabled.
    void Invoke(Ref<System::String> name, Ref<System::Object> argument);
    virtual void DebugInfo();

    void Start();
    void OnDestroy();
    void OnApplicationQuit();

protected:
    virtual void BeforeModelChange() {}
    virtual void AfterModelChange() {}
    virtual void UpdateView() { LogStep(DataBindingStep::Change, Ref<System::Object>(Model.object())); }
    enum class DataBindingStep
    {
        Attach,
        SetModel,
        FindContext,
        Change,
        Shutdown,
        Call,
        RefreshValue
    };
    void LogStep(DataBindingStep step, Ref<System::Object> value);

    Ref<BindingContext> context;
    bool isQuitting;
};

class PropertyBinding : public BindingBase
{
    SCRIPT_CLASS(PropertyBinding, BindingBase);

public:
    Ref<System::String> get_PropertyName() { return propertyName; }
    void set_PropertyName(Ref<System::String> value);
    virtual void Refresh();
    void OnModelPropertyChanged(Ref<PropertyChangedArgs> args) override;
    // A view writing back: sets the model's property (or calls its method) of PropertyName.
    void SetSourceValue(Ref<System::Object> value);
    void ClearPropertyName() { set_PropertyName(nullptr); }
    void DebugInfo() override;
    // How the value is shown; the concrete bindings supply it.
    virtual void ApplyValue(Ref<System::Object> value) {}

protected:
    Ref<System::String> propertyName;
};

class MethodBinding : public BindingBase
{
    SCRIPT_CLASS(MethodBinding, BindingBase);

public:
    Ref<System::String> get_MethodName() { return methodName; }
    void set_MethodName(Ref<System::String> value) { methodName = value; }
    Ref<System::Object> get_Argument() { return argument; }
    void set_Argument(Ref<System::Object> value) { argument = value; }
    void Call();
    void ClearMethodName() { methodName = nullptr; }

private:
    Ref<System::String> methodName;
    Ref<System::Object> argument;
};

// Editor notes on an object; nothing at run time.
class Note : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Note, QuellinEngine::CodeBehaviour);

public:
    Ref<System::String> Text;
};
} // namespace Game
