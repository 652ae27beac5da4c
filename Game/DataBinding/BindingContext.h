#pragma once
// BindingContext: holds one model, makes it observable (the model itself, or an adapter the
// context owns around a plain object) and hands it to every binding attached below it; every
// change record of the model goes to all of them. A context can itself be a binding of a parent
// context (mode ParentProperty): its model is then a member of the parent's model and follows
// that member's changes.
//
//     context->set_Mode(BindingContextMode::Instance); context->InstanceSource = viewModel;
//     context->Refresh();                     // runs in Start as well
//     context->SetModel(otherModel);          // bindings get null, then the new observable
//
// Mode Service resolves a service of the model's type from the service container, retried every
// frame until one is registered. Outside play mode a context only keeps its type fields.
#include "Game/DataBinding/ObservableModel.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Enum.h"

namespace Game
{
class BindingContext;

class IBinding : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IBinding);

public:
    virtual Ref<BindingContext> get_Context() = 0;
    virtual void set_Context(Ref<BindingContext> context) = 0;
    virtual void SetModel(Ref<IObservableModel> observable) = 0;
    virtual void OnModelPropertyChanged(Ref<PropertyChangedArgs> args) = 0;
};

enum class BindingContextMode : int32_t
{
    None = 0,
    Instance = 1,
    TypeOnly = 2,
    ParentProperty = 3,
    Service = 4
};
SCRIPT_ENUM(BindingContextMode, "Game", None, Instance, TypeOnly, ParentProperty, Service);

class BindingContext : public QuellinEngine::CodeBehaviour, public IBinding
{
    SCRIPT_CLASS(BindingContext, QuellinEngine::CodeBehaviour);

public:
    using BindingList = System::Collections::Generic::List<Ref<IBinding>>;
    using TypeList = System::Collections::Generic::List<Ref<System::Type>>;
    using AssemblyList = System::Collections::Generic::List<Ref<System::Reflection::Assembly>>;
    using TextList = System::Collections::Generic::List<Ref<System::String>>;

    BindingContextMode Mode;
    Ref<System::String> AssemblyName;
    Ref<System::String> Namespace;
    Ref<System::String> FullName;
    Ref<System::String> TypeName;
    Ref<QuellinEngine::Object> InstanceSource;
    Ref<System::Type> ModelType;
    Ref<System::Object> Model;

    // (Re)establishes the model by Mode; values outside the five modes do nothing.
    void Refresh();
    void SetModelType(Ref<System::Type> type);
    void SetModel(Ref<System::Object> model);
    void AddBinding(Ref<IBinding> binding);
    void RemoveBinding(Ref<IBinding> binding);
    // Empties the list without telling the bindings.
    void ClearBindings();
    Ref<System::Type> FindModelType();
    bool HasModelTypeName();
    void Reset();
    void DebugInfo();

    // As a binding of a parent context.
    Ref<BindingContext> get_Context() override { return ParentContext; }
    void set_Context(Ref<BindingContext> context) override;
    void SetModel(Ref<IObservableModel> observable) override;
    void OnModelPropertyChanged(Ref<PropertyChangedArgs> args) override;
    Ref<System::String> get_ParentPropertyName() { return ParentPropertyName; }
    void set_ParentPropertyName(Ref<System::String> value);
    Ref<IObservableModel> get_Observable() { return observable; }
    void set_Observable(Ref<IObservableModel> value) { observable = value; }
    Ref<BindingList> get_Bindings() { return bindings; }

    void Start();
    Ref<System::Collections::IEnumerator> WaitForService();

    // The type cache over the game's loaded script images, built once on first use.
    static Ref<AssemblyList> get_ModelAssemblies();
    static Ref<TypeList> get_ModelTypes();
    static Ref<TextList> get_ModelNamespaces();

    bool DebugMode;
    Ref<BindingContext> ParentContext;
    Ref<IObservableModel> ParentObservable;
    Ref<System::String> ParentPropertyName;

    struct Statics
    {
        Ref<AssemblyList> assemblies;
        Ref<TypeList> types;
        Ref<TextList> namespaces;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    void Bind();
    void Unbind();
    void OnObservableChanged(Ref<PropertyChangedArgs> args);
    void UpdateFromParent();
    void DeriveTypeFromParent();
    Ref<BindingList> Snapshot();
    scriptrt::Array<int64_t>* ResolvedBindings();
    void Log(Ref<System::String> step, Ref<System::Object> value);
    static void BuildTypeCache();

    Ref<IObservableModel> observable;
    Ref<BindingList> bindings;
    // The bindings' object and interface addresses in pairs, kept while the list is unchanged:
    // every change record reaches every binding of the context, and finding each one's interface
    // again was a large part of handing a record on. The list keeps the objects alive; any change
    // of it (its version) makes the pairs again; the list they were made from is kept by address.
    Ref<scriptrt::Array<int64_t>> resolved;
    int64_t resolvedList;
    int32_t resolvedVersion;
    bool ownsAdapter;
    bool warnedUnknownType;
};
} // namespace Game
