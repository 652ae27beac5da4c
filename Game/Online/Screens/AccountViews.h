#pragma once
// AccountViews: menu screen 9, the account forms. The player signs in with an e-mail account,
// creates one, sees the account (player id and e-mail), changes the player name and attaches an
// e-mail address to a device-only account. The views check the typed fields, start the backend
// client's account operations behind the loading indicator and report the outcome in a popup.
//
//     navigator->ShowScreen(9, true);      // the account form for an e-mail identity, else register
//     views->Register();                   // name, e-mail (an at sign), password of 8 or more
//     views->ShowLogin(email, ""_s, true); // the client's way back after a refused remembered sign-in
//
// One form shows at a time. No typed text is ever logged or put in a popup: a failure names the
// field. The password fields take the input field's hidden content kind when the views wake. The
// views are the backend client's login form (OnlineServices) while they exist.
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/OnlineServices.h"
#include "ScriptAPI/GameObject.h"

namespace QuellinEngine::UI
{
class Text;
class InputField;
class Selectable;
class Toggle;
} // namespace QuellinEngine::UI

namespace Game
{
class AccountViews : public MenuScreenPanel, public ILoginForm
{
    SCRIPT_CLASS(AccountViews, MenuScreenPanel);

public:
    using Field = Ref<QuellinEngine::UI::InputField>;
    static constexpr int32_t kMinPasswordLength = 8;
    static constexpr int32_t kEmailIdentity = 4;
    static constexpr int32_t kDeviceIdentity = 2;

    Ref<QuellinEngine::GameObject> loginForm;
    Field loginEmail;
    Field loginPassword;
    Ref<QuellinEngine::GameObject> registerForm;
    Field registerName;
    Field registerEmail;
    Field registerPassword;
    Ref<QuellinEngine::UI::Toggle> subscribeToggle;
    Ref<QuellinEngine::GameObject> accountForm;
    Field accountPlayerId;
    Field accountEmail;
    Ref<QuellinEngine::UI::Selectable> changeNameButton;
    Ref<QuellinEngine::GameObject> linkForm;
    Field linkEmail;
    Ref<QuellinEngine::UI::Text> quickStatus;
    Field quickEmail;
    Field quickPassword;
    Ref<QuellinEngine::GameObject> ActiveForm;
    bool SignOutOnClose;
    bool ShowExtras;
    Ref<QuellinEngine::GameObject> extraA;
    Ref<QuellinEngine::GameObject> extraB;
    // Development settings: empty in the game's content, never logged.
    Ref<System::String> presetEmailA;
    Ref<System::String> presetPasswordA;
    Ref<System::String> presetEmailB;
    Ref<System::String> presetPasswordB;
    bool subscribeRemembered;
    Ref<System::String> emailRemembered;
    // Made at the first show: two show the form of the current identity, one closes with a popup.
    Ref<BackendAction> identityAction;
    Ref<BackendAction> identityActionB;
    Ref<BackendAction> closeAction;

    void ctor();
    void Awake();
    void OnDestroy();
    void SetVisible(bool visible, int32_t code) override;
    void ShowForIdentity(int32_t identityFlags);
    void ShowLogin(Ref<System::String> email, Ref<System::String> password, bool signOutOnClose) override;
    void ShowRegister();
    void ShowAccountInfo();
    void ShowLinkForm();
    // The login form opened from a button: the form shown now is the one to return to.
    void OpenLoginForm();
    void OpenLinkForm();
    void ReturnToActiveForm();
    void HideForms();
    void SignIn(bool fromRegisterForm);
    void QuickSignIn();
    void PresetSignInA();
    void PresetSignInB();
    void Register();
    void LinkEmail(Field field);
    void ChangeName(Field field);
    void UpdateNameButton(Field field);
    void SanitizeName(Field field);
    void SignOut();
    void Close();
    // The button that has no operation: it says so in the log.
    void Unavailable();

    // The first failed check of a new account's fields, or null when they pass.
    static Ref<System::String> CheckRegistration(Ref<System::String> name, Ref<System::String> email,
                                                 Ref<System::String> password);

private:
    // Puts `remembered` into an empty field.
    static void Prefill(Field field, Ref<System::String> remembered);
    void RememberActiveForm();
    void Busy(bool shown);
    void Popup(Ref<System::String> term);
    void PresetSignIn(const Ref<System::String>& email, const Ref<System::String>& password);
    static void SetActive(const Ref<QuellinEngine::GameObject>& object, bool active);
    static bool IsActive(const Ref<QuellinEngine::GameObject>& object);
};
} // namespace Game
