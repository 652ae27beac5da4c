// The warning turn at the battle area's edge: a ship of this device that ends a move beyond it is
// told so in the message window and over the ship, and the warning is heard through the sound
// view with a group the boot scene's sound hub defines; the all-clear shows nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

#include "Game/BattleFlow/BattleSoundView.h"
#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleUnits/Hud/UnitStatusDisplay.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "Tests/Support/LogRecorder.h"

namespace HudTest
{
using HudAreaWarningTest = HudScene;

TEST_F(HudAreaWarningTest, AWarnedShipIsShownInTheMessageWindowAndOverItself)
{
    // The rising text over a unit: a screen marker and the animator's pieces.
    Ref<QuellinEngine::GameObject> floating = NewObject("FloatingText", nullptr);
    floating->AddComponent<Game::ScreenMarker>();
    Ref<QuellinEngine::GameObject> offset = NewObject("Offset", floating->get_transform());
    Ref<QuellinEngine::GameObject> rising = NewObject("Rising", offset->get_transform());
    Ref<QuellinEngine::UI::Text> text = NewText("Text", rising->get_transform());
    Ref<Game::HudEntryAnimator> animator = floating->AddComponent<Game::HudEntryAnimator>();
    animator->offsetTransform = offset->get_transform();
    animator->entryTransform = rising->get_transform();
    animator->fadeGraphic = text;
    animator->text = text;
    animator->Awake();
    hud->floatingTextPrefab = floating;
    hud->floatingTextContainer = NewObject("FloatingTexts", root->get_transform())->get_transform();
    Ref<Game::BattleUnit> unit = AddUnit(0, 50, "Edge");
    Ref<QuellinEngine::GameObject> ship = unit->get_gameObject();
    Ref<Game::BattleHudView> view = Game::BattleHudView::New();
    view->hud = hud;
    struct Case
    {
        bool warned;
        bool message;
        int32_t texts;
    };
    for (const Case& c : {Case{false, false, 0}, Case{true, true, 1}})
    {
        SCOPED_TRACE(c.warned);
        hud->HideMessage();
        Ref<Game::IBattleView>(view)->ShowAreaWarning(ship, c.warned);
        EXPECT_EQ(hud->messageWindow->get_activeSelf(), c.message);
        if (c.message)
        {
            EXPECT_EQ(hud->messageText->get_text()->ToUTF8(), "Msg_AreaWarning");
        }
        const int32_t texts = hud->floatingTexts && hud->floatingTexts->ContainsKey(ship)
                                  ? hud->floatingTexts->get_Item(ship)->get_Count()
                                  : 0;
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(BattleSoundView, TheAreaWarningIsHeardWithAGroupOfTheBootScenesSoundHub)
{
    SoundGroups::SoundGroupHub::S().logCalls = true;
    {
        LogRecorder log;
        Ref<Game::BattleSoundView> sound = Game::BattleSoundView::New();
        Ref<Game::IBattleView>(sound)->ShowAreaWarning(nullptr, false);
        EXPECT_EQ(log.Count("[sound]"), 0u) << "coming back is not heard";
        Ref<Game::IBattleView>(sound)->ShowAreaWarning(nullptr, true);
        EXPECT_EQ(log.Count(" play " + Game::BattleSoundView::AreaWarningGroup()->ToUTF8()), 1u);
    }
    SoundGroups::SoundGroupHub::S().logCalls = false;

    std::ifstream in(std::string(QUELLIN_CONTENT_SOURCES) + "/scenes/Boot.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document boot;
    ASSERT_FALSE(boot.Parse(text.str().c_str()).HasParseError());
    std::vector<std::string> groups;
    std::vector<const rapidjson::Value*> objects;
    for (const rapidjson::Value& o : boot["objects"].GetArray())
        objects.push_back(&o);
    while (!objects.empty())
    {
        const rapidjson::Value& o = *objects.back();
        objects.pop_back();
        if (o.HasMember("components"))
            for (const rapidjson::Value& c : o["components"].GetArray())
                if (c.HasMember("script") && std::string(c["script"].GetString()) == "SoundGroups.SoundGroupHub")
                    for (const rapidjson::Value& g : c["fields"]["groups"].GetArray())
                        groups.push_back(g["name"].GetString());
        if (o.HasMember("children"))
            for (const rapidjson::Value& child : o["children"].GetArray())
                objects.push_back(&child);
    }
    ASSERT_FALSE(groups.empty());
    EXPECT_NE(std::find(groups.begin(), groups.end(), Game::BattleSoundView::AreaWarningGroup()->ToUTF8()),
              groups.end());
}
} // namespace HudTest
