// The mailing list against a loopback service: the key and its data centre, the request's form
// fields in order, the answers 214 and 230 and a success through the subscribe view and the set-up
// flow's Subscribe, a refused connection and missing settings answered as failures, a data centre
// that is not letters and digits refused before any request, and the stand-alone form's checks
// and 3-second messages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Game/AppFlow/MailingListClient.h"
#include "Game/AppFlow/ViewMenus/MailingListForm.h"
#include "Game/AppFlow/ViewMenus/MnSubscribeView.h"
#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"
#include "Game/Toolkit/JsonCodec.h"
#include "Tests/Support/LogRecorder.h"
#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "scriptrt/Delegate.h"

namespace
{
using Game::MailingListClient;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using Strings = std::vector<std::string>;

std::string UrlDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size())
        {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// The body's fields as "key=value", in order.
Strings FormFields(const std::string& body)
{
    Strings fields;
    size_t start = 0;
    while (start <= body.size())
    {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        fields.push_back(UrlDecode(pair.substr(0, eq)) + "=" + UrlDecode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

std::string Response(const std::string& json)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
           "\r\nConnection: close\r\n\r\n" + json;
}

class MailingListTest : public ViewMenuTest::ViewMenuScene
{
protected:
    void SetUp() override
    {
        ViewMenuScene::SetUp();
        SetWebRequestShellLink(QUELLIN_WEB_REQUEST_SHELL_LINK);
        settings = std::filesystem::temp_directory_path() /
                   ("quellin-viewmenus-mailing-" + std::to_string(::getpid()) + ".json");
        MailingListClient::S().settingsPath = System::String::FromUTF8(settings.string());
        // The service answers by the address: "taken" is on the list already, "refused" gets 230.
        for (const char* centre : {"us7", "eu1"})
            server.setHandler(std::string("/dc-") + centre + "/lists/subscribe.json",
                              [](const LoopbackHttpServer::Request& request) {
                                  if (request.body.find("taken") != std::string::npos)
                                      return Response(R"({"errors":["214"],"code":[214]})");
                                  if (request.body.find("refused") != std::string::npos)
                                      return Response(R"({"errors":["230"],"code":[230]})");
                                  return Response(R"({"id":"a1b2","errors":[]})");
                              });
        Answers().clear();
    }
    void TearDown() override
    {
        MailingListClient::S().settingsPath = nullptr;
        MailingListClient::S().addressTemplate = nullptr;
        MailingListClient::S().infoPage = nullptr;
        std::filesystem::remove(settings);
        ViewMenuScene::TearDown();
        SetWebRequestShellLink(WebRequestShellLink());
    }
    void WriteSettings(const std::string& key, const std::string& centre, const std::string& address)
    {
        std::ofstream(settings) << R"({"apiKey":")" << key << R"(","listId":"list9","dataCenter":")" << centre
                                << R"(","extraA":"Source","extraB":"Menu","addressTemplate":")" << address
                                << R"(","infoPage":"https://example.org/news"})";
    }
    std::string Template() const { return server.url("/dc-{dc}/"); }
    // Frames on the virtual clock with real time between them, until `done` or 10 s.
    template<class F>
    bool WaitUntil(F done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
        }
        return done();
    }
    static Strings& Answers()
    {
        static Strings answers;
        return answers;
    }
    static Ref<MailingListClient::AnswerCallback> Recorder()
    {
        return scriptrt::Lambda([](Ref<System::Object> answer) {
            Answers().push_back(MailingListClient::HasErrors(answer)
                                    ? "error " + std::to_string(MailingListClient::FirstCode(answer, 0))
                                    : "ok");
        });
    }
    int Requests()
    {
        return server.requestCount("/dc-us7/lists/subscribe.json") +
               server.requestCount("/dc-eu1/lists/subscribe.json");
    }

    LoopbackHttpServer server;
    std::filesystem::path settings;
};

TEST_F(MailingListTest, TheKeyNamesItsDataCentreAndTheFormCarriesTheFieldsInOrder)
{
    struct Case
    {
        const char* key;
        const char* centre;
        const char* path;
        const char* sentKey;
    };
    const Case cases[] = {
        {"k3y-us7", "", "/dc-us7/lists/subscribe.json", "k3y"},
        {"-eu1", "eu1", "/dc-eu1/lists/subscribe.json", "-eu1"}, // a leading '-' is no separator
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        WriteSettings(c.key, c.centre, Template());
        QuellinEngine::Object::DestroyImmediate(GameObject::Find("MailingListClient"_s));
        Answers().clear();
        Ref<MailingListClient> client = MailingListClient::GetOrCreate();
        EXPECT_TRUE(client.object() == MailingListClient::GetOrCreate().object());
        client->Subscribe("Ada"_s, "Lovelace"_s, "ada@example.org"_s, Recorder());
        ASSERT_TRUE(WaitUntil([] { return !Answers().empty(); }));
        EXPECT_EQ(Answers(), Strings{"ok"});
        EXPECT_FALSE(client->errorReported);
        const std::vector<LoopbackHttpServer::Request> requests = server.requests(c.path);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(FormFields(requests[0].body),
                  (Strings{"email[email]=ada@example.org", "merge_vars[FNAME]=Ada", "merge_vars[LNAME]=Lovelace",
                           "merge_vars[groupings][0][name]=Source", "merge_vars[groupings][0][groups]=Menu",
                           std::string("apikey=") + c.sentKey, "id=list9"}));
    }
}

TEST_F(MailingListTest, TheListRequestAtStartLogsEachListsIdAndName)
{
    WriteSettings("k3y-us7", "", Template());
    server.setHandler("/dc-us7/lists/list.json", [](const LoopbackHttpServer::Request&) {
        return Response(R"({"total":2,"data":[{"id":"a1","name":"News"},{"id":"b2","name":"Beta testers"}]})");
    });
    LogRecorder lines;
    Ref<GameObject> holder = GameObject::New("MailingListClient"_s);
    holder->SetActive(false);
    Ref<MailingListClient> client = holder->AddComponent<MailingListClient>();
    client->LoadSettings();
    client->listListsOnStart = true;
    holder->SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return lines.Count("b2 - Beta testers") == 1; }));
    EXPECT_EQ(lines.Count("a1 - News"), 1u);
    EXPECT_EQ(client->apiKey->ToUTF8(), "k3y");
    const std::vector<LoopbackHttpServer::Request> requests = server.requests("/dc-us7/lists/list.json");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(FormFields(requests[0].body),
              (Strings{"start=0", "limit=25", "sort_field=created", "sort_dir=DESC", "apikey=k3y", "id=list9"}));
    EXPECT_TRUE(MailingListClient::GetOrCreate().object() == client.object());
}

TEST_F(MailingListTest, TheSubscribeViewReportsSuccessAndBothErrorTerms)
{
    WriteSettings("k3y-us7", "", Template());
    struct Case
    {
        const char* email;
        Strings notices;
        const char* error;
        bool closed;
    };
    const Case cases[] = {
        {"ada@example.org", {"4:mailing_subscribed"}, "", true},
        {"taken@example.org", {"3:mailing_already_subscribed"}, "mailing_already_subscribed", false},
        {"refused@example.org", {"3:mailing_failed"}, "mailing_failed", false},
    };
    Ref<Game::MnSubscribeView> view = GameObject::New("Subscribe"_s)->AddComponent<Game::MnSubscribeView>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.email);
        TakeNotices();
        view->set_ErrorMessage(System::String::Empty());
        view->Open();
        view->set_FirstName("Ada"_s);
        view->set_Email(System::String::FromUTF8(c.email));
        view->Submit();
        EXPECT_TRUE(view->get_IsBusy());
        EXPECT_EQ(view->get_StatusText()->ToUTF8(), "viewmenu_subscribe_sending");
        ASSERT_TRUE(WaitUntil([&] { return !view->get_IsBusy(); }));
        EXPECT_EQ(TakeNotices(), c.notices);
        EXPECT_EQ(view->get_ErrorMessage()->ToUTF8(), c.error);
        EXPECT_EQ(view->get_IsVisible(), !c.closed);
        EXPECT_EQ(view->get_LastName()->ToUTF8(), ""); // a missing name is sent empty
    }
    // No address: the error text, and nothing is sent.
    const int before = Requests();
    view->set_Email(nullptr);
    view->Submit();
    EXPECT_EQ(view->get_ErrorMessage()->ToUTF8(), "viewmenu_subscribe_no_address");
    EXPECT_FALSE(view->get_IsBusy());
    Frame();
    EXPECT_EQ(Requests(), before);
}

TEST_F(MailingListTest, RequestsThatCannotBeMadeAnswerAsFailuresWithOneError)
{
    struct Case
    {
        const char* name;
        bool withSettings;
        const char* key;
        const char* centre;
        std::string address;
        size_t errors;
    };
    const Case cases[] = {
        {"no settings file", false, "", "", "", 1},
        {"a data centre with a dot", true, "k3y", "us7.example.net", Template(), 1},
        {"a data centre with a slash", true, "k3y-us7/x", "", Template(), 1},
        {"an address template without HTTPS", true, "k3y-us7", "", "http://mail.example.net/{dc}/", 1},
        {"a refused connection", true, "k3y-us7", "", "http://127.0.0.1:1/dc-{dc}/", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(settings);
        if (c.withSettings)
            WriteSettings(c.key, c.centre, c.address);
        MailingListClient::S().addressTemplate = nullptr;
        QuellinEngine::Object::DestroyImmediate(GameObject::Find("MailingListClient"_s));
        Answers().clear();
        LogRecorder errors;
        MailingListClient::GetOrCreate()->Subscribe("Ada"_s, "Lovelace"_s, "ada@example.org"_s, Recorder());
        ASSERT_TRUE(WaitUntil([] { return !Answers().empty(); }));
        EXPECT_EQ(Answers(), Strings{"error -1"});
        EXPECT_TRUE(MailingListClient::GetOrCreate()->errorReported);
        EXPECT_EQ(errors.Count(kLogTypeError, ""), c.errors);
        EXPECT_EQ(Requests(), 0);
    }
}

TEST_F(MailingListTest, TheFlowControllersSubscribeHidesTheIndicatorWithTheOutcome)
{
    WriteSettings("k3y-us7", "", Template());
    struct Case
    {
        const char* email;
        std::string address;
        const char* popup;
        int done;
    };
    const Case cases[] = {
        {"ada@example.org", Template(), "mailing_subscribed", 1},
        {"taken@example.org", Template(), "mailing_already_subscribed", 0},
        {"refused@example.org", Template(), "mailing_failed", 0},
        {"ada@example.org", "http://127.0.0.1:1/dc-{dc}/", "mailing_failed", 0}, // the transfer fails
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.popup);
        WriteSettings("k3y-us7", "", c.address);
        QuellinEngine::Object::DestroyImmediate(GameObject::Find("MailingListClient"_s));
        static int done;
        done = 0;
        TakePopups();
        flow->Subscribe("Ada"_s, "Lovelace"_s, System::String::FromUTF8(c.email), scriptrt::Lambda([] { ++done; }));
        EXPECT_TRUE(loading->IsShown());
        ASSERT_TRUE(WaitUntil([] { return !loading->IsShown(); }));
        EXPECT_EQ(TakePopups(), Strings{c.popup});
        EXPECT_EQ(done, c.done);
    }
}

TEST_F(MailingListTest, TheFormChecksItsFieldsAndShowsEachMessageForThreeSeconds)
{
    Ref<Game::MailingListForm> form = GameObject::New("Form"_s)->AddComponent<Game::MailingListForm>();
    struct Case
    {
        const char* first;
        const char* last;
        const char* email;
        bool valid;
    };
    const Case cases[] = {
        {"Ada", "Lovelace", "a@b", true},
        {"Ada", "Lovelace", "@example.org", false}, // the separator may not come first
        {"Ada", "Lovelace", "example.org", false},
        {"", "Lovelace", "ada@example.org", false},
        {"Ada", "", "ada@example.org", false},
        {"Ada", nullptr, "ada@example.org", false}, // a missing entry
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.email);
        form->values->Clear();
        form->values->set_Item("firstName"_s, System::String::FromUTF8(c.first));
        if (c.last != nullptr)
            form->values->set_Item("lastName"_s, System::String::FromUTF8(c.last));
        form->values->set_Item("email"_s, System::String::FromUTF8(c.email));
        EXPECT_EQ(form->FieldsValid(), c.valid);
    }

    // The subscribing message goes after 3 seconds even without an answer.
    form->ShowMessage("Subscribing..."_s, false);
    EXPECT_FALSE(form->showForm);
    Run(2.9);
    EXPECT_TRUE(form->showMessage);
    Run(0.2);
    EXPECT_FALSE(form->showMessage);
    EXPECT_TRUE(form->showForm);
    EXPECT_EQ(form->message->ToUTF8(), "");

    // A press with invalid fields shows the invalid-fields message and sends nothing.
    form->values->Clear();
    form->Press();
    EXPECT_EQ(form->message->ToUTF8(), "Please enter your first name, last name and e-mail address.");
    Run(3.1);

    // The answers: 214 and 230 show their messages and the form comes back; a success keeps it away.
    struct Answer
    {
        const char* json;
        const char* message;
        bool formAfter;
    };
    const Answer answers[] = {
        {R"({"errors":["214"],"code":[214]})", "This address is already on the list.", true},
        {R"({"errors":["230"],"code":[230]})", "The subscription failed. Please try again later.", true},
        {R"({"id":"a1"})", "Thank you for subscribing!", false},
    };
    for (const Answer& a : answers)
    {
        SCOPED_TRACE(a.message);
        form->OnAnswer(Game::JsonCodec::Decode(System::String::FromUTF8(a.json)));
        EXPECT_EQ(form->message->ToUTF8(), a.message);
        EXPECT_FALSE(form->showForm);
        Run(3.1);
        EXPECT_FALSE(form->showMessage);
        EXPECT_EQ(form->showForm, a.formAfter);
    }
}
} // namespace
