#pragma once
// A small HUD over the battle manager's test scene (BattleTest::BattleScene: a real manager with
// a recording view, fake units, the virtual clock): every reference the HUD's operations use
// points at a plain object made in code, the icon library holds one distinct sprite per value,
// and terms translate through a small table ("T:" before the term; a term outside it shows as
// itself). Preferences the hints write are removed after each test.
#include <string>
#include <vector>

#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/BattleUnits/Hud/HudPieces.h"
#include "Game/Foundation/IconLibrary.h"
#include "Runtime/Camera/CameraHooks.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"

namespace HudTest
{
using scriptrt::Ref;

// A sprite of a w × h texture, destroyed with the test's scene objects by the fixture.
Ref<QuellinEngine::Sprite> MakeSprite(int32_t width, int32_t height);
// UI pieces on new objects under `parent` (null: at the root).
Ref<QuellinEngine::UI::Text> NewText(const char* name, Ref<QuellinEngine::Transform> parent);
Ref<QuellinEngine::UI::Image> NewImage(const char* name, Ref<QuellinEngine::Transform> parent);
Ref<QuellinEngine::GameObject> NewObject(const char* name, Ref<QuellinEngine::Transform> parent);

// Every object under `root` with its state, one line each: the path, active flag, local position,
// rotation and scale, and per component the text, colour, fill, sprite and enabled flag.
auto TreeState(Ref<QuellinEngine::GameObject> root) -> std::vector<std::string>;

// A 640 × 360 screen for the cameras while it lives (a fixture member: set before the scene's
// set-up, the engine's own hooks back after its tear-down).
class FixedScreenSize
{
public:
    FixedScreenSize() : saved(GetCameraHooks())
    {
        CameraHooks hooks = saved;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 640;
            h = 360;
        };
        SetCameraHooks(hooks);
    }
    ~FixedScreenSize() { SetCameraHooks(saved); }
    FixedScreenSize(const FixedScreenSize&) = delete;
    FixedScreenSize& operator=(const FixedScreenSize&) = delete;

private:
    CameraHooks saved;
};

// The camera the screen markers project with, over the whole fixed screen.
Ref<QuellinEngine::Camera> MakeInterfaceCamera();

class HudScene : public BattleTest::BattleScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The entry objects of the unit list in their order on screen (the grid's children).
    std::vector<std::string> ListedNames();
    Ref<Game::HudUnitListEntry> EntryOf(int32_t index);
    // The colour of the named child of entry `index` of `unitEntries`.
    QuellinEngine::Color ChildColour(int32_t index, const char* child);

    static inline Ref<Game::BattleHudController> hud;
    static inline Ref<Game::IconLibrary> icons;
    static inline Ref<QuellinEngine::GameObject> root;

private:
    std::vector<int32_t> madeSprites;
};
} // namespace HudTest
