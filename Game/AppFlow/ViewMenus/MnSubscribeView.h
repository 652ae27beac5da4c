#pragma once
// MnSubscribeView: the menu view in which the player puts a first name, a last name and an e-mail
// address on the publisher's mailing list. Submit checks the address, hands the input to the shared
// mailing-list client and reports the outcome: a success notice and the view closes, or an error
// text (already subscribed, or failed) and the view stays.
//
//     view->set_Email("ada@example.org"_s);
//     view->Submit();     // busy with the sending status until the client answers
//
// The mailing-list settings the view copies into the client (apiKey, listId, dataCenter, extraKey,
// extraValue) are empty in the game's content: the installation's settings file fills the client.
#include "Game/DataBinding/MenuViewBase.h"

namespace Game
{
class MnSubscribeView : public MenuViewBase
{
    SCRIPT_CLASS(MnSubscribeView, MenuViewBase);

public:
    Ref<System::String> apiKey;
    Ref<System::String> listId;
    Ref<System::String> dataCenter;
    Ref<System::String> extraKey;
    Ref<System::String> extraValue;

    Ref<System::String> get_FirstName() { return firstName; }
    void set_FirstName(Ref<System::String> value);
    Ref<System::String> get_LastName() { return lastName; }
    void set_LastName(Ref<System::String> value);
    Ref<System::String> get_Email() { return email; }
    void set_Email(Ref<System::String> value);

    void Submit();
    Ref<System::Collections::IEnumerator> SubmitRoutine();
    void OnAnswer(Ref<System::Object> answer);
    // Opens the mailing list's information page (the settings file's "infoPage").
    static void OpenInfoPage();

private:
    Ref<System::String> firstName;
    Ref<System::String> lastName;
    Ref<System::String> email;
};
} // namespace Game
