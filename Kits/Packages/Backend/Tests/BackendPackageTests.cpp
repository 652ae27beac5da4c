// The backend package over the engine's service on a file of the test's own: actions run only in
// a later dispatch, errors carry their codes, objects round-trip, searches find other gamers'
// objects through bound clauses, and every stub finds its internal call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Packages/Backend/Backend.h"
#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "scriptrt/ICall.h"

namespace BackendPackageTesting
{
using namespace Backend;
using scriptrt::Ref;
using System::String;
namespace fs = std::filesystem;

namespace
{
const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? std::string("null") : s->ToUTF8();
}

// What the actions saw, outside the script heap.
struct Seen
{
    std::vector<std::string> lines;
    std::string token;
};
Seen& TheSeen()
{
    static Seen seen;
    return seen;
}

void Note(const std::string& line)
{
    TheSeen().lines.push_back(line);
}

Ref<ErrorAction> NoteError(const char* what)
{
    return scriptrt::Lambda([what](int32_t status, Ref<String> reason) {
        Note(std::string(what) + " " + std::to_string(status) + (reason->get_Length() > 0 ? "" : " without reason"));
    });
}

Ref<DoneAction> NoteDone(const char* what)
{
    return scriptrt::Lambda([what]() { Note(std::string(what) + " done"); });
}

// Dispatches until `count` lines have been seen; false after 10 s.
bool DispatchUntil(size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TheSeen().lines.size() < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Client::Dispatch();
    }
    return true;
}

class BackendPackageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-backendpackage-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        TheSeen() = Seen();
        Client::SetApiKey("package-test-key"_s);
        Ref<String> error = Client::Open(String::FromUTF8((folder / "backend.sqlite").string()), 1000);
        ASSERT_TRUE(error == nullptr) << Utf8(error);
    }
    void TearDown() override
    {
        Client::Close();
        fs::remove_all(folder);
    }
    // A session of a gamer signed in by `device`.
    Ref<SessionClient> SignIn(const char* device)
    {
        static Ref<SessionClient> got;
        got = nullptr;
        const size_t before = TheSeen().lines.size();
        Client::SignInWithDevice(String::FromUTF8(device), scriptrt::Lambda([](Ref<SessionClient> s) {
                                     got = s;
                                     Note("signed in");
                                 }),
                                 NoteError("sign-in"));
        EXPECT_TRUE(DispatchUntil(before + 1));
        Ref<SessionClient> s = got;
        got = nullptr;
        return s;
    }
    fs::path folder;
};
} // namespace

TEST(BackendServiceCalls, EveryStubOfThePackageFindsItsInternalCallWithItsSignature)
{
    std::vector<std::string> misses;
    static std::vector<std::string>* s_Misses;
    s_Misses = &misses;
    scriptrt::CountUnresolvedInternalCallStubs([](const scriptrt::InternalCallStub& stub) {
        if (std::string(stub.text).find("BackendService::") != std::string::npos)
            s_Misses->push_back(stub.text);
    });
    EXPECT_TRUE(misses.empty()) << misses.front();
}

TEST_F(BackendPackageTest, ActionsRunInALaterDispatchNeverInsideTheCall)
{
    Client::SignInWithDevice("device-one"_s, scriptrt::Lambda([](Ref<SessionClient> s) {
                                 TheSeen().token = Utf8(s->get_Token());
                                 Note("session");
                             }),
                             NoteError("sign-in"));
    Client::Ping(NoteDone("ping"), NoteError("ping"));
    EXPECT_TRUE(TheSeen().lines.empty()) << "nothing runs inside the calls";
    EXPECT_EQ(Client::get_PendingCount(), 2);
    ASSERT_TRUE(DispatchUntil(2));
    EXPECT_EQ(TheSeen().lines, (std::vector<std::string>{"session", "ping done"})) << "in request order";
    EXPECT_EQ(TheSeen().token.size(), 32u);
    EXPECT_EQ(Client::get_PendingCount(), 0);

    // An action's own request is answered at a later dispatch, not inside the one running it.
    TheSeen().lines.clear();
    Client::Ping(scriptrt::Lambda([]() {
                     Note("first");
                     Client::Ping(NoteDone("second"), nullptr);
                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 }),
                 nullptr);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ(TheSeen().lines.size(), 1u);
    ASSERT_TRUE(DispatchUntil(2));
    EXPECT_EQ(TheSeen().lines.back(), "second done");
}

TEST_F(BackendPackageTest, ErrorsCarryTheirStatusAndAReason)
{
    Ref<SessionClient> s = SignIn("device-one");
    ASSERT_TRUE(s != nullptr);
    struct Row
    {
        const char* what;
        std::function<void()> call;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"bad credentials",
         [] { Client::SignInWithEmail("nobody@example.org"_s, "pw"_s, nullptr, NoteError("e-mail")); }, "e-mail 400"},
        {"absent object", [s] { s->ReadObject("cards"_s, "none"_s, nullptr, NoteError("read")); }, "read 404"},
        {"absent member", [s] { s->ReadObjectPart("cards"_s, "none"_s, "Level"_s, nullptr, NoteError("read part")); },
         "read part 404"},
        {"hostile collection", [s] { s->WriteObjectA("cards'--"_s, "k"_s, "{}"_s, nullptr, NoteError("write")); },
         "write 400"},
        {"hostile member",
         [s] {
             s->SearchObjects("cards"_s, Query::New()->WhereBool("a') OR 1=1"_s, true), nullptr, NoteError("find"));
         },
         "find 400"},
        {"forged session",
         [] {
             SessionClient::Deserialize("0123456789abcdef0123456789abcdef"_s)
                 ->CheckSession(nullptr, NoteError("check"));
         },
         "check 401"},
        {"taken address",
         [] {
             Client::CreateEmailAccount("a@example.org"_s, "pw"_s, "pw"_s, ""_s, "A"_s, nullptr, nullptr);
             Client::CreateEmailAccount("a@example.org"_s, "pw"_s, "pw"_s, ""_s, "B"_s, nullptr, NoteError("account"));
         },
         "account 409"},
        {"empty mail address", [] { Client::SendEmailRequest(""_s, nullptr, NoteError("mail")); }, "mail 400"},
    };
    for (const Row& row : rows)
    {
        TheSeen().lines.clear();
        row.call();
        ASSERT_TRUE(DispatchUntil(1)) << row.what;
        EXPECT_EQ(TheSeen().lines[0], row.expected) << row.what;
    }
    Client::SetApiKey("another-game"_s);
    TheSeen().lines.clear();
    Client::Ping(nullptr, NoteError("ping"));
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ(TheSeen().lines[0], "ping 401");
}

TEST_F(BackendPackageTest, ObjectsRoundTripAndSearchesFindOtherGamersObjects)
{
    Ref<SessionClient> a = SignIn("device-a");
    Ref<SessionClient> b = SignIn("device-b");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    static Ref<Gamer> gamerA;
    a->GetGamer(scriptrt::Lambda([](Ref<Gamer> g) {
                    gamerA = g;
                    Note("gamer");
                }),
                NoteError("gamer"));
    a->WriteObjectA("entries"_s, "entry"_s, R"({"Open":true,"Room":"north","Time":5})"_s, NoteDone("write"),
                    NoteError("write"));
    a->WriteObjectB("entries"_s, "entry"_s, R"({"Room":"south"})"_s, NoteDone("merge"), NoteError("merge"));
    b->WriteObjectA("entries"_s, "entry"_s, R"({"Open":true,"Room":"east","Time":6})"_s, NoteDone("write"),
                    NoteError("write"));
    ASSERT_TRUE(DispatchUntil(6));
    ASSERT_TRUE(gamerA != nullptr);
    EXPECT_EQ(Utf8(gamerA->GamerId).size(), 32u);
    EXPECT_EQ(gamerA->CreatedAt, gamerA->LastSignInAt);
    ASSERT_EQ(gamerA->Identities->get_Count(), 1);
    EXPECT_EQ(gamerA->Identities->get_Item(0)->Kind, 1);
    EXPECT_EQ(Utf8(gamerA->Identities->get_Item(0)->Value), "device-a");

    static Ref<Response> found;
    b->SearchObjects("entries"_s, Query::New()->WhereBool("Open"_s, true)->OwnedBy(gamerA->GamerId),
                     scriptrt::Lambda([](Ref<Response> r) {
                         found = r;
                         Note("found");
                     }),
                     NoteError("find"));
    a->ReadObjectPart("entries"_s, "entry"_s, "Room"_s,
                      scriptrt::Lambda([](Ref<Response> r) { Note("part " + Utf8(r->get_Text())); }),
                      NoteError("part"));
    ASSERT_TRUE(DispatchUntil(8));
    ASSERT_TRUE(found != nullptr);
    EXPECT_EQ(found->get_Count(), 1);
    EXPECT_EQ(found->get_Total(), 1);
    Ref<System::Collections::Generic::List<Ref<ResponseItem>>> items = found->ToList();
    ASSERT_EQ(items->get_Count(), 1);
    EXPECT_EQ(Utf8(items->get_Item(0)->Key), "entry");
    EXPECT_EQ(Utf8(items->get_Item(0)->Text), R"({"Open":true,"Room":"south","Time":5})");
    EXPECT_EQ(Utf8(items->get_Item(0)->OwnerGamerId), Utf8(gamerA->GamerId));
    EXPECT_GT(items->get_Item(0)->Timestamp, 0);
    EXPECT_EQ(TheSeen().lines.back(), "part \"south\"");
    gamerA = nullptr;
    found = nullptr;
}

TEST_F(BackendPackageTest, ScoresRankOnTheBoardAndPushRegistersWithTheSession)
{
    Ref<SessionClient> a = SignIn("device-a");
    Ref<SessionClient> b = SignIn("device-b");
    TheSeen().lines.clear();
    static std::vector<std::string> ranks;
    ranks.clear();
    auto noteRank = [] {
        return scriptrt::Lambda([](Ref<Response> r) {
            ranks.push_back(std::to_string(r->get_Score()) + "#" + std::to_string(r->get_Rank()) +
                            (r->get_Improved() ? "+" : ""));
            Note("score");
        });
    };
    a->SubmitScore("points"_s, 30, noteRank(), NoteError("score"));
    b->SubmitScore("points"_s, 40, noteRank(), NoteError("score"));
    a->SubmitScore("points"_s, 20, noteRank(), NoteError("score"));
    a->GetLeaderboard("points"_s, 10, 0, scriptrt::Lambda([](Ref<Response> r) {
                          for (int32_t i = 0; i < r->get_Entries()->get_Count(); ++i)
                              ranks.push_back("board " + std::to_string(r->get_Entries()->get_Item(i)->Score));
                          Note("board");
                      }),
                      NoteError("board"));
    auto segments = StringArray::New(1);
    (*segments)[0] = "news"_s;
    a->RegisterPush("push-token"_s, segments, NoteDone("push"), NoteError("push"));
    ASSERT_TRUE(DispatchUntil(5));
    EXPECT_EQ(ranks, (std::vector<std::string>{"30#1+", "40#1+", "30#2", "board 40", "board 30"}));
    EXPECT_EQ(TheSeen().lines.back(), "push done");
}

TEST_F(BackendPackageTest, NullActionsAreSkippedAndAClosedServiceStillAnswers)
{
    Client::Ping(nullptr, nullptr);
    Client::SignInWithDevice(""_s, nullptr, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Client::get_PendingCount() > 0 && std::chrono::steady_clock::now() < deadline)
        Client::Dispatch();
    EXPECT_EQ(Client::get_PendingCount(), 0);

    Client::Close();
    Client::SetApiKey("package-test-key"_s);
    // Opening makes the file's folder.
    Ref<String> error = Client::Open(String::FromUTF8((folder / "missing" / "x" / "backend.sqlite").string()), 1000);
    EXPECT_TRUE(error == nullptr) << "its folder is made: " << Utf8(error);
    Client::Ping(NoteDone("ping"), NoteError("ping"));
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ(TheSeen().lines[0], "ping done");
}
} // namespace BackendPackageTesting
