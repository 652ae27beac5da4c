#pragma once
// The level set-up screen (code 7): a list of the levels of kind 2 from the map table, the
// unlocked ones first, each group in table order, with a details area for the chosen level. A
// locked level carries a lock mark; choosing it shows the unlocking achievement in a pop-up
// instead of choosing it.
//
//     Level row: OpenSea, "open_sea", achievement -1, mode 2 (Versus), ..., kind 2
//     title   := translated "versus_open_sea"          (mode name lower-cased, '_', label)
//     details := translated "versus_about_open_sea", picture Resources "levels/open_sea"
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
class Transform;
namespace UI
{
class Text;
class RawImage;
class Scrollbar;
} // namespace UI
} // namespace QuellinEngine

namespace Game
{
class Achievement;
class MapRow;

class LevelEntry : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(LevelEntry, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Text> titleText;
    Ref<QuellinEngine::GameObject> lockMark;
    Ref<Achievement> requiredAchievement;
    bool unlocked;
    Ref<MapRow> row;

    void ctor();
    void SetItem(Ref<MapRow> level);
    void OnClick();

    // The level's term: its mode's name lower-cased, `separator`, its label.
    static Ref<System::String> Term(Ref<MapRow> level, Ref<System::String> separator);
};

class LevelSetupPanel : public MenuScreenPanel
{
    SCRIPT_CLASS(LevelSetupPanel, MenuScreenPanel);

public:
    static constexpr int32_t kListedKind = 2;
    static constexpr float kScrollStep = 0.19f;

    Ref<QuellinEngine::GameObject> onlineOnlyPart;
    Ref<QuellinEngine::GameObject> entryPrefab;
    Ref<QuellinEngine::Transform> listContent;
    Ref<QuellinEngine::UI::Scrollbar> scrollbar;
    Ref<QuellinEngine::UI::Text> detailTitle;
    Ref<QuellinEngine::UI::Text> detailText;
    Ref<QuellinEngine::UI::RawImage> detailPicture;
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> entries;

    void ctor();
    void SetVisible(bool visible, int32_t code) override;
    void Populate();
    void Clear();
    void ShowDetails(Ref<MapRow> level);
    void OnEnable();
    void OnDisable();
    // The VR pointer's scroll: the list's scrollbar moves by 0.19 per unit while the screen is up.
    void OnPointerScroll(float delta);
    void OnBack();
    void OnNext();
};
} // namespace Game
