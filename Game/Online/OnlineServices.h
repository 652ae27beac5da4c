#pragma once
// The screens and panels the backend client reaches, one narrow interface each. Their owners
// (the menus, the login form, the challenge dialog, the popup panel, the loading indicator, the
// home screen's list, the credential store, the localization package) register themselves here
// when they start; tests register recording fakes. A service that is not there is skipped, and
// its first skip is logged once.
//
//     OnlineServices::S().popup = Ref<IOnlinePopup>(panel);             // at the panel's start
//     if (auto popup = OnlineServices::Popup()) popup->Show(text);     // null: skipped, logged once
#include <cstdint>

#include "Game/Online/RoomServices.h"
#include "scriptrt/Array.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

// Menu screen switching: 0 main menu, 9 account views, 10 online menu, 11 room.
class IMenuScreens : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IMenuScreens);

public:
    virtual void ShowScreen(int32_t screen, bool withHistory, bool hideCurrent) = 0;
    virtual int32_t get_CurrentScreen() = 0;
};

// The account views' login form.
class ILoginForm : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILoginForm);

public:
    virtual void ShowLogin(Ref<System::String> email, Ref<System::String> password, bool signOutOnClose) = 0;
};

// The challenge dialog of the scene set-up: asks the player and joins the room when accepted.
class IChallengeDialog : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IChallengeDialog);

public:
    virtual void Show(Ref<System::String> ownerId, Ref<System::String> room, bool direct, float timeout) = 0;
    // What runs when a search found no open game.
    virtual void RunNoMatchRoutine() = 0;
};

// Timed popup messages.
class IOnlinePopup : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IOnlinePopup);

public:
    virtual void Show(Ref<System::String> text) = 0;
};

// The busy indicator of the online menus.
class IOnlineLoading : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IOnlineLoading);

public:
    virtual void Show(bool visible, bool instant) = 0;
};

// The home screen's list of remote text lines.
class IRemoteListView : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IRemoteListView);

public:
    virtual void SetItems(Ref<scriptrt::Array<Ref<System::String>>> items) = 0;
};

// The system's secure credential store: texts under keys, never logged. Get of an absent key is
// the empty text; Set answers false when nothing could be stored.
class ICredentialStore : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ICredentialStore);

public:
    virtual Ref<System::String> Get(Ref<System::String> key) = 0;
    virtual bool Set(Ref<System::String> key, Ref<System::String> value) = 0;
    virtual void Delete(Ref<System::String> key) = 0;
};

// Term translation; without it a term shows as itself.
class IOnlineLocalizer : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IOnlineLocalizer);

public:
    virtual Ref<System::String> Translate(Ref<System::String> term) = 0;
};

// The credential store over the system's Secret Service (Backend::CredentialStore).
class SystemCredentialStore : public System::Object, public ICredentialStore
{
    SCRIPT_CLASS(SystemCredentialStore, System::Object);

public:
    Ref<System::String> Get(Ref<System::String> key) override;
    bool Set(Ref<System::String> key, Ref<System::String> value) override;
    void Delete(Ref<System::String> key) override;
};

class OnlineServices : public System::Object
{
    SCRIPT_CLASS(OnlineServices, System::Object);

public:
    struct Statics
    {
        Ref<IMenuScreens> menus;
        Ref<ILoginForm> login;
        Ref<IChallengeDialog> challenge;
        Ref<IOnlinePopup> popup;
        Ref<IOnlineLoading> loading;
        Ref<IRemoteListView> remoteList;
        Ref<ICredentialStore> credentials;
        Ref<IOnlineLocalizer> localizer;
        Ref<IRoomView> roomView;
        Ref<IRoomFlow> roomFlow;
        Ref<IChatPanel> chat;
        Ref<IWordFilter> wordFilter;
        Ref<IPlayerSummaryList> playerList;
        int32_t skipsLogged; // one bit per service
        // Set by tests: the backend client registers no system credential store of its own.
        bool noSystemCredentials;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    // Each getter answers the registered service, or null with its first skip logged.
    static Ref<IMenuScreens> Menus();
    static Ref<ILoginForm> Login();
    static Ref<IChallengeDialog> Challenge();
    static Ref<IOnlinePopup> Popup();
    static Ref<IOnlineLoading> Loading();
    static Ref<IRemoteListView> RemoteList();
    static Ref<ICredentialStore> Credentials();
    static Ref<IRoomView> RoomView();
    static Ref<IRoomFlow> RoomFlow();
    static Ref<IChatPanel> Chat();
    static Ref<IWordFilter> WordFilter();
    static Ref<IPlayerSummaryList> PlayerList();
    // The term's text (the term itself without a localizer; that skip is not logged).
    static Ref<System::String> Translate(Ref<System::String> term);
    // Forgets every registration and which skips were logged (tests).
    static void Clear();
};
} // namespace Game
