// The chat panel on a small scene with both layouts: submitting (empty and placeholder texts send
// nothing), the lines (newest on top, five kept, the sender's colour, hostile markup shown as
// text), the unread tint and its clearing, typing notices at most one a second, the expanded state
// across hiding, the layout of the platform mode, the typing marks, the wake-up checks and the
// match manager's and keypad's seams. The transport is a recording fake.
#include <gtest/gtest.h>

#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Online/Screens/ChatInputPanel.h"
#include "Game/Online/Screens/Tests/OnlineScreensFixture.h"
#include "Game/Records/PlayerRecord.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"

namespace
{
using namespace MenuTest;
using namespace OnlineScreensTest;
using Game::ChatInputPanel;
using Game::ChatLayout;
using QuellinEngine::Color;
using QuellinEngine::Color32;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using System::String;

Ref<GameObject> Child(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object;
}

const Color kToggle(0.2f, 0.4f, 0.6f, 1.0f);
const Color kUnread(1.0f, 0.0f, 0.0f, 1.0f);

class ChatInputPanelTest : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        transport = FakeChat::New();
        Game::OnlineScreenServices::S().chat = Ref<Game::IChatTransport>(transport);
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kMenu);
        panel = MakePanel(true);
        TakeCalls();
    }
    void TearDown() override
    {
        Game::OnlineScreenServices::S().chat = nullptr;
        Game::OnlineServices::S().chat = nullptr;
        Game::KeypadServices::S().chatInput = nullptr;
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kNone);
        transport = nullptr;
        panel = nullptr;
        Calls().clear();
        MenuScene::TearDown();
    }

    static Ref<ChatLayout> MakeLayout(const char* name)
    {
        Ref<ChatLayout> layout = ChatLayout::New();
        layout->panelRoot = Child(name, nullptr);
        layout->messageArea = Child("Messages", layout->panelRoot);
        layout->lineContainer = Child("Lines", layout->messageArea)->get_transform();
        layout->inputField = Child("Input", layout->panelRoot)->AddComponent<QuellinEngine::UI::InputField>();
        Ref<QuellinEngine::UI::Text> placeholder = NewText("Placeholder", layout->inputField->get_gameObject());
        placeholder->set_text("Say something"_s);
        layout->inputField->set_placeholder(placeholder);
        layout->toggleGraphic = Child("Toggle", layout->panelRoot)->AddComponent<QuellinEngine::UI::Image>();
        layout->toggleGraphic->set_color(kToggle);
        return layout;
    }
    // A panel woken with its wiring set (`wired` false: no menu layout).
    static Ref<ChatInputPanel> MakePanel(bool wired)
    {
        Ref<GameObject> object = GameObject::New("Chat"_s);
        object->SetActive(false);
        Ref<ChatInputPanel> made = object->AddComponent<ChatInputPanel>();
        Ref<GameObject> line = GameObject::New("Line"_s);
        line->AddComponent<QuellinEngine::UI::Text>();
        line->SetActive(false);
        made->linePrefab = line;
        made->typingIndicators = ChatInputPanel::Objects::New(2);
        for (int32_t i = 0; i < 2; ++i)
            (*made->typingIndicators)[i] = Child("Typing", nullptr);
        made->unreadColour = kUnread;
        made->menuLayout = wired ? MakeLayout("MenuChat") : ChatLayout::New();
        made->battleLayout = MakeLayout("BattleChat");
        object->SetActive(true);
        return made;
    }
    static Ref<Game::ChatEntry> Line(const char* nickname, int32_t index, const char* text)
    {
        Ref<Game::ChatEntry> entry = Game::ChatEntry::New();
        entry->sender = Game::OnlinePlayerInfo::New();
        entry->sender->Nickname = String::FromUTF8(nickname);
        entry->sender->Index = index;
        entry->text = String::FromUTF8(text);
        return entry;
    }
    using Strings = std::vector<std::string>;
    static Strings Shown(const Ref<ChatLayout>& layout)
    {
        Strings texts;
        Ref<Transform> lines = layout->lineContainer->get_transform();
        for (int32_t i = 0; i < lines->get_childCount(); ++i)
            texts.push_back(TextOf(lines->GetChild(i)->get_gameObject()->GetComponent<QuellinEngine::UI::Text>()));
        return texts;
    }
    static std::string Text(const char* colour, const char* nickname, const char* text)
    {
        return std::string("<color=#") + colour + ">" + nickname + "</color>: " + text;
    }
    void SetPlayers(std::initializer_list<Color> colours)
    {
        state->players = System::Collections::Generic::List<Ref<Game::PlayerRecord>>::New();
        for (const Color& colour : colours)
        {
            Ref<Game::PlayerRecord> player = Game::PlayerRecord::New();
            player->colour = colour;
            state->players->Add(player);
        }
    }

    static inline Ref<FakeChat> transport;
    static inline Ref<ChatInputPanel> panel;
};

TEST_F(ChatInputPanelTest, SubmittingTheEmptyOrThePlaceholderTextSendsNothing)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> calls;
        const char* left;
    };
    const Case cases[] = {{"", {}, ""},
                          {"Say something", {}, "Say something"},
                          {"Fire!", {"SendChatLine Fire!"}, ""},
                          {"say something", {"SendChatLine say something"}, ""}};
    panel->Show(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        panel->activeLayout->inputField->set_text(String::FromUTF8(c.text));
        panel->SubmitInput();
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(Utf8(panel->activeLayout->inputField->get_text()), c.left);
    }
}

TEST_F(ChatInputPanelTest, SixLinesLeaveTheLastFiveNewestOnTopInTheSendersColours)
{
    SetPlayers({Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 0.5f, 1.0f, 0.3f)});
    panel->Show(true);
    for (int32_t i = 1; i <= 6; ++i)
        panel->AddLine(Line(i % 2 ? "Ann" : "Bob", i % 2 ? 0 : 1, ("line " + std::to_string(i)).c_str()));
    Frame(); // the destroyed line goes at the frame's end
    EXPECT_EQ(Shown(panel->menuLayout),
              (std::vector<std::string>{Text("007FFF", "Bob", "line 6"), Text("FF0000", "Ann", "line 5"),
                                        Text("007FFF", "Bob", "line 4"), Text("FF0000", "Ann", "line 3"),
                                        Text("007FFF", "Bob", "line 2")}));
    EXPECT_EQ(panel->lines->get_Count(), 5);

    panel->ClearLines();
    Frame();
    EXPECT_EQ(panel->menuLayout->lineContainer->get_transform()->get_childCount(), 0);
    EXPECT_EQ(panel->lines->get_Count(), 0);
}

TEST_F(ChatInputPanelTest, MarkupFromThePeerShowsAsPlainText)
{
    SetPlayers({Color(0.0f, 1.0f, 0.0f, 1.0f)});
    panel->Show(true);
    panel->AddLine(Line("<b>Mallory</b>", 0, "</color><size=90>hi<color=red>"));
    const std::string shown = Shown(panel->menuLayout).at(0);
    EXPECT_EQ(shown, "<color=#00FF00>\u2039b>Mallory\u2039/b></color>: \u2039/color>\u2039size=90>hi\u2039color=red>");
    // Outside ours, no opening bracket is left for a tag to start at.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '<'), 2);
}

TEST_F(ChatInputPanelTest, ColoursAreRedGreenBlueInUppercaseHexWithoutAlpha)
{
    struct Case
    {
        Color32 colour;
        const char* hex;
    };
    const Case cases[] = {
        {Color32(255, 0, 16, 7), "FF0010"}, {Color32(0, 0, 0, 255), "000000"}, {Color32(171, 205, 239, 0), "ABCDEF"}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(ChatInputPanel::ColorToHex(c.colour)), c.hex);
    SetPlayers({Color(2.0f, -1.0f, 0.999f, 1.0f)});
    EXPECT_EQ(Utf8(ChatInputPanel::ColorToHex(ChatInputPanel::PlayerColour(0))), "FF00FE") << "clamped, truncated";
    EXPECT_EQ(Utf8(ChatInputPanel::ColorToHex(ChatInputPanel::PlayerColour(3))), "FFFFFF") << "no such player";
}

TEST_F(ChatInputPanelTest, ALineWhileCollapsedTintsTheToggleUntilTheFirstExpandedFrame)
{
    panel->Show(true);
    Ref<QuellinEngine::UI::Graphic> toggle = panel->menuLayout->toggleGraphic;
    panel->AddLine(Line("Ann", 0, "hello"));
    EXPECT_EQ(toggle->get_color(), kUnread);
    Frame();
    EXPECT_EQ(toggle->get_color(), kUnread) << "still collapsed";
    panel->SetVisible(true);
    EXPECT_EQ(toggle->get_color(), kUnread) << "cleared by the frame, not the call";
    Frame();
    EXPECT_EQ(toggle->get_color(), kToggle);
    panel->AddLine(Line("Ann", 0, "again"));
    EXPECT_EQ(toggle->get_color(), kToggle) << "read while expanded";
}

TEST_F(ChatInputPanelTest, TypingIsAnnouncedAtMostOnceASecond)
{
    panel->Show(true);
    struct Step
    {
        double wait;
        const char* text;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {0.5, "a", {}},                // the panel has just opened
        {1.1, "ab", {"SendTyping 1"}}, // after a quiet second
        {0.5, "abc", {}},              // 0.5 s later: nothing
        {0.5, "abcd", {}},             // still typing faster than once a second
        {1.1, "", {"SendTyping 0"}},   // emptied after a pause: no longer typing
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.text);
        Run(s.wait);
        panel->OnInputChanged(String::FromUTF8(s.text));
        EXPECT_EQ(TakeCalls(), s.calls);
    }
}

TEST_F(ChatInputPanelTest, HidingKeepsTheExpandedStateAndShowingAgainRestoresIt)
{
    for (bool expanded : {true, false})
    {
        SCOPED_TRACE(expanded);
        panel->Show(true);
        panel->SetVisible(expanded);
        panel->activeLayout->inputField->set_text("draft"_s);
        panel->Show(false);
        EXPECT_FALSE(panel->menuLayout->panelRoot->get_activeSelf());
        EXPECT_EQ(panel->expanded, expanded);
        panel->Show(true);
        EXPECT_TRUE(panel->menuLayout->panelRoot->get_activeSelf());
        EXPECT_EQ(panel->menuLayout->messageArea->get_activeSelf(), expanded);
        EXPECT_EQ(Utf8(panel->activeLayout->inputField->get_text()), "") << "the input is emptied";
    }
    panel->ToggleVisible();
    EXPECT_TRUE(panel->expanded);
}

TEST_F(ChatInputPanelTest, ShowingPicksTheLayoutOfThePlatformMode)
{
    panel->Show(true);
    panel->AddLine(Line("Ann", 0, "in the room"));
    EXPECT_TRUE(panel->menuLayout->panelRoot->get_activeSelf());
    EXPECT_FALSE(panel->battleLayout->panelRoot->get_activeSelf());

    Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kBattleRunning);
    panel->Show(true);
    EXPECT_FALSE(panel->menuLayout->panelRoot->get_activeSelf());
    EXPECT_TRUE(panel->battleLayout->panelRoot->get_activeSelf());
    EXPECT_EQ(panel->activeLayout->inputField, panel->battleLayout->inputField);
    panel->AddLine(Line("Bob", 0, "in battle"));
    EXPECT_EQ(panel->battleLayout->lineContainer->get_transform()->get_childCount(), 1);
    EXPECT_EQ(panel->menuLayout->lineContainer->get_transform()->get_childCount(), 1);
}

TEST_F(ChatInputPanelTest, TheTypingMarksFollowTheOpponentOnlyWhileExpanded)
{
    panel->Show(true);
    struct Step
    {
        bool expanded;
        bool typing;
        bool shown;
    };
    const Step steps[] = {{true, true, true}, {true, false, false}, {true, true, true}, {false, true, false}};
    for (const Step& s : steps)
    {
        panel->SetVisible(s.expanded);
        transport->opponentTyping = s.typing;
        Frame();
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_EQ((*panel->typingIndicators)[i]->get_activeSelf(), s.shown) << s.expanded << s.typing << i;
    }
}

TEST_F(ChatInputPanelTest, WakingRegistersTheSeamsAndAnUnwiredPanelRemovesItself)
{
    EXPECT_EQ(Game::OnlineServices::S().chat.object(), static_cast<System::Object*>(panel.get()));
    EXPECT_EQ(Game::KeypadServices::S().chatInput.object(), static_cast<System::Object*>(panel.get()));
    EXPECT_FALSE(panel->menuLayout->panelRoot->get_activeSelf()) << "both layouts start hidden";
    EXPECT_FALSE(panel->battleLayout->messageArea->get_activeSelf());

    // The keypad's submit sends the open panel's input.
    EXPECT_FALSE(Game::KeypadServices::S().chatInput->IsChatInputOpen());
    panel->Show(true);
    EXPECT_TRUE(Game::KeypadServices::S().chatInput->IsChatInputOpen());
    panel->activeLayout->inputField->set_text("gg"_s);
    Game::KeypadServices::S().chatInput->SubmitChatInput();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SendChatLine gg"});

    Ref<ChatInputPanel> unwired = MakePanel(false);
    Frame();
    EXPECT_FALSE(QuellinEngine::Object::ScriptIsAlive(unwired.get()));
    EXPECT_EQ(Game::OnlineServices::S().chat.object(), static_cast<System::Object*>(panel.get()));

    // A later load of the menu scene brings a second wired panel with its interface: it goes, and
    // the seams stay with the first even once it is destroyed.
    Ref<ChatInputPanel> second = MakePanel(true);
    Frame();
    EXPECT_FALSE(QuellinEngine::Object::ScriptIsAlive(second.get()));
    EXPECT_EQ(Game::OnlineServices::S().chat.object(), static_cast<System::Object*>(panel.get()));
    EXPECT_EQ(Game::KeypadServices::S().chatInput.object(), static_cast<System::Object*>(panel.get()));
}

TEST_F(ChatInputPanelTest, ALineFromTheMatchManagerTakesTheRostersColour)
{
    SetPlayers({Color(1.0f, 1.0f, 1.0f, 1.0f), Color(0.0f, 0.0f, 1.0f, 1.0f)});
    Ref<Game::BackendClient> client = Game::BackendClient::get_Instance();
    Ref<Game::OnlinePlayerInfo> bob = Game::OnlinePlayerInfo::New();
    bob->Nickname = "Bob"_s;
    bob->Index = 1;
    client->MatchPlayers->Add(bob);
    panel->Show(true);
    Ref<Game::IChatPanel> seam = Game::OnlineServices::S().chat;
    seam->AddLine("<i>ahoy"_s, "Bob"_s, false);
    seam->AddLine("who?"_s, "Eve"_s, false);
    EXPECT_EQ(Shown(panel->menuLayout),
              (std::vector<std::string>{Text("FFFFFF", "Eve", "who?"), Text("0000FF", "Bob", "\u2039i>ahoy")}));
    client->MatchPlayers->Remove(bob);

    panel->activeLayout->inputField->set_text("Type here"_s);
    Ref<String> defaultText = Game::OnlineScreenTerms::Translate(Game::OnlineScreenTerms::ChatDefaultText());
    panel->activeLayout->inputField->set_text(defaultText);
    panel->OnMenuInputSelected();
    EXPECT_EQ(Utf8(panel->activeLayout->inputField->get_text()), "") << "the default text goes on selection";
}
} // namespace
