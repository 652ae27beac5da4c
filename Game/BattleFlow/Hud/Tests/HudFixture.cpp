#include "Game/BattleFlow/Hud/Tests/HudFixture.h"

#include <cstdio>

#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Texture2D.h"
#include "Game/BattleUnits/Hud/TurretSlotIcon.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Layout/GridLayoutGroup.h"

namespace HudTest
{
using Game::BattleHudController;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using System::String;
namespace UI = QuellinEngine::UI;

namespace
{
std::vector<int32_t>* s_MadeSprites = nullptr;

// The English terms the tests read, as a language file brings them.
const char* const kTestTerms = "TurnBanner,\"{0}: {1}, round {2} of {3}\"\n"
                               "GameOver_Draw,T:GameOver_Draw\nGameOver_Winner_Aldren,T:GameOver_Winner_Aldren\n"
                               "GameOver_Winner_Calmora,T:GameOver_Winner_Calmora\nGameOver_Reward,T:GameOver_Reward\n"
                               "Result_Sunk,T:Result_Sunk\nResult_Destroyed,T:Result_Destroyed\n"
                               "Result_Damaged,T:Result_Damaged\nResult_Intact,T:Result_Intact\n"
                               "ShipType_Destroyer,T:ShipType_Destroyer\nHint_Helm,T:Hint_Helm\n"
                               "Hint_BattleOption,T:Hint_BattleOption\n";

Ref<QuellinEngine::Sprite> Wrap(::Sprite* native)
{
    return scriptrt::Cast<QuellinEngine::Sprite>(
        Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(native))));
}

Ref<scriptrt::Array<Ref<QuellinEngine::Sprite>>> Sprites(int32_t count)
{
    auto array = scriptrt::Array<Ref<QuellinEngine::Sprite>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*array)[i] = MakeSprite(8 + i, 8);
    return array;
}

const char* const kHintKeys[] = {"Hint01", "Hint02", "Hint03", "Hint04", "Hint05", "Hint06", "Hint07"};
} // namespace

Ref<QuellinEngine::Sprite> MakeSprite(int32_t width, int32_t height)
{
    Ref<QuellinEngine::Texture2D> texture = QuellinEngine::Texture2D::New(width, height);
    auto* nativeTexture = static_cast<::Texture2D*>(texture->GetCachedPtr());
    SpriteCreationSettings settings;
    settings.rect = Rectf(0, 0, float(width), float(height));
    settings.pixelsPerUnit = 100;
    settings.meshType = kSpriteMeshFullRect;
    ::Sprite* native = CreateSprite(*nativeTexture, settings, "icon");
    if (s_MadeSprites)
    {
        s_MadeSprites->push_back(native->GetInstanceID());
        s_MadeSprites->push_back(nativeTexture->GetInstanceID());
    }
    return Wrap(native);
}

Ref<QuellinEngine::Camera> MakeInterfaceCamera()
{
    Ref<QuellinEngine::Camera> eye =
        GameObject::New(Game::ScreenMarker::InterfaceCameraName())->AddComponent<QuellinEngine::Camera>();
    eye->set_pixelRect(QuellinEngine::Rect(0, 0, 640, 360));
    eye->set_farClipPlane(20000.0f);
    return eye;
}

Ref<GameObject> NewObject(const char* name, Ref<Transform> parent)
{
    Ref<GameObject> o = GameObject::New(String::FromUTF8(name));
    o->AddComponent<QuellinEngine::RectTransform>();
    if (parent)
        o->get_transform()->SetParent(parent, false);
    return o;
}

Ref<UI::Text> NewText(const char* name, Ref<Transform> parent)
{
    Ref<GameObject> o = NewObject(name, parent);
    o->AddComponent<QuellinEngine::CanvasRenderer>();
    return o->AddComponent<UI::Text>();
}

Ref<UI::Image> NewImage(const char* name, Ref<Transform> parent)
{
    Ref<GameObject> o = NewObject(name, parent);
    o->AddComponent<QuellinEngine::CanvasRenderer>();
    return o->AddComponent<UI::Image>();
}

namespace
{
void Describe(const Ref<Transform>& t, const std::string& path, std::vector<std::string>& out)
{
    char line[512];
    const auto p = t->get_localPosition();
    const auto r = t->get_localRotation();
    const auto s = t->get_localScale();
    Ref<GameObject> o = t->get_gameObject();
    std::snprintf(line, sizeof line, "%s active=%d pos=(%g,%g,%g) rot=(%g,%g,%g,%g) scale=(%g,%g,%g)", path.c_str(),
                  int(o->get_activeSelf()), p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z);
    std::string d = line;
    if (Ref<UI::Graphic> g = o->GetComponent<UI::Graphic>())
    {
        const auto c = g->get_color();
        std::snprintf(line, sizeof line, " colour=(%g,%g,%g,%g) enabled=%d", c.r, c.g, c.b, c.a, int(g->get_enabled()));
        d += line;
    }
    if (Ref<UI::Text> text = o->GetComponent<UI::Text>())
        d += " text=\"" + (text->get_text() ? text->get_text()->ToUTF8() : std::string()) + "\"";
    if (Ref<UI::Image> image = o->GetComponent<UI::Image>())
    {
        std::snprintf(line, sizeof line, " fill=%g sprite=%p", image->get_fillAmount(),
                      static_cast<void*>(image->get_sprite().object()));
        d += line;
    }
    if (Ref<Game::ScreenMarker> m = o->GetComponent<Game::ScreenMarker>())
        d += m->target ? " target=" + m->target->get_name()->ToUTF8() : " target=none";
    if (Ref<UI::Slider> slider = o->GetComponent<UI::Slider>())
        d += " slider=" + std::to_string(slider->get_value());
    out.push_back(d);
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        Ref<Transform> c = t->GetChild(i);
        Describe(c, path + "/" + c->get_name()->ToUTF8(), out);
    }
}
} // namespace

auto TreeState(Ref<GameObject> rootObject) -> std::vector<std::string>
{
    std::vector<std::string> out;
    Describe(rootObject->get_transform(), rootObject->get_name()->ToUTF8(), out);
    return out;
}

void HudScene::SetUp()
{
    BattleScene::SetUp();
    s_MadeSprites = &madeSprites;
    for (const char* key : kHintKeys)
        QuellinEngine::PlayerPrefs::DeleteKey(String::FromUTF8(key));
    using Localization::LocalizationManager;
    LocalizationManager::ReloadLanguages();
    LocalizationManager::set_CurrentLanguage(LocalizationManager::EnglishName());
    Ref<LocalizationManager::Terms> terms = LocalizationManager::Terms::New();
    LocalizationManager::ReadLanguageFile("test.csv"_s, String::FromUTF8(kTestTerms), terms);
    if (LocalizationManager::S().loaded == nullptr)
        LocalizationManager::S().loaded = LocalizationManager::Languages::New();
    LocalizationManager::S().loaded->set_Item(LocalizationManager::EnglishName(), terms);

    icons = Game::IconLibrary::get_Instance();
    icons->teamIcons = Sprites(5);
    icons->shipTypeIcons = Sprites(8);
    icons->unitKindIcons = Sprites(6);
    icons->weaponKindIcons = Sprites(16);
    icons->aircraftIcons = Sprites(5);
    icons->depthIcons = Sprites(3);

    root = NewObject("Hud", nullptr);
    root->SetActive(false);
    Ref<Transform> r = root->get_transform();
    hud = root->AddComponent<BattleHudController>();
    // Messages and windows.
    hud->messageWindow = NewObject("MessageWindow", r);
    hud->messageText = NewText("MessageText", hud->messageWindow->get_transform());
    hud->textPanel = NewObject("TextPanel", r);
    hud->textPanelText = NewText("TextPanelText", hud->textPanel->get_transform());
    hud->dialogPanel = NewObject("Dialog", r);
    hud->dialogTitleText = NewText("DialogTitle", hud->dialogPanel->get_transform());
    hud->dialogBodyText = NewText("DialogBody", hud->dialogPanel->get_transform());
    // The unit list: a grid and an entry prefab (outside the HUD, as a prefab is).
    hud->unitListPanel = NewObject("UnitListPanel", r)->GetComponent<QuellinEngine::RectTransform>();
    Ref<GameObject> grid = NewObject("UnitGrid", hud->unitListPanel);
    hud->unitListGrid = grid->AddComponent<UI::GridLayoutGroup>();
    hud->unitListArrow = NewObject("UnitListArrow", r)->get_transform();
    Ref<GameObject> entry = NewObject("EntryPrefab", nullptr);
    entry->AddComponent<QuellinEngine::CanvasRenderer>();
    entry->AddComponent<UI::Image>();
    Ref<Game::HudUnitListEntry> e = entry->AddComponent<Game::HudUnitListEntry>();
    NewImage("Background", entry->get_transform());
    e->nameText = NewText("Name", entry->get_transform());
    NewImage("Health", entry->get_transform())->set_type(UI::ImageType::Filled);
    e->initiativeText = NewText("Initiative", entry->get_transform());
    e->classText = NewText("Class", entry->get_transform());
    e->teamIcon = NewImage("Team", entry->get_transform());
    e->classIcon = NewImage("ClassIcon", entry->get_transform());
    e->layoutRect = NewObject("Layout", entry->get_transform())->GetComponent<QuellinEngine::RectTransform>();
    e->upperRect = NewObject("Upper", entry->get_transform())->GetComponent<QuellinEngine::RectTransform>();
    e->lowerRect = NewObject("Lower", entry->get_transform())->GetComponent<QuellinEngine::RectTransform>();
    hud->unitEntryPrefab = entry;
    hud->scoreText = NewText("Score", r);
    hud->turnTimerPanel = NewObject("TurnTimer", r);
    hud->turnTimerText = NewText("TurnTimerText", hud->turnTimerPanel->get_transform());
    hud->controlsPanel = NewObject("Controls", r);
    hud->turnBanner = NewObject("Banner", r);
    hud->turnBannerName = NewText("BannerName", hud->turnBanner->get_transform());
    hud->turnBannerFlag = NewImage("BannerFlag", hud->turnBanner->get_transform());
    hud->powerUpInfoPanel = NewObject("PowerUpInfo", r);
    // Selection, compass and orders.
    hud->selectionMarker = NewObject("SelectionMarker", r)->AddComponent<Game::ScreenMarker>();
    hud->orderButtonsPanel = NewObject("OrderButtons", r);
    hud->moveOrderButton = NewObject("MoveOrder", hud->orderButtonsPanel->get_transform());
    hud->fireOrderButton = NewObject("FireOrder", hud->orderButtonsPanel->get_transform());
    hud->compassRoot = NewObject("Compass", r);
    Ref<Transform> compass = hud->compassRoot->get_transform();
    hud->headingDial = NewImage("HeadingDial", compass);
    hud->arcImage = NewImage("Arc", compass);
    hud->rearArcImage = NewImage("RearArc", compass);
    for (const Ref<UI::Image>& arc : {hud->arcImage, hud->rearArcImage})
        arc->set_type(UI::ImageType::Filled);
    hud->compassTargetMarker = NewObject("CompassTarget", compass)->AddComponent<Game::ScreenMarker>();
    hud->compassUnitMarker = NewObject("CompassUnit", compass)->AddComponent<Game::ScreenMarker>();
    hud->compassIcon = NewImage("CompassIcon", compass);
    hud->compassCaption = NewText("CompassCaption", compass);
    hud->powerGauge = NewImage("PowerGauge", compass);
    hud->powerGauge->set_type(UI::ImageType::Filled);
    hud->shipIconSprite = MakeSprite(4, 4);
    hud->turretIconSprite = MakeSprite(5, 5);
    hud->shipGaugeSprite = MakeSprite(6, 6);
    hud->turretGaugeSprite = MakeSprite(7, 7);
    hud->headingText = NewText("Heading", r);
    hud->powerText = NewText("Power", r);
    hud->orderHeadingText = NewText("OrderHeading", r);
    hud->orderPowerText = NewText("OrderPower", r);
    hud->throttleSlider = NewObject("Throttle", r)->AddComponent<UI::Slider>();
    hud->headingArrowPrefab = NewObject("ArrowPrefab", nullptr);
    hud->fireButton = NewObject("FireButton", r)->get_transform();
    hud->depthPanel = NewObject("Depth", r);
    hud->depthButtonGraphics = scriptrt::Array<Ref<UI::Graphic>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*hud->depthButtonGraphics)[i] =
            NewImage(("Depth" + std::to_string(i)).c_str(), hud->depthPanel->get_transform());
    hud->autoFireMark = NewObject("AutoFire", r);
    hud->optionButtonOn = NewImage("OptionOn", r);
    hud->optionButtonOff = NewImage("OptionOff", r);
    hud->specialControlsPanel = NewObject("SpecialControls", r);
    hud->specialSubPanelA = NewObject("SubA", hud->specialControlsPanel->get_transform());
    hud->specialSubPanelB = NewObject("SubB", hud->specialControlsPanel->get_transform());
    hud->specialSubPanelBAlt = NewObject("SubBAlt", hud->specialControlsPanel->get_transform());
    hud->specialObjectPanel = NewObject("SpecialObject", r);
    hud->specialSubA = NewObject("Strike", hud->specialObjectPanel->get_transform());
    hud->specialSubB = NewObject("Patrol", hud->specialObjectPanel->get_transform());
    hud->specialPanel = NewObject("SpecialPanel", r);
    Ref<Transform> sp = hud->specialPanel->get_transform();
    hud->specialKindText = NewText("Kind", sp);
    hud->specialStateText = NewText("State", sp);
    hud->specialValueText1 = NewText("Strength", sp);
    hud->specialValueText2 = NewText("BombDamage", sp);
    hud->specialValueText3 = NewText("Drops", sp);
    hud->specialValueText4 = NewText("Radius", sp);
    // Weapon buttons, the turret panel and the power-up list.
    hud->weaponMarker = NewObject("WeaponMarker", r)->AddComponent<Game::ScreenMarker>();
    hud->weaponsContainer = NewObject("Weapons", hud->weaponMarker->get_transform())->get_transform();
    Ref<GameObject> slot = NewObject("SlotPrefab", nullptr);
    Ref<Game::TurretSlotIcon> icon = slot->AddComponent<Game::TurretSlotIcon>();
    icon->arcIndicator = NewObject("Arc", slot->get_transform());
    icon->beamArcIndicator = NewObject("BeamArc", slot->get_transform());
    icon->iconImage = NewImage("Icon", slot->get_transform());
    icon->shotsBadge = NewObject("Badge", slot->get_transform());
    icon->shotsText = NewText("Shots", icon->shotsBadge->get_transform());
    hud->weaponButtonPrefab = slot;
    hud->secondaryButtonPrefab = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(slot));
    hud->secondaryButtonPrefab->set_name("SecondaryPrefab"_s);
    hud->turretPanel = NewObject("TurretPanel", r);
    Ref<Transform> tp = hud->turretPanel->get_transform();
    hud->turretKindText = NewText("Kind", tp);
    hud->turretStateText = NewText("State", tp);
    hud->turretDamageText = NewText("Damage", tp);
    hud->turretRangeText = NewText("Range", tp);
    hud->turretBarrelsText = NewText("Barrels", tp);
    hud->turretShotsText = NewText("Shots", tp);
    hud->turretReloadText = NewText("Reload", tp);
    hud->powerUpListPanel = NewObject("PowerUpList", r);
    hud->powerUpContainer = NewObject("PowerUps", hud->powerUpListPanel->get_transform())->get_transform();
    Ref<GameObject> pb = NewObject("PowerUpButtonPrefab", nullptr);
    pb->AddComponent<UI::Button>();
    NewText("Name", pb->get_transform());
    NewText("Text", pb->get_transform());
    NewImage("Icon", pb->get_transform());
    hud->powerUpButtonPrefab = pb;
    hud->powerUpButton = NewObject("PowerUpButton", r);
    hud->powerUpShownAnchor = NewObject("Shown", r)->get_transform();
    hud->powerUpHiddenAnchor = NewObject("Hidden", r)->get_transform();
    hud->powerUpShownAnchor->set_position(QuellinEngine::Vector3{100, 0, 0});
    hud->powerUpNameText = NewText("PowerUpName", nullptr);
    hud->powerUpTextText = NewText("PowerUpText", nullptr);
    hud->powerUpIcon = NewImage("PowerUpIcon", nullptr);
    // The options window and the rules panel.
    hud->optionsWindow = NewObject("Options", r);
    hud->optionsModeButton = NewObject("Mode", hud->optionsWindow->get_transform());
    hud->tempoToggles = scriptrt::Array<Ref<UI::Toggle>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*hud->tempoToggles)[i] =
            NewObject(("Tempo" + std::to_string(i + 1)).c_str(), hud->optionsWindow->get_transform())
                ->AddComponent<UI::Toggle>();
    hud->musicSlider = NewObject("Music", hud->optionsWindow->get_transform())->AddComponent<UI::Slider>();
    hud->onlineHiddenObject = NewObject("OfflineOnly", r);
    hud->rulesPanel = NewObject("Rules", r);
    hud->rulesContainer = NewObject("RuleRows", hud->rulesPanel->get_transform())->get_transform();
    Ref<GameObject> row = NewObject("RulePrefab", nullptr);
    NewText("Title", row->get_transform());
    NewText("Body", row->get_transform());
    NewObject("Icon", row->get_transform());
    hud->rulesRowPrefab = row;
    hud->ruleIconPrefabs = scriptrt::Array<Ref<GameObject>>::New(4); // ids 4-10 have no icon
    for (int32_t i = 0; i < 4; ++i)
        (*hud->ruleIconPrefabs)[i] = NewObject(("RuleIcon" + std::to_string(i)).c_str(), nullptr);
    hud->rulesPanel->SetActive(false);
    hud->powerUpListPanel->SetActive(false);
    hud->optionsWindow->SetActive(false);
    // The game-over window and its result entry prefab.
    hud->gameOverWindow = NewObject("GameOver", r);
    Ref<Transform> over = hud->gameOverWindow->get_transform();
    hud->noRewardPanel = NewObject("NoReward", over);
    hud->leftColumn = NewObject("Left", over)->get_transform();
    hud->rightColumn = NewObject("Right", over)->get_transform();
    hud->winnerTitleText = NewText("Title", over);
    hud->rewardText = NewText("Reward", over);
    hud->player1RewardText = NewText("P1Reward", over);
    hud->player2RewardText = NewText("P2Reward", over);
    hud->player1ScoreText = NewText("P1Score", over);
    hud->player2ScoreText = NewText("P2Score", over);
    hud->player1FinalText = NewText("P1Final", over);
    hud->player2FinalText = NewText("P2Final", over);
    hud->player1NameText = NewText("P1Name", over);
    hud->player2NameText = NewText("P2Name", over);
    Ref<GameObject> result = NewObject("ResultPrefab", nullptr);
    NewImage("Health", result->get_transform())->set_type(UI::ImageType::Filled);
    NewText("Name", result->get_transform());
    NewImage("ClassIcon", result->get_transform());
    NewText("State", result->get_transform());
    NewText("Score", result->get_transform());
    hud->resultEntryPrefab = result;
    // The aim marker the HUD finds by name.
    NewImage("HudAimMarker", nullptr);

    root->SetActive(true); // wakes the HUD
    Frame();
}

void HudScene::TearDown()
{
    hud = nullptr;
    root = nullptr;
    icons = nullptr;
    Localization::LocalizationManager::ReloadLanguages();
    for (const char* key : kHintKeys)
        QuellinEngine::PlayerPrefs::DeleteKey(String::FromUTF8(key));
    Tweening::Tweens::KillAll();
    BattleScene::TearDown();
    for (int32_t id : madeSprites)
        if (::Object* native = ::Object::IDToPointer(id))
            ::Object::Destroy(native);
    madeSprites.clear();
    s_MadeSprites = nullptr;
}

std::vector<std::string> HudScene::ListedNames()
{
    std::vector<std::string> names;
    Ref<Transform> grid = hud->unitListGrid->get_transform();
    for (int32_t i = 0; i < grid->get_childCount(); ++i)
        names.push_back(grid->GetChild(i)->GetComponent<Game::HudUnitListEntry>()->nameText->get_text()->ToUTF8());
    return names;
}

Ref<Game::HudUnitListEntry> HudScene::EntryOf(int32_t index)
{
    return (*hud->unitEntries)[index]->GetComponent<Game::HudUnitListEntry>();
}

QuellinEngine::Color HudScene::ChildColour(int32_t index, const char* child)
{
    return (*hud->unitEntries)[index]
        ->get_transform()
        ->Find(String::FromUTF8(child))
        ->GetComponent<UI::Graphic>()
        ->get_color();
}
} // namespace HudTest
