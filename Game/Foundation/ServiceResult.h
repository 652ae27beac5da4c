#pragma once
// ServiceResult: the game's one convention for asynchronous results. A service keeps one result
// per operation, clears it and marks it pending when the operation starts, and completes or fails
// it when its worker coroutine ends; the caller runs the result itself as a coroutine, which waits
// one frame per step while the result is pending.
//
//     // the service
//     result->Clear();
//     result->set_Pending(true);
//     StartCoroutine(Work(result));          // ends with result->Complete(data) or result->Fail(text)
//     return result;
//     // the caller (a coroutine)
//     co_yield StartCoroutine(result);
//     if (result->get_Failed()) Show(result->get_Message());
//
// A result that is not pending ends its coroutine in the first step without waiting a frame.
// ServiceResult1<T> ("ServiceResult`1") reads the data as a T: null stays null, another type
// raises InvalidCastException.
#include "Game/Foundation/GameGenerics.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class ServiceResult : public System::Object, public System::Collections::IEnumerator
{
    SCRIPT_CLASS(ServiceResult, System::Object);

public:
    bool get_Failed() { return failed; }
    void set_Failed(bool value) { failed = value; }
    Ref<System::String> get_Message() { return message; }
    void set_Message(Ref<System::String> value) { message = value; }
    Ref<System::Object> get_Data() { return data; }
    void set_Data(Ref<System::Object> value) { data = value; }
    bool get_Pending() { return pending; }
    void set_Pending(bool value) { pending = value; }
    bool get_Done() { return !pending; }

    // Before each start: not failed, empty message, no data, not pending.
    virtual void Clear();
    void Fail(Ref<System::String> text);
    void Fail(); // keeps the message
    void Complete() { pending = false; }
    void Complete(Ref<System::Object> payload);
    // A new iterator that yields once per step while the result is pending.
    Ref<System::Collections::IEnumerator> Wait();

    // The result as an enumerator: each member asks a fresh wait iterator.
    bool MoveNext() override;
    Ref<System::Object> get_Current() override;
    void Reset() override; // NotSupportedException

private:
    bool failed;
    Ref<System::String> message;
    Ref<System::Object> data;
    bool pending;
};

// The wait iterator of a result ("ServiceResult/WaitIterator").
class ServiceResultWaitIterator : public System::Object, public System::Collections::IEnumerator
{
    SCRIPT_CLASS(ServiceResultWaitIterator, System::Object);

public:
    void ctor(Ref<ServiceResult> result) { owner = result; }
    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return current; }
    void Reset() override;
    void Dispose()
    {
        disposing = true;
        state = -1;
    }

private:
    Ref<ServiceResult> owner;
    Ref<System::Object> current;
    bool disposing;
    int32_t state;
};

const scriptrt::ClassInfo* ServiceResultDefinition1();

template<class T>
class ServiceResult1 : public ServiceResult
{ // "ServiceResult`1"
    SCRIPT_CLASS_TEMPLATE(ServiceResult1, ServiceResult);
    GAME_GENERIC_CLASS("ServiceResult`1", &ServiceResultDefinition1, (T));

public:
    // Hides the untyped accessors, as the typed property does.
    Ref<T> get_Data() { return scriptrt::Cast<T>(ServiceResult::get_Data()); }
    void set_Data(Ref<T> value) { ServiceResult::set_Data(value); }
};
} // namespace Game
