#pragma once
// The observable contract of every view, view model and list-entry model: a change record, the
// change event's handler type, the interface the binding layer talks to, the adapter that gives
// any object member access by name, and the value conversion the adapter writes through.
//
//     model->add_PropertyChanged(scriptrt::Bind<&Label::OnChanged>(label));
//     model->RaisePropertyChanged("Score"_s, scriptrt::Box(12));      // handlers run at once
//     Ref<Object> score = model->GetValue("Score"_s);                  // member read by name
//     model->InvokeMethod("Score"_s, "13"_s);                          // set, converted to int
//
// A record is only valid during the handler call that receives it: the observable reuses it for
// its next notification.
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class PropertyChangedArgs : public System::Object
{
    SCRIPT_CLASS(PropertyChangedArgs, System::Object);

public:
    Ref<System::Object> Sender;
    Ref<System::String> PropertyName;
    Ref<System::Object> Value;

    void Clear();
    // The fixed prefix, the name, the separator and the value's text.
    Ref<System::String> ToString() override;
};

SCRIPT_DELEGATE(PropertyChangedHandler, "Game", void(Ref<PropertyChangedArgs>));

class IObservableModel : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IObservableModel);

public:
    virtual void add_PropertyChanged(Ref<PropertyChangedHandler> handler) = 0;
    virtual void remove_PropertyChanged(Ref<PropertyChangedHandler> handler) = 0;
    virtual void RaisePropertyChanged(Ref<System::String> name, Ref<System::Object> value) = 0;
    virtual Ref<System::Object> GetValue(Ref<System::String> name) = 0;
    virtual Ref<System::Object> GetValue(Ref<System::String> name, Ref<System::Object> argument) = 0;
    virtual void InvokeMethod(Ref<System::String> name) = 0;
    virtual void InvokeMethod(Ref<System::String> name, Ref<System::Object> argument) = 0;
};

// Records for notifications raised while another of the same object is still being delivered:
// depth 0 is the object's own record (no allocation), each deeper level keeps one of its own, so
// a handler that changes a second property cannot overwrite the record the outer subscribers
// are about to receive.
class NestedChangeRecords : public System::Object
{
    SCRIPT_CLASS(NestedChangeRecords, System::Object);

public:
    // The record for the next delivery, writing sender, name and value into it; `own` is depth 0.
    Ref<PropertyChangedArgs> Enter(Ref<PropertyChangedArgs> own, Ref<System::Object> sender, Ref<System::String> name,
                                   Ref<System::Object> value);
    void Leave() { --depth; }

    int32_t depth;
    Ref<System::Collections::Generic::List<Ref<PropertyChangedArgs>>> deeper;
};

// Invokes `handlers` with a record for (sender, name, value): `own` un-nested, a record of the
// nesting depth otherwise. `nested` is created on first need.
void DeliverChange(Ref<PropertyChangedHandler> handlers, Ref<PropertyChangedArgs> own, Ref<NestedChangeRecords>& nested,
                   Ref<System::Object> sender, Ref<System::String> name, Ref<System::Object> value);

class ObservableAdapter : public System::Object, public IObservableModel
{
    SCRIPT_CLASS(ObservableAdapter, System::Object);

public:
    Ref<System::Type> OwnerType;
    Ref<PropertyChangedArgs> args;
    Ref<System::Object> Owner;
    Ref<QuellinEngine::CodeBehaviour> OwnerBehaviour;
    Ref<IObservableModel> OwnerObservable;
    Ref<PropertyChangedHandler> PropertyChanged;

    // `owner` must not be null (ArgumentNullException).
    void ctor(Ref<System::Object> owner);
    // The adapter an observable makes for itself: its raises reach the adapter directly, so it
    // does not also forward the owner's notifications (each would arrive twice, and the owner's
    // record would be written with nobody else listening).
    static Ref<ObservableAdapter> ForOwner(Ref<System::Object> owner);

    void add_PropertyChanged(Ref<PropertyChangedHandler> handler) override;
    void remove_PropertyChanged(Ref<PropertyChangedHandler> handler) override;
    void RaisePropertyChanged(Ref<System::String> name, Ref<System::Object> value) override;
    Ref<System::Object> GetValue(Ref<System::String> name) override;
    Ref<System::Object> GetValue(Ref<System::String> name, Ref<System::Object> argument) override;
    void InvokeMethod(Ref<System::String> name) override;
    void InvokeMethod(Ref<System::String> name, Ref<System::Object> argument) override;
    void Dispose();

    // Re-raises the owner's notification to this adapter's subscribers, record unchanged.
    void Forward(Ref<PropertyChangedArgs> record);

private:
    Ref<System::Reflection::MemberInfo> FindMember(Ref<System::String> name);
    Ref<System::Reflection::MethodInfo> FindMethod(Ref<System::String> name);
    void LogMissing(Ref<System::String> name);

    Ref<NestedChangeRecords> nested;
};

class ValueConverter : public System::Object
{
    SCRIPT_CLASS(ValueConverter, System::Object);

public:
    // Null stays null; an instance of the target passes unchanged; an enumeration parses its
    // member name, a string takes the text form, bool and the numbers (int, float, long, double,
    // short) parse the text invariantly (FormatException on bad text); any other target gives null.
    static Ref<System::Object> ConvertTo(Ref<System::Type> targetType, Ref<System::Object> value);
};
} // namespace Game
