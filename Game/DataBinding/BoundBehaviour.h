#pragma once
// BoundBehaviour: the base of every game behaviour that joins the data-binding services. On Awake
// it subscribes its [Handler] methods to the event aggregator, registers itself with the service
// container and receives its [Inject] members, and is localized; OnDestroy undoes all of it.
// It also carries the game-wide application state (1 started, 2 main menu, 3 game scene, 4 reset):
// the first state of 1 or more runs OnStart and StartRoutine once.
//
//     BoundBehaviour::SetApplicationState(1);   // stored and published to every bound behaviour
#include "Game/DataBinding/ObservableBehaviour.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
class LocalizationService;

// The message that carries a new application state.
class ApplicationStateMessage : public System::Object
{
    SCRIPT_CLASS(ApplicationStateMessage, System::Object);

public:
    int32_t State;
};

class BoundBehaviour : public ObservableBehaviour
{
    SCRIPT_CLASS(BoundBehaviour, ObservableBehaviour);

public:
    bool get_IsInitialized() { return isInitialized; }
    bool get_IsStarted() { return isStarted; }
    void set_IsStarted(bool value) { isStarted = value; }

    static int32_t get_ApplicationState() { return S().applicationState; }
    static void set_ApplicationState(int32_t value) { S().applicationState = value; }
    static void SetApplicationState(int32_t state);

    void Awake();
    void OnDestroy();

    // Default: localize this behaviour's [Localized] members (nothing without a service).
    virtual void Initialize(Ref<LocalizationService> localization);
    // [Handler] Stores the state; the first state of 1 or more runs OnStart, then StartRoutine.
    virtual void OnApplicationStateChanged(Ref<ApplicationStateMessage> message);
    virtual void OnStart() {}
    // Default: waits one frame.
    virtual Ref<System::Collections::IEnumerator> StartRoutine();

    struct Statics
    {
        int32_t applicationState;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // A routine that yields one frame (the boxed 1) and ends.
    static Ref<System::Collections::IEnumerator> OneFrame();

private:
    bool isInitialized;
    bool isStarted;
};
} // namespace Game
