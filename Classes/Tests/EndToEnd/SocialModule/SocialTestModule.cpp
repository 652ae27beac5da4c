// A test module linked into a third player program for the end-to-end Game Center run. Once the
// first scene has woken it does what a game script would: signs the local user in through
// `Social`, and on success reports an achievement at 100 %, then a score, then shows the
// achievements view, printing each answer ("social: ..."); at quit it prints how many views the
// service recorded, and each remote notification that arrived (an input script's
// "remote-notification" line) as a script reads it ("notification: ..."). The game's own scripts
// make no social calls yet, so the module stands in.
#include <cstdio>

#include "Kits/SystemShell/GameKit/GameKit.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Player/NotificationBindings.h"
#include "ScriptAPI/iOS/LocalNotification.h"
#include "ScriptAPI/SocialPlatforms/Social.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/String.h"

namespace
{
namespace SP = QuellinEngine::SocialPlatforms;
using QuellinEngine::Social;
using scriptrt::Ref;

bool s_Started = false;

// The service answers on its own thread in real time while frames run on the virtual clock: wait
// for its answer, which the Game Center phase then delivers in the next frames.
void WaitForTheService()
{
    if (auto service = plat::gk::GameCenter::current())
        service->waitUntilIdle();
}

void Print(const char* text, bool flag)
{
    std::printf("social: %s: %s\n", text, flag ? "true" : "false");
    std::fflush(stdout);
}

void SignIn(int32_t, LoadedObjectLists&, int32_t)
{
    if (s_Started)
        return;
    s_Started = true;
    // One step after the other, as a game would: the view comes last, since it takes the focus.
    Ref<SP::SuccessCallback> signedIn = scriptrt::Lambda([](bool ok) {
        Print("signed in", ok);
        if (!ok)
            return;
        Social::ReportProgress("second"_s, 100.0, scriptrt::Lambda([](bool progress) {
                                   Print("progress reported", progress);
                                   if (!progress)
                                       return;
                                   Social::ReportScore(4242, "hi"_s, scriptrt::Lambda([](bool score) {
                                                           Print("score reported", score);
                                                           if (!score)
                                                               return;
                                                           Social::ShowAchievementsUI();
                                                           Print("achievements shown", true);
                                                       }));
                                   WaitForTheService();
                               }));
        WaitForTheService();
    });
    // Through the platform's (success, error) form, so a failure prints its reason.
    Ref<SP::AuthenticateCallback> answered = scriptrt::Lambda([signedIn](bool ok, Ref<System::String> error) {
        if (!ok)
            std::printf("social: sign-in error: %s\n", error ? error->ToUTF8().c_str() : "(none)");
        signedIn->Invoke(ok);
    });
    Social::get_Active()->Authenticate(Social::get_localUser(), answered);
    WaitForTheService();
}

void ReportViews()
{
    if (auto service = plat::gk::GameCenter::current())
    {
        service->waitUntilIdle();
        std::printf("social: views recorded: %zu\n", service->presentedViews().size());
        std::fflush(stdout);
    }
    for (size_t i = 0; i < GetReceivedRemoteNotificationCount(); ++i)
    {
        Ref<QuellinEngine::iOS::RemoteNotification> n = scriptrt::Cast<QuellinEngine::iOS::RemoteNotification>(
            Ref<System::Object>(reinterpret_cast<System::Object*>(CreateRemoteNotificationObject(i))));
        if (!n)
            continue;
        Ref<System::String> alert = n->get_alertBody();
        Ref<System::String> sound = n->get_soundName();
        Ref<System::Collections::IDictionary> info = n->get_userInfo();
        Ref<System::Object> fleet = info ? info->get_Item(Ref<System::Object>("fleet"_s)) : Ref<System::Object>();
        std::printf("notification: remote: alert '%s' badge %d sound '%s' fleet %s\n",
                    alert ? alert->ToUTF8().c_str() : "(null)", n->get_applicationIconBadgeNumber(),
                    sound ? sound->ToUTF8().c_str() : "(null)", fleet ? fleet->ToString()->ToUTF8().c_str() : "(none)");
    }
    std::fflush(stdout);
}

const bool s_Registered = GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&SignIn) &&
                          GetGlobalCallbacks().playerQuit.Register(&ReportViews);
} // namespace
