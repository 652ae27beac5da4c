#pragma once
// MailingListForm: a self-contained immediate-mode form for the mailing list: three rows (first
// name, last name, e-mail) and a button in a box at the middle of the screen. A press checks the
// fields and subscribes through the shared mailing-list client; every message (subscribing,
// invalid fields, thanks, already subscribed, failed) replaces the form for 3 seconds. After a
// success the form stays away, or the scene `sceneAfterSuccess` loads when one is named.
//
//     form->values->set_Item("email"_s, "ada@example.org"_s); ...
//     form->Press();      // what the button does
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class MailingListForm : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MailingListForm, QuellinEngine::CodeBehaviour);

public:
    using Values = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;
    static constexpr float kMessageSeconds = 3.0f;

    void ctor();

    Ref<System::String> apiKey;
    Ref<System::String> listId;
    Ref<System::String> dataCenter;
    Ref<System::String> extraA;
    Ref<System::String> extraB;
    Ref<System::String> sceneAfterSuccess;
    Ref<System::String> title;
    bool showForm;
    bool showMessage;
    Ref<Values> values;
    Ref<System::String> message;
    // Whether the message shown now loads `sceneAfterSuccess` when it ends.
    bool followUpLoadsScene;
    // Counts the messages shown, so an older message's end does not cut a newer one short.
    int32_t messageNumber;

    void OnGUI();
    // The button: subscribes with valid fields, otherwise shows the invalid-fields message.
    void Press();
    bool FieldsValid();
    void ShowMessage(Ref<System::String> text, bool thenLoadScene);
    Ref<System::Collections::IEnumerator> MessageRoutine(int32_t number);
    void OnAnswer(Ref<System::Object> answer);

    // The value of a field, the empty text when it has none.
    Ref<System::String> Value(Ref<System::String> key);
};
} // namespace Game
