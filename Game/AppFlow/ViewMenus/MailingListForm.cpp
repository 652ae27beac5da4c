#include "Game/AppFlow/ViewMenus/MailingListForm.h"

#include "Game/AppFlow/MailingListClient.h"
#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GUILayout;
using QuellinEngine::Rect;
using QuellinEngine::Screen;
using System::String;

namespace
{
constexpr const char* kFirstNameKey = "firstName";
constexpr const char* kLastNameKey = "lastName";
constexpr const char* kEmailKey = "email";

Ref<String> Key(const char* key)
{
    return String::FromUTF8(key);
}
} // namespace

void MailingListForm::ctor()
{
    title = "Join the mailing list"_s;
    sceneAfterSuccess = String::Empty();
    message = String::Empty();
    showForm = true;
    values = Values::New();
}

Ref<String> MailingListForm::Value(Ref<String> key)
{
    if (values == nullptr || !values->ContainsKey(key) || values->get_Item(key) == nullptr)
        return String::Empty();
    return values->get_Item(key);
}

void MailingListForm::OnGUI()
{
    const float width = float(Screen::get_width());
    const float height = float(Screen::get_height());
    if (showForm)
    {
        GUILayout::BeginArea(Rect(width * 0.25f, height * 0.25f, width * 0.5f, height * 0.25f));
        GUILayout::Box(title);
        const char* keys[] = {kFirstNameKey, kLastNameKey, kEmailKey};
        const char* labels[] = {"First name", "Last name", "E-mail"};
        for (int i = 0; i < 3; ++i)
        {
            GUILayout::FlexibleSpace();
            GUILayout::BeginHorizontal();
            GUILayout::Label(String::FromUTF8(labels[i]), GUILayout::Options({GUILayout::Width(width * 0.2f)}));
            values->set_Item(Key(keys[i]), GUILayout::TextField(Value(Key(keys[i]))));
            GUILayout::EndHorizontal();
        }
        GUILayout::FlexibleSpace();
        if (GUILayout::Button("Subscribe"_s))
            Press();
        GUILayout::EndArea();
    }
    if (showMessage)
    {
        GUILayout::BeginArea(Rect(width * 0.3f, height * 0.2f, width * 0.4f, height * 0.2f));
        GUILayout::Label(message);
        GUILayout::EndArea();
    }
}

bool MailingListForm::FieldsValid()
{
    if (values == nullptr || !values->ContainsKey(Key(kFirstNameKey)) || !values->ContainsKey(Key(kLastNameKey)) ||
        !values->ContainsKey(Key(kEmailKey)))
        return false;
    Ref<String> email = Value(Key(kEmailKey));
    return email->IndexOf(u'@') > 0 && !String::IsNullOrEmpty(Value(Key(kFirstNameKey))) &&
           !String::IsNullOrEmpty(Value(Key(kLastNameKey)));
}

void MailingListForm::Press()
{
    if (!FieldsValid())
    {
        ShowMessage(ViewMenuTexts::Text(ViewMenuTexts::FormInvalid), false);
        return;
    }
    ShowMessage(ViewMenuTexts::Text(ViewMenuTexts::FormSubscribing), false);
    Ref<MailingListClient> client = MailingListClient::GetOrCreate();
    client->Configure(apiKey, listId, dataCenter, extraA, extraB);
    client->Subscribe(Value(Key(kFirstNameKey)), Value(Key(kLastNameKey)), Value(Key(kEmailKey)),
                      scriptrt::Bind<&MailingListForm::OnAnswer>(this));
}

void MailingListForm::ShowMessage(Ref<String> text, bool thenLoadScene)
{
    message = text;
    showForm = false;
    showMessage = true;
    followUpLoadsScene = thenLoadScene;
    StartCoroutine(MessageRoutine(++messageNumber));
}

Ref<System::Collections::IEnumerator> MailingListForm::MessageRoutine(int32_t number)
{
    Ref<MailingListForm> self(this);
    co_yield QuellinEngine::WaitForSeconds::New(kMessageSeconds);
    if (self->messageNumber != number)
        co_return; // a newer message runs its own time
    const bool success = self->followUpLoadsScene;
    self->showForm = true;
    self->showMessage = false;
    self->message = String::Empty();
    if (!success)
        co_return;
    // After a success the form stays away; a named scene follows.
    self->showForm = false;
    if (!String::IsNullOrEmpty(self->sceneAfterSuccess))
        QuellinEngine::SceneManagement::SceneManager::LoadScene(self->sceneAfterSuccess);
}

void MailingListForm::OnAnswer(Ref<System::Object> answer)
{
    if (!MailingListClient::HasErrors(answer))
    {
        showForm = false;
        ShowMessage(ViewMenuTexts::Text(ViewMenuTexts::FormThanks), true);
        return;
    }
    const bool already =
        MailingListClient::FirstCode(answer, MailingListClient::kFailedCode) == MailingListClient::kAlreadySubscribed;
    ShowMessage(ViewMenuTexts::Text(already ? ViewMenuTexts::FormAlready : ViewMenuTexts::FormError), false);
}
} // namespace Game

SCRIPT_REFLECT(Game::MailingListForm, "Game", SCRIPT_FIELD(apiKey), SCRIPT_FIELD(listId), SCRIPT_FIELD(dataCenter),
               SCRIPT_FIELD(extraA), SCRIPT_FIELD(extraB), SCRIPT_FIELD(sceneAfterSuccess), SCRIPT_FIELD(title),
               SCRIPT_FIELD(showForm), SCRIPT_FIELD(showMessage), SCRIPT_FIELD(values), SCRIPT_FIELD(message),
               SCRIPT_FIELD(followUpLoadsScene), SCRIPT_FIELD(messageNumber), SCRIPT_METHOD(ctor), SCRIPT_METHOD(OnGUI),
               SCRIPT_METHOD(Press), SCRIPT_METHOD(FieldsValid), SCRIPT_METHOD(ShowMessage),
               SCRIPT_METHOD(MessageRoutine), SCRIPT_METHOD(OnAnswer), SCRIPT_METHOD(Value));
