#include "Game/Online/Screens/OnlineRoomView.h"

#include <limits>

#include "Game/AppFlow/LevelSetupPanel.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/AppFlow/SceneLoader.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Online/OnlineServices.h"
#include "Generated/GameNames.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using System::String;
namespace Menu = GameNames::State::Menu;

namespace
{
// The match manager when one lives; none is made here.
Ref<MatchNetworkManager> Match()
{
    if (MatchNetworkManager::S().FastInstance() != nullptr)
        return MatchNetworkManager::get_Instance();
    return QuellinEngine::Object::FindObjectOfType<MatchNetworkManager>();
}

// The text as a whole number (an optional sign and digits, nothing else), 0 when it is not one.
int32_t WholeNumber(Ref<String> text)
{
    const std::string s = text != nullptr ? text->ToUTF8() : std::string();
    if (s.empty() || s.size() > 11)
        return 0;
    size_t at = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (at == s.size())
        return 0;
    int64_t value = 0;
    for (; at < s.size(); ++at)
    {
        if (s[at] < '0' || s[at] > '9')
            return 0;
        value = value * 10 + (s[at] - '0');
    }
    if (s[0] == '-')
        value = -value;
    return value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max() ? 0
                                                                                                      : int32_t(value);
}

int32_t RosterCount()
{
    Ref<BackendClient> backend = BackendClient::get_Instance();
    return backend == nullptr || backend->MatchPlayers == nullptr ? 0 : backend->MatchPlayers->get_Count();
}
} // namespace

// ---- RoomPlayerEntry ----

Ref<String> RoomPlayerEntry::DetailOf(Ref<OnlinePlayerInfo> record)
{
    return String::FromUTF8("Level " + std::to_string(record->Level) + " - " + std::to_string(record->Points) +
                            " points");
}

void RoomPlayerEntry::Setup(Ref<OnlinePlayerInfo> record, bool isOwn)
{
    player = record;
    nameText->set_text(record->Nickname);
    detailText->set_text(DetailOf(record));
    Ref<AchievementManager> achievements = AchievementManager::get_Instance();
    badgeImage->set_texture(achievements != nullptr ? achievements->GetRankIcon(record->Level) : nullptr);
    SetFlag(record->Side);
    actionButton->get_gameObject()->SetActive(!isOwn);
    actionButton->set_interactable(MatchNetworkManager::IsConnectedAndReady());
}

void RoomPlayerEntry::SetFlag(int32_t value)
{
    Ref<IconLibrary> icons = IconLibrary::get_Instance();
    if (icons->teamIcons == nullptr || value < 0 || value >= icons->teamIcons->get_Length())
        scriptrt::Throw(System::IndexOutOfRangeException::New()); // as reading the flag list would
    flagImage->set_sprite((*icons->teamIcons)[value]);
    faction = value;
}

void RoomPlayerEntry::OnAction()
{
    MenuLine("room: the action of " + Utf8(player != nullptr ? player->Nickname : nullptr));
    if (player != nullptr)
        if (Ref<MatchNetworkManager> match = Match())
            match->SendKick(player->ActorNumber);
}

// ---- OnlineRoomView ----

void OnlineRoomView::ctor()
{
    MenuScreenPanel::ctor();
    screenCode = kScreen;
    matchFlag = true;
}

void OnlineRoomView::Awake()
{
    OnlineServices::S().roomView = Ref<IRoomView>(this);
}

void OnlineRoomView::OnDestroy()
{
    if (OnlineServices::S().roomView.object() == static_cast<System::Object*>(this))
        OnlineServices::S().roomView = nullptr;
}

void OnlineRoomView::SetVisible(bool visible, int32_t code)
{
    shownCode = visible ? code : shownCode;
    Show(visible);
}

bool OnlineRoomView::IsVisible()
{
    return panel != nullptr && panel->get_activeSelf();
}

void OnlineRoomView::Show(bool visible)
{
    panel->SetActive(visible);
    if (Ref<IChatPanel> chat = OnlineServices::S().chat)
        chat->Show(visible);
    if (!visible)
        return;
    matchFlag = true;
    if (Match() == nullptr)
        return;
    if (MatchNetworkManager::IsConnectedAndReady())
        ApplyLevelDropdown();
    UpdateInteractivity();
    if (Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance())
        ShowLevel(flow->chosenLevel);
    UpdateStartButton();
    if (Ref<LoadingScreen> loading = LoadingScreen::get_Instance())
        loading->ShowTimed(0.0f);
}

void OnlineRoomView::UpdateInteractivity()
{
    isConnected = MatchNetworkManager::IsConnectedAndReady();
    for (Ref<QuellinEngine::UI::Selectable> s :
         {Ref<QuellinEngine::UI::Selectable>(levelDropdown), Ref<QuellinEngine::UI::Selectable>(pointsDropdown),
          optionSelectable, stateSelectable, extraSelectable})
        if (s != nullptr)
            s->set_interactable(isConnected);
    if (hostOnlyObjectA != nullptr)
        hostOnlyObjectA->SetActive(isConnected);
    if (hostOnlyObjectB != nullptr)
        hostOnlyObjectB->SetActive(isConnected);
}

void OnlineRoomView::ShowLevel(Ref<MapRow> level)
{
    if (level == nullptr)
        return;
    levelTitle->set_text(MenuTerms::Translate(LevelEntry::Term(level, String::FromUTF16(Menu::TermSeparator))));
    Ref<String> path =
        String::Concat(String::FromUTF16(Menu::PicturePrefix), level->Label, String::FromUTF16(Menu::PictureSuffix));
    levelImage->set_texture(scriptrt::Cast<QuellinEngine::Texture>(QuellinEngine::Resources::Load(path)));
}

void OnlineRoomView::UpdateStartButton()
{
    Ref<MatchNetworkManager> match = Match();
    const bool ready = isConnected && RosterCount() == 2 && match != nullptr && match->get_CanStartMatch();
    if (startButton != nullptr)
        startButton->set_interactable(ready);
}

Ref<String> OnlineRoomView::CurrentText(Ref<QuellinEngine::UI::Dropdown> dropdown)
{
    if (dropdown == nullptr || dropdown->get_options() == nullptr)
        return nullptr;
    const int32_t at = dropdown->get_value();
    if (at < 0 || at >= dropdown->get_options()->get_Count())
        return nullptr;
    return dropdown->get_options()->get_Item(at)->get_text();
}

int32_t OnlineRoomView::DigitsOf(Ref<String> text)
{
    int64_t value = 0;
    for (int32_t i = 0; text != nullptr && i < text->get_Length(); ++i)
    {
        const char16_t c = text->get_Chars(i);
        if (c >= u'0' && c <= u'9')
            value = std::min<int64_t>(value * 10 + (c - u'0'), std::numeric_limits<int32_t>::max());
    }
    return int32_t(value);
}

void OnlineRoomView::ApplyLevelDropdown()
{
    const int32_t value = DigitsOf(CurrentText(levelDropdown));
    // The flow controller sends it on when this device hosts.
    if (Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance())
        flow->SetMatchValue(value);
}

int32_t OnlineRoomView::FindByContainment(Ref<QuellinEngine::UI::Dropdown> dropdown, int32_t value)
{
    if (dropdown == nullptr || dropdown->get_options() == nullptr)
        return -1;
    const Ref<String> wanted = String::FromUTF8(std::to_string(value));
    for (int32_t i = 0; i < dropdown->get_options()->get_Count(); ++i)
    {
        Ref<String> text = dropdown->get_options()->get_Item(i)->get_text();
        if (text != nullptr && text->Contains(wanted))
            return i;
    }
    return -1;
}

void OnlineRoomView::SelectPointsValue(int32_t value)
{
    const int32_t at = FindByContainment(pointsDropdown, value);
    if (at >= 0)
        pointsDropdown->set_value(at);
}

void OnlineRoomView::SelectLevelValue(int32_t value)
{
    const int32_t at = value == 0 ? 0 : FindByContainment(levelDropdown, value);
    if (at >= 0 && levelDropdown != nullptr)
        levelDropdown->set_value(at);
}

void OnlineRoomView::SetMatchFlag(bool value)
{
    matchFlag = value;
    if (flagControlA != nullptr)
        flagControlA->set_enabled(value);
    if (flagControlB != nullptr)
        flagControlB->set_enabled(value);
}

void OnlineRoomView::ClearRows()
{
    if (entries != nullptr)
        for (int32_t i = 0; i < entries->get_Count(); ++i)
            if (Ref<GameObject> row = entries->get_Item(i))
                QuellinEngine::Object::Destroy(row);
    entries = Entries::New();
}

void OnlineRoomView::RefreshPlayers()
{
    ClearRows();
    Ref<BackendClient> backend = BackendClient::get_Instance();
    Ref<System::Collections::Generic::List<Ref<OnlinePlayerInfo>>> roster = backend->MatchPlayers;
    for (int32_t i = 0; roster != nullptr && i < roster->get_Count(); ++i)
    {
        Ref<OnlinePlayerInfo> record = roster->get_Item(i);
        Ref<GameObject> row = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(playerEntryPrefab));
        row->get_transform()->SetParent(entryParent, false);
        row->SetActive(true);
        row->GetComponent<RoomPlayerEntry>()->Setup(record, record->IsLocal);
        entries->Add(row);
    }
    UpdateStartButton();
}

void OnlineRoomView::SetPlayerFaction(int32_t playerId, int32_t faction)
{
    if (faction < RoomPlayerEntry::kFirstFaction || faction > RoomPlayerEntry::kLastFaction)
    {
        Debug::LogError(String::FromUTF8("[menu] faction " + std::to_string(faction) + " for player " +
                                         std::to_string(playerId) + " is none of 1-4; the flag stays"));
        return;
    }
    for (int32_t i = 0; entries != nullptr && i < entries->get_Count(); ++i)
    {
        Ref<RoomPlayerEntry> entry = entries->get_Item(i)->GetComponent<RoomPlayerEntry>();
        if (entry != nullptr && entry->player != nullptr && entry->player->Index == playerId)
        {
            entry->SetFlag(faction);
            return;
        }
    }
}

// ---- Controls ----

void OnlineRoomView::OnLevelChanged()
{
    ApplyLevelDropdown();
}

void OnlineRoomView::OnPointsChanged()
{
    Ref<String> text = CurrentText(pointsDropdown);
    const int32_t value = WholeNumber(text);
    if (Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance())
        flow->SetMatchOption(value);
}

void OnlineRoomView::OnMatchFlagButton()
{
    matchFlag = !matchFlag;
    MenuLine(std::string("room: match flag ") + (matchFlag ? "on" : "off"));
    if (Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance())
        flow->SetMatchFlag(matchFlag);
}

int32_t OnlineRoomView::FactionOfButton(int32_t button)
{
    static constexpr int32_t kFactions[] = {1, 2, 4, 3};
    return button >= 0 && button < 4 ? kFactions[button] : 0;
}

void OnlineRoomView::OnFactionButton(int32_t button)
{
    const int32_t faction = FactionOfButton(button);
    Ref<OnlinePlayerInfo> local = BackendClient::get_Instance()->LocalPlayerInfo;
    if (faction == 0 || local == nullptr)
        return;
    if (Ref<MatchNetworkManager> match = Match())
        match->SendPlayerSide(local->Index, faction);
}

void OnlineRoomView::OnStartButton()
{
    if (entries != nullptr && entries->get_Count() > 1)
    {
        if (Ref<MatchNetworkManager> match = Match())
            match->StartMatch();
        return;
    }
    if (Ref<PopupPanel> popup = PopupPanel::get_Instance())
        popup->Show(true, MenuTerms::Translate("room_waiting_for_opponent"_s), true);
}

void OnlineRoomView::OnBackButton()
{
    if (Ref<MenuNavigator> navigator = MenuNavigator::get_Instance())
        navigator->ShowScreen(10, false);
    if (Ref<MatchNetworkManager> match = Match())
        match->LeaveRoom();
    ClearRows();
}

void OnlineRoomView::OnHelpButton()
{
    if (Ref<MenuNavigator> navigator = MenuNavigator::get_Instance())
        navigator->ShowScreen(7, true);
}
} // namespace Game

SCRIPT_REFLECT(Game::RoomPlayerEntry, "Game", SCRIPT_FIELD(nameText), SCRIPT_FIELD(flagImage), SCRIPT_FIELD(badgeImage),
               SCRIPT_FIELD(detailText), SCRIPT_FIELD(actionButton), SCRIPT_FIELD(player), SCRIPT_FIELD(faction),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Setup), SCRIPT_METHOD(SetFlag), SCRIPT_METHOD(OnAction),
               SCRIPT_METHOD(DetailOf));
SCRIPT_REFLECT(Game::OnlineRoomView, "Game", SCRIPT_IMPLEMENTS(Game::IRoomView), SCRIPT_FIELD(panel),
               SCRIPT_FIELD(playerEntryPrefab), SCRIPT_FIELD(startButton), SCRIPT_FIELD(levelDropdown),
               SCRIPT_FIELD(hostOnlyObjectA), SCRIPT_FIELD(hostOnlyObjectB), SCRIPT_FIELD(pointsDropdown),
               SCRIPT_FIELD(optionSelectable), SCRIPT_FIELD(stateSelectable), SCRIPT_FIELD(extraSelectable),
               SCRIPT_FIELD(flagControlA), SCRIPT_FIELD(flagControlB), SCRIPT_FIELD(levelImage),
               SCRIPT_FIELD(levelTitle), SCRIPT_FIELD(entryParent), SCRIPT_FIELD(matchFlag), SCRIPT_FIELD(entries),
               SCRIPT_FIELD(isConnected), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy),
               SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(IsVisible), SCRIPT_METHOD(Show), SCRIPT_METHOD(RefreshPlayers),
               SCRIPT_METHOD(SetPlayerFaction), SCRIPT_METHOD(SelectLevelValue), SCRIPT_METHOD(SelectPointsValue),
               SCRIPT_METHOD(SetMatchFlag), SCRIPT_METHOD(UpdateStartButton), SCRIPT_METHOD(UpdateInteractivity),
               SCRIPT_METHOD(ShowLevel), SCRIPT_METHOD(RebuildRows), SCRIPT_METHOD(ClearRows),
               SCRIPT_METHOD(RefreshStartButton), SCRIPT_METHOD(SetRoomFlag), SCRIPT_METHOD(SetRowSide),
               SCRIPT_METHOD(ShowHostControls), SCRIPT_METHOD(OnLevelChanged), SCRIPT_METHOD(OnPointsChanged),
               SCRIPT_METHOD(OnMatchFlagButton), SCRIPT_METHOD(OnFactionButton), SCRIPT_METHOD(OnStartButton),
               SCRIPT_METHOD(OnBackButton), SCRIPT_METHOD(OnHelpButton), SCRIPT_METHOD(FindByContainment),
               SCRIPT_METHOD(DigitsOf), SCRIPT_METHOD(FactionOfButton));
