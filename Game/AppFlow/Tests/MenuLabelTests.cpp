// The menu scene's small parts: a caption's term shown in the current language each time it is
// enabled, the gate that keeps the interactive menu off in a quick-battle run, and the autoplay
// switch's seed and budget for a battle started from the menu.
#include <gtest/gtest.h>

#include "Game/AppFlow/AutoplayWatcher.h"
#include "Game/AppFlow/MenuLabel.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/BattleFlow/QuickBattleStarter.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptUI/Core/Text.h"

namespace
{
using namespace MenuTest;
using QuellinEngine::GameObject;
using QuellinEngine::PlayerPrefs;
using System::String;
using MenuLabelTest = MenuScene;
using MenuContentGateTest = MenuScene;
using AutoplayWatcherTest = MenuScene;

// Preferences set for one case and removed afterwards. The keys are kept as plain text: the
// collector does not see references held in standard containers.
struct Preferences
{
    std::vector<std::string> keys;
    void Set(const char* key, const char* value)
    {
        keys.push_back(key);
        PlayerPrefs::SetString(String::FromUTF8(key), String::FromUTF8(value));
    }
    ~Preferences()
    {
        for (const std::string& key : keys)
            PlayerPrefs::DeleteKey(String::FromUTF8(key));
    }
};

TEST_F(MenuLabelTest, ACaptionShowsItsTermsTextOnEveryEnableAndAnEmptyTermLeavesTheText)
{
    struct Case
    {
        const char* term;
        const char* shown;
    };
    // English as if read from its files: "menu_ok" is there; a term no file has shows as itself;
    // no term keeps the text.
    using Localization::LocalizationManager;
    LocalizationManager::S().loaded = LocalizationManager::Languages::New();
    Ref<LocalizationManager::Terms> english = LocalizationManager::Terms::New();
    english->Add("menu_ok"_s, "OK"_s);
    LocalizationManager::S().loaded->Add("English"_s, english);
    const Case cases[] = {{"menu_ok", "OK"}, {"menu_no_such_term", "menu_no_such_term"}, {nullptr, "as written"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.term != nullptr ? c.term : "no term");
        Ref<GameObject> object = GameObject::New("Caption"_s);
        object->SetActive(false);
        Ref<QuellinEngine::UI::Text> text = object->AddComponent<QuellinEngine::UI::Text>();
        text->set_text("as written"_s);
        Ref<Game::MenuLabel> label = object->AddComponent<Game::MenuLabel>();
        label->term = c.term != nullptr ? String::FromUTF8(c.term) : nullptr;
        object->SetActive(true);
        EXPECT_EQ(TextOf(text), c.shown);
        // Written over while hidden, the caption is its term's again once shown.
        object->SetActive(false);
        text->set_text("changed"_s);
        object->SetActive(true);
        EXPECT_EQ(TextOf(text), c.term != nullptr ? c.shown : "changed");
    }
    LocalizationManager::ReloadLanguages();
}

TEST_F(MenuContentGateTest, TheMenuIsSwitchedOnUnlessTheRunPlaysAQuickBattle)
{
    struct Case
    {
        const char* key;
        const char* value; // null: the preference is not set
        bool shown;
    };
    const Case cases[] = {{"QuickBattle", nullptr, true},
                          {"QuickBattle", "", true},
                          {"QuickBattle", "OpenSea", false},
                          {"OnlineQuickMatch", "guest", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + (c.value != nullptr ? c.value : "unset"));
        Preferences preferences;
        if (c.value != nullptr)
            preferences.Set(c.key, c.value);
        Ref<GameObject> a = GameObject::New("A"_s), b = GameObject::New("B"_s);
        a->SetActive(false);
        b->SetActive(!c.shown);
        Ref<GameObject> gateObject = GameObject::New("Gate"_s);
        gateObject->SetActive(false);
        Ref<Game::MenuContentGate> gate = gateObject->AddComponent<Game::MenuContentGate>();
        gate->content = scriptrt::Array<Ref<GameObject>>::New(3);
        (*gate->content)[0] = a;
        (*gate->content)[2] = b; // a gap in the list is passed over
        gateObject->SetActive(true);
        EXPECT_EQ(a->get_activeSelf(), c.shown);
        EXPECT_EQ(b->get_activeSelf(), c.shown);
        EXPECT_EQ(Game::MenuContentGate::IsQuickBattleRun(), !c.shown);
    }
}

TEST_F(AutoplayWatcherTest, TheSwitchSeedsTheFleetsAndTakesAGivenBudget)
{
    struct Case
    {
        const char* autoplay;
        const char* seed;   // null: not given
        const char* budget; // null: not given
        int32_t expectedBudget;
        bool seeded;
    };
    const Case cases[] = {
        {"1", "7", "150", 150, true},      {"1", nullptr, "150", 150, false}, {"1", "7", nullptr, 600, true},
        {"1", "7", "0", 600, true},        {"1", "7", "x", 600, true},        {"0", "7", "150", 600, false},
        {nullptr, "7", "150", 600, false}, {"2", "7", "150", 150, true},      {"3", "7", "150", 600, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.autoplay != nullptr ? c.autoplay : "-") + "/" + (c.seed ? c.seed : "-") + "/" +
                     (c.budget ? c.budget : "-"));
        Preferences preferences;
        if (c.autoplay != nullptr)
            preferences.Set("Autoplay", c.autoplay);
        if (c.seed != nullptr)
            preferences.Set("BattleSeed", c.seed);
        if (c.budget != nullptr)
            preferences.Set("BattleBudget", c.budget);
        QuellinEngine::Random::set_seed(12345);
        EXPECT_EQ(Game::AutoplayWatcher::PrepareFleets(600), c.expectedBudget);
        const int32_t drawn = QuellinEngine::Random::Range(0, 1000000);
        QuellinEngine::Random::set_seed(7);
        const int32_t fromSeven = QuellinEngine::Random::Range(0, 1000000);
        EXPECT_EQ(drawn == fromSeven, c.seeded);
    }
}
} // namespace
