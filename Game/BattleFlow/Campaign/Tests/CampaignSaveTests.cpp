// A campaign saved to its slot and continued: the map resumes with the same owners and ships.
#include <string>
#include <vector>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/BattleFlow/SaveGameRecord.h"
#include "ScriptAPI/PlayerPrefs.h"

namespace CampaignTest
{
namespace
{
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

class CampaignSaveTest : public CampaignScene
{
protected:
    void TearDown() override
    {
        for (int32_t i = 0; i < 5; ++i)
        {
            QuellinEngine::PlayerPrefs::DeleteKey(String::FromUTF8("SaveSlot" + std::to_string(i)));
            QuellinEngine::PlayerPrefs::DeleteKey(String::FromUTF8("SaveSlotBackup" + std::to_string(i)));
        }
        state->currentSave = nullptr;
        CampaignScene::TearDown();
    }
    // "id:owner:ship names" for every territory.
    std::vector<std::string> MapText()
    {
        std::vector<std::string> text;
        for (int32_t id = 0; id < map->mapTerritories->get_Count(); ++id)
        {
            std::string line = std::to_string(id) + ":" + std::to_string(T(id)->data->owner) + ":";
            for (int32_t i = 0; i < T(id)->ships->get_Count(); ++i)
                line += T(id)->ships->get_Item(i)->name->ToUTF8() + ",";
            text.push_back(line);
        }
        return text;
    }
};
} // namespace

TEST_F(CampaignSaveTest, SaveAndQuitThenContinueResumesTheSameOwnersAndShips)
{
    Ref<Game::SaveSlotService> slots = QuellinEngine::GameObject::New("Saves"_s)->AddComponent<Game::SaveSlotService>();
    state->currentSave = slots->slots->get_Item(2);
    Build();
    // A move and a capture, then save and quit.
    ClearShips();
    Station(0, 0, 2, "Alba");
    Station(1, 0, 7, "Tender");
    Station(5, 1, 2, "Corvo");
    Click(0);
    map->BeginMove();
    Click(2);
    map->ToggleShipSelection(0);
    map->ConfirmOrder();
    Click(1);
    map->BeginMove();
    Click(3);
    map->ToggleShipSelection(0);
    map->ConfirmOrder();
    ASSERT_EQ(T(3)->data->owner, 0);
    const std::vector<std::string> before = MapText();
    map->SaveAndQuit();
    ASSERT_FALSE(slots->slots->get_Item(2)->isEmpty);
    // The next run: the slots read back from the preferences, the slot applied, the map again.
    state->currentSave = nullptr;
    CampaignScene::TearDown(); // the scene goes, the preferences stay
    SetUp();
    slots = QuellinEngine::GameObject::New("Saves"_s)->AddComponent<Game::SaveSlotService>();
    Ref<Game::SaveGameRecord> saved = slots->slots->get_Item(2);
    ASSERT_FALSE(saved->isEmpty);
    state->currentSave = saved;
    saved->ApplyToGame();
    ASSERT_NE(state->territories, nullptr);
    Build();
    EXPECT_EQ(MapText(), before);
    EXPECT_TRUE(T(2)->ships->get_Item(0)->movedThisTurn);
    EXPECT_EQ(T(3)->data->transportsNeeded, 1);
    EXPECT_EQ(T(3)->defences->get_Item(0)->owner, 0);
}
} // namespace CampaignTest
