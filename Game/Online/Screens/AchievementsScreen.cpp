#include "Game/Online/Screens/AchievementsScreen.h"

#include <cmath>
#include <string>

#include "Game/AppFlow/MenuNavigator.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/Screens/PlatformAchievementReporter.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Texture;
using System::String;

namespace
{
void SetText(const Ref<QuellinEngine::UI::Text>& label, const Ref<String>& text)
{
    if (label != nullptr)
        label->set_text(text);
}

// A text of the achievements table that the language files may translate: the term made of the
// achievement's title term and `suffix` ("ACH_FJORD_DESC") in the current language (or English)
// when a file has it, else the table's own text.
Ref<String> TableText(const Ref<String>& title, const char* suffix, const Ref<String>& text)
{
    if (String::IsNullOrEmpty(title))
        return text;
    Ref<String> term = String::Concat(title, String::FromUTF8(suffix));
    return Localization::LocalizationManager::HasTranslation(term)
               ? Localization::LocalizationManager::GetTranslation(term)
               : text;
}
} // namespace

// ---- [AchievementListItem] ----

int32_t AchievementListItem::Percentage(int32_t progress, int32_t goal, bool unlocked)
{
    if (goal <= 0)
        return unlocked ? 100 : 0;
    const float ratio = float(progress) / float(goal) * 100.0f;
    // The default rounding mode takes halves to the even neighbour: 37.5 -> 38, 12.5 -> 12.
    const float rounded = std::nearbyint(std::fmin(100.0f, ratio));
    return int32_t(rounded);
}

Ref<String> AchievementListItem::IconPath(Ref<Achievement> achievement)
{
    if (!achievement->Unlocked)
        return LockedIconPath();
    if (achievement->Category == kNamedIconCategory)
        return String::Concat(NamedIconPrefix(), achievement->IconName, NamedIconSuffix());
    return String::Concat(AchievementManager::IconPathPrefix(), scriptrt::ToStringOf(int64_t(achievement->Index)));
}

void AchievementListItem::Bind(Ref<Achievement> achievement)
{
    // The title is a term of the language files (the rank titles and every other achievement's).
    SetText(titleText, achievement->Title != nullptr
                           ? Localization::LocalizationManager::GetTranslation(achievement->Title)
                           : achievement->Title);
    SetText(descriptionText, TableText(achievement->Title, "_DESC", achievement->Description));
    SetText(detailText, TableText(achievement->Title, "_DETAIL", achievement->Detail));
    shownProgress = achievement->Progress;
    goal = achievement->Goal;
    if (achievement->Unlocked)
        shownProgress = goal;
    // A player at level 1 has made no progress on the level achievements.
    if (shownProgress == 1 && achievement->ProgressType == kLevelProgressType)
        shownProgress = 0;
    const int32_t percent = Percentage(shownProgress, goal, achievement->Unlocked);
    SetText(percentText,
            String::Concat(scriptrt::ToStringOf(int64_t(percent)), PlatformAchievementReporter::PercentSuffix()));
    if (fillBar != nullptr)
        fillBar->set_fillAmount(float(percent) / 100.0f);
    unlocked = achievement->Unlocked;
    if (icon == nullptr)
        return;
    icon->set_texture(QuellinEngine::Resources::Load<Texture>(IconPath(achievement)));
    if (icon->get_texture() == nullptr)
        icon->set_texture(QuellinEngine::Resources::Load<Texture>(FallbackIconPath()));
}

// ---- [AchievementsScreen] ----

void AchievementsScreen::ctor()
{
    MenuScreenPanel::ctor();
    screenCode = 14;
}

void AchievementsScreen::OnEnable()
{
    if (scrollHandler == nullptr)
        scrollHandler = scriptrt::Bind<&AchievementsScreen::ScrollBy>(this);
    VrPointerInputModule::add_PointerEvent(scrollHandler);
}

void AchievementsScreen::OnDisable()
{
    if (scrollHandler != nullptr)
        VrPointerInputModule::remove_PointerEvent(scrollHandler);
}

void AchievementsScreen::SetVisible(bool visible, int32_t code)
{
    shownCode = code;
    SetShown(visible);
}

void AchievementsScreen::SetShown(bool show)
{
    if (Ref<GameObject> panel = Root())
        panel->SetActive(show);
    if (show)
        ShowCategory(FirstCategory(AchievementManager::get_Instance()->Achievements));
    else
        ClearItems();
}

int32_t AchievementsScreen::FirstCategory(Ref<Achievements> achievements)
{
    // Category 0 when it lists anything; otherwise the lowest category that does, so that the
    // screen never opens empty on a table whose categories start above 0.
    int32_t first = -1;
    if (achievements != nullptr)
        for (int32_t i = 0; i < achievements->get_Count(); ++i)
        {
            Ref<Achievement> achievement = achievements->get_Item(i);
            if (achievement == nullptr || !achievement->Enabled || achievement->Category < 0)
                continue;
            if (first < 0 || achievement->Category < first)
                first = achievement->Category;
        }
    return first < 0 ? 0 : first;
}

void AchievementsScreen::ShowCategory(int32_t category)
{
    ClearItems();
    Populate(AchievementManager::get_Instance()->Achievements, category);
}

void AchievementsScreen::Populate(Ref<Achievements> achievements, int32_t category)
{
    if (items == nullptr)
        items = Items::New();
    else if (items->get_Count() > 0)
        ClearItems();
    if (achievements == nullptr || itemPrefab == nullptr)
        return;
    Ref<QuellinEngine::Transform> container = itemContainer != nullptr ? itemContainer->get_transform() : nullptr;
    for (int32_t i = 0; i < achievements->get_Count(); ++i)
    {
        Ref<Achievement> achievement = achievements->get_Item(i);
        if (achievement == nullptr || !achievement->Enabled || achievement->Category != category)
            continue;
        Ref<GameObject> item = QuellinEngine::Object::Instantiate(itemPrefab);
        item->get_transform()->SetParent(container, false);
        item->SetActive(true);
        if (Ref<AchievementListItem> view = item->GetComponent<AchievementListItem>())
            view->Bind(achievement);
        items->Add(item);
    }
}

void AchievementsScreen::ClearItems()
{
    if (items == nullptr)
        return;
    for (int32_t i = 0; i < items->get_Count(); ++i)
        QuellinEngine::Object::Destroy(items->get_Item(i));
    items->Clear();
    // The removed items' icon textures go once nothing holds them.
    QuellinEngine::Resources::UnloadUnusedAssets();
    scriptrt::GCCollect();
}

void AchievementsScreen::Back()
{
    MenuNavigator::get_Instance()->Back();
}

void AchievementsScreen::ScrollBy(float delta)
{
    Ref<GameObject> panel = Root();
    if (panel == nullptr || !panel->get_activeSelf() || scrollbar == nullptr)
        return;
    scrollbar->set_value(scrollbar->get_value() + delta * kScrollStep);
}
} // namespace Game

SCRIPT_REFLECT(Game::AchievementListItem, "Game", SCRIPT_FIELD(titleText), SCRIPT_FIELD(descriptionText),
               SCRIPT_FIELD(detailText), SCRIPT_FIELD(icon), SCRIPT_FIELD(percentText), SCRIPT_FIELD(fillBar),
               SCRIPT_FIELD(shownProgress), SCRIPT_FIELD(goal), SCRIPT_FIELD(unlocked), SCRIPT_METHOD(Bind),
               SCRIPT_METHOD(Percentage), SCRIPT_METHOD(IconPath));
SCRIPT_REFLECT(Game::AchievementsScreen, "Game", SCRIPT_FIELD(scrollbar), SCRIPT_FIELD(itemPrefab),
               SCRIPT_FIELD(itemContainer), SCRIPT_FIELD(items), SCRIPT_FIELD(scrollHandler), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(SetShown),
               SCRIPT_METHOD(ShowCategory), SCRIPT_METHOD(FirstCategory), SCRIPT_METHOD(Populate),
               SCRIPT_METHOD(ClearItems), SCRIPT_METHOD(Back), SCRIPT_METHOD(ScrollBy));
