#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleFlow/Hud/HudMarkerController.h"
#include "Game/BattleFlow/Hud/HudPanelController.h"
#include "Game/BattleFlow/Hud/HudVrSceneActions.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Notices/LeaderboardReporter.h"
#include "Game/BattleFlow/Notices/ProgressNotices.h"
#include "Game/BattleFlow/Hud/OffscreenMarker.h"
#include "Game/BattleUnits/AircraftRecords.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Hud/HudPieces.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/Turret.h"
#include "Game/BattleUnits/WeaponBase.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Cameras/Vr/ControllerItemHolder.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Collider.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptAPI/Resources.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/Layout/GridLayoutGroup.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Quaternion;
using QuellinEngine::Transform;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using System::String;
using Tweening::Tweens;

namespace
{
const Color kWhite(1, 1, 1, 1);
const Color kRed(1, 0, 0, 1);
const Color kGreen(0, 1, 0, 1);
const Color kGrey(0.5f, 0.5f, 0.5f, 1);
const Color kBlack(0, 0, 0, 1);
const Color kToAct(1, 1, 1, 0.75f);
const Color kYellow(1, 0.92f, 0.016f, 1);

// The names of the ship types (by id) and of the unit kinds, which the class terms end with.
const char* const kShipTypeNames[] = {"None",        "Destroyer", "Cruiser",   "Battleship",
                                      "TorpedoBoat", "Carrier",   "Submarine", "Transport"};
const char* const kUnitKindNames[] = {"Blank", "Unknown", "Ship", "Battery", "Outpost", "Airfield"};
// The teams (factions) whose names the winner's title carries.
const char* const kTeamNames[] = {"Neutral", "Aldren", "Brevik", "Calmora", "Dustan"};

template<size_t N>
Ref<String> NameIn(const char* const (&names)[N], int32_t value)
{
    if (value >= 0 && size_t(value) < N)
        return String::FromUTF8(names[value]);
    return String::Concat(""_s, Ref<String>(scriptrt::Box(value)->ToString()));
}

void SetActive(const Ref<QuellinEngine::GameObject>& object, bool on)
{
    if (object)
        object->SetActive(on);
}

void SetText(const Ref<QuellinEngine::UI::Text>& text, Ref<String> value)
{
    if (text)
        text->set_text(value);
}

Ref<String> Decimal(int32_t value)
{
    return String::Format("{0}"_s, scriptrt::Box(value));
}

// The sprite at its native size on `image` (null leaves the image empty).
void SetIcon(const Ref<QuellinEngine::UI::Image>& image, const Ref<QuellinEngine::Sprite>& sprite)
{
    if (!image)
        return;
    image->set_sprite(sprite);
    if (sprite)
    {
        const QuellinEngine::Rect r = sprite->get_rect();
        image->get_rectTransform()->set_sizeDelta(Vector2{r.m_Width, r.m_Height});
    }
}

Ref<QuellinEngine::Sprite> ClassSprite(const Ref<ShipData>& data)
{
    Ref<IconLibrary> icons = IconLibrary::get_Instance();
    return data->kind == ShipData::kShip ? icons->ShipTypeIcon(data->typeId) : icons->UnitKindIcon(data->kind);
}

template<class T>
Ref<T> ChildComponent(const Ref<QuellinEngine::GameObject>& object, const Ref<String>& name)
{
    Ref<Transform> child = object->get_transform()->Find(name);
    return child ? child->GetComponent<T>() : nullptr;
}
} // namespace

// ---------------------------------------------------------------- names and set-up

Ref<String> BattleHudController::Translate(Ref<String> term)
{
    return Localization::LocalizationManager::GetTranslation(term);
}

Ref<String> BattleHudController::AimMarkerName()
{
    return "HudAimMarker"_s;
}
Ref<String> BattleHudController::EntryBackgroundName()
{
    return "Background"_s;
}
Ref<String> BattleHudController::EntryNameName()
{
    return "Name"_s;
}
Ref<String> BattleHudController::EntryHealthName()
{
    return "Health"_s;
}
Ref<String> BattleHudController::ResultHealthName()
{
    return "Health"_s;
}
Ref<String> BattleHudController::ResultNameName()
{
    return "Name"_s;
}
Ref<String> BattleHudController::ResultIconName()
{
    return "ClassIcon"_s;
}
Ref<String> BattleHudController::ResultStateName()
{
    return "State"_s;
}
Ref<String> BattleHudController::ResultScoreName()
{
    return "Score"_s;
}

namespace
{
// The rules the rules panel lists, in its order, and their texts.
const int32_t kRuleIds[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const char* const kRuleTerms[11] = {"Rule00_Text", "Rule01_Text", "Rule02_Text", "Rule03_Text",
                                    "Rule04_Text", "Rule05_Text", "Rule06_Text", "Rule07_Text",
                                    "Rule08_Text", "Rule09_Text", "Rule10_Text"};
// The rules as the VR form tells them (controllers instead of the screen's buttons).
const char* const kVrRuleTerms[11] = {"Rule00_VrText", "Rule01_VrText", "Rule02_VrText", "Rule03_VrText",
                                      "Rule04_VrText", "Rule05_VrText", "Rule06_VrText", "Rule07_VrText",
                                      "Rule08_VrText", "Rule09_VrText", "Rule10_VrText"};
const char* const kPowerUpNames[] = {"None", "AirStrike", "Minefield", "Sabotage", "Radar", "Repair", "Flyover"};
// The secondary weapons' kinds: the aircraft types a launcher carries.
const char* const kAircraftNames[] = {"None", "Fighter", "Recon", "DiveBomber", "TorpedoBomber"};
const char* const kWeaponKindNames[] = {"None",  "Kind1", "Kind2",  "Kind3",  "Kind4",  "Kind5",  "Kind6",  "Kind7",
                                        "Kind8", "Kind9", "Kind10", "Kind11", "Kind12", "Kind13", "Kind14", "Kind15"};
} // namespace

Ref<System::Collections::Generic::List<Ref<String>>> BattleHudController::ShownTerms()
{
    auto terms = System::Collections::Generic::List<Ref<String>>::New();
    const auto add = [&terms](const char* prefix, const char* name) {
        terms->Add(String::Concat(String::FromUTF8(prefix), String::FromUTF8(name)));
    };
    for (const char* name : kShipTypeNames)
        add("ShipType_", name);
    for (const char* name : kUnitKindNames)
        add("UnitKind_", name);
    for (const char* name : kWeaponKindNames)
        add("WeaponKind_", name);
    for (const char* name : kAircraftNames)
        add("SpecialKind_", name);
    for (const char* name : kPowerUpNames)
    {
        add("PowerUp_", name);
        add("PowerUpText_", name);
    }
    for (const char* name : {"OutsideArea", "EnemyTarget", "OwnTarget"})
        add("PowerUpRefused_", name);
    for (const char* name : kTeamNames)
        add("GameOver_Winner_", name);
    for (int32_t i = 0; i < 11; ++i)
    {
        terms->Add(String::Concat(String::Concat(i < 10 ? "Rule0"_s : "Rule"_s, Decimal(kRuleIds[i])), "_Title"_s));
        add("", kRuleTerms[i]);
        add("", kVrRuleTerms[i]);
    }
    for (const char* term :
         {"TurnBanner",      "Compass_Ship",     "Compass_Turret",   "Compass_Special",   "Weapon_Ready",
          "Weapon_Busy",     "Weapon_Destroyed", "Msg_ChooseTurret", "Msg_SetPower",      "Msg_SpeedLocked",
          "Msg_NotYourTurn", "Hint_Helm",        "Hint_Depth",       "Hint_BattleOption", "Hint_Weapons",
          "Hint_Turret",     "Hint_Kind9",       "Hint_Special",     "GameOver_Draw",     "GameOver_Reward",
          "Result_Intact",   "Result_Damaged",   "Result_Sunk",      "Result_Destroyed",  "GameOver_Continue"})
        add("", term);
    // The overlays' terms: range labels, hit texts, part labels and the units' status lines.
    for (const char* term : {"Range_Half", "Range_Full", "Range_DetectShallow", "Range_DetectDeep", "Hit_Damaged",
                             "Hit_Destroyed", "Status_OutOfAction", "Status_CommandLost", "UnitDestroyed", "ShotEvaded",
                             "ShotTooClose", "CommandLost", "Msg_AreaWarning", "Status_AreaWarning"})
        add("", term);
    for (const char* name : {"Weapon", "Engine", "Rudder", "Radar", "Magazine", "Bridge", "Hangar", "Aircraft"})
        add("PartKind_", name);
    return terms;
}

void BattleHudController::ctor()
{
    fireButtonPulseScale = Vector3{1.07f, 1.07f, 1.0f};
    unitListTweenTime = 1.0f;
    ruleIds = scriptrt::Array<int32_t>::New(11);
    ruleTerms = scriptrt::Array<Ref<String>>::New(11);
    for (int32_t i = 0; i < 11; ++i)
    {
        (*ruleIds)[i] = kRuleIds[i];
        (*ruleTerms)[i] = String::FromUTF8(kRuleTerms[i]);
    }
}

Ref<BattleManager> BattleHudController::Manager()
{
    return BattleManager::Existing();
}

bool BattleHudController::LocalTurn()
{
    Ref<BattleManager> manager = Manager();
    return manager != nullptr && manager->interactive;
}

void BattleHudController::Awake()
{
    S().instance = Ref<BattleHudController>(this);
    aimMarker = GameObject::Find(AimMarkerName());
    if (aimMarker)
    {
        aimMarker->SetActive(false);
        aimMarkerTint = aimMarker->GetComponent<Graphic>();
    }
    rulesBuilt = false;
    weaponButtons = List<Ref<GameObject>>::New();
    powerUpButtons = List<Ref<GameObject>>::New();
    unitEntries = List<Ref<GameObject>>::New();
    unitByEntry = System::Collections::Generic::Dictionary<Ref<GameObject>, Ref<BattleUnit>>::New();
    if (headingArrowPrefab)
    {
        Ref<GameObject> arrow = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(headingArrowPrefab));
        headingArrow = arrow->get_transform();
        arrow->SetActive(false);
    }
    if (PlatformFlags::get_Instance()->IsVrBuild())
    {
        TakeVrCopies();
        // The rig and the pointer reach the battle's markers, panels and list through the HUD.
        HudVrSceneActions::Register(Ref<BattleHudController>(this));
    }
    if (Ref<BattleManager> manager = Manager())
    {
        Ref<BattleHudView> v = BattleHudView::New();
        v->hud = Ref<BattleHudController>(this);
        view = Ref<IBattleView>(v);
        manager->AddView(view);
    }
    OpenOnlineChat();
}

void BattleHudController::OpenOnlineChat()
{
    // An online battle opens the room's chat (kept across the scene load) in its battle layout,
    // the message area out of the way until the player opens it.
    chatPanel = nullptr;
    if (AppBootstrap::get_Instance()->gameMode != 3)
        return;
    if (Ref<IChatPanel> chat = OnlineServices::Chat())
    {
        chatPanel = chat;
        chatPanel->Show(true);
        chatPanel->SetVisible(false);
    }
}

void BattleHudController::HideChat()
{
    if (chatPanel != nullptr)
        chatPanel->SetVisible(false);
}

void BattleHudController::TakeVrCopies()
{
    for (int32_t i = 0; i < 11; ++i)
        (*ruleTerms)[i] = String::FromUTF8(kVrRuleTerms[i]);
    for (int32_t i = 0; screenOnlyObjects && i < screenOnlyObjects->get_Length(); ++i)
        SetActive((*screenOnlyObjects)[i], false);
    // Each element the companions hold replaces the HUD's element of the same name and type, so
    // every later operation works on the world-space copy and none writes the flat one.
    using System::Reflection::BindingFlags;
    const BindingFlags flags = BindingFlags::Public | BindingFlags::Instance;
    Ref<System::Type> hudType = GetType();
    Ref<System::Type> engineObject = scriptrt::typeof<QuellinEngine::Object>();
    int32_t taken = 0;
    const Ref<QuellinEngine::Object> companions[] = {QuellinEngine::Object::FindObjectOfType<HudMarkerController>(),
                                                     QuellinEngine::Object::FindObjectOfType<HudPanelController>()};
    for (const Ref<QuellinEngine::Object>& companion : companions)
    {
        if (companion == nullptr)
            continue;
        for (const Ref<System::Reflection::FieldInfo>& field : *companion->GetType()->GetFields(flags))
        {
            Ref<System::Type> type = field->get_FieldType();
            if (!engineObject->IsAssignableFrom(type))
                continue;
            Ref<System::Reflection::FieldInfo> own = hudType->GetField(field->get_Name(), flags);
            if (own == nullptr || own->get_FieldType().object() != type.object())
                continue;
            Ref<QuellinEngine::Object> copy = scriptrt::Cast<QuellinEngine::Object>(field->GetValue(companion));
            if (copy != nullptr)
            {
                own->SetValue(Ref<System::Object>(this), copy);
                ++taken;
            }
        }
    }
    QuellinEngine::Debug::Log(String::Concat("VR HUD: "_s, Ref<String>(scriptrt::Box(taken)->ToString()),
                                             " elements taken from the companions"_s));
    // A screen marker cannot follow a unit in the headset's view: it would stay over the mirror's
    // middle, seen by neither eye. In VR the panel's line runs to the selected unit instead, and
    // the aim marker's icon floats in the world over the picked point.
    if (selectionMarker)
    {
        selectionMarker->get_gameObject()->SetActive(false);
        selectionMarker = nullptr;
    }
}

void BattleHudController::Start()
{
    SyncOptionToggles();
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->gameMode == 3)
    {
        SetActive(onlineHiddenObject, false);
        // The match set the tempo: its toggles stay in sight but cannot change it.
        if (tempoToggles)
            for (int32_t i = 0; i < tempoToggles->get_Length(); ++i)
                if (Ref<QuellinEngine::UI::Toggle> t = (*tempoToggles)[i])
                {
                    t->set_enabled(false);
                    t->set_interactable(false);
                }
    }
    if (musicSlider)
        musicSlider->set_value(state->musicVolume);
    SetActive(compassRoot, false);
    if (anchorPrefab)
    {
        rangeAnchors = PrefabPool::New(anchorPrefab, 8, nullptr);
        impactAnchors = PrefabPool::New(anchorPrefab, 10, nullptr);
    }
    SetActive(powerUpButton, false);
    // "BattleHud" at 0 (given for one run as `-BattleHud 0`, for measuring what the HUD costs a
    // frame): its canvas draws nothing and the unit status displays stay off; the battle is the same.
    if (String::Equals(QuellinEngine::PlayerPrefs::GetString(HiddenKey(), ""_s), "0"_s))
    {
        if (Ref<QuellinEngine::Canvas> canvas = GetComponent<QuellinEngine::Canvas>())
            canvas->set_enabled(false);
        if (unitDisplayContainer)
            unitDisplayContainer->get_gameObject()->SetActive(false);
    }
}

Ref<String> BattleHudController::HiddenKey()
{
    return "BattleHud"_s;
}

void BattleHudController::OnEnable()
{
    CameraController::add_CameraEvent(scriptrt::Bind<&BattleHudController::OnCameraEvent>(this));
}

void BattleHudController::OnDisable()
{
    CameraController::remove_CameraEvent(scriptrt::Bind<&BattleHudController::OnCameraEvent>(this));
}

void BattleHudController::OnDestroy()
{
    HudVrSceneActions::Unregister(Ref<BattleHudController>(this));
    if (view == nullptr)
        return;
    if (Ref<BattleManager> manager = Manager())
        manager->RemoveView(view);
    view = nullptr;
}

// ---------------------------------------------------------------- messages

float BattleHudController::MessageSeconds(int32_t length)
{
    return std::max(3.0f, 0.09f * float(length));
}

void BattleHudController::VrControllerFeedback()
{
    if (!PlatformFlags::get_Instance()->IsVrBuild())
        return;
    Ref<VrRigController> rig = QuellinEngine::Object::FindObjectOfType<VrRigController>();
    if (rig == nullptr || rig->controllerB == nullptr)
        return;
    if (Ref<ControllerItemHolder> holder = rig->controllerB->GetComponent<ControllerItemHolder>())
        holder->Pulse(5, 1000);
}

void BattleHudController::ShowMessage(bool show, Ref<String> term)
{
    SetActive(messageWindow, show);
    VrControllerFeedback();
    if (!show)
        return;
    Ref<String> text = Translate(term);
    SetText(messageText, text);
    StopCoroutine("HideMessageAfter"_s);
    StartCoroutine("HideMessageAfter"_s, scriptrt::Box(MessageSeconds(text->get_Length())));
}

void BattleHudController::ShowNotice(bool show, Ref<String> text)
{
    SetActive(messageWindow, show);
    VrControllerFeedback();
    if (text == nullptr)
        text = ""_s;
    SetText(messageText, text);
    StopCoroutine("HideMessageAfter"_s);
    StartCoroutine("HideMessageAfter"_s, scriptrt::Box(MessageSeconds(text->get_Length())));
}

void BattleHudController::HideMessage()
{
    SetActive(messageWindow, false);
}

Ref<System::Collections::IEnumerator> BattleHudController::HideMessageAfter(float delay)
{
    co_yield QuellinEngine::WaitForSeconds::New(delay);
    SetActive(messageWindow, false);
}

void BattleHudController::ShowTextPanel(bool show, Ref<String> term)
{
    if (PlatformFlags::get_Instance()->IsVrBuild())
        if (Ref<HudMarkerController> markers = QuellinEngine::Object::FindObjectOfType<HudMarkerController>())
            markers->PlaceOwnPanelInFrontOfViewer();
    SetActive(textPanel, show);
    if (show)
        SetText(textPanelText, Translate(term));
}

void BattleHudController::ShowDialog(bool show, Ref<String> titleTerm, Ref<String> bodyTerm)
{
    SetActive(dialogPanel, show);
    if (!show)
        return;
    SetText(dialogTitleText, Translate(titleTerm));
    SetText(dialogBodyText, Translate(bodyTerm));
}

bool BattleHudController::ShowHint(int32_t counter, int32_t limit, Ref<String> term)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    int32_t* const counters[] = {&state->hintShown1, &state->hintShown2, &state->hintShown3, &state->hintShown4,
                                 &state->hintShown5, &state->hintShown6, &state->hintShown7};
    if (counter < 1 || counter > 7)
        return false;
    int32_t& value = *counters[counter - 1];
    if (value >= limit)
        return false;
    // The counted hints count every showing; a once-only hint is simply marked shown.
    value = limit > 1 ? value + 1 : 1;
    ShowMessage(true, term);
    Ref<String> key = String::Format("Hint{0:00}"_s, scriptrt::Box(counter));
    QuellinEngine::PlayerPrefs::SetInt(key, value);
    if (limit == 1)
        QuellinEngine::PlayerPrefs::Save();
    return true;
}

// ---------------------------------------------------------------- unit list, score, timer, banner

void BattleHudController::BuildUnitList()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || manager->unitComponents == nullptr)
        return;
    if (unitListScroll)
        unitListScroll->set_horizontalNormalizedPosition(0.0f);
    // Graphics held for entries of an earlier list would keep those entries alive.
    heldEntries = nullptr;
    for (int32_t i = 0; i < manager->unitComponents->get_Count(); ++i)
    {
        const int32_t order = manager->initiatives != nullptr && i < manager->initiatives->get_Count()
                                  ? (*manager->initiatives)[i]
                                  : (*manager->unitComponents)[i]->Initiative();
        AddUnitEntry((*manager->unitComponents)[i], order);
    }
    // The strip's content is sized by its fitter at the next layout pass: laid out now, so that a
    // fleet wider than the strip starts at its first card (the acting unit) instead of its middle.
    if (unitListScroll)
    {
        QuellinEngine::Canvas::ForceUpdateCanvases();
        unitListScroll->set_horizontalNormalizedPosition(0.0f);
    }
    RefreshUnitList();
    // Folded at once, not over time: the battle's first frames must not wait on the HUD's tweens
    // (the tween driver steps every tween of the game in one list, so a HUD tween there changes
    // which frame the ships' rocking reaches the salvos of a seeded battle).
    FoldUnitList(false);
}

void BattleHudController::AddUnitEntry(Ref<BattleUnit> unit, int32_t order)
{
    Ref<ShipData> data = unit->data;
    Ref<Transform> grid = unitListGrid->get_transform();
    Ref<GameObject> object = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(unitEntryPrefab));
    object->get_transform()->SetParent(grid, false);
    Ref<HudUnitListEntry> entry = object->GetComponent<HudUnitListEntry>();
    entry->order = order;
    SetText(entry->nameText, data->name);

    Ref<IconLibrary> icons = IconLibrary::get_Instance();
    Ref<String> classTerm = data->kind == ShipData::kShip
                                ? String::Concat("ShipType_"_s, NameIn(kShipTypeNames, data->typeId))
                                : String::Concat("UnitKind_"_s, NameIn(kUnitKindNames, data->kind));
    SetText(entry->classText, Translate(classTerm)->ToUpper());
    SetIcon(entry->classIcon, ClassSprite(data));

    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<PlayerRecord> owner = state->players != nullptr && data->owner >= 0 && data->owner < state->players->get_Count()
                                  ? (*state->players)[data->owner]
                                  : nullptr;
    if (entry->teamIcon)
        entry->teamIcon->set_sprite(owner ? icons->TeamIcon(owner->faction) : nullptr);
    const int32_t level = data->extra != nullptr ? int32_t(data->extra->cost) : 50;
    SetText(entry->initiativeText, Decimal(level));
    if (owner)
        if (Ref<Graphic> background = object->GetComponent<Graphic>())
        {
            const Color c = owner->colour;
            background->set_color(Color(c.r - 0.6f, c.g, c.b - 0.5f, c.a));
        }
    object->set_name(String::Format("{0:000}"_s, scriptrt::Box(100 - level)));
    entry->unitId = data->unitId;
    unitEntries->Add(object);
    unitByEntry->set_Item(object, unit);
    SetEntryHealth(unitEntries->get_Count() - 1, data->GetHealthFraction());

    // Highest order first; a new entry goes after every entry of an equal or higher order.
    const int32_t children = grid->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        Ref<HudUnitListEntry> other = grid->GetChild(i)->GetComponent<HudUnitListEntry>();
        if (other && other.object() != entry.object() && other->order < order)
        {
            object->get_transform()->SetSiblingIndex(i);
            break;
        }
    }
}

void BattleHudController::RefreshUnitList()
{
    Ref<BattleManager> manager = Manager();
    for (int32_t i = 0; i < unitEntries->get_Count(); ++i)
    {
        Ref<GameObject> object = (*unitEntries)[i];
        Ref<BattleUnit> unit;
        unitByEntry->TryGetValue(object, unit);
        Color text = kWhite, background = kWhite;
        if (!unit)
        {
            text = background = kRed;
        }
        else
        {
            const int32_t level =
                unit->data != nullptr && unit->data->extra != nullptr ? int32_t(unit->data->extra->cost) : 50;
            if (manager && unit->get_gameObject().object() == manager->activeUnit.object())
                text = background = kGreen;
            else if (manager && level > manager->initiativeCeiling)
            {
                text = kGrey;
                background = kBlack;
            }
            else
            {
                text = kWhite;
                background = kToAct;
            }
            if (unit->state == 3 || unit->state == 4)
                text = background = kRed;
        }
        Ref<Graphic> backgroundGraphic, nameGraphic;
        HeldEntryGraphics(i, object, backgroundGraphic, nameGraphic);
        if (!unitListCompact && backgroundGraphic)
            backgroundGraphic->set_color(background);
        if (nameGraphic)
            nameGraphic->set_color(text);
    }
}

void BattleHudController::HeldEntryGraphics(int32_t index, const Ref<GameObject>& entry, Ref<Graphic>& background,
                                            Ref<Graphic>& name)
{
    if (!heldEntries)
    {
        heldEntries = List<Ref<GameObject>>::New();
        heldBackgrounds = List<Ref<Graphic>>::New();
        heldNames = List<Ref<Graphic>>::New();
    }
    while (heldEntries->get_Count() <= index)
    {
        heldEntries->Add(nullptr);
        heldBackgrounds->Add(nullptr);
        heldNames->Add(nullptr);
    }
    background = (*heldBackgrounds)[index];
    name = (*heldNames)[index];
    // A graphic destroyed since (the entry's children rebuilt) is looked up again.
    if ((*heldEntries)[index].object() == entry.object() && background && name)
        return;
    background = ChildComponent<Graphic>(entry, EntryBackgroundName());
    name = ChildComponent<Graphic>(entry, EntryNameName());
    heldEntries->set_Item(index, entry);
    heldBackgrounds->set_Item(index, background);
    heldNames->set_Item(index, name);
}

void BattleHudController::ToggleUnitListSize()
{
    FoldUnitList(true);
}

void BattleHudController::FoldUnitList(bool animated)
{
    unitListCompact = !unitListCompact;
    const float d = unitListTweenTime;
    const float rowHeight = unitListCompact ? 80.0f : 200.0f;
    const float panelY = unitListCompact ? 92.0f : 212.0f;
    const Vector3 arrow{0, 0, unitListCompact ? 180.0f : 0.0f};
    if (unitListGrid)
        unitListGrid->set_cellSize(Vector2{unitListGrid->get_cellSize().x, rowHeight});
    if (animated)
    {
        if (unitListArrow)
            Tweens::Rotate(unitListArrow, arrow, d);
        if (unitListPanel)
            Tweens::AnchorPos(unitListPanel, Vector2{unitListPanel->get_sizeDelta().x, panelY}, d * 0.5f);
    }
    else
    {
        if (unitListArrow)
            unitListArrow->set_localEulerAngles(arrow);
        if (unitListPanel)
            unitListPanel->set_anchoredPosition(Vector2{unitListPanel->get_sizeDelta().x, panelY});
    }
    for (int32_t i = 0; i < unitEntries->get_Count(); ++i)
        if (Ref<HudUnitListEntry> entry = (*unitEntries)[i]->GetComponent<HudUnitListEntry>())
        {
            const float duration = animated ? d : 0.0f;
            if (!animated)
                entry->Fold(unitListCompact);
            else if (unitListCompact)
                entry->Compact(duration);
            else
                entry->Expand(duration);
        }
}

void BattleHudController::SetEntryHealth(int32_t index, float fraction)
{
    if (index < 0 || index >= unitEntries->get_Count())
        return;
    Ref<Transform> bar = (*unitEntries)[index]->get_transform()->Find(EntryHealthName());
    if (!bar)
        return;
    if (fraction > 0.0f)
    {
        if (Ref<Image> image = bar->GetComponent<Image>())
            image->set_fillAmount(fraction);
    }
    else
        bar->get_gameObject()->SetActive(false);
}

void BattleHudController::ShowCurrentScore()
{
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr || manager->scores == nullptr || manager->currentPlayer < 0 ||
        manager->currentPlayer >= manager->scores->get_Length())
        return;
    SetText(scoreText, Decimal((*manager->scores)[manager->currentPlayer]));
}

void BattleHudController::SetTurnTimerVisible(bool shown)
{
    SetActive(turnTimerPanel, shown);
}

void BattleHudController::SetControlsVisible(bool shown)
{
    SetActive(controlsPanel, shown);
}

Ref<String> BattleHudController::TimerText(float limit, float elapsed)
{
    const int64_t remaining = int64_t(std::max(0.0f, limit - elapsed));
    const int64_t minutes = (remaining / 60) % 60;
    const int64_t seconds = remaining % 60;
    return String::Format("{0:00}:{1:00}"_s, scriptrt::Box(int32_t(minutes)), scriptrt::Box(int32_t(seconds)));
}

void BattleHudController::Update()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->turnTimeLimit == 0.0f || (state->gameMode != 2 && state->gameMode != 3))
        return;
    Ref<BattleManager> manager = Manager();
    if (manager == nullptr)
        return;
    SetText(turnTimerText, TimerText(state->turnTimeLimit, manager->turnTimer));
}

void BattleHudController::ShowTurnBanner(bool show, Ref<String> playerName, int32_t teamIndex)
{
    SetActive(turnBanner, show);
    if (!show)
        return;
    SetActive(powerUpInfoPanel, false);
    if (turnBannerFlag)
        turnBannerFlag->set_sprite(IconLibrary::get_Instance()->TeamIcon(teamIndex));
    SetText(turnBannerName, playerName);
}

void BattleHudController::HideTurnBanner()
{
    SetActive(turnBanner, false);
}

// ---------------------------------------------------------------- selection, compass, orders

void BattleHudController::ShowSelection(ObjectSelectionPackage selection)
{
    Ref<BattleManager> manager = Manager();
    if (selection.isSelected && manager)
    {
        Ref<GameObject> selected = manager->get_SelectedObject();
        if (selectionMarker)
            selectionMarker->set_Target(selected ? selected->get_transform() : nullptr);
        if (manager->order.kind != OrderPackage::kPowerUp)
            SetActive(orderButtonsPanel, true);
        if (manager->interactive)
        {
            SetActive(moveOrderButton, selection.CanMove());
            SetActive(fireOrderButton, selection.CanFire());
        }
        else
        {
            SetActive(moveOrderButton, false);
            SetActive(fireOrderButton, false);
            SetActive(orderButtonsPanel, false);
        }
    }
    else
    {
        ClearSelectionHud();
        ClearImpactMarkers();
    }
    if (selectionMarker)
        selectionMarker->get_gameObject()->SetActive(selection.isSelected);
    // A unit tapped as the chosen power-up's target: it may be confirmed (or the power-up put
    // back); the unit's own orders are not offered meanwhile.
    if (selection.isSelected && manager && manager->interactive && manager->order.kind == OrderPackage::kPowerUp &&
        manager->selectedPowerUp)
    {
        SetActive(orderButtonsPanel, false);
        const int32_t kind = manager->selectedPowerUp->kind;
        if (kind == PowerUp::kSabotage || kind == PowerUp::kRadar || kind == PowerUp::kRepair)
            ShowSpecialControls(false, false);
    }
}

void BattleHudController::ClearSelectionHud()
{
    if (selectionMarker)
        selectionMarker->get_gameObject()->SetActive(false);
    for (const Ref<OffscreenMarker>& tracker : {compassUnitTracker, compassTargetTracker})
        if (tracker)
            tracker->SetShown(false);
    if (compassUnitMarker)
        compassUnitMarker->get_gameObject()->SetActive(false);
    if (compassTargetMarker)
        compassTargetMarker->get_gameObject()->SetActive(false);
    SetActive(compassRoot, false);
    if (PlatformFlags::get_Instance()->IsVrBuild())
        SetActive(vrCompassRoot, false);
    ClearWeaponButtons();
    if (headingArrow)
        headingArrow->get_gameObject()->SetActive(false);
    HideSpecialControls();
    SetActive(specialObjectPanel, false);
    ClearRangeRings();
    ClearUnitLabels();
    FillTurretPanel(false, nullptr, nullptr, kWhite);
    SetActive(specialPanel, false);
}

void BattleHudController::ShowShipArrow(Ref<GameObject> unit)
{
    if (!headingArrow || !unit)
        return;
    headingArrow->get_gameObject()->SetActive(true);
    const Vector3 p = unit->get_transform()->get_position();
    headingArrow->set_position(Vector3{p.x, 0.0f, p.z});
    headingArrow->set_eulerAngles(Vector3{0.0f, unit->get_transform()->get_eulerAngles().y, 0.0f});
}

void BattleHudController::PointArrowAtSelectedTurret()
{
    Ref<BattleManager> manager = Manager();
    if (!headingArrow || !manager || !manager->selectedWeapon)
        return;
    headingArrow->get_gameObject()->SetActive(true);
    headingArrow->set_position(manager->selectedWeapon->get_transform()->get_position());
    headingArrow->set_eulerAngles(Vector3{0.0f, manager->selectedWeapon->get_transform()->get_eulerAngles().y, 0.0f});
}

void BattleHudController::ShowCompass(bool show, Ref<GameObject> target)
{
    if (!LocalTurn())
        return;
    Ref<BattleManager> manager = Manager();
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    SetActive(compassRoot, show && !vr);
    if (vr)
    {
        SetActive(vrCompassRoot, show);
        if (show && target && vrCompassRoot)
            if (Ref<FollowMarker> follow = vrCompassRoot->GetComponent<FollowMarker>())
            {
                follow->set_Target(target->get_transform());
                follow->SetVerticalOffset(CompassHeight(target));
            }
        if (show && target)
            ShowShipArrow(target);
    }
    if (headingDial)
        headingDial->get_gameObject()->SetActive(true);
    if (compassTargetMarker)
        compassTargetMarker->get_gameObject()->SetActive(show);
    if (compassUnitMarker)
        compassUnitMarker->get_gameObject()->SetActive(show);
    if (!show || !target)
        return;
    const int32_t kind = manager->order.kind;
    const float w = manager->arcWidth;
    Ref<Transform> compass = compassRoot ? compassRoot->get_transform() : nullptr;
    Ref<Transform> targetTransform = target->get_transform();
    if (kind == OrderPackage::kShipMove || kind == OrderPackage::kTurretAim || kind == OrderPackage::kLauncher)
    {
        // A weapon's compass sits on the weapon; with none chosen yet, on the selected object.
        if (vr)
            PlaceVrCompass(manager->selectedWeapon ? manager->selectedWeapon : target);
        if (compass && !vr)
            compass->set_localEulerAngles(
                Vector3{0, 0, 360.0f - targetTransform->get_root()->get_localEulerAngles().y});
        if (headingDial)
            headingDial->get_transform()->set_localRotation(
                Quaternion::Euler(Vector3{0, 0, 360.0f - targetTransform->get_localEulerAngles().y}));
        if (kind == OrderPackage::kTurretAim)
        {
            SetText(compassCaption, Translate("Compass_Turret"_s));
            if (compassIcon)
                compassIcon->set_sprite(turretIconSprite);
            if (powerGauge)
                powerGauge->set_sprite(turretGaugeSprite);
            ShowShipArrow(manager->selectedWeapon);
        }
        else if (kind == OrderPackage::kLauncher)
        {
            SetText(compassCaption, Translate("Compass_Special"_s));
            if (compassIcon)
                compassIcon->set_sprite(shipIconSprite);
        }
    }
    else
    {
        if (vr)
        {
            PlaceVrCompass(target);
            if (vrHeadingDial)
                vrHeadingDial->get_transform()->set_localRotation(Quaternion::get_identity());
        }
        if (compass && !vr)
            compass->set_localEulerAngles(Vector3{0, 0, 360.0f - targetTransform->get_localEulerAngles().y});
        if (headingDial)
            headingDial->get_transform()->set_rotation(Quaternion::get_identity());
        if (compassIcon)
            compassIcon->set_sprite(shipIconSprite);
        SetText(compassCaption, Translate("Compass_Ship"_s));
        if (powerGauge)
            powerGauge->set_sprite(shipGaugeSprite);
        Ref<BattleUnit> unit = target->GetComponent<BattleUnit>();
        const bool dives = unit && unit->data && unit->data->canDive;
        SetActive(depthPanel, dives);
        if (dives && depthButtonGraphics)
            for (int32_t i = 0; i < depthButtonGraphics->get_Length(); ++i)
                if ((*depthButtonGraphics)[i])
                    (*depthButtonGraphics)[i]->set_color(i == unit->depth ? kWhite : kGrey);
    }
    // The arcs: the turning arc of a ship, the firing arc of a turret (both beams: two arcs).
    auto enable = [](const Ref<Image>& image, bool on) {
        if (image)
            image->set_enabled(on);
    };
    // VR builds draw the same arcs on the world-space compass.
    const Ref<Image> arcs[] = {arcImage, vr ? vrArcImage : nullptr};
    const Ref<Image> rearArcs[] = {rearArcImage, vr ? vrRearArcImage : nullptr};
    if (kind == OrderPackage::kShipMove || kind == OrderPackage::kTurretAim)
    {
        for (const Ref<Image>& arc : arcs)
        {
            enable(arc, true);
            if (arc)
            {
                arc->set_fillAmount(w / 360.0f);
                arc->get_transform()->set_localRotation(
                    Quaternion::Euler(Vector3{0, 0, 180.0f - manager->arcCentre - w / 2.0f}));
            }
        }
        Ref<WeaponBase> weapon = kind == OrderPackage::kTurretAim && manager->selectedWeapon
                                     ? manager->selectedWeapon->GetComponent<WeaponBase>()
                                     : nullptr;
        const bool bothBeams = weapon && weapon->data && weapon->data->mountAngle == 360;
        for (int32_t i = 0; i < 2; ++i)
        {
            enable(rearArcs[i], bothBeams);
            if (!bothBeams)
                continue;
            if (rearArcs[i])
            {
                rearArcs[i]->set_fillAmount(w / 360.0f);
                rearArcs[i]->get_transform()->set_localRotation(Quaternion::Euler(Vector3{0, 0, 270.0f - w / 2.0f}));
            }
            if (arcs[i])
                arcs[i]->get_transform()->set_localRotation(Quaternion::Euler(Vector3{0, 0, 90.0f - w / 2.0f}));
        }
    }
    else
    {
        for (int32_t i = 0; i < 2; ++i)
        {
            enable(arcs[i], false);
            enable(rearArcs[i], false);
        }
    }
    if (compassUnitMarker)
        compassUnitMarker->set_Target(targetTransform);
    if (compassTargetMarker)
        compassTargetMarker->set_Target(targetTransform);
    for (const Ref<OffscreenMarker>& tracker : {compassUnitTracker, compassTargetTracker})
        if (tracker)
        {
            tracker->target = targetTransform;
            tracker->SetShown(!vr);
        }
}

void BattleHudController::PlaceVrCompass(Ref<GameObject> at)
{
    if (!vrCompassRoot || !at)
        return;
    Ref<Transform> place = vrCompassRoot->get_transform();
    Ref<Transform> from = at->get_transform();
    place->set_position(from->get_position());
    const Vector3 e = from->get_eulerAngles();
    place->set_rotation(Quaternion::Euler(Vector3{90, e.y, e.z}));
}

float BattleHudController::CompassHeight(Ref<GameObject> target)
{
    // The selected object's collider: of several, the one on the tagged hull; of one, that one.
    Ref<scriptrt::Array<Ref<QuellinEngine::Collider>>> colliders =
        target->GetComponentsInChildren<QuellinEngine::Collider>();
    if (colliders == nullptr || colliders->get_Length() == 0)
    {
        QuellinEngine::Debug::LogError(
            "BattleHudController: the selected object has no collider to size the VR compass"_s, this);
        return 0;
    }
    Ref<QuellinEngine::Collider> chosen = (*colliders)[0];
    if (colliders->get_Length() > 1)
    {
        QuellinEngine::Debug::LogWarning("BattleHudController: the selected object has several colliders; the VR "
                                         "compass is sized by its hull's"_s,
                                         this);
        chosen = nullptr;
        for (int32_t i = 0; i < colliders->get_Length() && chosen == nullptr; ++i)
            if ((*colliders)[i]->get_gameObject()->CompareTag(VrCompassHullTag()))
                chosen = (*colliders)[i];
        if (chosen == nullptr)
            return 0;
    }
    return chosen->get_bounds().get_size().y;
}

Ref<String> BattleHudController::VrCompassHullTag()
{
    return "Unit"_s;
}

void BattleHudController::ShowHelmControls()
{
    if (!LocalTurn())
        return;
    ShowHint(3, 1, "Hint_Helm"_s);
    if (selectionMarker)
        selectionMarker->get_gameObject()->SetActive(false);
    SetActive(autoFireMark, false);
    Ref<GameObject> selected = Manager()->get_SelectedObject();
    ShowCompass(true, selected);
    // A submarine under water sees its detection radius at its depth.
    Ref<BattleUnit> unit = selected ? selected->GetComponent<BattleUnit>() : nullptr;
    if (unit && unit->data && unit->data->kind == ShipData::kShip && unit->data->typeId == 6 &&
        (unit->depth == 1 || unit->depth == 2))
        DrawRangeRing(unit->depth == 1 ? "Range_DetectShallow"_s : "Range_DetectDeep"_s,
                      BattleUnit::DetectionRadius(unit->depth), selected->get_transform()->get_position(), kYellow);
}

void BattleHudController::SetHeadingDisplay(float heading)
{
    if (!LocalTurn())
        return;
    Ref<BattleManager> manager = Manager();
    if (headingDial)
        headingDial->get_transform()->set_localRotation(Quaternion::Euler(Vector3{0, 0, 360.0f - heading}));
    if (vrHeadingDial && PlatformFlags::get_Instance()->IsVrBuild())
        vrHeadingDial->get_transform()->set_localRotation(Quaternion::Euler(Vector3{0, 0, 360.0f - heading}));
    if (headingArrow)
    {
        if (manager->order.kind == OrderPackage::kTurretAim && manager->selectedWeapon)
            headingArrow->set_eulerAngles(Vector3{0, manager->selectedWeapon->get_transform()->get_eulerAngles().y, 0});
        else if (manager->order.kind == OrderPackage::kShipMove && manager->get_SelectedObject())
            headingArrow->set_eulerAngles(
                Vector3{0, manager->get_SelectedObject()->get_transform()->get_eulerAngles().y + heading, 0});
    }
    SetText(headingText, String::Format("{0:0}°"_s, scriptrt::Box(heading)));
}

void BattleHudController::SetPowerDisplay(float value)
{
    if (!LocalTurn())
        return;
    SetText(powerText, String::Format("{0:0}"_s, scriptrt::Box(value)));
}

void BattleHudController::SetSliderValue(float value)
{
    if (throttleSlider)
        throttleSlider->set_value(value);
}

void BattleHudController::RefreshThrottleFill()
{
    if (powerGauge && throttleSlider)
        powerGauge->set_fillAmount(throttleSlider->get_value());
}

void BattleHudController::ShowOrderValues(float bearing, float distance)
{
    SetText(orderHeadingText, String::Format("{0:0}°"_s, scriptrt::Box(bearing)));
    SetText(orderPowerText, String::Format("{0:0}"_s, scriptrt::Box(distance)));
}

void BattleHudController::ShowFireResult()
{
    if (!LocalTurn())
        return;
    ClearSelectionHud();
    Ref<BattleManager> manager = Manager();
    if (manager->order.kind == OrderPackage::kShipMove)
        ClearImpactMarkers();
    else if (manager->order.kind == OrderPackage::kTurretAim)
        ShowOrderValues(manager->order.heading, manager->order.power);
}

void BattleHudController::PulseFireButton()
{
    if (fireButton)
        Tweens::Scale(fireButton->get_transform(), fireButtonPulseScale, 0.25f)->SetLoops(4, Tweening::LoopType::Yoyo);
}

void BattleHudController::ShowAimMarker(bool show, Color colour)
{
    SetActive(aimMarker, show);
    if (show && aimMarkerTint)
        aimMarkerTint->set_color(colour);
}

void BattleHudController::SetMarkerPosition(Vector3 position)
{
    if (aimMarker)
        aimMarker->get_transform()->set_position(position);
}

void BattleHudController::ShowDepthButtons()
{
    ShowHint(2, 2, "Hint_Depth"_s);
    if (!depthButtonGraphics)
        return;
    const int32_t depth = Manager() ? Manager()->requestedDepth : -1;
    for (int32_t i = 0; i < depthButtonGraphics->get_Length(); ++i)
        if ((*depthButtonGraphics)[i])
            (*depthButtonGraphics)[i]->set_color(i == depth ? kWhite : kGrey);
}

void BattleHudController::SetBattleOptionButton(bool on)
{
    if (on)
        ShowHint(1, 2, "Hint_BattleOption"_s);
    if (optionButtonOn)
        optionButtonOn->set_color(on ? kWhite : kGrey);
    if (optionButtonOff)
        optionButtonOff->set_color(on ? kGrey : kWhite);
}

// ---------------------------------------------------------------- weapon, turret and power-up panels

void BattleHudController::ShowWeaponButtons(Ref<scriptrt::Array<Ref<WeaponBase>>> weapons)
{
    if (!LocalTurn())
        return;
    ShowHint(4, 1, "Hint_Weapons"_s);
    if (selectionMarker)
        selectionMarker->get_gameObject()->SetActive(false);
    if (weaponMarker)
        weaponMarker->get_gameObject()->SetActive(true);
    Ref<GameObject> selected = Manager()->get_SelectedObject();
    if (weaponMarker && selected)
        weaponMarker->set_Target(selected->get_transform());
    if (weaponsContainer && selected)
    {
        const Vector3 own = weaponsContainer->get_localEulerAngles();
        weaponsContainer->set_localEulerAngles(
            Vector3{own.x, own.y, 360.0f - selected->get_transform()->get_localEulerAngles().y});
    }
    if (weapons == nullptr)
        return;
    for (int32_t i = 0; i < weapons->get_Length(); ++i)
    {
        Ref<GameObject> button = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(weaponButtonPrefab));
        button->get_transform()->SetParent(weaponsContainer, false);
        Ref<Turret> turret = scriptrt::As<Turret>((*weapons)[i]);
        if (Ref<TurretSlotIcon> icon = button->GetComponent<TurretSlotIcon>())
        {
            if (turret)
                icon->ShowTurret(turret, i);
            else if ((*weapons)[i] && (*weapons)[i]->data)
                icon->ShowData((*weapons)[i]->data, i);
        }
        weaponButtons->Add(button);
    }
}

void BattleHudController::ShowSecondaryButtons(Ref<scriptrt::Array<Ref<AircraftLauncher>>> secondaries, int32_t value)
{
    if (!LocalTurn())
        return;
    SetActive(specialObjectPanel, false);
    if (secondaries == nullptr)
        return;
    for (int32_t i = 0; i < secondaries->get_Length(); ++i)
    {
        Ref<GameObject> button = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(secondaryButtonPrefab));
        button->get_transform()->SetParent(weaponsContainer, false);
        if (Ref<TurretSlotIcon> icon = button->GetComponent<TurretSlotIcon>())
            if ((*secondaries)[i])
                icon->ShowLauncher((*secondaries)[i], i, value);
        weaponButtons->Add(button);
    }
}

void BattleHudController::ClearWeaponButtons()
{
    for (int32_t i = 0; i < weaponButtons->get_Count(); ++i)
        QuellinEngine::Object::Destroy((*weaponButtons)[i]);
    weaponButtons->Clear();
    if (weaponMarker)
        weaponMarker->get_gameObject()->SetActive(false);
}

void BattleHudController::FillTurretPanel(bool show, Ref<WeaponData> data, Ref<String> stateTerm, Color colour)
{
    SetActive(turretPanel, show);
    if (!show || data == nullptr)
        return;
    SetText(turretKindText, Translate(String::Concat("WeaponKind_"_s, NameIn(kWeaponKindNames, data->kind))));
    if (turretStateText)
    {
        turretStateText->set_text(Translate(stateTerm));
        turretStateText->set_color(colour);
    }
    SetText(turretDamageText, Decimal(data->damage));
    SetText(turretRangeText, String::Format("{0}"_s, scriptrt::Box(data->range)));
    SetText(turretBarrelsText, Decimal(data->barrels));
    SetText(turretShotsText, Decimal(data->shotsPerTurn));
    SetText(turretReloadText, Decimal(data->reloadTurns));
}

void BattleHudController::ShowTurretInfo(Ref<GameObject> turretObject)
{
    if (!LocalTurn())
        return;
    ClearWeaponButtons();
    Ref<WeaponBase> weapon = turretObject ? turretObject->GetComponent<WeaponBase>() : nullptr;
    if (!weapon || !weapon->data)
        return;
    Ref<Turret> turret = scriptrt::As<Turret>(weapon);
    Ref<WeaponData> data = turret ? turret->Record() : weapon->data;
    SetActive(autoFireMark, data->autoFire);
    if (optionButtonOn)
        optionButtonOn->set_color(kGrey);
    if (optionButtonOff)
        optionButtonOff->set_color(kWhite);
    SetActive(depthPanel, false);
    ShowCompass(true, turretObject);
    ShowRangeRings(turretObject, data);
    Ref<String> term;
    Color colour;
    WeaponState(weapon, term, colour);
    FillTurretPanel(true, data, term, colour);
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    if (state->hintShown5 <= 0)
        ShowHint(5, 1, "Hint_Turret"_s);
    else if (data->kind == 9)
        ShowHint(7, 1, "Hint_Kind9"_s);
}

void BattleHudController::WeaponState(Ref<WeaponBase> weapon, Ref<String>& term, Color& colour)
{
    term = "Weapon_Ready"_s;
    colour = kGreen;
    Ref<Turret> turret = scriptrt::As<Turret>(weapon);
    Ref<WeaponData> data = turret ? turret->Record() : weapon ? weapon->data : nullptr;
    Ref<AircraftLauncher> launcher = scriptrt::As<AircraftLauncher>(weapon);
    if (data && data->condition == WeaponData::kDestroyed)
    {
        term = "Weapon_Destroyed"_s;
        colour = kRed;
    }
    else if ((turret && turret->reloading) || (launcher && launcher->launchMode >= AircraftLauncher::kStrike &&
                                               launcher->launchMode <= AircraftLauncher::kFlyover))
    {
        term = "Weapon_Busy"_s;
        colour = kYellow;
    }
}

void BattleHudController::FillSpecialPanel(bool show, Ref<WeaponData> data, Ref<String> stateTerm, Color colour)
{
    SetActive(specialPanel, show);
    if (!show || data == nullptr)
        return;
    SetText(specialKindText, Translate(String::Concat("SpecialKind_"_s, NameIn(kAircraftNames, data->kind))));
    if (specialStateText)
    {
        specialStateText->set_text(Translate(stateTerm));
        specialStateText->set_color(colour);
    }
    Ref<AircraftData> aircraft = scriptrt::As<AircraftData>(data);
    SetText(specialValueText1, Decimal(data->health));
    SetText(specialValueText2, Decimal(aircraft ? aircraft->bombDamage : 0));
    SetText(specialValueText3, Decimal(aircraft ? aircraft->dropCount : 0));
    SetText(specialValueText4, String::Format("{0}"_s, scriptrt::Box(aircraft ? aircraft->attackRadius : 0.0f)));
}

void BattleHudController::ShowSpecialObjectInfo(Ref<GameObject> special)
{
    if (!LocalTurn())
        return;
    ClearWeaponButtons();
    SetActive(specialObjectPanel, true);
    Ref<WeaponBase> weapon = special ? special->GetComponent<WeaponBase>() : nullptr;
    Ref<WeaponData> data = weapon ? weapon->data : nullptr;
    if (data == nullptr)
        return;
    // Every aircraft type but the reconnaissance plane can strike and patrol; all can fly over.
    if (data->kind == 1 || data->kind == 3 || data->kind == 4)
    {
        SetActive(specialSubA, true);
        SetActive(specialSubB, true);
    }
    else if (data->kind == 2)
    {
        SetActive(specialSubA, false);
        SetActive(specialSubB, false);
    }
    Ref<String> term;
    Color colour;
    WeaponState(weapon, term, colour);
    FillSpecialPanel(true, data, term, colour);
}

namespace
{
bool MayLaunch(const Ref<AircraftLauncher>& launcher)
{
    Ref<BattleUnit> unit = launcher->get_transform()->get_root()->GetComponent<BattleUnit>();
    if (unit == nullptr || unit->data == nullptr)
        return true;
    return unit->aircraftLaunches < unit->data->maxAircraftLaunches &&
           (unit->launchPart == nullptr || unit->launchPart->IsIntact());
}
} // namespace

void BattleHudController::ShowWeaponState(Ref<WeaponBase> weapon)
{
    if (!LocalTurn() || weapon == nullptr)
        return;
    Ref<String> term;
    Color colour;
    WeaponState(weapon, term, colour);
    if (Ref<AircraftLauncher> launcher = scriptrt::As<AircraftLauncher>(weapon))
    {
        const bool destroyed = launcher->data && launcher->data->condition == WeaponData::kDestroyed;
        if (!destroyed && !MayLaunch(launcher))
        {
            term = "Weapon_Busy"_s;
            colour = kYellow;
        }
        FillSpecialPanel(true, launcher->data, term, colour);
        return;
    }
    Ref<Turret> turret = scriptrt::As<Turret>(weapon);
    FillTurretPanel(true, turret ? turret->Record() : weapon->data, term, colour);
}

void BattleHudController::ShowLauncherAim()
{
    if (!LocalTurn())
        return;
    ShowHint(6, 1, "Hint_Special"_s);
    SetActive(specialObjectPanel, false);
    if (Ref<GameObject> selected = Manager()->get_SelectedObject())
        ShowCompass(true, selected);
    ShowSpecialControls(true, true);
}

void BattleHudController::ShowSpecialControls(bool a, bool b)
{
    if (!LocalTurn())
        return;
    SetActive(specialControlsPanel, true);
    SetActive(specialSubPanelA, a);
    SetActive(specialSubPanelB, b);
    SetActive(specialSubPanelBAlt, !b);
}

void BattleHudController::ShowSpecialCommandB(bool b)
{
    if (!LocalTurn())
        return;
    ShowHint(6, 1, "Hint_Special"_s);
    SetActive(specialObjectPanel, false);
    ShowSpecialControls(true, b);
}

void BattleHudController::ShowSpecialCommandBAlt()
{
    ShowSpecialCommandB(true);
}

void BattleHudController::ShowSpecialCommandC()
{
    if (!LocalTurn())
        return;
    SetActive(specialObjectPanel, false);
    ShowSpecialControls(true, false);
}

void BattleHudController::HideSpecialObjectPanel()
{
    if (!LocalTurn())
        return;
    SetActive(specialObjectPanel, false);
}

void BattleHudController::HideSpecialControls()
{
    SetActive(specialControlsPanel, false);
    SetActive(specialSubPanelA, false);
}

Ref<String> BattleHudController::PowerUpIconPath(int32_t kind)
{
    return String::Concat("hud/powerups/"_s, NameIn(kPowerUpNames, kind));
}

void BattleHudController::TogglePowerUpList(Ref<List<Ref<QuellinEngine::CodeBehaviour>>> powerUps)
{
    if (!LocalTurn())
        return;
    if (powerUpListPanel && powerUpListPanel->get_activeSelf())
    {
        ClosePowerUpList();
        return;
    }
    SetActive(powerUpListPanel, true);
    const int32_t count = powerUps != nullptr ? powerUps->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<PowerUp> powerUp = scriptrt::As<PowerUp>((*powerUps)[i]);
        const int32_t kind = powerUp ? powerUp->kind : 0;
        Ref<String> name = NameIn(kPowerUpNames, kind);
        Ref<GameObject> button = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(powerUpButtonPrefab));
        button->get_transform()->SetParent(powerUpContainer, false);
        button->set_name(Decimal(i));
        SetText(ChildComponent<Text>(button, "Name"_s), Translate(String::Concat("PowerUp_"_s, name)));
        SetText(ChildComponent<Text>(button, "Text"_s), Translate(String::Concat("PowerUpText_"_s, name)));
        if (Ref<Image> icon = ChildComponent<Image>(button, "Icon"_s))
            icon->set_sprite(scriptrt::As<QuellinEngine::Sprite>(QuellinEngine::Resources::Load(
                PowerUpIconPath(kind), QuellinEngine::TypeObjectOf<QuellinEngine::Sprite>())));
        if (Ref<QuellinEngine::UI::Button> b = button->GetComponent<QuellinEngine::UI::Button>())
        {
            Ref<PowerUpButtonClosure> closure = PowerUpButtonClosure::New();
            closure->hud = Ref<BattleHudController>(this);
            closure->button = button;
            b->get_onClick()->AddListener(scriptrt::Bind<&PowerUpButtonClosure::Invoke>(closure));
        }
        powerUpButtons->Add(button);
    }
}

void BattleHudController::UsePowerUpButton(Ref<GameObject> button)
{
    if (Ref<BattleControls> controls = BattleControls::get_Instance())
        controls->UsePowerUpNamed(button);
}

void BattleHudController::LeaveOrContinue()
{
    if (Ref<BattleControls> controls = BattleControls::get_Instance())
        controls->LeaveOrContinue();
}

void BattleHudController::ClosePowerUpList()
{
    for (int32_t i = 0; i < powerUpButtons->get_Count(); ++i)
    {
        Ref<GameObject> button = (*powerUpButtons)[i];
        if (Ref<Image> icon = ChildComponent<Image>(button, "Icon"_s))
            if (Ref<QuellinEngine::Sprite> sprite = icon->get_sprite())
                QuellinEngine::Resources::UnloadAsset(sprite);
        QuellinEngine::Object::Destroy(button);
    }
    powerUpButtons->Clear();
    SetActive(powerUpListPanel, false);
}

void BattleHudController::ShowPowerUpInfo(bool show, int32_t kind)
{
    if (!LocalTurn())
    {
        ShowMessage(true, "Msg_NotYourTurn"_s);
        return;
    }
    SetActive(powerUpInfoPanel, show);
    if (show)
    {
        Ref<String> name = NameIn(kPowerUpNames, kind);
        SetText(powerUpNameText, Translate(String::Concat("PowerUp_"_s, name)));
        SetText(powerUpTextText, Translate(String::Concat("PowerUpText_"_s, name)));
        if (powerUpIcon)
            powerUpIcon->set_sprite(scriptrt::As<QuellinEngine::Sprite>(QuellinEngine::Resources::Load(
                PowerUpIconPath(kind), QuellinEngine::TypeObjectOf<QuellinEngine::Sprite>())));
    }
    else if (powerUpIcon && powerUpIcon->get_sprite())
        QuellinEngine::Resources::UnloadAsset(powerUpIcon->get_sprite());
}

void BattleHudController::ShowPowerUpControls(int32_t kind)
{
    if (!LocalTurn())
        return;
    ClosePowerUpList();
    ClearSelectionHud();
    SetActive(orderButtonsPanel, false);
    ShowPowerUpInfo(true, kind);
    switch (kind)
    {
        case PowerUp::kAirStrike: ShowSpecialCommandB(true); break;
        case PowerUp::kDropObject: ShowSpecialControls(true, false); break;
        case PowerUp::kFlyover: ShowSpecialCommandC(); break;
        default:
            // A unit is to be tapped first: until then only Cancel.
            SetActive(specialControlsPanel, true);
            SetActive(specialSubPanelA, false);
            SetActive(specialSubPanelB, false);
            SetActive(specialSubPanelBAlt, false);
            break;
    }
}

void BattleHudController::HidePowerUpControls()
{
    HideSpecialControls();
    SetActive(powerUpInfoPanel, false);
}

Vector3 BattleHudController::get_PowerUpButtonPosition()
{
    return powerUpButton ? powerUpButton->get_transform()->get_position() : Vector3{};
}

void BattleHudController::set_PowerUpButtonPosition(Vector3 value)
{
    if (powerUpButton)
        powerUpButton->get_transform()->set_position(value);
}

void BattleHudController::ShowPowerUpButton(bool show)
{
    SetActive(powerUpButton, show);
    Ref<Transform> anchor = show ? powerUpShownAnchor : powerUpHiddenAnchor;
    if (!powerUpButton || !anchor)
        return;
    // The slide runs on the button's world position; a tween per axis keeps it one value tween.
    const Vector3 from = get_PowerUpButtonPosition();
    const Vector3 to = anchor->get_position();
    Ref<BattleHudController> self(this);
    Tweens::To(Ref<Tweening::FloatGetter>(scriptrt::Lambda([] { return 0.0f; })),
               Ref<Tweening::FloatSetter>(scriptrt::Lambda([self, from, to](float t) {
                   if (self)
                       self->set_PowerUpButtonPosition(from + (to - from) * t);
               })),
               1.0f, 0.5f);
}

// ---------------------------------------------------------------- options window and rules panel

void BattleHudController::SyncOptionToggles()
{
    if (!tempoToggles)
        return;
    const int32_t t = int32_t(AppBootstrap::get_Instance()->speedFactor);
    for (int32_t i = 0; i < tempoToggles->get_Length(); ++i)
        if ((*tempoToggles)[i])
            (*tempoToggles)[i]->set_isOn(i == t - 1);
}

void BattleHudController::ToggleOptionsWindow()
{
    if (!optionsWindow)
        return;
    optionsWindow->SetActive(!optionsWindow->get_activeSelf());
    Ref<BattleManager> manager = Manager();
    if (manager && manager->gameOver)
        optionsWindow->SetActive(false);
    if (optionsWindow->get_activeSelf())
    {
        ShowRulesPanel(false);
        bool anyOn = false;
        for (int32_t i = 0; tempoToggles && i < tempoToggles->get_Length() && i < 3; ++i)
            anyOn = anyOn || ((*tempoToggles)[i] && (*tempoToggles)[i]->get_isOn());
        if (!anyOn)
            SyncOptionToggles();
        const int32_t mode = AppBootstrap::get_Instance()->gameMode;
        SetActive(optionsModeButton, mode == 0 || mode == 1);
        HideChat();
    }
    else if (Ref<CameraController> camera = QuellinEngine::Object::FindObjectOfType<CameraController>())
        camera->set_InputEnabled(true);
}

void BattleHudController::ShowRulesPanel(bool show)
{
    SetActive(rulesPanel, show);
    if (!show)
    {
        // The rules opened over the controllers' hints; closing them leaves neither.
        if (PlatformFlags::get_Instance()->IsVrBuild())
            if (Ref<VrRigController> rig = QuellinEngine::Object::FindObjectOfType<VrRigController>())
                rig->HideControllerHints();
        return;
    }
    if (optionsWindow && optionsWindow->get_activeSelf())
        ToggleOptionsWindow();
    HideChat();
    if (rulesBuilt || !rulesRowPrefab || !rulesContainer)
        return;
    rulesBuilt = true;
    for (int32_t i = 0; i < 11 && i < ruleIds->get_Length(); ++i)
    {
        const int32_t id = (*ruleIds)[i];
        Ref<GameObject> row = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(rulesRowPrefab));
        row->get_transform()->SetParent(rulesContainer->get_transform(), false);
        Ref<String> title = String::Concat(String::Concat(i < 10 ? "Rule0"_s : "Rule"_s, Decimal(id)), "_Title"_s);
        SetText(ChildComponent<Text>(row, "Title"_s), Translate(title));
        SetText(ChildComponent<Text>(row, "Body"_s), Translate((*ruleTerms)[i]));
        Ref<Transform> holder = row->get_transform()->Find("Icon"_s);
        // A rule without an icon of its own gets its row all the same.
        if (holder && ruleIconPrefabs && id >= 0 && id < ruleIconPrefabs->get_Length() && (*ruleIconPrefabs)[id])
        {
            Ref<GameObject> icon =
                scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate((*ruleIconPrefabs)[id]));
            icon->get_transform()->SetParent(holder, false);
        }
        row->get_transform()->set_localPosition(Vector3{0, 0, 0});
    }
}

void BattleHudController::ScrollList(float amount)
{
    // The left controller's pad scrolls the unit list while it shows; the flat screen's list
    // scrolls by its own drag.
    if (!PlatformFlags::get_Instance()->IsVrBuild() || !unitListPanel ||
        !unitListPanel->get_gameObject()->get_activeInHierarchy() || !unitListScroll)
        return;
    if (Ref<QuellinEngine::UI::Scrollbar> bar = unitListScroll->get_verticalScrollbar())
        bar->set_value(bar->get_value() + amount * -0.15f);
    else
        unitListScroll->set_verticalNormalizedPosition(
            std::clamp(unitListScroll->get_verticalNormalizedPosition() + amount * -0.15f, 0.0f, 1.0f));
}

void BattleHudController::ScrollRulesPanel(float delta)
{
    // The pointer's scroll wheel serves the flat screen; this serves the headset's controllers.
    if (!PlatformFlags::get_Instance()->IsVrBuild() || !rulesPanel || !rulesPanel->get_activeSelf() || !rulesScrollbar)
        return;
    rulesScrollbar->set_value(rulesScrollbar->get_value() + delta * -0.15f);
}

// ---------------------------------------------------------------- game over

int32_t BattleHudController::ResultScore(int32_t scoreValue, int32_t divisor)
{
    return divisor == 0 ? 0 : scoreValue / divisor;
}

void BattleHudController::ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> finalScores)
{
    HideChat();
    ShowSelection(ObjectSelectionPackage{});
    SetActive(gameOverWindow, true);
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<BattleManager> manager = Manager();
    const int32_t playerCount = state->players != nullptr ? state->players->get_Count() : 0;
    int32_t teamIndex = 1;
    Ref<String> title;
    if (winnerSide == -1)
        title = "GameOver_Draw"_s;
    else
    {
        for (int32_t i = 0; i < playerCount; ++i)
        {
            Ref<PlayerRecord> p = (*state->players)[i];
            if (p->side != winnerSide)
                continue;
            teamIndex = p->faction;
            const int32_t rounds = manager ? manager->roundNumber : 0;
            Ref<String> reward =
                state->gameMode != 3 || rounds > state->minRoundsForScore ? Decimal(state->winBonus) : ""_s;
            if (i == 0)
            {
                SetText(player1RewardText, reward);
                SetText(player2RewardText, ""_s);
            }
            else if (i == 1)
            {
                SetText(player2RewardText, reward);
                SetText(player1RewardText, ""_s);
            }
            break;
        }
        title = String::Concat(String::Concat("GameOver_Winner_"_s, NameIn(kTeamNames, teamIndex)), ""_s);
    }
    SetText(winnerTitleText, Translate(title));
    SetText(continueText, Translate("GameOver_Continue"_s));
    if (playerCount > 0)
        SetText(player1NameText, (*state->players)[0]->name);
    if (playerCount > 1)
        SetText(player2NameText, (*state->players)[1]->name);

    float factor = 0.0f;
    if (state->gameMode == 3)
        factor = state->onlineScoreFactor;
    else if (state->scoreFactors != nullptr && state->difficulty >= 0 &&
             state->difficulty < state->scoreFactors->get_Length())
        factor = (*state->scoreFactors)[state->difficulty];
    const float reward = 100.0f * factor;
    if (state->gameMode != 2)
    {
        SetActive(noRewardPanel, false);
        const bool scores = manager && manager->scores != nullptr;
        SetText(player1ScoreText, Decimal(scores && manager->scores->get_Length() > 0 ? (*manager->scores)[0] : 0));
        SetText(player2ScoreText, Decimal(scores && manager->scores->get_Length() > 1 ? (*manager->scores)[1] : 0));
        SetText(rewardText, String::Format("{0}: {1}%"_s, Translate("GameOver_Reward"_s), scriptrt::Box(reward)));
    }
    else
    {
        for (const Ref<Text>& t :
             {player1RewardText, player2RewardText, rewardText, player1ScoreText, player2ScoreText})
            SetText(t, ""_s);
        SetActive(noRewardPanel, true);
    }
    if (finalScores != nullptr && finalScores->get_Length() > 0)
        SetText(player1FinalText, Decimal((*finalScores)[0]));
    if (finalScores != nullptr && finalScores->get_Length() > 1)
        SetText(player2FinalText, Decimal((*finalScores)[1]));

    for (int32_t i = 0; i < playerCount; ++i)
    {
        Ref<PlayerRecord> p = (*state->players)[i];
        if (p->battleShips == nullptr)
            continue;
        for (int32_t k = 0; k < p->battleShips->get_Count(); ++k)
        {
            Ref<ShipData> data = (*p->battleShips)[k];
            Ref<GameObject> entry = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(resultEntryPrefab));
            Ref<QuellinEngine::Component> column = data->owner == 0 ? leftColumn : rightColumn;
            entry->get_transform()->SetParent(column->get_transform(), false);
            if (Ref<Image> health = ChildComponent<Image>(entry, ResultHealthName()))
                health->set_fillAmount(data->GetHealthFraction());
            SetText(ChildComponent<Text>(entry, ResultNameName()), data->name);
            SetIcon(ChildComponent<Image>(entry, ResultIconName()), ClassSprite(data));
            Color colour = kWhite;
            Ref<String> term = "Result_Intact"_s;
            if (data->health < 1)
            {
                colour = kRed;
                term = data->kind == ShipData::kShip ? "Result_Sunk"_s : "Result_Destroyed"_s;
            }
            else if (data->health < data->maxHealth)
            {
                colour = kYellow;
                term = "Result_Damaged"_s;
            }
            if (Ref<Text> stateText = ChildComponent<Text>(entry, ResultStateName()))
            {
                stateText->set_text(Translate(term));
                stateText->set_color(colour);
            }
            SetText(ChildComponent<Text>(entry, ResultScoreName()),
                    Decimal(ResultScore(data->scoreValue, state->battleValue5)));
        }
    }
}

// ---------------------------------------------------------------- the battle view

Ref<String> BattleHudView::BannerText(int32_t playerNumber, Ref<String> unitName, int32_t round, int32_t roundLimit)
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<String> player = ""_s;
    if (state->players != nullptr && playerNumber >= 1 && playerNumber <= state->players->get_Count())
        player = (*state->players)[playerNumber - 1]->name;
    return String::Format(BattleHudController::Translate("TurnBanner"_s), player, unitName != nullptr ? unitName : ""_s,
                          scriptrt::Box(round), scriptrt::Box(roundLimit));
}

void BattleHudView::BuildUnitList()
{
    hud->BuildUnitList();
}
void BattleHudView::ResetOrderControls()
{
    hud->ResetSelectionHud();
}
void BattleHudView::HideOrderControls()
{
    hud->ShowFireResult();
}
void BattleHudView::ShowShipControls()
{
    hud->ShowHelmControls();
}
void BattleHudView::ShowAllTurrets(bool on)
{
    hud->SetBattleOptionButton(on);
}
void BattleHudView::SetPowerSlider(float value)
{
    hud->SetSliderValue(value);
}
void BattleHudView::SetPowerDisplay(float value)
{
    hud->SetPowerDisplay(value);
}
void BattleHudView::SetHeadingDisplay(float value)
{
    hud->SetHeadingDisplay(value);
}
void BattleHudView::ShowCommandPanel(bool shown)
{
    hud->SetControlsVisible(shown);
}
void BattleHudView::RefreshPlayerList()
{
    hud->RefreshUnitList();
}
void BattleHudView::RefreshUnitList()
{
    hud->RefreshUnitList();
}
void BattleHudView::RefreshTurnDisplay()
{
    hud->ShowCurrentScore();
}
void BattleHudView::ShowCurrentScore(int32_t player, int32_t score)
{
    hud->ShowCurrentScore();
}
void BattleHudView::SetUnitHealth(int32_t unitId, float fraction)
{
    hud->SetEntryHealth(unitId, fraction);
}
void BattleHudView::SetTurnTimerVisible(bool shown)
{
    hud->SetTurnTimerVisible(shown);
}
void BattleHudView::ShowTurnBanner(int32_t playerNumber, Ref<String> unitName, int32_t round, int32_t roundLimit,
                                   int32_t faction)
{
    hud->ShowTurnBanner(true, BannerText(playerNumber, unitName, round, roundLimit), faction);
}
void BattleHudView::HideTurnBanner()
{
    hud->HideTurnBanner();
}
void BattleHudView::ShowSelection(ObjectSelectionPackage selection)
{
    hud->ShowSelection(selection);
}
void BattleHudView::ShowOrderValues(float heading, float speed)
{
    hud->ShowOrderValues(heading, speed);
}
void BattleHudView::ShowUnitMessage(Ref<String> term)
{
    hud->ShowMessage(true, term);
}
void BattleHudView::ShowChooseTurretMessage()
{
    hud->ShowMessage(true, "Msg_ChooseTurret"_s);
}
void BattleHudView::ShowSetPowerMessage()
{
    hud->ShowMessage(true, "Msg_SetPower"_s);
}
void BattleHudView::ShowSpeedLocked()
{
    hud->ShowMessage(true, "Msg_SpeedLocked"_s);
}
void BattleHudView::ShowMessage(Ref<String> message, bool show)
{
    hud->ShowNotice(show, message);
}
void BattleHudView::ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd)
{
    hud->ShowGameOver(winnerSide, scoresAtEnd);
    LeaderboardReporter::get_Instance()->ReportScore(ProfileStore::get_Instance()->get_Points());
}
void BattleHudView::ShowLevelUp(int32_t oldLevel, int32_t newLevel)
{
    ProgressNoticeQueue::get_Instance()->ShowLevelUp(oldLevel, newLevel);
}
void BattleHudView::AdvanceLevelUp()
{
    ProgressNoticeQueue::get_Instance()->ShowCurrent();
}
void BattleHudView::ShowTurretPanel(Ref<GameObject> turret)
{
    hud->ShowTurretInfo(turret);
}
void BattleHudView::ShowWeaponButtons(Ref<GameObject> unit)
{
    Ref<BattleUnit> u = unit ? unit->GetComponent<BattleUnit>() : nullptr;
    if (!u)
        return;
    auto weapons = scriptrt::Array<Ref<WeaponBase>>::New(u->weapons ? u->weapons->get_Length() : 0);
    for (int32_t i = 0; i < weapons->get_Length(); ++i)
        (*weapons)[i] = (*u->weapons)[i];
    hud->ShowWeaponButtons(weapons);
}
void BattleHudView::ShowAircraftButtons(Ref<GameObject> unit, bool enabled)
{
    Ref<BattleUnit> u = unit ? unit->GetComponent<BattleUnit>() : nullptr;
    if (u)
        hud->ShowSecondaryButtons(u->aircraftLaunchers, enabled ? 1 : 0);
}
void BattleHudView::ShowLauncherPanel(Ref<GameObject> launcher)
{
    hud->ShowSpecialObjectInfo(launcher);
}
namespace
{
// After a launcher command the launcher's figures say it is busy with the launch chosen.
void RefreshLauncherState(const Ref<BattleHudController>& hud)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<QuellinEngine::GameObject> weapon = manager ? manager->selectedWeapon : nullptr;
    if (Ref<AircraftLauncher> launcher = weapon ? weapon->GetComponent<AircraftLauncher>() : nullptr)
        hud->ShowWeaponState(launcher);
}
} // namespace
void BattleHudView::ShowLauncherDisplay()
{
    hud->ShowLauncherAim();
    RefreshLauncherState(hud);
}
void BattleHudView::ShowLauncherKind4Panel()
{
    hud->ShowSpecialCommandBAlt();
    RefreshLauncherState(hud);
}
void BattleHudView::ShowLauncherSelector(int32_t variant)
{
    hud->ShowSpecialCommandB(variant == 1);
    RefreshLauncherState(hud);
}
void BattleHudView::ShowLauncherControls(int32_t variant)
{
    hud->ShowSpecialCommandC();
    RefreshLauncherState(hud);
}
void BattleHudView::ShowPowerUpList(Ref<System::Collections::Generic::List<Ref<QuellinEngine::CodeBehaviour>>> powerUps)
{
    hud->TogglePowerUpList(powerUps);
}
void BattleHudView::SetPowerUpButton(bool shown)
{
    hud->ShowPowerUpButton(shown);
}
void BattleHudView::ShowPickUpNotice(int32_t powerUpKind)
{
    hud->ShowPowerUpInfo(true, powerUpKind);
}

void BattleHudView::ShowAreaWarning(Ref<GameObject> unit, bool warned)
{
    // The warning turn: one more move that ends beyond the edge takes the ship out of the battle.
    if (!warned)
        return;
    hud->ShowMessage(true, "Msg_AreaWarning"_s);
    if (unit)
        hud->AddListEntry(BattleHudController::Translate("Status_AreaWarning"_s), unit);
}
void BattleHudView::ShowPowerUpPanel()
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (manager && manager->selectedPowerUp)
        hud->ShowPowerUpControls(manager->selectedPowerUp->kind);
}
void BattleHudView::ShowPowerUpRefused(int32_t powerUpKind, Ref<System::String> term)
{
    hud->ShowMessage(true, term);
}
void BattleHudView::ShowPowerUpCancelled(int32_t powerUpKind)
{
    hud->HidePowerUpControls();
}
void BattleHudView::OrderIssued(OrderPackage order)
{
    if (order.kind == OrderPackage::kPowerUp)
        hud->HidePowerUpControls();
}

void PowerUpButtonClosure::Invoke()
{
    if (hud)
        hud->UsePowerUpButton(button);
}
} // namespace Game

SCRIPT_REFLECT(
    Game::BattleHudController, "Game", SCRIPT_FIELD(messageWindow), SCRIPT_FIELD(messageText), SCRIPT_FIELD(textPanel),
    SCRIPT_FIELD(textPanelText), SCRIPT_FIELD(dialogPanel), SCRIPT_FIELD(dialogTitleText), SCRIPT_FIELD(dialogBodyText),
    SCRIPT_FIELD(optionsWindow), SCRIPT_FIELD(optionsModeButton), SCRIPT_FIELD(tempoToggles), SCRIPT_FIELD(musicSlider),
    SCRIPT_FIELD(onlineHiddenObject), SCRIPT_FIELD(chatPanel, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(rulesPanel),
    SCRIPT_FIELD(rulesRowPrefab), SCRIPT_FIELD(rulesContainer), SCRIPT_FIELD(rulesScrollbar),
    SCRIPT_FIELD(ruleIconPrefabs), SCRIPT_FIELD(ruleIds), SCRIPT_FIELD(ruleTerms), SCRIPT_FIELD(screenOnlyObjects),
    SCRIPT_FIELD(rulesBuilt), SCRIPT_FIELD(unitListScroll), SCRIPT_FIELD(unitListPanel), SCRIPT_FIELD(unitListGrid),
    SCRIPT_FIELD(unitEntryPrefab), SCRIPT_FIELD(unitListArrow), SCRIPT_PRIVATE_FIELD(heldEntries, SCRIPT_NONSERIALIZED),
    SCRIPT_PRIVATE_FIELD(heldBackgrounds, SCRIPT_NONSERIALIZED), SCRIPT_PRIVATE_FIELD(heldNames, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(unitListCompact), SCRIPT_FIELD(unitListTweenTime), SCRIPT_FIELD(unitEntries),
    SCRIPT_FIELD(unitByEntry), SCRIPT_FIELD(scoreText), SCRIPT_FIELD(turnTimerText), SCRIPT_FIELD(turnTimerPanel),
    SCRIPT_FIELD(controlsPanel), SCRIPT_FIELD(turnBanner), SCRIPT_FIELD(turnBannerName), SCRIPT_FIELD(turnBannerFlag),
    SCRIPT_FIELD(selectionMarker), SCRIPT_FIELD(moveOrderButton), SCRIPT_FIELD(fireOrderButton),
    SCRIPT_FIELD(orderButtonsPanel), SCRIPT_FIELD(compassRoot), SCRIPT_FIELD(headingDial), SCRIPT_FIELD(arcImage),
    SCRIPT_FIELD(rearArcImage), SCRIPT_FIELD(vrCompassRoot), SCRIPT_FIELD(vrHeadingDial), SCRIPT_FIELD(vrArcImage),
    SCRIPT_FIELD(vrRearArcImage), SCRIPT_FIELD(compassTargetMarker), SCRIPT_FIELD(compassUnitMarker),
    SCRIPT_FIELD(compassTargetTracker), SCRIPT_FIELD(compassUnitTracker), SCRIPT_FIELD(compassIcon),
    SCRIPT_FIELD(shipIconSprite), SCRIPT_FIELD(turretIconSprite), SCRIPT_FIELD(compassCaption),
    SCRIPT_FIELD(powerGauge), SCRIPT_FIELD(shipGaugeSprite), SCRIPT_FIELD(turretGaugeSprite), SCRIPT_FIELD(headingText),
    SCRIPT_FIELD(powerText), SCRIPT_FIELD(throttleSlider), SCRIPT_FIELD(orderHeadingText), SCRIPT_FIELD(orderPowerText),
    SCRIPT_FIELD(headingArrowPrefab), SCRIPT_FIELD(headingArrow), SCRIPT_FIELD(fireButton),
    SCRIPT_FIELD(fireButtonPulseScale), SCRIPT_FIELD(aimMarker), SCRIPT_FIELD(aimMarkerTint), SCRIPT_FIELD(depthPanel),
    SCRIPT_FIELD(depthButtonGraphics), SCRIPT_FIELD(autoFireMark), SCRIPT_FIELD(optionButtonOn),
    SCRIPT_FIELD(optionButtonOff), SCRIPT_FIELD(specialControlsPanel), SCRIPT_FIELD(specialSubPanelA),
    SCRIPT_FIELD(specialSubPanelB), SCRIPT_FIELD(specialSubPanelBAlt), SCRIPT_FIELD(specialObjectPanel),
    SCRIPT_FIELD(specialSubA), SCRIPT_FIELD(specialSubB), SCRIPT_FIELD(weaponMarker), SCRIPT_FIELD(weaponsContainer),
    SCRIPT_FIELD(weaponButtonPrefab), SCRIPT_FIELD(secondaryButtonPrefab), SCRIPT_FIELD(weaponButtons),
    SCRIPT_FIELD(turretPanel), SCRIPT_FIELD(turretKindText), SCRIPT_FIELD(turretStateText),
    SCRIPT_FIELD(turretDamageText), SCRIPT_FIELD(turretRangeText), SCRIPT_FIELD(turretBarrelsText),
    SCRIPT_FIELD(turretShotsText), SCRIPT_FIELD(turretReloadText), SCRIPT_FIELD(specialPanel),
    SCRIPT_FIELD(specialKindText), SCRIPT_FIELD(specialStateText), SCRIPT_FIELD(specialValueText1),
    SCRIPT_FIELD(specialValueText2), SCRIPT_FIELD(specialValueText3), SCRIPT_FIELD(specialValueText4),
    SCRIPT_FIELD(powerUpListPanel), SCRIPT_FIELD(powerUpButtonPrefab), SCRIPT_FIELD(powerUpContainer),
    SCRIPT_FIELD(powerUpButtons), SCRIPT_FIELD(powerUpButton), SCRIPT_FIELD(powerUpHiddenAnchor),
    SCRIPT_FIELD(powerUpShownAnchor), SCRIPT_FIELD(powerUpInfoPanel), SCRIPT_FIELD(powerUpNameText),
    SCRIPT_FIELD(powerUpTextText), SCRIPT_FIELD(powerUpIcon), SCRIPT_FIELD(anchorPrefab), SCRIPT_FIELD(rangeAnchors),
    SCRIPT_FIELD(impactAnchors), SCRIPT_FIELD(boundsLineMaterial), SCRIPT_FIELD(rangeRingMaterial),
    SCRIPT_FIELD(impactRingMaterial), SCRIPT_FIELD(rangeRings), SCRIPT_FIELD(impactRings), SCRIPT_FIELD(boundsLines),
    SCRIPT_FIELD(areaHalfExtents), SCRIPT_FIELD(rangeLabelPrefab), SCRIPT_FIELD(rangeLabelContainer),
    SCRIPT_FIELD(rangeLabels), SCRIPT_FIELD(impactLabelPrefab), SCRIPT_FIELD(impactLabelContainer),
    SCRIPT_FIELD(impactLabels), SCRIPT_FIELD(floatingTextPrefab), SCRIPT_FIELD(floatingTextContainer),
    SCRIPT_FIELD(floatingTexts), SCRIPT_FIELD(unitLabelPrefab), SCRIPT_FIELD(unitLabelContainer),
    SCRIPT_FIELD(unitLabelsPanel), SCRIPT_FIELD(unitLabels), SCRIPT_FIELD(unitDisplayContainer),
    SCRIPT_FIELD(arrowContainer), SCRIPT_FIELD(canvasRect), SCRIPT_FIELD(gameOverWindow), SCRIPT_FIELD(noRewardPanel),
    SCRIPT_FIELD(resultEntryPrefab), SCRIPT_FIELD(leftColumn), SCRIPT_FIELD(rightColumn), SCRIPT_FIELD(winnerTitleText),
    SCRIPT_FIELD(rewardText), SCRIPT_FIELD(player1RewardText), SCRIPT_FIELD(player2RewardText),
    SCRIPT_FIELD(player1ScoreText), SCRIPT_FIELD(player2ScoreText), SCRIPT_FIELD(player1FinalText),
    SCRIPT_FIELD(player2FinalText), SCRIPT_FIELD(player1NameText), SCRIPT_FIELD(player2NameText),
    SCRIPT_FIELD(continueText), SCRIPT_PRIVATE_FIELD(view), SCRIPT_METHOD(Translate), SCRIPT_METHOD(AimMarkerName),
    SCRIPT_METHOD(EntryBackgroundName), SCRIPT_METHOD(EntryNameName), SCRIPT_METHOD(EntryHealthName),
    SCRIPT_METHOD(ResultHealthName), SCRIPT_METHOD(ResultNameName), SCRIPT_METHOD(ResultIconName),
    SCRIPT_METHOD(ResultStateName), SCRIPT_METHOD(ResultScoreName), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake),
    SCRIPT_METHOD(Start), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnDestroy),
    SCRIPT_METHOD(Update), SCRIPT_METHOD(OnCameraEvent), SCRIPT_METHOD(ShowMessage), SCRIPT_METHOD(ShowNotice),
    SCRIPT_METHOD(HideMessage), SCRIPT_METHOD(HideMessageAfter), SCRIPT_METHOD(ShowTextPanel),
    SCRIPT_METHOD(ShowDialog), SCRIPT_METHOD(OnNetworkEventA), SCRIPT_METHOD(OnNetworkEventB),
    SCRIPT_METHOD(MessageSeconds), SCRIPT_METHOD(BuildUnitList), SCRIPT_METHOD(AddUnitEntry),
    SCRIPT_METHOD(RefreshUnitList), SCRIPT_METHOD(ToggleUnitListSize), SCRIPT_METHOD(FoldUnitList),
    SCRIPT_METHOD(SetEntryHealth), SCRIPT_METHOD(ShowCurrentScore), SCRIPT_METHOD(SetTurnTimerVisible),
    SCRIPT_METHOD(SetControlsVisible), SCRIPT_METHOD(ShowTurnBanner), SCRIPT_METHOD(HideTurnBanner),
    SCRIPT_METHOD(TimerText), SCRIPT_METHOD(ShowSelection), SCRIPT_METHOD(ResetSelectionHud),
    SCRIPT_METHOD(ClearSelectionHud), SCRIPT_METHOD(ShowCompass), SCRIPT_METHOD(ShowHelmControls),
    SCRIPT_METHOD(SetHeadingDisplay), SCRIPT_METHOD(SetPowerDisplay), SCRIPT_METHOD(SetSliderValue),
    SCRIPT_METHOD(RefreshThrottleFill), SCRIPT_METHOD(ShowFireResult), SCRIPT_METHOD(ShowOrderValues),
    SCRIPT_METHOD(PulseFireButton), SCRIPT_METHOD(ShowAimMarker), SCRIPT_METHOD(SetMarkerPosition),
    SCRIPT_METHOD(ShowDepthButtons), SCRIPT_METHOD(SetBattleOptionButton), SCRIPT_METHOD(ShowShipArrow),
    SCRIPT_METHOD(PointArrowAtSelectedTurret), SCRIPT_METHOD(ShowWeaponButtons), SCRIPT_METHOD(ShowSecondaryButtons),
    SCRIPT_METHOD(ClearWeaponButtons), SCRIPT_METHOD(ShowTurretInfo), SCRIPT_METHOD(FillTurretPanel),
    SCRIPT_METHOD(ShowSpecialObjectInfo), SCRIPT_METHOD(FillSpecialPanel), SCRIPT_METHOD(ShowWeaponState),
    SCRIPT_METHOD(WeaponState), SCRIPT_METHOD(ShowLauncherAim), SCRIPT_METHOD(ShowSpecialControls),
    SCRIPT_METHOD(ShowSpecialCommandB), SCRIPT_METHOD(ShowSpecialCommandBAlt), SCRIPT_METHOD(ShowSpecialCommandC),
    SCRIPT_METHOD(HideSpecialObjectPanel), SCRIPT_METHOD(HideSpecialControls), SCRIPT_METHOD(TogglePowerUpList),
    SCRIPT_METHOD(ClosePowerUpList), SCRIPT_METHOD(UsePowerUpButton), SCRIPT_METHOD(LeaveOrContinue),
    SCRIPT_METHOD(ShowPowerUpInfo), SCRIPT_METHOD(ShowPowerUpControls), SCRIPT_METHOD(HidePowerUpControls),
    SCRIPT_METHOD(ShowPowerUpButton), SCRIPT_METHOD(get_PowerUpButtonPosition),
    SCRIPT_METHOD(set_PowerUpButtonPosition), SCRIPT_METHOD(PowerUpIconPath), SCRIPT_METHOD(SyncOptionToggles),
    SCRIPT_METHOD(ToggleOptionsWindow), SCRIPT_METHOD(OpenOnlineChat), SCRIPT_METHOD(HideChat),
    SCRIPT_METHOD(ShowRulesPanel), SCRIPT_METHOD(ScrollList), SCRIPT_METHOD(ScrollRulesPanel),
    SCRIPT_METHOD(ShowGameOver), SCRIPT_METHOD(ResultScore), SCRIPT_METHOD(ShowHint),
    SCRIPT_METHOD(DrawBattleAreaBounds), SCRIPT_METHOD(ShowRangeRings), SCRIPT_METHOD(DrawRangeRing),
    SCRIPT_METHOD(ClearRangeRings), SCRIPT_METHOD(ShowImpactMarker), SCRIPT_METHOD(DrawImpactMarker),
    SCRIPT_METHOD(ClearImpactMarkers), SCRIPT_METHOD(AddListEntry), SCRIPT_METHOD(RemoveEntryAfter),
    SCRIPT_METHOD(ShowUnitLabelsPanel), SCRIPT_METHOD(ClearUnitLabels), SCRIPT_METHOD(PartLabelText),
    SCRIPT_METHOD(WeaponHitText), SCRIPT_METHOD(BoundsLineName), SCRIPT_METHOD(HiddenKey));
SCRIPT_REFLECT(Game::BattleHudView, "Game", SCRIPT_FIELD(hud), SCRIPT_IMPLEMENTS(Game::IBattleView));
SCRIPT_REFLECT(Game::PowerUpButtonClosure, "Game", SCRIPT_FIELD(hud), SCRIPT_FIELD(button), SCRIPT_METHOD(Invoke));
