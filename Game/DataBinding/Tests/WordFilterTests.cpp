// The word filters: the menus' CensorService and the chat's ChatWordFilter mask listed words the
// same way (run on both through one typed suite), load their lists from text assets, and differ
// only in a missing list (an exception from the wake-up against a cleared Enabled). The shared
// MaskedWordList is checked on hostile lists and texts: invalid expressions, markup, very long lines.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/DataBinding/CensorService.h"
#include "Game/DataBinding/ChatWordFilter.h"
#include "Game/DataBinding/MaskedWordList.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Generated/DataBindingTexts.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/String.h"

namespace
{
using Game::CensorService;
using Game::ChatWordFilter;
using Game::MaskedWordList;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using Words = MaskedWordList::Words;

Ref<System::String> S(const std::string& utf8)
{
    return System::String::FromUTF8(utf8);
}

std::string U8(Ref<System::String> s)
{
    return s == nullptr ? "<null>" : s->ToUTF8();
}

using Texts = std::vector<std::string>;

Texts Plain(Ref<Words> words)
{
    std::vector<std::string> out;
    if (words != nullptr)
        for (Ref<System::String> w : *words)
            out.push_back(U8(w));
    return out;
}

Ref<Words> List(const std::vector<std::string>& words)
{
    Ref<Words> out = Words::New(int32_t(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
        (*out)[int32_t(i)] = S(words[i]);
    return out;
}

// A mask of n characters after the first.
std::string Stars(size_t n)
{
    std::string mask = U8(Game::DataBindingTexts::WordMaskText());
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += mask;
    return out;
}

// A world with a resource manager the filters load their word lists from.
class WordListWorld : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        m_Manager = static_cast<ResourceManager*>(
            Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Manager);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        Object::Destroy(m_Manager);
        for (::TextAsset* asset : m_Texts)
            Object::Destroy(asset);
        FrameWorld::TearDown();
    }
    void AddText(Ref<System::String> resource, const std::string& contents)
    {
        auto* asset =
            static_cast<::TextAsset*>(Object::Produce(TypeOf<::TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetScriptDontDirty(EngineString(contents));
        m_Manager->AddResource(resource->ToUTF8().c_str(), asset->GetInstanceID());
        m_Texts.push_back(asset);
    }

    ResourceManager* m_Manager = nullptr;
    std::vector<::TextAsset*> m_Texts;
};

// ---- the rules both filters share ----

template<class Filter>
class WordFilter : public WordListWorld
{
protected:
    Ref<Filter> Make(const std::vector<std::string>& words)
    {
        AddText(Resource(), "");
        Ref<Filter> filter = GameObject::New("Filter"_s)->AddComponent<Filter>();
        filter->set_Words(List(words));
        return filter;
    }
    static Ref<System::String> Resource();
};
template<>
Ref<System::String> WordFilter<CensorService>::Resource()
{
    return Game::DataBindingTexts::CensorWordListResource();
}
template<>
Ref<System::String> WordFilter<ChatWordFilter>::Resource()
{
    return Game::DataBindingTexts::ChatWordListResource();
}

using Filters = testing::Types<CensorService, ChatWordFilter>;
TYPED_TEST_SUITE(WordFilter, Filters);

TYPED_TEST(WordFilter, CensorMasksEveryMatchWhateverItsCaseAndKeepsTheRest)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> words;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the mask starts with the listed word's letter", {"bad"}, "A BAD day", "A b" + Stars(2) + " day"},
        {"every occurrence", {"bad"}, "badbad", "b" + Stars(2) + "b" + Stars(2)},
        {"unmatched parts keep their case", {"worse"}, "Much WoRsE Than", "Much w" + Stars(4) + " Than"},
        {"later words see the masked text", {"bad", "ad"}, "bad ad", "b" + Stars(2) + " a" + Stars(1)},
        {"entries are expressions", {"b[a4]d"}, "B4D bad bid", "b" + Stars(5) + " b" + Stars(5) + " bid"},
        {"a one-character word is its own mask", {"x"}, "XoX", "xox"},
        {"nothing listed matches", {"bad"}, "good day", "good day"},
        {"the empty text", {"bad"}, "", ""},
    };
    for (const Case& c : cases)
    {
        auto filter = this->Make(c.words);
        EXPECT_EQ(U8(filter->Censor(S(c.text))), c.expected) << c.what;
    }
}

TYPED_TEST(WordFilter, IsCleanComparesTheLoweredTextWithPlainWords)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> words;
        std::string text;
        bool clean;
    };
    const std::vector<Case> cases = {
        {"the text is lowered", {"bad"}, "Bad", false},
        {"the words are not", {"Bad"}, "Bad", true},
        {"inside a longer word", {"bad"}, "a badly made ship", false},
        {"the marker is taken out", {"\\bbad\\b"}, "BAD", false},
        {"a word of the marker alone matches every text", {"\\b"}, "anything", false},
        {"no expression meaning", {"b.d"}, "bid", true},
        {"none listed", {"bad", "worse"}, "fair winds", true},
    };
    for (const Case& c : cases)
    {
        auto filter = this->Make(c.words);
        EXPECT_EQ(filter->IsClean(S(c.text)), c.clean) << c.what;
    }
}

TYPED_TEST(WordFilter, AnEmptyTextIsCleanWithAWarningAndANullOneCannotBeCensored)
{
    auto filter = this->Make({"bad"});
    {
        LogRecorder log;
        EXPECT_TRUE(filter->IsClean(S("")));
        EXPECT_TRUE(filter->IsClean(nullptr));
        EXPECT_EQ(log.Count(kLogTypeWarning, U8(Game::DataBindingTexts::WordCheckEmptyText())), 2u);
    }
    EXPECT_EQ(FoundationTest::RaisedClass([&] { filter->Censor(nullptr); }), "System.ArgumentNullException");
}

TYPED_TEST(WordFilter, MaskKeepsTheFirstCharacter)
{
    EXPECT_EQ(U8(TypeParam::Mask(S("abc"))), "a" + Stars(2));
    EXPECT_EQ(U8(TypeParam::Mask(S("a"))), "a");
    EXPECT_EQ(U8(TypeParam::Mask(S(""))), "");
    EXPECT_EQ(U8(TypeParam::Mask(S("Ünter"))), "Ü" + Stars(4));
}

TYPED_TEST(WordFilter, AnInvalidExpressionIsLeftOutWithOneError)
{
    LogRecorder log;
    auto filter = this->Make({"bad", "wor(se", "[", "ugly"});
    EXPECT_EQ(log.Count(kLogTypeError, U8(Game::DataBindingTexts::WordListBadEntry()) + "wor(se"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, U8(Game::DataBindingTexts::WordListBadEntry()) + "["), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, U8(Game::DataBindingTexts::WordListBadEntry())), 2u);
    EXPECT_EQ(Plain(filter->get_Words()), (std::vector<std::string>{"bad", "ugly"}));
    // The rest still works, and the left-out words are not checked as plain words either.
    EXPECT_EQ(U8(filter->Censor(S("bad wor(se ugly"))), "b" + Stars(2) + " wor(se u" + Stars(3));
    EXPECT_TRUE(filter->IsClean(S("wor(se")));
}

TYPED_TEST(WordFilter, WithoutAWordListTextsPassUnchanged)
{
    auto filter = this->Make({"bad"});
    filter->set_Words(nullptr);
    EXPECT_EQ(filter->get_Words(), nullptr);
    EXPECT_EQ(U8(filter->Censor(S("a bad day"))), "a bad day");
    EXPECT_TRUE(filter->IsClean(S("bad")));
    EXPECT_EQ(FoundationTest::RaisedClass([&] { filter->Censor(nullptr); }), "System.ArgumentNullException");
}

TYPED_TEST(WordFilter, LoadsItsListFromTheTextAssetWithoutEmptyEntries)
{
    this->AddText(this->Resource(), "bad\r\nworse\r\n\r\n");
    LogRecorder log;
    auto filter = GameObject::New("Filter"_s)->template AddComponent<TypeParam>();
    EXPECT_EQ(Plain(filter->get_Words()), (std::vector<std::string>{"bad", "worse"}));
    EXPECT_EQ(U8(filter->Censor(S("Worse and BAD"))), "w" + Stars(4) + " and b" + Stars(2));
    EXPECT_EQ(log.Count(kLogTypeException, ""), 0u);
    EXPECT_EQ(log.Count(kLogTypeError, U8(Game::DataBindingTexts::WordListBadEntry())), 0u);
}

// ---- where they differ: a missing list ----

class ChatWordFilterTest : public WordListWorld
{
};

TEST_F(ChatWordFilterTest, AMissingListClearsEnabledAndLogsNothing)
{
    LogRecorder log;
    Ref<ChatWordFilter> filter = GameObject::New("Chat"_s)->AddComponent<ChatWordFilter>();
    EXPECT_FALSE(filter->get_Enabled());
    EXPECT_EQ(filter->get_Words(), nullptr);
    EXPECT_EQ(log.Count(""), 0u);
    EXPECT_EQ(U8(filter->Censor(S("bad"))), "bad");
    EXPECT_TRUE(filter->IsClean(S("bad")));
}

TEST_F(ChatWordFilterTest, ALoadedListLeavesEnabledAsTheSceneSetIt)
{
    AddText(Game::DataBindingTexts::ChatWordListResource(), "bad\n");
    Ref<ChatWordFilter> filter = GameObject::New("Chat"_s)->AddComponent<ChatWordFilter>();
    EXPECT_TRUE(filter->get_Enabled());
    EXPECT_EQ(filter->get_Instance(), filter);
}

class CensorServiceTest : public WordListWorld
{
};

TEST_F(CensorServiceTest, AMissingListRaisesFromTheWakeUpAndLeavesNoWords)
{
    LogRecorder log; // the engine reports an exception of a wake-up as a log line and goes on
    Ref<CensorService> service = GameObject::New("Censor"_s)->AddComponent<CensorService>();
    EXPECT_EQ(log.Count(kLogTypeException, "FileNotFoundException: " + U8(Game::DataBindingTexts::CensorMissingList())),
              1u);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->get_Words(), nullptr);
    EXPECT_EQ(U8(service->Censor(S("a bad day"))), "a bad day");
    EXPECT_TRUE(service->IsClean(S("bad")));
}

// ---- the shared list on hostile input ----

TEST(MaskedWordList, MarkupAroundAWordStaysAndTheWordIsMasked)
{
    Ref<MaskedWordList> list = MaskedWordList::Make(List({"bad"}));
    EXPECT_EQ(U8(list->Censor(S("<color=#ff0000>BAD</color> <b>bad</b>"))),
              "<color=#ff0000>b" + Stars(2) + "</color> <b>b" + Stars(2) + "</b>");
}

TEST(MaskedWordList, AVeryLongLineIsMaskedWhole)
{
    std::string line;
    std::string expected;
    for (int i = 0; i < 20000; ++i)
    {
        line += i % 2 ? "Bad " : "fair ";
        expected += i % 2 ? "b" + Stars(2) + " " : "fair ";
    }
    Ref<MaskedWordList> list = MaskedWordList::Make(List({"bad", "worse"}));
    EXPECT_EQ(U8(list->Censor(S(line))), expected);
    EXPECT_FALSE(list->IsClean(S(line)));
}

// A peer can send any UTF-16: a lone surrogate beside a word neither stops the masking nor
// raises.
TEST(MaskedWordList, ALoneSurrogateInTheTextIsKept)
{
    Ref<MaskedWordList> list = MaskedWordList::Make(List({"bad"}));
    const std::u16string high(1, char16_t(0xD800));
    const std::u16string low(1, char16_t(0xDC00));
    const std::u16string text = u"a " + high + u"bad" + low + u" day";
    Ref<System::String> masked = list->Censor(System::String::FromUTF16(text));
    const std::u16string expected = u"a " + high + u"b**" + low + u" day";
    EXPECT_TRUE(masked->View() == expected);
    EXPECT_FALSE(list->IsClean(System::String::FromUTF16(text)));
}

TEST(MaskedWordList, SplitDropsEmptyLinesOfEveryLineEnd)
{
    EXPECT_EQ(Plain(MaskedWordList::Split(S("a\r\nb\rc\n\n\r\nd"))), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(Plain(MaskedWordList::Split(S("\r\n"))), std::vector<std::string>{});
    EXPECT_EQ(Plain(MaskedWordList::Split(nullptr)), std::vector<std::string>{});
}

// The game's own lists: every entry is kept (a valid expression), written in lower case (the
// plain check lowers only the text), and each one masks its own word and fails the check.
TEST(MaskedWordList, TheGamesWordListsLoadWhole)
{
    for (const char* file : {"Content/lists/censorwords.txt", "Content/lists/chatwords.txt"})
    {
        SCOPED_TRACE(file);
        std::ifstream in(std::string(QUELLIN_SOURCE_DIR) + "/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        LogRecorder log;
        Ref<Words> entries = MaskedWordList::Split(S(text.str()));
        Ref<MaskedWordList> list = MaskedWordList::Make(entries);
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
        ASSERT_EQ(Plain(list->get_Words()), Plain(entries));
        for (const std::string& word : Plain(entries))
        {
            Ref<System::String> upper = S(word)->ToUpper();
            EXPECT_EQ(U8(S(word)->ToLower()), word) << "entries are lower case";
            EXPECT_FALSE(list->IsClean(upper)) << word;
            std::string masked = U8(list->Censor(S("a " + U8(upper) + " b")));
            EXPECT_EQ(masked.find(U8(upper)), std::string::npos) << word;
            EXPECT_EQ(masked.substr(0, 3), "a " + word.substr(0, 1)) << word;
        }
    }
}
} // namespace
