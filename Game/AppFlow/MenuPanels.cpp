#include "Game/AppFlow/MenuPanels.h"

#include <algorithm>

#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/BackendClient.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "Generated/GameTables.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

namespace
{
Ref<Achievement> FindAchievement(int32_t id)
{
    Ref<AchievementManager> manager = AchievementManager::get_Instance();
    if (manager->Achievements != nullptr)
        for (int32_t i = 0; i < manager->Achievements->get_Count(); ++i)
            if (Ref<Achievement> a = manager->Achievements->get_Item(i); int32_t(a->Id) == id)
                return a;
    return nullptr;
}

void SetText(const Ref<QuellinEngine::UI::Text>& text, const Ref<String>& value)
{
    if (text != nullptr)
        text->set_text(value);
}

Ref<String> Number(int32_t value)
{
    return String::FromUTF8(std::to_string(value));
}
} // namespace

// ---- Gates ----

bool MenuGates::IsOpen(int32_t id)
{
    Ref<Achievement> a = FindAchievement(id);
    return a == nullptr || a->Unlocked;
}

Ref<String> MenuGates::LockedText(int32_t id)
{
    Ref<Achievement> a = FindAchievement(id);
    return a != nullptr ? MenuTerms::Translate(a->Description) : String::Empty();
}

bool MenuGates::Check(int32_t id)
{
    if (IsOpen(id))
        return true;
    MenuLine("achievement " + std::to_string(id) + " is locked");
    PopupPanel::get_Instance()->ShowWithPrefix(true, LockedText(id), true);
    return false;
}

// ---- Profile ----

void ProfilePanel::ctor()
{
    waitLimit = kWaitLimit;
}

void ProfilePanel::Start()
{
    if (extraA != nullptr && extraB != nullptr)
    {
        extraA->SetActive(showExtras);
        extraB->SetActive(showExtras);
    }
}

void ProfilePanel::OnEnable()
{
    Localization::LocalizationManager::add_OnLocalizeEvent(scriptrt::Bind<&ProfilePanel::Refresh>(this));
    // Composed before a change of language made while the panel was hidden: composed again.
    if (composedLanguage != nullptr &&
        !String::Equals(composedLanguage, Localization::LocalizationManager::get_CurrentLanguage()))
        Refresh();
}

void ProfilePanel::OnDisable()
{
    Localization::LocalizationManager::remove_OnLocalizeEvent(scriptrt::Bind<&ProfilePanel::Refresh>(this));
}

void ProfilePanel::Update()
{
    if (waitingView == nullptr || !waitingView->get_activeSelf())
        return;
    waitTimer += QuellinEngine::Time::get_deltaTime();
    if (waitTimer > waitLimit)
        ShowProfile();
}

void ProfilePanel::ShowProfile()
{
    if (profileView != nullptr)
        profileView->SetActive(true);
    if (waitingView != nullptr)
        waitingView->SetActive(false);
    Refresh();
    waitTimer = 0.0f;
}

void ProfilePanel::BeginWaiting()
{
    if (profileView != nullptr)
        profileView->SetActive(false);
    if (waitingView != nullptr)
        waitingView->SetActive(true);
}

int32_t ProfilePanel::LevelThreshold(int32_t level)
{
    return AchievementManager::GetPointsForLevel(level);
}

void ProfilePanel::Refresh()
{
    if (!QuellinEngine::Object::ScriptIsAlive(this) || !get_isActiveAndEnabled() || nameText == nullptr)
        return;
    composedLanguage = Localization::LocalizationManager::get_CurrentLanguage();
    Ref<ProfileStore> profile = ProfileStore::get_Instance();
    // Offline there is no backend name: the first default player name stands in.
    Ref<BackendClient> backend = QuellinEngine::Object::FindObjectOfType<BackendClient>();
    Ref<String> name = backend != nullptr ? backend->DisplayNameFor(profile->get_PlayerId()) : nullptr;
    SetText(nameText, !String::IsNullOrEmpty(name) ? name : String::FromUTF16(GameNames::State::DefaultPlayerNames[0]));
    const int32_t level = profile->get_Level();
    SetText(levelText, String::Concat(MenuTerms::Translate("menu_level"_s), " "_s, Number(level)));
    // The rank title is a term of the language files.
    SetText(rankText, MenuTerms::Translate(AchievementManager::get_Instance()->GetRankTitle(level)));
    Ref<ProfileStatistics> statistics = profile->get_Statistics();
    SetText(statisticText, String::Concat(Number(statistics != nullptr ? statistics->Total3 : 0), " "_s,
                                          MenuTerms::Translate("menu_battles"_s)));
    const int32_t points = profile->get_Points();
    const int32_t next = LevelThreshold(level + 1);
    const int32_t current = LevelThreshold(level);
    SetText(pointsText, String::Concat(MenuTerms::Translate("menu_points"_s), Number(points), " / "_s, Number(next)));
    if (levelProgressBar != nullptr)
    {
        // At the highest level there is no next threshold: the bar shows full.
        const bool top = next <= current;
        levelProgressBar->set_minValue(0.0f);
        levelProgressBar->set_maxValue(top ? 1.0f : float(next - current));
        levelProgressBar->set_value(top ? 1.0f : float(points - current));
    }
}

void ProfilePanel::OnLoginResult(bool a, bool b, bool showAtOnce)
{
    if (!a || !b)
        return;
    if (showAtOnce)
    {
        ShowProfile();
        return;
    }
    if (waitingView != nullptr)
        waitingView->SetActive(false);
    if (profileView != nullptr)
        profileView->SetActive(true);
    Refresh();
}

void ProfilePanel::Login(Ref<String> account, Ref<String> password)
{
    Ref<ProfilePanel> self(this);
    onLoginCallbackA = scriptrt::Lambda([self]() { self->Refresh(); });
    onLoginCallbackB = scriptrt::Lambda([self]() { self->ShowProfile(); });
    BeginWaiting();
    BackendClient::get_Instance()->Login(account, password, onLoginCallbackB, onLoginCallbackA);
}

void ProfilePanel::LoginWithPair(Ref<String> pair)
{
    if (pair == nullptr)
        return;
    const int32_t first = pair->IndexOf(u',');
    if (first < 0)
        return;
    Ref<String> rest = pair->Substring(first + 1);
    const int32_t second = rest->IndexOf(u',');
    Login(pair->Substring(0, first), second < 0 ? rest : rest->Substring(0, second));
}

void ProfilePanel::AttachTo(Ref<QuellinEngine::Component> parent)
{
    if (root == nullptr || parent == nullptr)
        return;
    root->SetParent(parent->get_transform(), false);
    root->set_localPosition(QuellinEngine::Vector3{0, 0, 0});
}

void ProfilePanel::OpenAccount()
{
    ProfileStore::get_Instance()->SaveAndSync();
    MenuNavigator::get_Instance()->ShowScreen(9, true);
}

Ref<System::Collections::IEnumerator> ProfilePanel::WaitThenShow(float seconds)
{
    while (seconds > 0.0f)
    {
        seconds -= 0.1f;
        co_yield QuellinEngine::WaitForSeconds::New(0.1f);
    }
    ShowProfile();
}

// ---- Home ----

void HomeMenuPanel::ctor()
{
    screenCode = 0;
}

void HomeMenuPanel::SetShown(const Ref<GameObject>& object, bool shown)
{
    if (object != nullptr)
        object->SetActive(shown);
}

void HomeMenuPanel::Start()
{
    SetShown(mobileOnlyObject, true);
    SetShown(startHiddenObject, false);
    // The float as a script prints it ("1.41"), not with six fixed places ("1.410000").
    SetText(versionText, scriptrt::ToStringOf(AppBootstrap::get_Instance()->version));
    RefreshLocks();
    Ref<ProfilePanel> profile = ProfilePanel::get_Instance();
    profile->Refresh();
    if (profileAnchor != nullptr)
        profile->AttachTo(profileAnchor);
    lines = List<Ref<GameObject>>::New();
    Ref<String> stored =
        QuellinEngine::PlayerPrefs::GetString(String::FromUTF16(GameNames::State::Menu::LinesPreference));
    if (!String::IsNullOrEmpty(stored))
        ShowStoredLines(stored);
}

void HomeMenuPanel::OnEnable()
{
    AchievementManager::add_AchievementUnlocked(scriptrt::Bind<&HomeMenuPanel::OnAchievementUnlocked>(this));
    AchievementManager::add_AchievementsChanged(scriptrt::Bind<&HomeMenuPanel::OnAchievementsChanged>(this));
    VrPointerInputModule::add_PointerEvent(scriptrt::Bind<&HomeMenuPanel::OnVrScroll>(this));
}

void HomeMenuPanel::OnDisable()
{
    AchievementManager::remove_AchievementUnlocked(scriptrt::Bind<&HomeMenuPanel::OnAchievementUnlocked>(this));
    AchievementManager::remove_AchievementsChanged(scriptrt::Bind<&HomeMenuPanel::OnAchievementsChanged>(this));
    VrPointerInputModule::remove_PointerEvent(scriptrt::Bind<&HomeMenuPanel::OnVrScroll>(this));
}

void HomeMenuPanel::SetVisible(bool visible, int32_t code)
{
    if (visible && profileAnchor != nullptr)
        ProfilePanel::get_Instance()->AttachTo(profileAnchor);
    // Back home, the online state is read again (signed out this does nothing).
    if (visible)
        if (Ref<BackendClient> backend = QuellinEngine::Object::FindObjectOfType<BackendClient>())
            backend->Refresh();
    MenuScreenPanel::SetVisible(visible, code);
}

Ref<String> HomeMenuPanel::PlayerNumberLine(bool reachable, Ref<String> playerId)
{
    if (!reachable)
        return MenuTerms::Translate("menu_offline"_s);
    return String::Concat(MenuTerms::Translate("menu_player_number"_s), ": "_s, playerId);
}

void HomeMenuPanel::Update()
{
    if (!IsShown() || playerNumberText == nullptr)
        return;
    Ref<BackendClient> backend = QuellinEngine::Object::FindObjectOfType<BackendClient>();
    const bool reachable =
        backend != nullptr && backend->get_IsSignedIn() &&
        QuellinEngine::Application::get_internetReachability() != QuellinEngine::NetworkReachability::NotReachable;
    Ref<String> line = PlayerNumberLine(reachable, reachable ? ProfileStore::get_Instance()->get_PlayerId() : nullptr);
    if (!String::Equals(playerNumberText->get_text(), line))
        playerNumberText->set_text(line);
}

void HomeMenuPanel::ShowStoredLines(Ref<String> text)
{
    std::vector<std::string> parts;
    std::string all = Utf8(text), part;
    for (char ch : all)
        if (ch == '~')
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part += ch;
    parts.push_back(part);
    Ref<scriptrt::Array<Ref<String>>> array = scriptrt::Array<Ref<String>>::New(int32_t(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        (*array)[int32_t(i)] = String::FromUTF8(parts[i]);
    ShowLines(array);
}

void HomeMenuPanel::ShowLines(Ref<scriptrt::Array<Ref<String>>> parts)
{
    if (lines == nullptr)
        lines = List<Ref<GameObject>>::New();
    for (int32_t i = 0; i < lines->get_Count(); ++i)
        if (lines->get_Item(i) != nullptr)
            QuellinEngine::Object::DestroyImmediate(lines->get_Item(i));
    lines->Clear();
    if (parts == nullptr || lineTemplate == nullptr)
        return;
    for (int32_t i = 0; i < parts->get_Length(); ++i)
    {
        Ref<String> part = (*parts)[i];
        if (String::IsNullOrEmpty(part))
            continue;
        Ref<GameObject> line =
            scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(lineTemplate, lineContainer, false));
        line->SetActive(true);
        if (Ref<QuellinEngine::UI::Text> text = line->GetComponentInChildren<QuellinEngine::UI::Text>(true))
            text->set_text(part);
        lines->Add(line);
    }
}

void HomeMenuPanel::ShowMainButtons()
{
    SetShown(mainButtons, true);
    SetShown(moreButtons, false);
}

void HomeMenuPanel::ShowMoreButtons()
{
    if (!MenuGates::Check(kOnlineGate))
        return;
    SetShown(mainButtons, false);
    SetShown(moreButtons, true);
}

void HomeMenuPanel::RefreshLocks()
{
    SetShown(lockOnline, !MenuGates::IsOpen(kOnlineGate));
    SetShown(lockCampaignA, !MenuGates::IsOpen(kCampaignGate));
    SetShown(lockCampaignB, !MenuGates::IsOpen(kCampaignGate));
    SetShown(lockOwnFleet, !MenuGates::IsOpen(kOwnFleetGate));
}

void HomeMenuPanel::OnAchievementUnlocked(Ref<Achievement> achievement)
{
    if (achievement == nullptr)
        return;
    switch (int32_t(achievement->Id))
    {
        case kOwnFleetGate: SetShown(lockOwnFleet, false); break;
        case kOnlineGate: SetShown(lockOnline, false); break;
        case 0:
        case 2:
        case 3:
        case 5:
            SetShown(lockCampaignA, false);
            SetShown(lockCampaignB, false);
            break;
        default: break;
    }
}

void HomeMenuPanel::OnAchievementsChanged()
{
    RefreshLocks();
}

void HomeMenuPanel::OnVrScroll(float delta)
{
    Ref<MenuScreenPanel> list = MenuNavigator::get_Instance()->PanelFor(14);
    if (scrollBar != nullptr && (list == nullptr || !list->IsShown()))
        scrollBar->set_value(scrollBar->get_value() + delta * -0.19f);
}

void HomeMenuPanel::RefreshVrRig()
{
    if (PlatformFlags::get_Instance()->IsVrBuild())
        if (Ref<VrRigController> rig = VrRigController::get_Instance())
            rig->UpdateRigScale();
}

void HomeMenuPanel::OpenOptions()
{
    MenuNavigator::get_Instance()->ShowScreen(2, true);
}
void HomeMenuPanel::QuitGame()
{
    OnlineFlowController::get_Instance()->Quit();
}
void HomeMenuPanel::OpenPanel1()
{
    MenuNavigator::get_Instance()->ShowScreen(1, true);
}
void HomeMenuPanel::OpenLinkA()
{
    OnlineFlowController::get_Instance()->OpenLinkA();
}
void HomeMenuPanel::OpenLinkB()
{
    OnlineFlowController::get_Instance()->OpenLinkB();
}
void HomeMenuPanel::OpenLinkC()
{
    OnlineFlowController::get_Instance()->OpenLinkC();
}
void HomeMenuPanel::OpenAchievementList()
{
    MenuNavigator::get_Instance()->ShowScreen(14, true);
}
void HomeMenuPanel::ShowAchievements()
{
    OnlineFlowController::get_Instance()->ShowAchievements();
}
void HomeMenuPanel::StartCampaign()
{
    if (MenuGates::Check(kCampaignGate))
        OnlineFlowController::get_Instance()->StartMode(0, true);
}
void HomeMenuPanel::LoadCampaign()
{
    if (MenuGates::Check(kCampaignGate))
        OnlineFlowController::get_Instance()->OpenLoadList();
}
void HomeMenuPanel::StartBattle()
{
    OnlineFlowController::get_Instance()->StartMode(1, false);
}
void HomeMenuPanel::StartBattleWithOwnFleet()
{
    if (MenuGates::Check(kOwnFleetGate))
        OnlineFlowController::get_Instance()->StartMode(1, true);
}
void HomeMenuPanel::OpenVersusSlots()
{
    OnlineFlowController::get_Instance()->OpenVersusList();
}
void HomeMenuPanel::StartTwoPlayers()
{
    OnlineFlowController::get_Instance()->StartMode(2, true);
}
void HomeMenuPanel::StartOnline()
{
    if (MenuGates::Check(kOnlineGate))
        OnlineFlowController::get_Instance()->StartMode(3, true);
}
void HomeMenuPanel::OpenAccounts()
{
    MenuNavigator::get_Instance()->ShowScreen(9, true);
}
void HomeMenuPanel::ResetAchievements()
{
    AchievementManager::get_Instance()->ResetAll();
    MenuLine("achievements reset asked");
}

// ---- Campaign map ----

void CampaignMapPanel::ctor()
{
    screenCode = 3;
}

void CampaignMapPanel::SetVisible(bool visible, int32_t code)
{
    MenuScreenPanel::SetVisible(visible, code);
    if (!visible || mapLocks == nullptr)
        return;
    for (int32_t i = 0; i < mapLocks->get_Length(); ++i)
        if (Ref<GameObject> lock = (*mapLocks)[i])
            lock->SetActive(!MenuGates::IsOpen(OnlineFlowController::CampaignMapAchievement(i + 1)));
}

void CampaignMapPanel::SelectMap(int32_t map)
{
    OnlineFlowController::get_Instance()->SelectCampaignMap(map);
}

void CampaignMapPanel::Back()
{
    MenuNavigator::get_Instance()->Back();
}
} // namespace Game

SCRIPT_REFLECT(Game::MenuGates, "Game", SCRIPT_METHOD(IsOpen), SCRIPT_METHOD(LockedText), SCRIPT_METHOD(Check));
SCRIPT_REFLECT(Game::ProfilePanel, "Game", SCRIPT_FIELD(root), SCRIPT_FIELD(waitingView), SCRIPT_FIELD(profileView),
               SCRIPT_FIELD(nameText), SCRIPT_FIELD(levelText), SCRIPT_FIELD(rankText), SCRIPT_FIELD(statisticText),
               SCRIPT_FIELD(pointsText), SCRIPT_FIELD(badgeImage), SCRIPT_FIELD(levelProgressBar),
               SCRIPT_FIELD(showExtras), SCRIPT_FIELD(extraA), SCRIPT_FIELD(extraB), SCRIPT_FIELD(waitTimer),
               SCRIPT_FIELD(waitLimit), SCRIPT_FIELD(onLoginCallbackA), SCRIPT_FIELD(onLoginCallbackB),
               SCRIPT_PRIVATE_FIELD(composedLanguage), SCRIPT_METHOD(ShowProfile), SCRIPT_METHOD(Refresh),
               SCRIPT_METHOD(Login), SCRIPT_METHOD(LoginWithPair), SCRIPT_METHOD(OnLoginResult),
               SCRIPT_METHOD(AttachTo), SCRIPT_METHOD(OpenAccount), SCRIPT_METHOD(BeginWaiting),
               SCRIPT_METHOD(WaitThenShow), SCRIPT_METHOD(LevelThreshold));
SCRIPT_REFLECT(Game::HomeMenuPanel, "Game", SCRIPT_FIELD(mainButtons), SCRIPT_FIELD(moreButtons),
               SCRIPT_FIELD(startHiddenObject), SCRIPT_FIELD(mobileOnlyObject), SCRIPT_FIELD(versionText),
               SCRIPT_FIELD(playerNumberText), SCRIPT_FIELD(profileAnchor), SCRIPT_FIELD(lineTemplate),
               SCRIPT_FIELD(lineContainer), SCRIPT_FIELD(scrollBar), SCRIPT_FIELD(lines), SCRIPT_FIELD(lockOnline),
               SCRIPT_FIELD(lockCampaignA), SCRIPT_FIELD(lockCampaignB), SCRIPT_FIELD(lockOwnFleet),
               SCRIPT_FIELD(vrOnlyObject), SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(ShowLines),
               SCRIPT_METHOD(ShowStoredLines), SCRIPT_METHOD(ShowMainButtons), SCRIPT_METHOD(ShowMoreButtons),
               SCRIPT_METHOD(RefreshLocks), SCRIPT_METHOD(OnAchievementUnlocked), SCRIPT_METHOD(OnAchievementsChanged),
               SCRIPT_METHOD(OnVrScroll), SCRIPT_METHOD(RefreshVrRig), SCRIPT_METHOD(OpenOptions),
               SCRIPT_METHOD(QuitGame), SCRIPT_METHOD(OpenPanel1), SCRIPT_METHOD(OpenLinkA), SCRIPT_METHOD(OpenLinkB),
               SCRIPT_METHOD(OpenLinkC), SCRIPT_METHOD(OpenAchievementList), SCRIPT_METHOD(ShowAchievements),
               SCRIPT_METHOD(StartCampaign), SCRIPT_METHOD(LoadCampaign), SCRIPT_METHOD(StartBattle),
               SCRIPT_METHOD(StartBattleWithOwnFleet), SCRIPT_METHOD(OpenVersusSlots), SCRIPT_METHOD(StartTwoPlayers),
               SCRIPT_METHOD(StartOnline), SCRIPT_METHOD(OpenAccounts), SCRIPT_METHOD(ResetAchievements),
               SCRIPT_METHOD(PlayerNumberLine));
SCRIPT_REFLECT(Game::CampaignMapPanel, "Game", SCRIPT_FIELD(mapLocks), SCRIPT_METHOD(SetVisible),
               SCRIPT_METHOD(SelectMap), SCRIPT_METHOD(Back));
