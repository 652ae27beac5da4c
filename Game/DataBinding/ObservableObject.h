#pragma once
// ObservableObject: the observable contract for plain models that are not components (list-entry
// models and the like). Subscribers run first, then the adapter's own subscribers.
//
//     class RoomEntry : public ObservableObject { ... void set_Name(Ref<String> v)
//         { name = v; OnPropertyChanged("Name"_s, v); } };
//     auto entry = RoomEntry::New();          // ctor() creates the adapter and the record
#include "Game/DataBinding/ObservableModel.h"

namespace Game
{
class ObservableObject : public System::Object, public IObservableModel
{
    SCRIPT_CLASS(ObservableObject, System::Object);

public:
    Ref<PropertyChangedHandler> PropertyChanged;

    void ctor();
    void OnPropertyChanged(Ref<System::String> name, Ref<System::Object> value);
    void RaisePropertyChanged(Ref<System::String> name, Ref<System::Object> value) override;
    void add_PropertyChanged(Ref<PropertyChangedHandler> handler) override;
    void remove_PropertyChanged(Ref<PropertyChangedHandler> handler) override;
    Ref<System::Object> GetValue(Ref<System::String> name) override;
    Ref<System::Object> GetValue(Ref<System::String> name, Ref<System::Object> argument) override;
    void InvokeMethod(Ref<System::String> name) override;
    void InvokeMethod(Ref<System::String> name, Ref<System::Object> argument) override;
    // Disposes of the adapter and drops it and the record; the object is not used afterwards.
    void Dispose();

    Ref<ObservableAdapter> get_Adapter() { return adapter; }
    Ref<PropertyChangedArgs> get_Args() { return args; }

private:
    Ref<ObservableAdapter> adapter;
    Ref<PropertyChangedArgs> args;
    Ref<NestedChangeRecords> nested;
};
} // namespace Game
