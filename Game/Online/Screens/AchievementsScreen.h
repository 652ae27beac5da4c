#pragma once
// AchievementsScreen: menu screen 14, the achievements of one category at a time as scrollable
// items (AchievementListItem): title, description, detail, percentage, fill bar and an icon that
// shows whether the achievement is unlocked. Switching categories destroys the items and releases
// their icons.
//
//     navigator->ShowScreen(14, true);   // SetShown(true): the first category with achievements
//     screen->ShowCategory(2);           // the category tabs
//     screen->ScrollBy(1.0f);            // the scrollbar's value 0.19 lower (the VR pointer's scroll)
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "Game/Online/Achievement.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
class Texture;
}

namespace QuellinEngine::UI
{
class Text;
class Image;
class RawImage;
class Scrollbar;
} // namespace QuellinEngine::UI

namespace Game
{
class VrPointerEventHandler;

class AchievementListItem : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(AchievementListItem, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kNamedIconCategory = 6;
    static constexpr int32_t kLevelProgressType = 19;

    Ref<QuellinEngine::UI::Text> titleText;
    Ref<QuellinEngine::UI::Text> descriptionText;
    Ref<QuellinEngine::UI::Text> detailText;
    Ref<QuellinEngine::UI::RawImage> icon;
    Ref<QuellinEngine::UI::Text> percentText;
    Ref<QuellinEngine::UI::Image> fillBar;
    int32_t shownProgress;
    int32_t goal;
    bool unlocked;

    void ctor() {}
    void Bind(Ref<Achievement> achievement);

    // The whole per cent shown for `progress` of `goal` (at most 100, halves to the even neighbour);
    // a goal of 0 or less shows 100 when unlocked, else 0.
    static int32_t Percentage(int32_t progress, int32_t goal, bool unlocked);
    // The icon resource path of an achievement in its state.
    static Ref<System::String> IconPath(Ref<Achievement> achievement);
    static Ref<System::String> NamedIconPrefix() { return "Achievements/Named/"_s; }
    static Ref<System::String> NamedIconSuffix() { return "_icon"_s; }
    static Ref<System::String> LockedIconPath() { return "Achievements/Locked"_s; }
    static Ref<System::String> FallbackIconPath() { return "Achievements/Fallback"_s; }
};

class AchievementsScreen : public MenuScreenPanel
{
    SCRIPT_CLASS(AchievementsScreen, MenuScreenPanel);

public:
    using Achievements = System::Collections::Generic::List<Ref<Achievement>>;
    using Items = System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>;
    static constexpr float kScrollStep = -0.19f;

    Ref<QuellinEngine::UI::Scrollbar> scrollbar;
    Ref<QuellinEngine::GameObject> itemPrefab;
    Ref<QuellinEngine::Component> itemContainer;
    Ref<Items> items;
    Ref<VrPointerEventHandler> scrollHandler; // subscribed while enabled

    void ctor();
    void OnEnable();
    void OnDisable();
    void SetVisible(bool visible, int32_t code) override;
    void SetShown(bool show);
    void ShowCategory(int32_t category);
    // The category the screen opens on: 0, or the lowest one with an enabled achievement when 0
    // has none (0 for an empty table).
    static int32_t FirstCategory(Ref<Achievements> achievements);
    void Populate(Ref<Achievements> achievements, int32_t category);
    void ClearItems();
    void Back();
    void ScrollBy(float delta);
};
} // namespace Game
