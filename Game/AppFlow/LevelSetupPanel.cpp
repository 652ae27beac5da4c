#include "Game/AppFlow/LevelSetupPanel.h"

#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuPanels.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;
namespace Menu = GameNames::State::Menu;

void LevelEntry::ctor()
{
    unlocked = true;
}

Ref<String> LevelEntry::Term(Ref<MapRow> level, Ref<String> separator)
{
    Ref<String> mode = scriptrt::Box(MapMode(level->Mode))->ToString()->ToLower();
    return String::Concat(mode, separator, level->Label);
}

void LevelEntry::SetItem(Ref<MapRow> level)
{
    row = level;
    if (titleText != nullptr)
        titleText->set_text(MenuTerms::Translate(Term(level, String::FromUTF16(Menu::TermSeparator))));
    if (level->AchievementId == -1)
        return;
    Ref<AchievementManager> manager = AchievementManager::get_Instance();
    requiredAchievement = nullptr;
    if (manager->Achievements != nullptr)
        for (int32_t i = 0; i < manager->Achievements->get_Count(); ++i)
            if (int32_t(manager->Achievements->get_Item(i)->Id) == level->AchievementId)
                requiredAchievement = manager->Achievements->get_Item(i);
    // An achievement the game does not define locks nothing.
    if (requiredAchievement != nullptr && !requiredAchievement->Unlocked)
    {
        unlocked = false;
        if (lockMark != nullptr)
            lockMark->SetActive(true);
    }
}

void LevelEntry::OnClick()
{
    if (unlocked)
    {
        OnlineFlowController::get_Instance()->SelectLevel(row);
        if (Ref<MenuScreenPanel> panel = MenuNavigator::get_Instance()->PanelFor(7))
            if (Ref<LevelSetupPanel> levels = scriptrt::As<LevelSetupPanel>(panel))
                levels->ShowDetails(row);
        return;
    }
    MenuLine("level " + Utf8(row->Scene) + " is locked");
    PopupPanel::get_Instance()->ShowWithPrefix(true, MenuTerms::Translate(requiredAchievement->Description), true);
}

void LevelSetupPanel::ctor()
{
    screenCode = 7;
}

void LevelSetupPanel::SetVisible(bool visible, int32_t code)
{
    MenuScreenPanel::SetVisible(visible, code);
    if (!visible)
    {
        Clear();
        return;
    }
    Populate();
    ShowDetails(OnlineFlowController::get_Instance()->chosenLevel);
    if (onlineOnlyPart != nullptr)
        onlineOnlyPart->SetActive(AppBootstrap::get_Instance()->gameMode != 3);
}

void LevelSetupPanel::Populate()
{
    if (entries == nullptr)
        entries = List<Ref<GameObject>>::New();
    if (entryPrefab == nullptr)
        return;
    Ref<List<Ref<GameObject>>> open = List<Ref<GameObject>>::New();
    Ref<List<Ref<GameObject>>> locked = List<Ref<GameObject>>::New();
    Ref<List<Ref<MapRow>>> rows = MapTable::get_Instance()->rows;
    for (int32_t i = 0; i < rows->get_Count(); ++i)
    {
        Ref<MapRow> level = rows->get_Item(i);
        if (level->Kind != kListedKind)
            continue;
        Ref<GameObject> object = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(entryPrefab));
        object->SetActive(true);
        Ref<LevelEntry> entry = object->GetComponent<LevelEntry>();
        entry->SetItem(level);
        (entry->unlocked ? open : locked)->Add(object);
    }
    for (Ref<List<Ref<GameObject>>> group : {open, locked})
        for (int32_t i = 0; i < group->get_Count(); ++i)
        {
            group->get_Item(i)->get_transform()->SetParent(listContent, false);
            entries->Add(group->get_Item(i));
        }
}

void LevelSetupPanel::Clear()
{
    if (entries == nullptr)
        return;
    // At once: a list shown again in the same frame must not count the old entries.
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (entries->get_Item(i) != nullptr)
            QuellinEngine::Object::DestroyImmediate(entries->get_Item(i));
    entries->Clear();
}

void LevelSetupPanel::ShowDetails(Ref<MapRow> level)
{
    if (level == nullptr)
        return;
    if (detailPicture != nullptr)
    {
        Ref<String> path = String::Concat(String::FromUTF16(Menu::PicturePrefix), level->Label,
                                          String::FromUTF16(Menu::PictureSuffix));
        Ref<QuellinEngine::Object> picture = QuellinEngine::Resources::Load(path);
        detailPicture->set_texture(scriptrt::Cast<QuellinEngine::Texture>(picture)); // another kind of resource raises
    }
    if (detailTitle != nullptr)
        detailTitle->set_text(MenuTerms::Translate(LevelEntry::Term(level, String::FromUTF16(Menu::TermSeparator))));
    if (detailText != nullptr)
        detailText->set_text(MenuTerms::Translate(LevelEntry::Term(level, String::FromUTF16(Menu::DetailSeparator))));
}

void LevelSetupPanel::OnEnable()
{
    VrPointerInputModule::add_PointerEvent(scriptrt::Bind<&LevelSetupPanel::OnPointerScroll>(this));
}

void LevelSetupPanel::OnDisable()
{
    VrPointerInputModule::remove_PointerEvent(scriptrt::Bind<&LevelSetupPanel::OnPointerScroll>(this));
}

void LevelSetupPanel::OnPointerScroll(float delta)
{
    if (IsShown() && scrollbar != nullptr)
        scrollbar->set_value(scrollbar->get_value() - kScrollStep * delta);
}

void LevelSetupPanel::OnBack()
{
    MenuNavigator::get_Instance()->Back();
}

void LevelSetupPanel::OnNext()
{
    OnlineFlowController::get_Instance()->OpenFleetSetup();
}
} // namespace Game

SCRIPT_REFLECT(Game::LevelEntry, "Game", SCRIPT_FIELD(titleText), SCRIPT_FIELD(lockMark),
               SCRIPT_FIELD(requiredAchievement), SCRIPT_FIELD(unlocked), SCRIPT_FIELD(row), SCRIPT_METHOD(SetItem),
               SCRIPT_METHOD(OnClick), SCRIPT_METHOD(Term));
SCRIPT_REFLECT(Game::LevelSetupPanel, "Game", SCRIPT_FIELD(onlineOnlyPart), SCRIPT_FIELD(entryPrefab),
               SCRIPT_FIELD(listContent), SCRIPT_FIELD(scrollbar), SCRIPT_FIELD(detailTitle), SCRIPT_FIELD(detailText),
               SCRIPT_FIELD(detailPicture), SCRIPT_FIELD(entries), SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(Populate),
               SCRIPT_METHOD(Clear), SCRIPT_METHOD(ShowDetails), SCRIPT_METHOD(OnPointerScroll), SCRIPT_METHOD(OnBack),
               SCRIPT_METHOD(OnNext));
