#pragma once
// MailingListClient: puts an address on the publisher's mailing list through the list service's
// form posts, and hands the service's JSON answer to a callback. One shared client serves every
// front end (the set-up flow's Subscribe, the subscribe view, the mailing-list form):
//
//     Ref<MailingListClient> client = MailingListClient::GetOrCreate();
//     client->Configure(key, list, dataCentre, extraA, extraB);   // empty values keep the settings
//     client->Subscribe("Ada"_s, "Lovelace"_s, "ada@example.org"_s, callback);
//
// The service's account (API key, list, data centre, the two extras and the address template) is
// configuration of the installation: a JSON settings file, <container>/Library/mailing-list.json,
// read when the client is made. A key of the form "<key>-<dc>" names its data centre. The data
// centre becomes part of the host name of the address and must be letters and digits only.
//
// Every request ends in exactly one callback: the service's answer, or, when the request could not
// be made (no settings, a bad data centre or address template, a failed transfer), an error answer
// of the same shape whose code is -1. An answer reports an error when its "errors" member has at
// least one entry; its "code" member holds the service's codes (214: already subscribed).
// A second subscription before the first answer replaces the first one's callback.
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"

namespace Game
{
using scriptrt::Ref;

class MailingListClient : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MailingListClient, QuellinEngine::CodeBehaviour);

public:
    using Fields = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;
    using AnswerCallback = System::Action1<Ref<System::Object>>;

    static constexpr int32_t kAlreadySubscribed = 214;
    static constexpr int32_t kFailedCode = -1;

    struct Statics
    {
        // The service's address with the data-centre placeholder; from the settings file.
        Ref<System::String> addressTemplate;
        // The web page about the mailing list; from the settings file.
        Ref<System::String> infoPage;
        // When set, the settings are read from this file instead of the container's (tests).
        Ref<System::String> settingsPath;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    Ref<System::String> apiKey;
    Ref<System::String> listId;
    Ref<System::String> dataCenter;
    Ref<System::String> extraA;
    Ref<System::String> extraB;
    bool errorReported;
    bool listListsOnStart;
    Ref<Fields> requestFields;
    Ref<System::String> methodPath;
    Ref<AnswerCallback> callback;

    static Ref<MailingListClient> GetOrCreate();
    // The settings file's path: the container's Library folder, or the one set for tests.
    static Ref<System::String> SettingsPath();
    // Reads the settings file into this client and the address template; false (nothing changed)
    // without a readable file.
    bool LoadSettings();
    // Copies the non-empty values into the client.
    void Configure(Ref<System::String> key, Ref<System::String> list, Ref<System::String> centre,
                   Ref<System::String> first, Ref<System::String> second);

    void Start();
    void Subscribe(Ref<System::String> firstName, Ref<System::String> lastName, Ref<System::String> email,
                   Ref<AnswerCallback> onAnswer);
    // Logs the account's lists (id and name of each).
    void ListLists();
    void LogLists(Ref<System::Object> answer);
    // "<key>-<dc>" becomes the key and its data centre; a key beginning with '-' stays as it is.
    void SplitKey();
    Ref<System::Collections::IEnumerator> RequestRoutine();

    // The request's address for a data centre, null when the data centre or the template is not
    // acceptable (one error logged).
    static Ref<System::String> Address(Ref<System::String> centre, Ref<System::String> method);
    // The answer given when a request could not be made.
    static Ref<System::Object> FailureAnswer(Ref<System::String> reason);
    // The answer's error flag, and its first code (`fallback` without one; a code that is not an
    // integer raises FormatException).
    static bool HasErrors(Ref<System::Object> answer);
    static int32_t FirstCode(Ref<System::Object> answer, int32_t fallback);
    static Ref<System::String> FirstErrorText(Ref<System::Object> answer);

private:
    void Answer(Ref<System::Object> answer);
};
} // namespace Game
