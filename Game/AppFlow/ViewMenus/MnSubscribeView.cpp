#include "Game/AppFlow/ViewMenus/MnSubscribeView.h"

#include "Game/AppFlow/MailingListClient.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void MnSubscribeView::set_FirstName(Ref<String> value)
{
    if (String::Equals(firstName, value))
        return;
    firstName = value;
    OnPropertyChanged("FirstName"_s, value);
}

void MnSubscribeView::set_LastName(Ref<String> value)
{
    if (String::Equals(lastName, value))
        return;
    lastName = value;
    OnPropertyChanged("LastName"_s, value);
}

void MnSubscribeView::set_Email(Ref<String> value)
{
    if (String::Equals(email, value))
        return;
    email = value;
    OnPropertyChanged("Email"_s, value);
}

void MnSubscribeView::Submit()
{
    StartCoroutine(SubmitRoutine());
}

Ref<System::Collections::IEnumerator> MnSubscribeView::SubmitRoutine()
{
    Ref<MnSubscribeView> self(this);
    if (String::IsNullOrEmpty(self->email))
    {
        self->set_ErrorMessage(ViewMenuTexts::Term(ViewMenuTexts::SubscribeNoAddress));
        co_return;
    }
    if (self->lastName == nullptr)
        self->lastName = String::Empty();
    if (self->firstName == nullptr)
        self->firstName = String::Empty();
    self->set_IsBusy(true);
    self->set_StatusText(ViewMenuTexts::Term(ViewMenuTexts::SubscribeSending));
    MenuLine("view subscribe: " + Utf8(self->email));
    Ref<MailingListClient> client = MailingListClient::GetOrCreate();
    client->Configure(self->apiKey, self->listId, self->dataCenter, self->extraKey, self->extraValue);
    client->Subscribe(self->firstName, self->lastName, self->email,
                      scriptrt::Bind<&MnSubscribeView::OnAnswer>(self.get()));
}

void MnSubscribeView::OnAnswer(Ref<System::Object> answer)
{
    if (!MailingListClient::HasErrors(answer))
    {
        MenuLine("view subscribed");
        NoticeMessage::Success(ViewMenuTexts::Term(ViewMenuTexts::SubscribeThanks));
        set_IsBusy(false);
        Close();
        return;
    }
    const bool already = String::Equals(MailingListClient::FirstErrorText(answer), "214"_s);
    MenuLine(already ? "view subscribe: already on the list" : "view subscribe: failed");
    set_ErrorMessage(ViewMenuTexts::Term(already ? ViewMenuTexts::SubscribeAlready : ViewMenuTexts::SubscribeFailed));
    set_IsBusy(false);
}

void MnSubscribeView::OpenInfoPage()
{
    MailingListClient::GetOrCreate();
    Ref<String> page = MailingListClient::S().infoPage;
    if (String::IsNullOrEmpty(page))
    {
        QuellinEngine::Debug::LogWarning("The mailing list has no information page in its settings"_s);
        return;
    }
    QuellinEngine::Application::OpenURL(page);
}
} // namespace Game

SCRIPT_REFLECT(Game::MnSubscribeView, "Game", SCRIPT_FIELD(apiKey), SCRIPT_FIELD(listId), SCRIPT_FIELD(dataCenter),
               SCRIPT_FIELD(extraKey), SCRIPT_FIELD(extraValue), SCRIPT_PRIVATE_FIELD(firstName),
               SCRIPT_PRIVATE_FIELD(lastName), SCRIPT_PRIVATE_FIELD(email), SCRIPT_PROPERTY(FirstName),
               SCRIPT_PROPERTY(LastName), SCRIPT_PROPERTY(Email), SCRIPT_METHOD(Submit), SCRIPT_METHOD(SubmitRoutine),
               SCRIPT_METHOD(OnAnswer), SCRIPT_METHOD(OpenInfoPage));
