#include "Game/DataBinding/ObservableObject.h"

#include "scriptrt/Reflect.h"

namespace Game
{
using System::Object;
using System::String;

void ObservableObject::ctor()
{
    adapter = ObservableAdapter::ForOwner(Ref<Object>(this));
    args = PropertyChangedArgs::New();
    args->Sender = Ref<Object>(this);
}

void ObservableObject::OnPropertyChanged(Ref<String> name, Ref<Object> value)
{
    if (Ref<PropertyChangedHandler> handlers = PropertyChanged; handlers != nullptr)
        DeliverChange(handlers, args, nested, Ref<Object>(this), name, value);
    adapter->RaisePropertyChanged(name, value);
}

void ObservableObject::RaisePropertyChanged(Ref<String> name, Ref<Object> value)
{
    OnPropertyChanged(name, value);
}

void ObservableObject::add_PropertyChanged(Ref<PropertyChangedHandler> handler)
{
    scriptrt::EventAdd(PropertyChanged, handler);
}

void ObservableObject::remove_PropertyChanged(Ref<PropertyChangedHandler> handler)
{
    scriptrt::EventRemove(PropertyChanged, handler);
}

Ref<Object> ObservableObject::GetValue(Ref<String> name)
{
    return adapter->GetValue(name);
}

Ref<Object> ObservableObject::GetValue(Ref<String> name, Ref<Object> argument)
{
    return adapter->GetValue(name, argument);
}

void ObservableObject::InvokeMethod(Ref<String> name)
{
    adapter->InvokeMethod(name);
}

void ObservableObject::InvokeMethod(Ref<String> name, Ref<Object> argument)
{
    adapter->InvokeMethod(name, argument);
}

void ObservableObject::Dispose()
{
    if (adapter != nullptr)
        adapter->Dispose();
    if (args != nullptr)
        args->Clear();
    adapter = nullptr;
    args = nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::ObservableObject, "Game", SCRIPT_FIELD(PropertyChanged), SCRIPT_PRIVATE_FIELD(adapter),
               SCRIPT_PRIVATE_FIELD(args), SCRIPT_PRIVATE_FIELD(nested), SCRIPT_IMPLEMENTS(Game::IObservableModel),
               SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(Adapter), SCRIPT_PROPERTY(Args), SCRIPT_METHOD(OnPropertyChanged),
               SCRIPT_METHOD(RaisePropertyChanged),
               SCRIPT_METHOD_SIG(GetValue, scriptrt::Ref<System::Object>(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(InvokeMethod, void(scriptrt::Ref<System::String>, scriptrt::Ref<System::Object>)),
               SCRIPT_METHOD(Dispose));
