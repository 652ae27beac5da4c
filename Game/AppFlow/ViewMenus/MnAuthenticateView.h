#pragma once
// MnAuthenticateView: the account screen of the view-model menus. The player logs in, registers,
// asks for a password reset, refreshes the account or logs out; with RememberMe the typed account
// name, password and e-mail are kept from one run to the next.
//
//     view->Open();                 // the remembered name and password, an empty e-mail
//     view->set_Password(text);
//     view->LoginCommand();         // busy until the account service answers; closes on success
//
// The three texts live only in the system's secure store (OnlineServices' credential store, keys
// "UserName", "Password", "Email"), never in the preferences; the switches and AccountOption are
// preferences. Where no secure store answers, the texts are not remembered at all rather than
// written in the clear: the screen says so in its own line (StoreNote, empty while a store
// answers) and the account works for the session as typed; the log has one warning per view. No
// password reaches the log. Main thread only.
#include <cstdint>

#include "Game/DataBinding/MenuViewBase.h"
#include "Game/Online/Lobby/LobbyServices.h"

namespace Game
{
class MnAuthenticateView : public MenuViewBase
{
    SCRIPT_CLASS(MnAuthenticateView, MenuViewBase);

public:
    using IEnumerator = Ref<System::Collections::IEnumerator>;

    void ctor();

    Ref<IAccountService> AccountService; // [Inject]

    bool get_RememberMe() { return rememberMe; }
    void set_RememberMe(bool value);
    bool get_SubscribeAfterRegister() { return subscribeAfterRegister; }
    void set_SubscribeAfterRegister(bool value);
    Ref<System::String> get_UserName() { return userName; }
    void set_UserName(Ref<System::String> value);
    Ref<System::String> get_Password() { return password; }
    void set_Password(Ref<System::String> value);
    Ref<System::String> get_Email() { return email; }
    void set_Email(Ref<System::String> value);
    int32_t get_AccountOption() { return accountOption; }
    void set_AccountOption(int32_t value);
    bool get_IsOptionAvailable() { return isOptionAvailable; }
    void set_IsOptionAvailable(bool value);
    // The screen's line about remembering: empty, or why nothing of the account is kept.
    Ref<System::String> get_StoreNote() { return storeNote; }
    void set_StoreNote(Ref<System::String> value);

    void OnShow() override;
    void OnHide() override;
    void LoadFields();
    void SaveFields();

    void LoginCommand();
    void RegisterCommand();
    void ResetPasswordCommand();
    void RefreshAccountCommand();
    void LogoutCommand();
    IEnumerator LoginRoutine();
    IEnumerator RegisterRoutine();
    IEnumerator ResetPasswordRoutine();
    IEnumerator RefreshAccountRoutine();

    // The keys of the remembered entries.
    static Ref<System::String> UserNameKey() { return "UserName"_s; }
    static Ref<System::String> PasswordKey() { return "Password"_s; }
    static Ref<System::String> EmailKey() { return "Email"_s; }
    static Ref<System::String> RememberMeKey() { return "RememberMe"_s; }
    static Ref<System::String> SubscribeKey() { return "SubscribeAfterRegister"_s; }
    static Ref<System::String> AccountOptionKey() { return "AccountOption"_s; }

private:
    // A text property: null reads as empty; a change is stored and announced under `name`.
    void SetField(Ref<System::String>& field, Ref<System::String> value, Ref<System::String> name);
    // Runs one account operation: busy (unless `quiet`), wait, the failure's message; true on success.
    IEnumerator Run(Ref<ServiceResult> result, bool quiet);
    void ForgetSecrets();

    bool rememberMe;
    bool subscribeAfterRegister;
    Ref<System::String> userName;
    Ref<System::String> password;
    Ref<System::String> email;
    int32_t accountOption;
    bool isOptionAvailable;
    Ref<System::String> storeNote;
    bool warnedNoStore;
    bool lastSucceeded;
};
} // namespace Game
