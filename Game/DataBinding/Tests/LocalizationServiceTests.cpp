// The localization service: both file forms (quoted cells, the line-break marker, key-only rows,
// every XML entry), a key in two files, faults that keep the entries before them, look-ups with
// their fallbacks, Localize of marked members, and the language switch with its publish.
#include <gtest/gtest.h>

#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Reflect.h"

namespace LocalizationTest
{
using scriptrt::Ref;

// A view with marked members of every kind Localize meets.
class QuayNoticeBoard : public System::Object
{
    SCRIPT_CLASS(QuayNoticeBoard, System::Object);

public:
    Ref<System::String> found;       // [Localized("bOk")]
    Ref<System::String> designer;    // [Localized("missing")], keeps its text
    Ref<System::String> blank;       // [Localized("missing")], stays empty
    Ref<System::String> withDefault; // [Localized("missing", "", "Fallback")]
    Ref<System::String> fromTable;   // [Localized("bOk", "menus")]
    int32_t count;                   // [Localized("bOk")], not a string: skipped
    Ref<System::String> unmarked;
};
} // namespace LocalizationTest

SCRIPT_REFLECT(LocalizationTest::QuayNoticeBoard, "Game",
               SCRIPT_FIELD(found, SCRIPT_ATTR(Game::LocalizedAttribute, "bOk"_s)),
               SCRIPT_FIELD(designer, SCRIPT_ATTR(Game::LocalizedAttribute, "missing"_s)),
               SCRIPT_FIELD(blank, SCRIPT_ATTR(Game::LocalizedAttribute, "missing"_s)),
               SCRIPT_FIELD(withDefault, SCRIPT_ATTR(Game::LocalizedAttribute, "missing"_s, ""_s, "Fallback"_s)),
               SCRIPT_FIELD(fromTable, SCRIPT_ATTR(Game::LocalizedAttribute, "bOk"_s, "menus"_s)),
               SCRIPT_FIELD(count, SCRIPT_ATTR(Game::LocalizedAttribute, "bOk"_s)), SCRIPT_FIELD(unmarked));

namespace
{
using Game::EventAggregator;
using Game::LocalizationService;
using LocalizationTest::QuayNoticeBoard;
using scriptrt::Ref;
using Strings = std::vector<std::string>;

std::string Utf8(Ref<System::String> s)
{
    return s == nullptr ? "<null>" : s->ToUTF8();
}

Ref<System::String> S(const char* text)
{
    return System::String::FromUTF8(text);
}

class LocalizationServiceTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        service = QuellinEngine::ScriptableObject::CreateInstance<LocalizationService>();
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override
    {
        EventAggregator::ClearSubscriptions();
        EventAggregator::ClearRetained();
        QuellinEngine::PlayerPrefs::DeleteKey("Language"_s);
        QuellinEngine::Object::DestroyImmediate(service);
        service = nullptr;
        FrameWorld::TearDown();
    }
    std::string Text(const char* key) { return Utf8(service->GetText(S(key), S("<fallback>"))); }
    std::string TableText(const char* table, const char* key)
    {
        return Utf8(service->GetTableText(S(table), S(key), S("<fallback>")));
    }

    Ref<LocalizationService> service;
};

TEST_F(LocalizationServiceTest, BothFileFormsFillTheirTableAndTheFlatOne)
{
    LogRecorder log;
    service->LoadCsvText(S("menus"), S("bOk,OK\n"
                                       "bCancel,\"Cancel, then leave\",ignored\n"
                                       "hLoading,Loading\\nplease wait\n"
                                       "onlyKey\n"
                                       "\"quoted,key\",\"say \"\"aye\"\"\"\n"));
    service->LoadXmlText(S("services"), S("<texts><group><entry key=\"Services_HostFull\">  The room is full  </entry>"
                                          "</group><entry key=\"Services_ConnectedText\">On line</entry>"
                                          "<entry name=\"bOk\">Aye</entry></texts>"));
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    struct Case
    {
        const char* table; // null: the flat table
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, "bOk", "OK"}, // the first file that brings a key wins
        {"menus", "bOk", "OK"},
        {"services", "bOk", "Aye"}, // each file keeps its own text
        {nullptr, "bCancel", "Cancel, then leave"},
        {nullptr, "hLoading", "Loading\nplease wait"},
        {nullptr, "onlyKey", ""},           // a key-only row: empty text in the flat table,
        {"menus", "onlyKey", "<fallback>"}, // nothing in its file's table
        {nullptr, "quoted,key", "say \"aye\""},
        {nullptr, "Services_HostFull", "The room is full"}, // nested entries count too, trimmed
        {"services", "Services_ConnectedText", "On line"},
        {"nowhere", "bOk", "<fallback>"},
        {nullptr, "absent", "<fallback>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.table ? c.table : "flat") << "/" << c.key);
        EXPECT_EQ(c.table == nullptr ? Text(c.key) : TableText(c.table, c.key), c.text);
    }
    EXPECT_EQ(service->get_Tables()->get_Count(), 2);
    EXPECT_EQ(service->get_Tables()->get_Item(S("services"))->get_Count(), 3);
    EXPECT_EQ(log.Count(kLogTypeWarning, "repeats a key"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "absent"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "nowhere"), 1u);
    EXPECT_EQ(Utf8(service->GetText(S("absent"))), "");
}

TEST_F(LocalizationServiceTest, AFaultInAFileKeepsTheEntriesBeforeItAndLogsTwoErrors)
{
    struct Case
    {
        const char* name;
        bool xml;
        const char* file;
        const char* text;
        const char* kept;    // a key read before the fault
        const char* dropped; // a key after it, or null
    };
    const Case cases[] = {
        {"key twice in one file", false, "tidesA", "first,1\nsecond,2\nfirst,3\nthird,4\n", "second", "third"},
        {"key-only row repeating a key", false, "tidesB", "kept,1\nkept\nafter,2\n", "kept", "after"},
        {"malformed xml", true, "tidesC", "<texts><entry key=\"x\">1</entry><entry", nullptr, nullptr},
        {"file name loaded before", false, "tidesA", "late,1\n", nullptr, "late"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        if (c.xml)
            service->LoadXmlText(S(c.file), S(c.text));
        else
            service->LoadCsvText(S(c.file), S(c.text));
        EXPECT_EQ(log.Count(kLogTypeError, ""), 2u);
        EXPECT_EQ(log.Count(kLogTypeError, c.file), 1u); // the second error names the file
        if (c.kept != nullptr)
        {
            EXPECT_NE(Text(c.kept), "<fallback>");
        }
        if (c.dropped != nullptr)
        {
            EXPECT_EQ(Text(c.dropped), "<fallback>");
        }
    }
    EXPECT_EQ(TableText("tidesA", "second"), "2"); // the failed file's table keeps its early entries
}

TEST_F(LocalizationServiceTest, LocalizeFillsMarkedStringMembersAndKeepsOrClearsTheRest)
{
    service->LoadCsvText(S("flat"), S("bOk,Flat OK\n"));
    service->LoadCsvText(S("menus"), S("bOk,Menu OK\n"));
    Ref<QuayNoticeBoard> view = QuayNoticeBoard::New();
    view->designer = S("Designer text");
    view->blank = S("");
    view->unmarked = S("untouched");
    view->count = 7;
    LogRecorder log;
    service->Localize(view);
    EXPECT_EQ(Utf8(view->found), "Flat OK");
    EXPECT_EQ(Utf8(view->designer), "Designer text");
    EXPECT_EQ(Utf8(view->blank), "");
    EXPECT_EQ(Utf8(view->withDefault), "Fallback");
    EXPECT_EQ(Utf8(view->fromTable), "Menu OK");
    EXPECT_EQ(Utf8(view->unmarked), "untouched");
    EXPECT_EQ(view->count, 7);
    EXPECT_EQ(log.Count(kLogTypeError, "count"), 1u);
}

TEST_F(LocalizationServiceTest, TheInstancesLanguageIsThePackagesCurrentLanguage)
{
    using Localization::LocalizationManager;
    auto supported = LocalizationService::Languages::New(2);
    (*supported)[0] = int32_t(QuellinEngine::SystemLanguage::English);
    (*supported)[1] = int32_t(QuellinEngine::SystemLanguage::German);
    service->set_SupportedLanguages(supported);
    static int changes;
    changes = 0;
    Ref<System::Action> counter = scriptrt::Lambda([] { ++changes; });
    LocalizationManager::add_OnLocalizeEvent(counter);
    // Another service object leaves the translations alone; the game's instance moves them.
    service->set_Language(int32_t(QuellinEngine::SystemLanguage::German));
    EXPECT_EQ(Utf8(LocalizationManager::get_CurrentLanguage()), "English");
    LocalizationService::S().instance = service;
    service->set_Language(int32_t(QuellinEngine::SystemLanguage::English));
    service->set_Language(int32_t(QuellinEngine::SystemLanguage::German));
    EXPECT_EQ(Utf8(LocalizationManager::get_CurrentLanguage()), "German");
    EXPECT_EQ(changes, 1);
    LocalizationService::S().instance = nullptr;
    LocalizationManager::remove_OnLocalizeEvent(counter);
    LocalizationManager::set_CurrentLanguage(nullptr);
}

TEST_F(LocalizationServiceTest, AnUnsupportedLanguageStoresAndPublishesTheDefault)
{
    const int32_t english = int32_t(QuellinEngine::SystemLanguage::English);
    const int32_t german = int32_t(QuellinEngine::SystemLanguage::German);
    auto supported = LocalizationService::Languages::New(2);
    (*supported)[0] = english;
    (*supported)[1] = german;
    service->set_SupportedLanguages(supported);
    std::vector<int32_t> heard;
    EventAggregator::Subscribe(Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(
                                   scriptrt::Lambda([&heard](Ref<System::Object> m) {
                                       heard.push_back(scriptrt::Cast<LocalizationService>(m)->get_Language());
                                   }))),
                               scriptrt::typeof<LocalizationService>(), scriptrt::New<System::Object>());
    ASSERT_TRUE(QuellinEngine::Application::get_isPlaying());
    struct Case
    {
        int32_t asked;
        int32_t stored;
        size_t errors;
    };
    const Case cases[] = {
        {german, german, 0},
        {int32_t(QuellinEngine::SystemLanguage::French), english, 1},
        {english, english, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asked);
        LogRecorder log;
        heard.clear();
        service->set_Language(c.asked);
        EXPECT_EQ(service->get_Language(), c.stored);
        EXPECT_EQ(heard, std::vector<int32_t>{c.stored});
        EXPECT_EQ(QuellinEngine::PlayerPrefs::GetInt("Language"_s, -1), c.stored);
        EXPECT_EQ(log.Count(kLogTypeError, ""), c.errors);
    }
    // Kept for a late subscriber: the latest instance only.
    EXPECT_EQ(EventAggregator::RetainedCount<LocalizationService>(), 1);
}
} // namespace

namespace
{
TEST_F(LocalizationServiceTest, WithoutTheAssetInTheResourcesInstanceLogsAnErrorAndGivesNull)
{
    LogRecorder log;
    EXPECT_TRUE(LocalizationService::get_Instance() == nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "missing from the resources"), 1u);
    // Each later call tries the resources again rather than keeping a failure.
    EXPECT_TRUE(LocalizationService::get_Instance() == nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "missing from the resources"), 2u);
}
} // namespace
