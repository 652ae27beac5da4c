#pragma once
// ObservableBehaviour: the script component that views and behaviour view models derive from; it
// announces its property changes by name and offers member access by name through its adapter.
//
//     void set_Score(int32_t value) { if (score == value) return; score = value;
//                                     OnPropertyChanged("Score"_s, scriptrt::Box(value)); }
//
// A derived class with its own Awake or OnDestroy calls these first. Destroyed during play, the
// object drops its adapter and record for good; destroyed while the application quits, it keeps
// them (IsQuitting).
#include "Game/DataBinding/ObservableModel.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class ObservableBehaviour : public QuellinEngine::CodeBehaviour, public IObservableModel
{
    SCRIPT_CLASS(ObservableBehaviour, QuellinEngine::CodeBehaviour);

public:
    Ref<PropertyChangedHandler> PropertyChanged;

    bool get_IsQuitting() { return isQuitting; }
    void set_IsQuitting(bool value) { isQuitting = value; }

    // Adapter first, then the subscribers with this object's record.
    void OnPropertyChanged(Ref<System::String> name, Ref<System::Object> value);
    void RaisePropertyChanged(Ref<System::String> name, Ref<System::Object> value) override;
    void add_PropertyChanged(Ref<PropertyChangedHandler> handler) override;
    void remove_PropertyChanged(Ref<PropertyChangedHandler> handler) override;
    // Created on first need unless the object was destroyed (then one warning, null).
    Ref<System::Object> GetValue(Ref<System::String> name) override;
    Ref<System::Object> GetValue(Ref<System::String> name, Ref<System::Object> argument) override;
    void InvokeMethod(Ref<System::String> name) override;
    void InvokeMethod(Ref<System::String> name, Ref<System::Object> argument) override;

    void Awake();
    void OnDestroy();
    void OnApplicationQuit();

    // What a test or the debug listing may inspect.
    Ref<ObservableAdapter> get_Adapter() { return adapter; }
    Ref<PropertyChangedArgs> get_Args() { return args; }

private:
    // The adapter, created when missing and not disposed; null (with one warning) once disposed.
    Ref<ObservableAdapter> Adapter(Ref<System::String> name);

    Ref<ObservableAdapter> adapter;
    bool disposed;
    Ref<PropertyChangedArgs> args;
    bool isQuitting;
    bool warnedDestroyed;
    Ref<NestedChangeRecords> nested;
};
} // namespace Game
