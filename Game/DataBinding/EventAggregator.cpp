#include "Game/DataBinding/EventAggregator.h"

#include "Game/Foundation/ReflectionUtility.h"
#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/ReflectionEnums.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Threads.h"

namespace Game
{
using System::Object;
using System::String;
using System::Type;
using System::Collections::IEnumerator;
using System::Reflection::BindingFlags;
using System::Reflection::MethodInfo;
using IteratorHandler = System::Func2<Ref<Object>, Ref<IEnumerator>>;
using MessageAction = System::Action1<Ref<Object>>;

namespace
{
Ref<scriptrt::Array<Ref<Object>>> OneArgument(Ref<Object> value)
{
    auto arguments = scriptrt::Array<Ref<Object>>::New(1);
    (*arguments)[0] = value;
    return arguments;
}

bool ReturnsIterator(Ref<MethodInfo> method)
{
    return method != nullptr && method->get_ReturnType() == scriptrt::typeof<IEnumerator>();
}
} // namespace

// ---- CoroutineHandler ----

Ref<CoroutineHandler> CoroutineHandler::get_Instance()
{
    Statics& s = S();
    if (s.instance == nullptr)
    {
        auto holder = QuellinEngine::GameObject::New(DataBindingTexts::CoroutineHandlerName());
        s.instance = holder->AddComponent<CoroutineHandler>();
        QuellinEngine::Object::DontDestroyOnLoad(holder);
    }
    return s.instance;
}

// ---- EventAggregator ----

bool EventAggregator::Matches(Ref<Type> subscribed, Ref<Type> published)
{
    return subscribed == published || (S().matchSubtypes && subscribed->IsAssignableFrom(published));
}

void EventAggregator::Add(Ref<System::Delegate> handler, Ref<Type> messageType, Ref<Object> target,
                          Ref<MessageAction> invoker)
{
    auto subscription = Subscription::New();
    subscription->MessageType = messageType;
    subscription->Handler = handler;
    subscription->Target = target;
    subscription->invoker = invoker;
    Ref<SubscriptionList> subscriptions = S().subscriptions;
    {
        scriptrt::Lock lock(subscriptions.object());
        subscriptions->Add(subscription);
    }
    // Retained messages reach the new subscriber at once, whatever its target.
    Ref<RetainedList> retained = S().retained;
    for (int32_t i = 0; i < retained->get_Count(); ++i)
    {
        Ref<RetainedMessage> kept = retained->get_Item(i);
        if (Matches(messageType, kept->MessageType))
            Deliver(subscription, kept->Message);
    }
}

void EventAggregator::Subscribe(Ref<System::Delegate> handler, Ref<Type> messageType, Ref<Object> target)
{
    Ref<MessageAction> invoker;
    if (auto direct = scriptrt::As<MessageAction>(handler); direct != nullptr)
        invoker = direct;
    Add(handler, messageType, target, invoker);
}

void EventAggregator::SubscribeAll(Ref<Object> target)
{
    Ref<Type> type = target->GetType();
    for (const Ref<MethodInfo>& method : *type->GetMethods(BindingFlags::Public | BindingFlags::Instance))
    {
        if (!method->IsDefined(scriptrt::typeof<HandlerAttribute>(), true))
            continue;
        auto parameters = method->GetParameters();
        if (parameters->get_Length() != 1)
        {
            QuellinEngine::Debug::LogError(
                String::Concat(DataBindingTexts::HandlerParameterCount(), method->get_Name()));
            continue;
        }
        Ref<Type> messageType = (*parameters)[0]->get_ParameterType();
        if (ReturnsIterator(method))
        {
            Ref<IteratorHandler> handler = scriptrt::Lambda([method, target](Ref<Object> message) {
                return scriptrt::Cast<IEnumerator>(method->Invoke(target, OneArgument(message)));
            });
            Add(Ref<System::Delegate>(handler), messageType, target, nullptr);
        }
        else
        {
            // The method's raw invoker, with the message as its one reference argument: no
            // argument array per delivery.
            const scriptrt::MethodInfo* record = method->Record();
            Ref<MessageAction> handler = scriptrt::Lambda([record, target](Ref<Object> message) {
                void* arguments[1] = {message.object()};
                System::Object* exception = nullptr;
                scriptrt::RuntimeInvoke(record, target.object(), arguments, &exception);
                if (exception != nullptr)
                    scriptrt::detail::RethrowObject(exception);
            });
            Add(Ref<System::Delegate>(handler), messageType, target, handler);
        }
    }
}

void EventAggregator::Deliver(Ref<Subscription> subscription, Ref<Object> message)
{
    Ref<System::Delegate> handler = subscription->Handler;
    // The hub's own iterator functions always run on the coroutine handler.
    if (auto made = scriptrt::As<IteratorHandler>(handler); made != nullptr && made->get_Method() == nullptr)
    {
        CoroutineHandler::get_Instance()->StartCoroutine(made->Invoke(message));
        return;
    }
    Ref<MethodInfo> method = subscription->invoker == nullptr ? handler->get_Method() : nullptr;
    if (ReturnsIterator(method))
    {
        Ref<Object> target = handler->get_Target();
        if (auto behaviour = scriptrt::As<QuellinEngine::CodeBehaviour>(target); behaviour != nullptr)
        {
            behaviour->StartCoroutine(method->get_Name(), message);
            return;
        }
        // A destroyed behaviour counts as none: its iterator runs on the handler instead.
        Ref<Object> result = method->Invoke(target, OneArgument(message));
        CoroutineHandler::get_Instance()->StartCoroutine(scriptrt::Cast<IEnumerator>(result));
        return;
    }
    if (subscription->invoker != nullptr)
        subscription->invoker->Invoke(message);
    else
        method->Invoke(handler->get_Target(), OneArgument(message));
}

void EventAggregator::Unsubscribe(Ref<System::Delegate> handler)
{
    Ref<SubscriptionList> subscriptions = S().subscriptions;
    scriptrt::Lock lock(subscriptions.object());
    for (int32_t i = subscriptions->get_Count() - 1; i >= 0; --i)
        if (subscriptions->get_Item(i)->Handler->Equals(Ref<Object>(handler)))
            subscriptions->RemoveAt(i);
}

void EventAggregator::UnsubscribeAll(Ref<Object> target)
{
    Ref<SubscriptionList> subscriptions = S().subscriptions;
    scriptrt::Lock lock(subscriptions.object());
    for (int32_t i = subscriptions->get_Count() - 1; i >= 0; --i)
        if (subscriptions->get_Item(i)->Target.object() == target.object())
            subscriptions->RemoveAt(i);
}

bool EventAggregator::IsSubscribed(Ref<System::Delegate> handler, Ref<Type> messageType)
{
    Ref<SubscriptionList> subscriptions = S().subscriptions;
    scriptrt::Lock lock(subscriptions.object());
    for (const Ref<Subscription>& subscription : *subscriptions)
        if (subscription->Target.object() == handler->get_Target().object() &&
            subscription->MessageType == messageType && subscription->Handler->Equals(Ref<Object>(handler)))
            return true;
    return false;
}

void EventAggregator::Publish(Ref<Object> message)
{
    Publish(message->GetType(), message, nullptr);
}

void EventAggregator::Publish(Ref<Object> message, Ref<Object> excludedTarget)
{
    Publish(message->GetType(), message, excludedTarget);
}

void EventAggregator::Publish(Ref<Type> messageType, Ref<Object> message, Ref<Object> excludedTarget)
{
    // A snapshot: handlers may subscribe or unsubscribe while the message is delivered. Up to
    // 32 receivers it lives on the stack (a collector root).
    constexpr int32_t kOnStack = 32;
    Ref<Subscription> onStack[kOnStack];
    int32_t count = 0;
    Ref<SubscriptionList> more;
    for (const Ref<Subscription>& subscription : *S().subscriptions)
        if (Matches(subscription->MessageType, messageType) && subscription->Target.object() != excludedTarget.object())
        {
            if (count < kOnStack)
                onStack[count++] = subscription;
            else
            {
                if (more == nullptr)
                    more = SubscriptionList::New();
                more->Add(subscription);
            }
        }
    for (int32_t i = 0; i < count; ++i)
        Deliver(onStack[i], message);
    if (more != nullptr)
        for (const Ref<Subscription>& subscription : *more)
            Deliver(subscription, message);

    Ref<RetainAttribute> retain = RetainOf(messageType);
    if (retain == nullptr)
        return;
    if (retain->ReplacePrevious)
        RemoveRetained(messageType);
    else
        RemoveRetainedMessage(message);
    AppendRetained(messageType, message);
}

Ref<RetainAttribute> EventAggregator::RetainOf(Ref<Type> messageType)
{
    // Attributes never change: each message type's is looked up once.
    Ref<RetainAttribute> retain;
    if (S().retainOf->TryGetValue(messageType, retain))
        return retain;
    auto attributes = messageType->GetCustomAttributes(scriptrt::typeof<RetainAttribute>(), true);
    retain = attributes->get_Length() == 0 ? nullptr : scriptrt::Cast<RetainAttribute>((*attributes)[0]);
    S().retainOf->Add(messageType, retain);
    return retain;
}

void EventAggregator::PublishRetained(Ref<Object> message, Ref<Object> excludedTarget)
{
    RemoveRetainedMessage(message);
    Publish(message->GetType(), message, excludedTarget);
    AppendRetained(message->GetType(), message);
}

void EventAggregator::AppendRetained(Ref<Type> messageType, Ref<Object> message)
{
    auto kept = RetainedMessage::New();
    kept->MessageType = messageType;
    kept->Message = message;
    S().retained->Add(kept);
}

void EventAggregator::RemoveRetained(Ref<Type> messageType)
{
    Ref<RetainedList> retained = S().retained;
    for (int32_t i = retained->get_Count() - 1; i >= 0; --i)
        if (retained->get_Item(i)->MessageType == messageType)
            retained->RemoveAt(i);
}

void EventAggregator::RemoveRetainedMessage(Ref<Object> message)
{
    Ref<RetainedList> retained = S().retained;
    for (int32_t i = retained->get_Count() - 1; i >= 0; --i)
        if (retained->get_Item(i)->Message.object() == message.object())
            retained->RemoveAt(i);
}

int32_t EventAggregator::RetainedCount(Ref<Type> messageType)
{
    int32_t count = 0;
    for (const Ref<RetainedMessage>& kept : *S().retained)
        if (Matches(messageType, kept->MessageType))
            ++count;
    return count;
}

int32_t EventAggregator::SubscriptionCount()
{
    return S().subscriptions->get_Count();
}

int32_t EventAggregator::RetainedCount()
{
    return S().retained->get_Count();
}

void EventAggregator::ClearSubscriptions()
{
    Ref<SubscriptionList> subscriptions = S().subscriptions;
    scriptrt::Lock lock(subscriptions.object());
    subscriptions->Clear();
}

void EventAggregator::ClearRetained()
{
    S().retained->Clear();
}
} // namespace Game

SCRIPT_REFLECT(Game::Subscription, "Game", SCRIPT_FIELD(MessageType), SCRIPT_FIELD(Handler), SCRIPT_FIELD(Target),
               SCRIPT_FIELD(invoker));
SCRIPT_REFLECT(Game::RetainedMessage, "Game", SCRIPT_FIELD(MessageType), SCRIPT_FIELD(Message));
SCRIPT_REFLECT(Game::RetainAttribute, "Game", SCRIPT_FIELD(ReplacePrevious), SCRIPT_METHOD_SIG(ctor, void()),
               SCRIPT_METHOD_SIG(ctor, void(bool)));
SCRIPT_REFLECT(Game::CoroutineHandler, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Mvvm/Services/CoroutineHandler"_s),
               SCRIPT_PROPERTY(Instance));
SCRIPT_REFLECT(Game::EventAggregator, "Game", SCRIPT_METHOD(SubscribeAll), SCRIPT_METHOD(UnsubscribeAll),
               SCRIPT_METHOD(ClearSubscriptions), SCRIPT_METHOD(ClearRetained));
