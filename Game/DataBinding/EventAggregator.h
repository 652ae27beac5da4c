#pragma once
// EventAggregator: the process-wide message hub. Any object publishes a message; every
// subscription whose type matches (the type itself, a base class or an interface) receives it in
// subscription order. Message types marked [Retain] are kept and handed to every later matching
// subscriber at once. CoroutineHandler runs the coroutines of handlers that are not behaviours.
//
//     EventAggregator::Subscribe<LanguageChanged>(scriptrt::Bind<&Menu::OnLanguage>(menu));
//     EventAggregator::SubscribeAll(view);              // each public [Handler] method of one parameter
//     EventAggregator::Publish(LanguageChanged::New()); // targets that are null receive nothing here
//
// A handler that throws stops the publish: later subscribers are not called and the message is
// not retained.
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/SystemDelegates.h"

namespace Game
{
using scriptrt::Ref;

class Subscription : public System::Object
{
    SCRIPT_CLASS(Subscription, System::Object);

public:
    Ref<System::Type> MessageType;
    Ref<System::Delegate> Handler;
    Ref<System::Object> Target;
    // Calls Handler with the message, whatever the handler's own parameter type.
    Ref<System::Action1<Ref<System::Object>>> invoker;
};

class RetainedMessage : public System::Object
{
    SCRIPT_CLASS(RetainedMessage, System::Object);

public:
    Ref<System::Type> MessageType;
    Ref<System::Object> Message;
};

// On a message class: publishes of it are kept for later subscribers; with ReplacePrevious only
// the latest of exactly that type is kept.
class RetainAttribute : public System::Attribute
{
    SCRIPT_CLASS(RetainAttribute, System::Attribute);

public:
    void ctor() {}
    void ctor(bool replacePrevious) { ReplacePrevious = replacePrevious; }
    bool ReplacePrevious;
};

class CoroutineHandler : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CoroutineHandler, QuellinEngine::CodeBehaviour);

public:
    // The one handler, on its own object that survives scene loads; made again once destroyed.
    static Ref<CoroutineHandler> get_Instance();

    struct Statics
    {
        Ref<CoroutineHandler> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
};

class EventAggregator : public System::Object
{
    SCRIPT_CLASS(EventAggregator, System::Object);

public:
    using SubscriptionList = System::Collections::Generic::List<Ref<Subscription>>;
    using RetainedList = System::Collections::Generic::List<Ref<RetainedMessage>>;

    static void Subscribe(Ref<System::Delegate> handler, Ref<System::Type> messageType, Ref<System::Object> target);
    template<class T>
    static void Subscribe(Ref<System::Action1<Ref<T>>> handler)
    {
        auto call =
            scriptrt::Lambda([handler](Ref<System::Object> message) { handler->Invoke(scriptrt::Cast<T>(message)); });
        Add(Ref<System::Delegate>(handler), scriptrt::typeof<T>(), handler->get_Target(), call);
    }
    // An iterator handler: a behaviour target runs it by name on itself, any other on CoroutineHandler.
    template<class T>
    static void SubscribeRoutine(Ref<System::Func2<Ref<T>, Ref<System::Collections::IEnumerator>>> handler)
    {
        Add(Ref<System::Delegate>(handler), scriptrt::typeof<T>(), handler->get_Target(), nullptr);
    }
    // One subscription per public [Handler] method of the target taking one parameter; other
    // parameter counts log an error and are skipped.
    static void SubscribeAll(Ref<System::Object> target);
    static void Unsubscribe(Ref<System::Delegate> handler);
    static void UnsubscribeAll(Ref<System::Object> target);

    static void Publish(Ref<System::Object> message);
    static void Publish(Ref<System::Object> message, Ref<System::Object> excludedTarget);
    static void Publish(Ref<System::Type> messageType, Ref<System::Object> message, Ref<System::Object> excludedTarget);
    template<class T>
    static void Publish(Ref<T> message, Ref<System::Object> excludedTarget = nullptr)
    {
        Publish(scriptrt::typeof<T>(), Ref<System::Object>(message), excludedTarget);
    }
    static void PublishRetained(Ref<System::Object> message, Ref<System::Object> excludedTarget = nullptr);
    template<class T>
    static void Retain(Ref<T> message)
    {
        AppendRetained(scriptrt::typeof<T>(), Ref<System::Object>(message));
    }
    static void RemoveRetained(Ref<System::Type> messageType);
    static void RemoveRetainedMessage(Ref<System::Object> message);
    static bool IsSubscribed(Ref<System::Delegate> handler, Ref<System::Type> messageType);
    template<class T>
    static bool IsSubscribed(Ref<System::Action1<Ref<T>>> handler)
    {
        return IsSubscribed(Ref<System::Delegate>(handler), scriptrt::typeof<T>());
    }
    static int32_t RetainedCount(Ref<System::Type> messageType);
    template<class T>
    static int32_t RetainedCount()
    {
        return RetainedCount(scriptrt::typeof<T>());
    }
    static int32_t SubscriptionCount();
    static int32_t RetainedCount();
    static void ClearSubscriptions();
    static void ClearRetained();

    struct Statics
    {
        Ref<SubscriptionList> subscriptions = SubscriptionList::New();
        Ref<RetainedList> retained = RetainedList::New();
        bool matchSubtypes = true;
        Ref<System::Collections::Generic::Dictionary<Ref<System::Type>, Ref<RetainAttribute>>> retainOf =
            System::Collections::Generic::Dictionary<Ref<System::Type>, Ref<RetainAttribute>>::New();
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    static void Add(Ref<System::Delegate> handler, Ref<System::Type> messageType, Ref<System::Object> target,
                    Ref<System::Action1<Ref<System::Object>>> invoker);
    static bool Matches(Ref<System::Type> subscribed, Ref<System::Type> published);
    static void Deliver(Ref<Subscription> subscription, Ref<System::Object> message);
    static void AppendRetained(Ref<System::Type> messageType, Ref<System::Object> message);
    static Ref<RetainAttribute> RetainOf(Ref<System::Type> messageType);
};
} // namespace Game
