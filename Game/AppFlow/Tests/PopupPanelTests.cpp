// The pop-up panel and its entries: reading time by length with the 3 s minimum and the 1 s
// margin, one message at a time (a new one takes the place of the shown one, with its own timer),
// hiding without an entry, untimed entries, removal and clearing; the loading indicator's time-out, its restart and its
// blocker.
#include <gtest/gtest.h>

#include "Game/AppFlow/Tests/MenuFixture.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Core/Text.h"

namespace
{
using namespace MenuTest;
using Game::PopupEntry;
using QuellinEngine::GameObject;
using PopupPanelTest = MenuScene;
using LoadingIndicatorTest = MenuScene;

Ref<PopupEntry> EntryAt(int32_t i)
{
    return Game::PopupPanel::get_Instance()->entries->get_Item(i)->GetComponent<PopupEntry>();
}

TEST_F(PopupPanelTest, AnEntryStaysForItsReadingTimeAndOneSecondMore)
{
    struct Case
    {
        int32_t characters;
        float lifetime;
    };
    const Case cases[] = {{10, 3.0f}, {50, 3.0f}, {100, 6.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.characters);
        popup->Show(true, System::String::FromUTF8(std::string(size_t(c.characters), 'x')), true);
        ASSERT_EQ(popup->entries->get_Count(), 1);
        Ref<PopupEntry> entry = EntryAt(0);
        EXPECT_FLOAT_EQ(entry->lifetime, c.lifetime);
        EXPECT_EQ(TextOf(entry->label), std::string(size_t(c.characters), 'x'));
        Run(c.lifetime + 1.0f - 0.1f);
        EXPECT_EQ(popup->entries->get_Count(), 1) << "gone too early";
        Run(0.2f);
        EXPECT_EQ(popup->entries->get_Count(), 0) << "still listed";
        Frame();
        EXPECT_FALSE(QuellinEngine::Object::ScriptIsAlive(entry.get()));
    }
}

// One message at a time: a message shown while another is up takes its place with a timer of its
// own; pressed again and again (a form's check failing), the same message stays one entry.
TEST_F(PopupPanelTest, ANewMessageTakesThePlaceOfTheShownOneWithItsOwnTimer)
{
    popup->Show(true, "short"_s, true);
    Ref<PopupEntry> first = EntryAt(0);
    Run(2.0f);
    popup->Show(true, "second"_s, true);
    EXPECT_TRUE(popup->panelObject->get_activeSelf());
    ASSERT_EQ(popup->entries->get_Count(), 1);
    EXPECT_EQ(TextOf(EntryAt(0)->label), "second");
    Frame();
    EXPECT_FALSE(QuellinEngine::Object::ScriptIsAlive(first.get())) << "the replaced entry is still drawn";
    Run(2.1f); // the first one's 4 s would be up: the second keeps its own
    ASSERT_EQ(popup->entries->get_Count(), 1);
    EXPECT_EQ(TextOf(EntryAt(0)->label), "second");
    Run(2.1f);
    EXPECT_EQ(popup->entries->get_Count(), 0);

    for (int i = 0; i < 3; ++i)
        popup->Show(true, "menu_name_missing"_s, true);
    EXPECT_EQ(popup->entries->get_Count(), 1);
    popup->Show(true, "kept"_s, false);
    popup->Show(true, "after the untimed one"_s, true);
    ASSERT_EQ(popup->entries->get_Count(), 1);
    EXPECT_EQ(TextOf(EntryAt(0)->label), "after the untimed one");
}

TEST_F(PopupPanelTest, HidingAddsNoEntryAndKeepsTheShownOnes)
{
    popup->Show(true, "kept"_s, false);
    popup->Show(false, "never"_s, true);
    EXPECT_FALSE(popup->panelObject->get_activeSelf());
    EXPECT_EQ(popup->entries->get_Count(), 1);
    popup->Hide();
    EXPECT_EQ(popup->entries->get_Count(), 1);
}

TEST_F(PopupPanelTest, AnUntimedEntryStaysUntilTheListIsCleared)
{
    popup->Show(true, "stays"_s, false);
    Ref<PopupEntry> entry = EntryAt(0);
    entry->CloseSoon();
    Run(20.0f);
    ASSERT_EQ(popup->entries->get_Count(), 1);
    Ref<GameObject> stranger = GameObject::New("Stranger"_s);
    popup->RemoveEntry(stranger); // not listed: nothing changes
    EXPECT_EQ(popup->entries->get_Count(), 1);
    QuellinEngine::Object::DestroyImmediate(stranger);

    Ref<GameObject> gone = GameObject::New("Gone"_s);
    popup->entries->Add(gone);
    QuellinEngine::Object::DestroyImmediate(gone); // listed, then destroyed elsewhere
    popup->ClearAll();
    EXPECT_EQ(popup->entries->get_Count(), 0);
    Frame();
    EXPECT_FALSE(QuellinEngine::Object::ScriptIsAlive(entry.get()));
}

TEST_F(PopupPanelTest, CloseSoonEndsATimedEntryAtItsNextUpdate)
{
    popup->Show(true, "a message of some length that would stay a while"_s, true);
    EntryAt(0)->CloseSoon();
    Frame();
    EXPECT_EQ(popup->entries->get_Count(), 0);
}

TEST_F(PopupPanelTest, ThePrefixComesBeforeTheMessage)
{
    popup->ShowWithPrefix(true, "win a battle"_s, true);
    EXPECT_EQ(TextOf(EntryAt(0)->label), "menu_locked_prefixwin a battle");
}

TEST_F(LoadingIndicatorTest, TheTimeOutHidesTheIndicatorAndItsBlockerUnlessSwitchedOff)
{
    loading->Show(true, true);
    EXPECT_TRUE(loading->blocker->get_activeSelf());
    Run(9.9f);
    EXPECT_TRUE(loading->IsShown());
    Run(0.2f);
    EXPECT_FALSE(loading->IsShown());
    EXPECT_FALSE(loading->blocker->get_activeSelf());

    loading->SetVisible(true, false);
    Run(30.0f);
    EXPECT_TRUE(loading->IsShown()) << "without auto-hide it stays";
    loading->SetVisible(true, true); // a fresh count
    Run(9.9f);
    EXPECT_TRUE(loading->IsShown());
    Run(0.2f);
    EXPECT_FALSE(loading->IsShown());
}
} // namespace
