#pragma once
// The view-model menus' test scene, over the fleet screens' scene (navigator, pop-ups, set-up
// flow, a fleet builder prefab): the main menu's view model with its main panel and scene loader,
// a level service over four level descriptions with the level menu, the save-slot menu, and the
// fleet menu whose editor prefab holds a fleet menu controller. Every notice published is
// recorded as "kind:text".
#include <string>
#include <vector>

#include "Game/AppFlow/SaveSlotPanels.h"
#include "Game/AppFlow/SceneLoader.h"
#include "Game/AppFlow/ViewMenus/MnFleetMenu.h"
#include "Game/AppFlow/ViewMenus/MnLevelMenu.h"
#include "Game/AppFlow/ViewMenus/MnMainMenu.h"
#include "Game/BattleUnits/Fleet/Tests/FleetFixture.h"

namespace ViewMenuTest
{
using scriptrt::Ref;

class ViewMenuScene : public FleetTest::FleetScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The notices since the last call.
    std::vector<std::string> TakeNotices();
    // A level description, woken (registered) at once.
    static Ref<Game::LevelInfoBase> AddLevel(const char* name, const char* scene, int32_t number, bool flag,
                                             bool menuLevel);
    // Frames until `done` answers yes, at most `frames`; false when it never did.
    template<class F>
    bool FramesUntil(F done, int frames = 50)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (done())
                return true;
            Frame();
        }
        return done();
    }

    static inline Ref<Game::MnMainMenu> menu;
    static inline Ref<Game::SceneLoader> loader;
    static inline Ref<Game::LevelService> levelService;
    static inline Ref<Game::MnLevelMenu> levelMenu;
    static inline Ref<Game::SaveSlotMenu> slotMenu;
    static inline Ref<Game::MnFleetMenu> fleetMenu;
    static inline Ref<QuellinEngine::GameObject> editorPrefab;
    static inline Ref<System::Object> listener;
    int32_t savedDivisor2 = 0;
    float savedTurnTime = 0;
};
} // namespace ViewMenuTest
