#include "Game/DataBinding/BoundBehaviour.h"

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void BoundBehaviour::SetApplicationState(int32_t state)
{
    S().applicationState = state;
    Ref<ApplicationStateMessage> message = ApplicationStateMessage::New();
    message->State = state;
    EventAggregator::Publish(message);
}

void BoundBehaviour::Awake()
{
    ObservableBehaviour::Awake();
    Ref<System::Object> self(this);
    EventAggregator::SubscribeAll(self);
    ServiceContainer::Register(self);
    ServiceContainer::Inject(self);
    Initialize(LocalizationService::get_Instance());
    isInitialized = true;
}

void BoundBehaviour::OnDestroy()
{
    ObservableBehaviour::OnDestroy();
    if (get_IsQuitting() || !isInitialized)
        return;
    Ref<System::Object> self(this);
    EventAggregator::UnsubscribeAll(self);
    ServiceContainer::Release(self);
    ServiceContainer::Unregister(self);
}

void BoundBehaviour::Initialize(Ref<LocalizationService> localization)
{
    if (localization != nullptr)
        localization->Localize(Ref<System::Object>(this));
}

void BoundBehaviour::OnApplicationStateChanged(Ref<ApplicationStateMessage> message)
{
    int32_t state = message == nullptr ? 0 : message->State;
    S().applicationState = state;
    if (state < 1 || isStarted)
        return;
    isStarted = true;
    OnStart();
    StartCoroutine(StartRoutine());
}

Ref<System::Collections::IEnumerator> BoundBehaviour::OneFrame()
{
    co_yield scriptrt::Box(int32_t(1));
}

Ref<System::Collections::IEnumerator> BoundBehaviour::StartRoutine()
{
    return OneFrame();
}
} // namespace Game

SCRIPT_REFLECT(Game::ApplicationStateMessage, "Game", SCRIPT_FIELD(State));
SCRIPT_REFLECT(Game::BoundBehaviour, "Game", SCRIPT_PRIVATE_FIELD(isInitialized), SCRIPT_PRIVATE_FIELD(isStarted),
               SCRIPT_STATIC_FIELD(applicationState), SCRIPT_PROPERTY(IsInitialized), SCRIPT_PROPERTY(IsStarted),
               SCRIPT_PROPERTY(ApplicationState), SCRIPT_METHOD(SetApplicationState), SCRIPT_METHOD(Initialize),
               SCRIPT_METHOD(OnApplicationStateChanged, SCRIPT_ATTR(Game::HandlerAttribute)), SCRIPT_METHOD(OnStart),
               SCRIPT_METHOD(StartRoutine));
