#include "Game/Online/Screens/AccountViews.h"

#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/Screens/OnlineScreenServices.h"
#include "Game/Widgets/LoadingIndicator.h"
#include "ScriptAPI/Debug.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using QuellinEngine::UI::InputContentKind;
using System::String;

namespace
{
bool Empty(const Ref<String>& text)
{
    return text == nullptr || text->get_Length() == 0;
}

Ref<String> TextOf(const AccountViews::Field& field)
{
    return field != nullptr ? field->get_text() : nullptr;
}

void Put(const AccountViews::Field& field, const Ref<String>& text)
{
    if (field != nullptr)
        field->set_text(text != nullptr ? text : String::Empty());
}

Ref<IAccountBackend> Accounts()
{
    return OnlineScreenServices::Accounts();
}

bool Alive(const QuellinEngine::Object* object)
{
    return object != nullptr && QuellinEngine::Object::ScriptIsAlive(object);
}
} // namespace

void AccountViews::ctor()
{
    MenuScreenPanel::ctor();
    screenCode = 9;
}

void AccountViews::SetActive(const Ref<GameObject>& object, bool active)
{
    if (object != nullptr)
        object->SetActive(active);
}

bool AccountViews::IsActive(const Ref<GameObject>& object)
{
    return object != nullptr && object->get_activeSelf();
}

void AccountViews::Awake()
{
    for (const Field& password : {loginPassword, registerPassword, quickPassword})
        if (password != nullptr && password->get_contentKind() != InputContentKind::Hidden)
            password->set_contentKind(InputContentKind::Hidden);
    OnlineServices::S().login = Ref<ILoginForm>(this);
}

void AccountViews::OnDestroy()
{
    if (OnlineServices::S().login.object() == static_cast<System::Object*>(this))
        OnlineServices::S().login = nullptr;
}

void AccountViews::Busy(bool shown)
{
    LoadingIndicator::get_Instance()->Show(shown, true);
}

void AccountViews::Popup(Ref<String> term)
{
    PopupPanel::get_Instance()->Show(true, OnlineScreenTerms::Translate(term), true);
}

void AccountViews::SetVisible(bool visible, int32_t code)
{
    MenuScreenPanel::SetVisible(visible, code);
    if (!visible)
    {
        if (PlatformFlags::get_Instance()->IsVrBuild())
            MenuNavigator::get_Instance()->SetPanelPosition(false, nullptr);
        return;
    }
    if (identityAction == nullptr)
    {
        Ref<AccountViews> self(this);
        identityAction = scriptrt::Lambda([self]() { self->ShowForIdentity(Accounts()->get_IdentityFlags()); });
        identityActionB = scriptrt::Lambda([self]() { self->ShowForIdentity(Accounts()->get_IdentityFlags()); });
        // Said on the screen the player is taken back to: a message belongs to the screen shown.
        closeAction = scriptrt::Lambda([self]() {
            self->Close();
            self->Popup(OnlineScreenTerms::AccountClosed());
        });
    }
    Ref<IAccountBackend> accounts = Accounts();
    if (!accounts->get_HasInternet())
    {
        Close();
        Popup(OnlineScreenTerms::NoConnection());
        return;
    }
    if (accounts->get_IsSignedIn())
        ShowForIdentity(accounts->get_IdentityFlags());
    else
        ShowRegister();
    SetActive(extraA, ShowExtras);
    SetActive(extraB, ShowExtras);
}

void AccountViews::ShowForIdentity(int32_t identityFlags)
{
    HideForms();
    if ((identityFlags & kEmailIdentity) != 0)
        ShowAccountInfo();
    else if ((identityFlags & kDeviceIdentity) != 0)
        ShowRegister();
    else
        Close();
}

void AccountViews::HideForms()
{
    SetActive(accountForm, false);
    SetActive(registerForm, false);
    SetActive(linkForm, false);
    SetActive(loginForm, false);
}

void AccountViews::ShowRegister()
{
    HideForms();
    if (registerForm == nullptr)
    {
        Close();
        return;
    }
    registerForm->SetActive(true);
    // A remembered account starts the form; what was typed since stays.
    Ref<IAccountBackend> accounts = Accounts();
    Prefill(registerName, accounts->get_RememberedName());
    Prefill(registerEmail, accounts->get_RememberedEmail());
}

void AccountViews::Prefill(Field field, Ref<String> remembered)
{
    if (field != nullptr && Empty(TextOf(field)) && !Empty(remembered))
        Put(field, remembered);
}

void AccountViews::ShowAccountInfo()
{
    HideForms();
    if (accountForm == nullptr)
    {
        Debug::LogError("The account views have no account form"_s);
        Close();
        return;
    }
    accountForm->SetActive(true);
    Ref<IAccountBackend> accounts = Accounts();
    Put(accountEmail, accounts->get_AccountEmail());
    Put(accountPlayerId, accounts->get_PlayerId());
    UpdateNameButton(accountPlayerId);
}

void AccountViews::ShowLogin(Ref<String> email, Ref<String> password, bool signOutOnClose)
{
    HideForms();
    if (loginEmail == nullptr)
    {
        Debug::LogError("The account views' login form has no e-mail field"_s);
        return;
    }
    SetActive(loginForm, true);
    if (!Empty(email))
        Put(loginEmail, email);
    if (!Empty(password))
        Put(loginPassword, password);
    // Opened from a button, the form starts from the remembered account.
    Ref<IAccountBackend> accounts = Accounts();
    Prefill(loginEmail, accounts->get_RememberedEmail());
    Prefill(loginPassword, accounts->get_RememberedPassword());
    SignOutOnClose = signOutOnClose;
}

void AccountViews::ShowLinkForm()
{
    if (linkForm != nullptr)
    {
        linkForm->SetActive(true);
        return;
    }
    HideForms();
    ShowRegister();
}

void AccountViews::RememberActiveForm()
{
    for (const Ref<GameObject>& form : {registerForm, loginForm, accountForm, linkForm})
        if (IsActive(form))
        {
            ActiveForm = form;
            return;
        }
    ActiveForm = nullptr;
}

void AccountViews::OpenLoginForm()
{
    RememberActiveForm();
    ShowLogin(nullptr, nullptr, SignOutOnClose);
}

void AccountViews::OpenLinkForm()
{
    RememberActiveForm();
    ShowLinkForm();
}

void AccountViews::ReturnToActiveForm()
{
    HideForms();
    if (ActiveForm == nullptr || !Alive(ActiveForm.get()))
    {
        Close();
        return;
    }
    ActiveForm->SetActive(true);
}

void AccountViews::SignIn(bool fromRegisterForm)
{
    Ref<String> email = TextOf(fromRegisterForm ? registerEmail : loginEmail);
    Ref<String> password = TextOf(fromRegisterForm ? registerPassword : loginPassword);
    Ref<AccountViews> self(this);
    Accounts()->SignInWithEmail(email, password, scriptrt::Lambda([self]() {
                                    self->Busy(false);
                                    self->SignOutOnClose = false;
                                    self->Close();
                                }),
                                scriptrt::Lambda([self]() {
                                    self->Busy(false);
                                    Accounts()->ForgetPassword();
                                    self->Popup(OnlineScreenTerms::SignInFailed());
                                }));
    Busy(true);
}

void AccountViews::QuickSignIn()
{
    Ref<AccountViews> self(this);
    Accounts()->SignInWithEmail(TextOf(quickEmail), TextOf(quickPassword), scriptrt::Lambda([self]() {
                                    self->Busy(false);
                                    MenuNavigator::get_Instance()->ShowScreen(10, false, true);
                                }),
                                scriptrt::Lambda([self]() {
                                    self->Busy(false);
                                    self->Popup(OnlineScreenTerms::SignInFailed());
                                }));
    Busy(true);
}

void AccountViews::PresetSignIn(const Ref<String>& email, const Ref<String>& password)
{
    Put(quickEmail, email);
    Put(quickPassword, password);
    if (quickStatus != nullptr)
        quickStatus->set_text(OnlineScreenTerms::QuickSignInStatus());
    QuickSignIn();
}

void AccountViews::PresetSignInA()
{
    PresetSignIn(presetEmailA, presetPasswordA);
}

void AccountViews::PresetSignInB()
{
    PresetSignIn(presetEmailB, presetPasswordB);
}

Ref<String> AccountViews::CheckRegistration(Ref<String> name, Ref<String> email, Ref<String> password)
{
    if (Empty(name))
        return OnlineScreenTerms::NameMissing();
    if (Empty(email) || email->IndexOf(u'@') < 0)
        return OnlineScreenTerms::EmailInvalid();
    if (Empty(password) || password->get_Length() < kMinPasswordLength)
        return OnlineScreenTerms::PasswordTooShort();
    return nullptr;
}

void AccountViews::Register()
{
    Ref<String> name = TextOf(registerName);
    Ref<String> email = TextOf(registerEmail);
    Ref<String> password = TextOf(registerPassword);
    if (Ref<String> failed = CheckRegistration(name, email, password))
    {
        Popup(failed);
        return;
    }
    // The form is right now: a message about what was wrong with it no longer holds.
    PopupPanel::ClearLive();
    subscribeRemembered = subscribeToggle != nullptr && subscribeToggle->get_isOn();
    emailRemembered = email;
    Ref<AccountViews> self(this);
    Accounts()->CreateAccount(name, email, password, scriptrt::Lambda([self]() {
                                  self->Busy(false);
                                  self->Close();
                                  Put(self->accountEmail, self->emailRemembered);
                                  Put(self->accountPlayerId, Accounts()->get_PlayerId());
                                  if (self->subscribeRemembered)
                                      Debug::LogWarning(
                                          "The mailing-list subscription is not available in this build"_s);
                              }),
                              scriptrt::Lambda([self]() {
                                  self->Busy(false);
                                  self->Popup(OnlineScreenTerms::RegisterFailed());
                              }));
    Busy(true);
}

void AccountViews::LinkEmail(Field field)
{
    Ref<String> email = TextOf(field);
    if (Empty(email))
    {
        Popup(OnlineScreenTerms::EnterEmail());
        return;
    }
    Ref<AccountViews> self(this);
    Accounts()->LinkEmail(email, scriptrt::Lambda([self]() {
                              self->Busy(false);
                              self->ShowLogin(Accounts()->get_AccountEmail(), nullptr, false);
                              self->Popup(OnlineScreenTerms::PleaseSignIn());
                          }),
                          scriptrt::Lambda([self]() {
                              self->Busy(false);
                              self->Popup(OnlineScreenTerms::LinkFailed());
                          }));
    Popup(OnlineScreenTerms::LinkRequestSent());
    Busy(true);
}

void AccountViews::ChangeName(Field field)
{
    Ref<String> name = TextOf(field);
    Ref<AccountViews> self(this);
    Accounts()->ChangeName(
        name, scriptrt::Lambda([self]() {
            self->Busy(false);
            Ref<String> now = Accounts()->get_PlayerId();
            Put(self->accountPlayerId, now);
            PopupPanel::get_Instance()->Show(
                true, String::Concat(OnlineScreenTerms::Translate(OnlineScreenTerms::NameChanged()), now), true);
            if (self->changeNameButton != nullptr)
                self->changeNameButton->set_interactable(false);
        }),
        scriptrt::Lambda([self]() {
            self->Busy(false);
            self->Popup(OnlineScreenTerms::NameRefused());
            if (IsActive(self->accountForm))
                Put(self->accountPlayerId, Accounts()->get_PlayerId());
        }),
        scriptrt::Lambda([self]() {
            self->Busy(false);
            self->Popup(OnlineScreenTerms::SessionInvalid());
        }));
    Busy(true);
}

void AccountViews::UpdateNameButton(Field field)
{
    if (changeNameButton == nullptr)
        return;
    Ref<String> current = BackendClient::MakeNameSafe(Accounts()->get_PlayerId());
    changeNameButton->set_interactable(!String::Equals(TextOf(field), current));
}

void AccountViews::SanitizeName(Field field)
{
    if (field == nullptr)
        return;
    Ref<String> safe = BackendClient::MakeNameSafe(BackendClient::MakeKeySafe(field->get_text()));
    if (!String::Equals(safe, field->get_text()))
        field->set_text(safe);
}

void AccountViews::SignOut()
{
    Accounts()->SignOut();
    SignOutOnClose = false;
}

void AccountViews::Close()
{
    if (SignOutOnClose)
        SignOut();
    MenuNavigator::get_Instance()->Back();
}

void AccountViews::Unavailable()
{
    Debug::LogError("This account operation is not available"_s);
}
} // namespace Game

SCRIPT_REFLECT(Game::AccountViews, "Game", SCRIPT_FIELD(loginForm), SCRIPT_FIELD(loginEmail),
               SCRIPT_FIELD(loginPassword), SCRIPT_FIELD(registerForm), SCRIPT_FIELD(registerName),
               SCRIPT_FIELD(registerEmail), SCRIPT_FIELD(registerPassword), SCRIPT_FIELD(subscribeToggle),
               SCRIPT_FIELD(accountForm), SCRIPT_FIELD(accountPlayerId), SCRIPT_FIELD(accountEmail),
               SCRIPT_FIELD(changeNameButton), SCRIPT_FIELD(linkForm), SCRIPT_FIELD(linkEmail),
               SCRIPT_FIELD(quickStatus), SCRIPT_FIELD(quickEmail), SCRIPT_FIELD(quickPassword),
               SCRIPT_FIELD(ActiveForm), SCRIPT_FIELD(SignOutOnClose), SCRIPT_FIELD(ShowExtras), SCRIPT_FIELD(extraA),
               SCRIPT_FIELD(extraB), SCRIPT_FIELD(presetEmailA), SCRIPT_FIELD(presetPasswordA),
               SCRIPT_FIELD(presetEmailB), SCRIPT_FIELD(presetPasswordB), SCRIPT_FIELD(subscribeRemembered),
               SCRIPT_FIELD(emailRemembered), SCRIPT_FIELD(identityAction), SCRIPT_FIELD(identityActionB),
               SCRIPT_FIELD(closeAction), SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(SetVisible),
               SCRIPT_METHOD(ShowForIdentity), SCRIPT_METHOD(ShowLogin), SCRIPT_METHOD(ShowRegister),
               SCRIPT_METHOD(ShowAccountInfo), SCRIPT_METHOD(ShowLinkForm), SCRIPT_METHOD(OpenLoginForm),
               SCRIPT_METHOD(OpenLinkForm), SCRIPT_METHOD(ReturnToActiveForm), SCRIPT_METHOD(HideForms),
               SCRIPT_METHOD(SignIn), SCRIPT_METHOD(QuickSignIn), SCRIPT_METHOD(PresetSignInA),
               SCRIPT_METHOD(PresetSignInB), SCRIPT_METHOD(Register), SCRIPT_METHOD(LinkEmail),
               SCRIPT_METHOD(ChangeName), SCRIPT_METHOD(UpdateNameButton), SCRIPT_METHOD(SanitizeName),
               SCRIPT_METHOD(SignOut), SCRIPT_METHOD(Close), SCRIPT_METHOD(Unavailable),
               SCRIPT_METHOD(CheckRegistration), SCRIPT_IMPLEMENTS(Game::ILoginForm));
