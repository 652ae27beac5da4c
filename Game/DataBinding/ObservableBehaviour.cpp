#include "Game/DataBinding/ObservableBehaviour.h"

#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

Ref<ObservableAdapter> ObservableBehaviour::Adapter(Ref<String> name)
{
    if (adapter == nullptr && !disposed)
        adapter = ObservableAdapter::ForOwner(Ref<System::Object>(this));
    if (adapter == nullptr && !warnedDestroyed)
    {
        // One warning per object: a destroyed view is often still asked on every change.
        warnedDestroyed = true;
        QuellinEngine::Debug::LogWarning(String::Concat(DataBindingTexts::DestroyedAccess(), name));
    }
    return adapter;
}

void ObservableBehaviour::OnPropertyChanged(Ref<String> name, Ref<System::Object> value)
{
    if (adapter == nullptr && !disposed)
        adapter = ObservableAdapter::ForOwner(Ref<System::Object>(this));
    if (adapter != nullptr)
        adapter->RaisePropertyChanged(name, value);
    Ref<PropertyChangedHandler> handlers = PropertyChanged;
    if (handlers == nullptr)
        return;
    // Before Awake the record does not exist yet: it is made on demand.
    if (args == nullptr)
        args = PropertyChangedArgs::New();
    DeliverChange(handlers, args, nested, Ref<System::Object>(this), name, value);
}

void ObservableBehaviour::RaisePropertyChanged(Ref<String> name, Ref<System::Object> value)
{
    OnPropertyChanged(name, value);
}

void ObservableBehaviour::add_PropertyChanged(Ref<PropertyChangedHandler> handler)
{
    scriptrt::EventAdd(PropertyChanged, handler);
}

void ObservableBehaviour::remove_PropertyChanged(Ref<PropertyChangedHandler> handler)
{
    scriptrt::EventRemove(PropertyChanged, handler);
}

Ref<System::Object> ObservableBehaviour::GetValue(Ref<String> name)
{
    Ref<ObservableAdapter> own = Adapter(name);
    return own == nullptr ? nullptr : own->GetValue(name);
}

Ref<System::Object> ObservableBehaviour::GetValue(Ref<String> name, Ref<System::Object> argument)
{
    Ref<ObservableAdapter> own = Adapter(name);
    return own == nullptr ? nullptr : own->GetValue(name, argument);
}

void ObservableBehaviour::InvokeMethod(Ref<String> name)
{
    InvokeMethod(name, nullptr);
}

void ObservableBehaviour::InvokeMethod(Ref<String> name, Ref<System::Object> argument)
{
    // Before Awake the adapter is made on demand, as for a read.
    if (Ref<ObservableAdapter> own = Adapter(name); own != nullptr)
        own->InvokeMethod(name, argument);
}

void ObservableBehaviour::Awake()
{
    if (args == nullptr)
        args = PropertyChangedArgs::New();
    args->Sender = Ref<System::Object>(this);
    if (adapter == nullptr && !disposed)
        adapter = ObservableAdapter::ForOwner(Ref<System::Object>(this));
}

void ObservableBehaviour::OnDestroy()
{
    if (isQuitting)
        return;
    disposed = true;
    if (adapter != nullptr)
        adapter->Dispose();
    if (args != nullptr)
        args->Clear();
    args = nullptr;
    adapter = nullptr;
}

void ObservableBehaviour::OnApplicationQuit()
{
    isQuitting = true;
}
} // namespace Game

SCRIPT_REFLECT(Game::ObservableBehaviour, "Game", SCRIPT_FIELD(PropertyChanged), SCRIPT_PRIVATE_FIELD(adapter),
               SCRIPT_PRIVATE_FIELD(disposed), SCRIPT_PRIVATE_FIELD(args), SCRIPT_PRIVATE_FIELD(isQuitting),
               SCRIPT_PRIVATE_FIELD(warnedDestroyed), SCRIPT_PRIVATE_FIELD(nested),
               SCRIPT_IMPLEMENTS(Game::IObservableModel), SCRIPT_PROPERTY(IsQuitting), SCRIPT_PROPERTY(Adapter),
               SCRIPT_PROPERTY(Args), SCRIPT_METHOD(OnPropertyChanged), SCRIPT_METHOD(RaisePropertyChanged),
               SCRIPT_METHOD_SIG(GetValue, scriptrt::Ref<System::Object>(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(InvokeMethod, void(scriptrt::Ref<System::String>, scriptrt::Ref<System::Object>)),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnApplicationQuit));
