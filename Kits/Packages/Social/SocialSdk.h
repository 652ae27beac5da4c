#pragma once
// Social: the social network's SDK as the game calls it. This machine has no social network, so
// the SDK signs nobody in; what it does is real all the same: initialisation completes at once and
// calls its callback, the application's activation is recorded, and app events are written to the
// log, one "[social] " line each, so a run's events can be read back and compared.
//
//     SocialSdk::Init(onInitComplete, onHideGame);    // initialised; onInitComplete runs now
//     SocialSdk::ActivateApp();                        // "[social] app activated"
//     SocialSdk::LogAppEvent("TurnEnded"_s, 0.0f, parameters);
//     // "[social] event TurnEnded sum 0 Value1=3"
//
// An event line holds the name, "sum " and the value to sum when one is given, then every
// parameter as key=value in the dictionary's order (a null value as "null", a float in its
// shortest round-trip text). An event before initialisation is dropped with a warning and not
// kept. The hide callback is kept for a platform that hides the game; none does here. Main thread.
#include <cstdint>

#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Nullable.h"
#include "scriptrt/String.h"

namespace Social
{
using scriptrt::Ref;

SCRIPT_DELEGATE(InitDelegate, "Social", void());
SCRIPT_DELEGATE(HideGameDelegate, "Social", void(bool));

class SocialSdk : public System::Object
{
    SCRIPT_CLASS(SocialSdk, System::Object);

public:
    using Parameters = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;

    struct Statics
    {
        bool initialized = false;
        bool activated = false;
        int32_t eventCount = 0; // app events written since the start (or the last Reset)
        Ref<InitDelegate> onInitComplete;
        Ref<HideGameDelegate> onHideGame;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // Initialises the SDK (once: a second call logs a warning and changes nothing), then calls
    // `onInitComplete` when given.
    static void Init(Ref<InitDelegate> onInitComplete, Ref<HideGameDelegate> onHideGame);
    static bool get_IsInitialized() { return S().initialized; }
    // Whether a user of the social network is signed in: nobody can be here.
    static bool get_IsLoggedIn() { return false; }
    // Records that the application was activated ("[social] app activated"); refused before Init.
    static void ActivateApp();
    // Writes one app event to the log; refused (a warning) before Init. An empty or null name is
    // an ArgumentException.
    static void LogAppEvent(Ref<System::String> name, System::Nullable<float> valueToSum, Ref<Parameters> parameters);
    // The log line of an event, as LogAppEvent writes it.
    static Ref<System::String> EventLine(Ref<System::String> name, System::Nullable<float> valueToSum,
                                         Ref<Parameters> parameters);
    // Forgets the initialisation and the callbacks (a new run in the same process, tests).
    static void Reset();
};
} // namespace Social
