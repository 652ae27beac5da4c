#include "Game/AppFlow/ViewMenus/MnAuthenticateView.h"

#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/ViewMenus/MnSubscribeView.h"
#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "Game/DataBinding/FrameworkUtility.h"
#include "Game/DataBinding/LevelService.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::PlayerPrefs;
using System::String;

namespace
{
Ref<String> Text(Ref<String> value)
{
    return value == nullptr ? String::Empty() : value;
}
} // namespace

void MnAuthenticateView::ctor()
{
    rememberMe = true;
    subscribeAfterRegister = true;
    userName = String::Empty();
    password = String::Empty();
    email = String::Empty();
    storeNote = String::Empty();
    accountOption = 1;
}

void MnAuthenticateView::set_RememberMe(bool value)
{
    if (value == rememberMe)
        return;
    rememberMe = value;
    OnPropertyChanged("RememberMe"_s, scriptrt::Box(value));
}

void MnAuthenticateView::set_SubscribeAfterRegister(bool value)
{
    if (value == subscribeAfterRegister)
        return;
    subscribeAfterRegister = value;
    OnPropertyChanged("SubscribeAfterRegister"_s, scriptrt::Box(value));
}

void MnAuthenticateView::SetField(Ref<String>& field, Ref<String> value, Ref<String> name)
{
    value = Text(value);
    if (String::Equals(field, value))
        return;
    field = value;
    OnPropertyChanged(name, value);
}

void MnAuthenticateView::set_UserName(Ref<String> value)
{
    SetField(userName, value, "UserName"_s);
}

void MnAuthenticateView::set_Password(Ref<String> value)
{
    SetField(password, value, "Password"_s);
}

void MnAuthenticateView::set_Email(Ref<String> value)
{
    SetField(email, value, "Email"_s);
}

void MnAuthenticateView::set_StoreNote(Ref<String> value)
{
    SetField(storeNote, value, "StoreNote"_s);
}

void MnAuthenticateView::set_AccountOption(int32_t value)
{
    if (value == accountOption)
        return;
    accountOption = value;
    OnPropertyChanged("AccountOption"_s, scriptrt::Box(value));
}

void MnAuthenticateView::set_IsOptionAvailable(bool value)
{
    if (value == isOptionAvailable)
        return;
    isOptionAvailable = value;
    OnPropertyChanged("IsOptionAvailable"_s, scriptrt::Box(value));
}

// ---- Fields ----

void MnAuthenticateView::LoadFields()
{
    Ref<ICredentialStore> store = OnlineServices::S().credentials;
    // Without a store that keeps them, what was typed in this run stays for the rest of it.
    const bool remembering = store != nullptr && !warnedNoStore;
    if (remembering)
        set_UserName(store->Get(UserNameKey()));
    set_AccountOption(PlayerPrefs::GetInt(AccountOptionKey(), 1));
    if (remembering)
        set_Password(store->Get(PasswordKey()));
    set_RememberMe(FrameworkUtility::GetBool(RememberMeKey(), true));
    set_SubscribeAfterRegister(FrameworkUtility::GetBool(SubscribeKey(), true));
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    set_IsOptionAvailable(state != nullptr && state->authOptionAvailable);
    // Said on the form itself, before anything is typed: a notice over the form would hide it.
    set_StoreNote(remembering ? String::Empty() : ViewMenuTexts::Term(ViewMenuTexts::AuthNoStore));
}

void MnAuthenticateView::ForgetSecrets()
{
    if (Ref<ICredentialStore> store = OnlineServices::S().credentials)
    {
        store->Delete(UserNameKey());
        store->Delete(PasswordKey());
        store->Delete(EmailKey());
    }
}

void MnAuthenticateView::SaveFields()
{
    if (rememberMe)
    {
        Ref<ICredentialStore> store = OnlineServices::S().credentials;
        const bool kept = store != nullptr && store->Set(UserNameKey(), userName) &&
                          store->Set(PasswordKey(), password) && store->Set(EmailKey(), email);
        if (!kept)
        {
            // Half an account is worse than none: what did get stored goes again.
            ForgetSecrets();
            if (!warnedNoStore)
                QuellinEngine::Debug::LogWarning(
                    "[menu] no secure store answers: the account is not remembered on this machine"_s);
            warnedNoStore = true;
            set_StoreNote(ViewMenuTexts::Term(ViewMenuTexts::AuthNoStore));
        }
        PlayerPrefs::SetInt(AccountOptionKey(), accountOption);
        FrameworkUtility::SetBool(RememberMeKey(), rememberMe);
        FrameworkUtility::SetBool(SubscribeKey(), subscribeAfterRegister);
    }
    else
    {
        ForgetSecrets();
        PlayerPrefs::DeleteKey(AccountOptionKey());
        PlayerPrefs::DeleteKey(RememberMeKey());
        PlayerPrefs::DeleteKey(SubscribeKey());
    }
    PlayerPrefs::Save();
    if (Ref<INetworkService> network = ServiceContainer::Resolve<INetworkService>())
        network->SetRegion(accountOption);
}

void MnAuthenticateView::OnShow()
{
    LoadFields();
    if (QuellinEngine::Application::get_internetReachability() == QuellinEngine::NetworkReachability::NotReachable)
    {
        NoticeMessage::Error(ViewMenuTexts::Term(ViewMenuTexts::AuthNoConnection));
        Close();
    }
    set_Email(String::Empty());
}

void MnAuthenticateView::OnHide()
{
    SaveFields();
}

// ---- Commands ----

MnAuthenticateView::IEnumerator MnAuthenticateView::Run(Ref<ServiceResult> result, bool quiet)
{
    Ref<MnAuthenticateView> self(this);
    self->lastSucceeded = false;
    if (!quiet)
        self->set_IsBusy(true);
    if (result != nullptr)
        co_yield result->Wait();
    self->set_IsBusy(false);
    if (result == nullptr)
    {
        self->set_ErrorMessage("There is no account service."_s);
        co_return;
    }
    if (result->get_Failed())
    {
        self->set_ErrorMessage(result->get_Message());
        co_return;
    }
    self->lastSucceeded = true;
}

void MnAuthenticateView::LoginCommand()
{
    StartCoroutine(LoginRoutine());
}

MnAuthenticateView::IEnumerator MnAuthenticateView::LoginRoutine()
{
    Ref<MnAuthenticateView> self(this);
    Ref<IAccountService> account = self->AccountService;
    if (account != nullptr)
    {
        account->set_UserName(self->userName);
        account->set_Password(self->password);
    }
    MenuLine("view account: login " + Utf8(self->userName));
    co_yield self->Run(account != nullptr ? account->Login() : nullptr, false);
    if (self->lastSucceeded)
        self->Close();
}

void MnAuthenticateView::RegisterCommand()
{
    StartCoroutine(RegisterRoutine());
}

MnAuthenticateView::IEnumerator MnAuthenticateView::RegisterRoutine()
{
    Ref<MnAuthenticateView> self(this);
    Ref<IAccountService> account = self->AccountService;
    if (account != nullptr)
    {
        account->set_UserName(self->userName);
        account->set_Password(self->password);
        account->set_Email(self->email);
    }
    MenuLine("view account: register " + Utf8(self->userName));
    co_yield self->Run(account != nullptr ? account->Register() : nullptr, false);
    if (!self->lastSucceeded)
        co_return;
    if (self->subscribeAfterRegister)
        if (Ref<MnSubscribeView> subscribe = ServiceContainer::Resolve<MnSubscribeView>())
        {
            subscribe->set_Email(self->email);
            subscribe->set_FirstName(self->userName);
            self->StartCoroutine(subscribe->SubmitRoutine());
        }
    self->Close();
}

void MnAuthenticateView::ResetPasswordCommand()
{
    StartCoroutine(ResetPasswordRoutine());
}

MnAuthenticateView::IEnumerator MnAuthenticateView::ResetPasswordRoutine()
{
    Ref<MnAuthenticateView> self(this);
    Ref<IAccountService> account = self->AccountService;
    co_yield self->Run(account != nullptr ? account->RequestPasswordReset(self->email) : nullptr, false);
}

void MnAuthenticateView::RefreshAccountCommand()
{
    StartCoroutine(RefreshAccountRoutine());
}

MnAuthenticateView::IEnumerator MnAuthenticateView::RefreshAccountRoutine()
{
    Ref<MnAuthenticateView> self(this);
    Ref<IAccountService> account = self->AccountService;
    co_yield self->Run(account != nullptr ? account->RefreshAccount() : nullptr, true);
}

void MnAuthenticateView::LogoutCommand()
{
    if (AccountService != nullptr)
        AccountService->Logout();
    MenuLine("view account: logout");
    Close();
}
} // namespace Game

SCRIPT_REFLECT(Game::MnAuthenticateView, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Views/MnAuthenticateView"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(AccountService, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_PRIVATE_FIELD(rememberMe), SCRIPT_PRIVATE_FIELD(subscribeAfterRegister),
               SCRIPT_PRIVATE_FIELD(userName), SCRIPT_PRIVATE_FIELD(password), SCRIPT_PRIVATE_FIELD(email),
               SCRIPT_PRIVATE_FIELD(accountOption), SCRIPT_PRIVATE_FIELD(isOptionAvailable),
               SCRIPT_PRIVATE_FIELD(warnedNoStore), SCRIPT_PRIVATE_FIELD(lastSucceeded), SCRIPT_PROPERTY(RememberMe),
               SCRIPT_PROPERTY(SubscribeAfterRegister), SCRIPT_PROPERTY(UserName), SCRIPT_PROPERTY(Password),
               SCRIPT_PROPERTY(Email), SCRIPT_PROPERTY(AccountOption), SCRIPT_PROPERTY(IsOptionAvailable),
               SCRIPT_PROPERTY(StoreNote), SCRIPT_PRIVATE_FIELD(storeNote), SCRIPT_METHOD(OnShow),
               SCRIPT_METHOD(OnHide), SCRIPT_METHOD(LoadFields), SCRIPT_METHOD(SaveFields), SCRIPT_METHOD(LoginCommand),
               SCRIPT_METHOD(RegisterCommand), SCRIPT_METHOD(ResetPasswordCommand),
               SCRIPT_METHOD(RefreshAccountCommand), SCRIPT_METHOD(LogoutCommand), SCRIPT_METHOD(LoginRoutine),
               SCRIPT_METHOD(RegisterRoutine), SCRIPT_METHOD(ResetPasswordRoutine),
               SCRIPT_METHOD(RefreshAccountRoutine));
