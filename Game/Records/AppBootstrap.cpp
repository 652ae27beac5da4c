#include "Game/Records/AppBootstrap.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "Game/Foundation/CanvasHeightSetter.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileServices.h"
#include "Generated/GameTables.h"
#include "Kits/Packages/Social/SocialSdk.h"
#include "Generated/GameNames.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/iOS/Device.h"
#include "ScriptAPI/iOS/LocalNotification.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Convert.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
namespace
{
using QuellinEngine::Color;
using QuellinEngine::PlayerPrefs;
using System::String;
namespace State = GameNames::State;
namespace Keys = GameNames::State::PreferenceKeys;

// The configured texts as strings, made once (the statics are a collector root).
struct Texts
{
    Ref<String> quality, optionSwitch, optionToggle, secondOption, interfaceSize, vrOption, speed, musicVolume,
        firstBattleHint;
    Ref<String> hints[14];
    Ref<String> defaultNames[2];
    Ref<String> serviceTag;
};

const Texts& T()
{
    static const Texts texts = [] {
        Texts t;
        t.quality = String::FromUTF16(Keys::Quality);
        t.optionSwitch = String::FromUTF16(Keys::OptionSwitch);
        t.optionToggle = String::FromUTF16(Keys::OptionToggle);
        t.secondOption = String::FromUTF16(Keys::SecondOption);
        t.interfaceSize = String::FromUTF16(Keys::InterfaceSize);
        t.vrOption = String::FromUTF16(Keys::VrOption);
        t.speed = String::FromUTF16(Keys::Speed);
        t.musicVolume = String::FromUTF16(Keys::MusicVolume);
        t.firstBattleHint = String::FromUTF16(Keys::FirstBattleHint);
        static_assert(std::size(Keys::Hints) == 14, "the contract lists fourteen hint keys");
        for (size_t i = 0; i < 14; ++i)
            t.hints[i] = String::FromUTF16(Keys::Hints[i]);
        static_assert(std::size(State::DefaultPlayerNames) == 2, "the contract lists two default player names");
        for (size_t i = 0; i < 2; ++i)
            t.defaultNames[i] = String::FromUTF16(State::DefaultPlayerNames[i]);
        t.serviceTag = String::FromUTF16(State::ServiceTag);
        return t;
    }();
    return texts;
}

// Fresh arrays of plain values, copied in whole (the array was made with exactly their length).
template<class E, size_t N>
Ref<scriptrt::Array<E>> ArrayOf(const E (&values)[N])
{
    auto a = scriptrt::Array<E>::New(int64_t(N));
    std::copy(values, values + N, a->data());
    return a;
}

template<class E>
Ref<scriptrt::Array<E>> ArrayOf(std::initializer_list<E> values)
{
    auto a = scriptrt::Array<E>::New(int64_t(values.size()));
    std::copy(values.begin(), values.end(), a->data());
    return a;
}

int32_t Clamped(int32_t value, int32_t last, std::u16string_view warning)
{
    const int32_t clamped = value < 0 ? 0 : value > last ? last : value;
    if (clamped != value)
        QuellinEngine::Debug::LogWarning(String::Concat(
            String::FromUTF16(warning), scriptrt::Ref<String>(String::FromUTF8(std::to_string(clamped).c_str()))));
    return clamped;
}

constexpr int32_t kStartingMoney[4][5] = {
    {0, 200, 0, 200, 0},
    {0, 2000, 0, 2400, 0},
    {0, 0, 200, 0, 250},
    {0, 0, 2000, 0, 2200},
};
} // namespace

void AppBootstrap::ctor()
{
    turnTimeLimit = 0.0f;
    battleFactors3 = ArrayOf<float>({0.0f, -4.0f, -11.0f});
    static_assert(std::size(State::SpeedPresets) == 3 && State::SpeedPresets[0] == 1.0f,
                  "three speed presets, the first 1.0");
    speedPresets = ArrayOf(State::SpeedPresets);
    fogColour = Color(0.85f, 0.85f, 0.85f, 1.0f);
    difficultyFactors = ArrayOf<float>({0.7f, 0.85f, 1.3f});
    aiTable = scriptrt::Array2<float>::New(3, 2);
    const float ai[3][2] = {{3.0f, 100.0f}, {0.5f, 50.0f}, {0.0f, 10.0f}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            aiTable->at(i, j) = ai[i][j];
    aiCounts = ArrayOf<int32_t>({4, 3, 2});
    computerMoneyFactorsA = ArrayOf<float>({0.8f, 1.2f, 1.8f});
    computerMoneyFactorsB = ArrayOf<float>({0.8f, 1.0f, 1.2f});
    factionColours = ArrayOf<Color>({Color::get_white(), Color(0.0f, 0.0f, 1.0f, 1.0f), Color(0.0f, 0.69f, 1.0f, 1.0f),
                                     Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.7f, 0.0f, 0.0f, 1.0f)});
    sideColours = ArrayOf<Color>({Color::get_blue(), Color::get_red()});
    qualityLevel = 3;
    static_assert(std::size(State::TableA) == 8 && std::size(State::TableB) == 7, "tableA holds 8, tableB 7 values");
    tableA = ArrayOf(State::TableA);
    tableB = ArrayOf(State::TableB);
    // The side follows the map from the start (map 0: side 1), so the campaign scene's name is
    // always one that exists.
    campaignSide = CampaignSideFor(campaignMapIndex);
}

void AppBootstrap::Awake()
{
    const Texts& keys = T();
    QuellinEngine::Application::set_targetFrameRate(60);
    ChooseQualityLevel();
    optionSwitch = PlayerPrefs::GetInt(keys.optionSwitch, 1) != 0;
    version = 1.41f;
    serviceTag = keys.serviceTag;
    // The SDK initialises once per process; a later state (a test's) finds it ready.
    if (!Social::SocialSdk::get_IsInitialized())
        Social::SocialSdk::Init(Ref<Social::InitDelegate>(scriptrt::Bind<&AppBootstrap::OnSocialInitComplete>(this)),
                                Ref<Social::HideGameDelegate>(scriptrt::Bind<&AppBootstrap::OnSocialHideGame>(this)));
    QuellinEngine::iOS::NotificationServices::RegisterForNotifications(QuellinEngine::iOS::NotificationType(
        int32_t(QuellinEngine::iOS::NotificationType::Alert) | int32_t(QuellinEngine::iOS::NotificationType::Badge) |
        int32_t(QuellinEngine::iOS::NotificationType::Sound)));

    optionToggle = true;
    const int32_t toggle = PlayerPrefs::GetInt(keys.optionToggle, -1);
    if (toggle == 1)
        optionToggle = true;
    else if (toggle == 0)
        optionToggle = false;
    secondOption = qualityLevel > 2 ? 1 : 0;
    if (const int32_t second = PlayerPrefs::GetInt(keys.secondOption, -1); second != -1)
        secondOption = second;
    ChooseInterfaceSize();
    vrOption = PlayerPrefs::GetFloat(keys.vrOption, 0.75f);

    layer0 = 0, layer1 = 8, layer2 = 16, layer3 = 17, layer4 = 9, layer5 = 10;
    layer6 = 11, layer7 = 12, layer8 = 18, layer9 = 19, layer10 = 22, layer11 = 25;

    // A NaN from outside data would pass any clamp: it counts as the default.
    const float speed = PlayerPrefs::GetFloat(keys.speed, 1.0f);
    speedFactor = std::isnan(speed) ? 1.0f : speed < 1.0f ? 1.0f : speed > 3.0f ? 3.0f : speed;
    battleValue10 = 1.0f;

    battleValue1 = 15;
    battleValue2 = 1200.0f;
    battleValue3 = 50;
    battleValue4 = 15;
    cameraFactor = 1.5f;
    maxShipsPerTerritory = 24;
    fleetDivisor = 2;
    reinforcementCap = State::Fleet::ReinforcementCap;
    trainingDivisor = State::Fleet::TrainingDivisor;
    battleValue5 = 10;
    scoreFactors = ArrayOf<float>({1.0f, 1.25f, 1.5f});
    onlineScoreFactor = 2.0f;
    minRoundsForScore = 2;
    winBonus = 50;
    fleetSizeDivisor = 8;

    musicVolume = PlayerPrefs::GetFloat(keys.musicVolume, 1.0f);

    shellsPerSalvo = 3;
    battleFactors2 = ArrayOf<float>({0.0f, 1500.0f, 750.0f});
    roundLimit = 20;
    baseIncome = 200;

    // Sized for its six entries up front: growing it on the way made and copied a second set of
    // its five arrays.
    constexpr std::pair<int32_t, int32_t> kQuotas[] = {{1, 50}, {3, 30}, {4, 50}, {5, 50}, {2, 50}, {6, 20}};
    typeQuota = System::Collections::Generic::Dictionary<int32_t, int32_t>::New(int32_t(std::size(kQuotas)));
    for (const auto& [type, quota] : kQuotas)
        typeQuota->Add(type, quota);

    gameMode = 1;
    aiOption = 0;
    difficulty = 1;
    turnsByUnit = true;
    resumeFromSetup = false;
    flagB = true;

    startingMoney = scriptrt::Array2<int32_t>::New(4, 5);
    for (int map = 0; map < 4; ++map)
        for (int faction = 0; faction < 5; ++faction)
            startingMoney->at(map, faction) = kStartingMoney[map][faction];

    allShips = List<Ref<ShipData>>::New();
    savedCameraPosition = QuellinEngine::Vector3::get_zero();
    stepCounter = 0;
    currentPlayerIndex = 0;
    firstBattleHintShown = PlayerPrefs::GetInt(keys.firstBattleHint, 0) == 1;
    battleValue11 = 30;
    maxScoutPoints = 4;
    portCapacity = 5;
    battleShips = List<Ref<ShipData>>::New();

    int32_t* const hintFlags[14] = {&hintShown1,  &hintShown2,  &hintShown3,  &hintShown4, &hintShown5,
                                    &hintShown6,  &hintShown7,  &hintShown8,  &hintShown9, &hintShown10,
                                    &hintShown11, &hintShown12, &hintShown13, &hintShown14};
    for (int i = 0; i < 14; ++i)
        *hintFlags[i] = PlayerPrefs::GetInt(keys.hints[i], 0);

    MakeDefaultPlayers();
    // The interface's canvases size themselves by this state's option.
    CanvasHeightSetter::S().uiSizeSource = Ref<UiSizeSource>(scriptrt::Lambda([] {
        Ref<AppBootstrap> state = get_Instance();
        return state != nullptr ? state->interfaceSize : 0;
    }));
    // "-console FILE" (or stdin): the lines play through the in-game console from now on. A "wait"
    // holds until a battle's controls say a local turn stands ready (they install that test).
    if (CommandConsole::Console::S().waitCondition == nullptr)
        CommandConsole::Console::S().waitCondition =
            Ref<CommandConsole::WaitCondition>(scriptrt::Lambda([] { return false; }));
    CommandConsole::ConsoleFeed::StartFromPreferences();
    RegisterConsoleCommands();
}

void AppBootstrap::Start()
{
    RaiseShellsPerSalvo();
}

void AppBootstrap::UpdateShellsPerSalvo()
{
    if (Ref<AppBootstrap> state = get_Instance())
        state->RaiseShellsPerSalvo();
}

void AppBootstrap::RaiseShellsPerSalvo()
{
    Ref<ShipTable> table = ShipTable::get_Instance();
    if (table == nullptr)
        return;
    for (int32_t type = int32_t(ShipType::Destroyer); type <= int32_t(ShipType::Transport); ++type)
    {
        Ref<ShipRow> row = table->GetTypedRow(type - 1);
        if (row == nullptr || row->Weapons == nullptr)
            continue;
        shellsPerSalvo = std::max(shellsPerSalvo, row->Weapons->get_Count());
    }
}

void AppBootstrap::OnSocialInitComplete()
{
    Social::SocialSdk::ActivateApp();
    QuellinEngine::Debug::Log(Social::SocialSdk::get_IsLoggedIn() ? "[social] a user is signed in"_s
                                                                  : "[social] no user is signed in"_s);
}

void AppBootstrap::OnSocialHideGame(bool shown)
{
    (void)shown; // the game keeps running either way
}

Ref<String> AppBootstrap::PushTokenPath(Ref<scriptrt::Array<uint8_t>> token)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::u16string text(GameNames::State::Options::PushRequestPath);
    for (int32_t i = 0; token != nullptr && i < token->get_Length(); ++i)
    {
        if (i > 0)
            text += u'%';
        text += char16_t(kDigits[(*token)[i] >> 4]);
        text += char16_t(kDigits[(*token)[i] & 15]);
    }
    return String::FromUTF16(text);
}

void AppBootstrap::Update()
{
    if (!firstFrameDone)
    {
        firstFrameDone = true;
        // On a phone the achievement manager must exist from the first frame (it signs in to the
        // platform); its class lies above this library, so it is reached by name.
        if (QuellinEngine::Application::get_isMobilePlatform())
            if (Ref<System::Type> type = System::Type::GetType("Game.AchievementManager"_s))
                if (Ref<System::Reflection::PropertyInfo> instance = type->GetProperty("Instance"_s))
                    instance->GetValue(nullptr, nullptr);
    }
    if (pushTokenSent)
        return;
    Ref<scriptrt::Array<uint8_t>> token = QuellinEngine::iOS::NotificationServices::get_deviceToken();
    if (token == nullptr)
        return;
    Ref<IBackendRequests> requests = ProfileServices::S().requests;
    if (requests == nullptr)
        return;
    pushTokenSent = true;
    requests->SendRequest(PushTokenPath(token));
}

void AppBootstrap::RegisterConsoleCommands()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    namespace Saves = State::Saves;
    // A program without the battle's library (a tool, a test of the records) has no such class
    // and no save services: it gets the report alone.
    if (Ref<System::Type> commands = System::Type::GetType(String::FromUTF16(Saves::ConsoleCommandClass)))
        CommandConsole::Console::RegisterType(commands);
    CommandConsole::Console::AddReportProvider(
        Ref<CommandConsole::ReportProvider>(scriptrt::Lambda([] { return BuildConsoleReport(); })));
}

Ref<CommandConsole::ConsoleLogEntry> AppBootstrap::BuildConsoleReport()
{
    namespace Saves = State::Saves;
    std::u16string text(Saves::ReportOpening);
    auto stored = [](std::u16string_view prefix, int32_t i) {
        Ref<String> key = String::Concat(String::FromUTF16(prefix), String::FromUTF8(std::to_string(i).c_str()));
        return std::u16string(PlayerPrefs::GetString(key, String::Empty())->View());
    };
    auto lines = [&](std::u16string_view prefix) {
        for (int32_t i = 0; i < kSaveSlotCount; ++i)
        {
            const std::string number = std::to_string(i);
            text.append(number.begin(), number.end());
            text += Saves::ReportSeparator;
            text += stored(prefix, i);
            text += u'\n';
        }
    };
    lines(Saves::SlotKeyPrefix);
    const std::u16string legacy(PlayerPrefs::GetString(String::FromUTF16(Saves::LegacyKey), String::Empty())->View());
    if (!legacy.empty())
    {
        text += Saves::ReportLegacyHeading;
        text += legacy;
        text += u'\n';
    }
    text += Saves::ReportCampaignHeading;
    lines(Saves::CampaignBattlePrefix);
    text += Saves::ReportVersusHeading;
    lines(Saves::VersusBattlePrefix);
    return CommandConsole::ConsoleLogEntry::Make(CommandConsole::ConsoleLogEntry::kReport,
                                                 String::FromUTF16(Saves::ReportTitle), String::FromUTF16(text));
}

void AppBootstrap::ChooseQualityLevel()
{
    const int32_t generation = int32_t(QuellinEngine::iOS::Device::get_generation());
    qualityLevel = QualityForGeneration(generation);
    if (generation == int32_t(QuellinEngine::iOS::DeviceGeneration::iPad3Gen))
        QuellinEngine::Screen::SetResolution(1024, 768, true);
    if (const int32_t stored = PlayerPrefs::GetInt(T().quality, -1); stored != -1)
        qualityLevel = Clamped(stored, kLevelCount - 1, State::LogTexts::QualityClamped);
    if (qualityLevel != QuellinEngine::QualitySettings::GetQualityLevel())
        QuellinEngine::QualitySettings::SetQualityLevel(qualityLevel, true);
}

void AppBootstrap::ChooseInterfaceSize()
{
    const Ref<String>& key = T().interfaceSize;
    if (const int32_t stored = PlayerPrefs::GetInt(key, -1); stored != -1)
    {
        interfaceSize = Clamped(stored, kLevelCount - 1, State::LogTexts::InterfaceSizeClamped);
        return;
    }
    interfaceSize = InterfaceSizeForWidth(QuellinEngine::Screen::get_currentResolution().get_width());
    PlayerPrefs::SetInt(key, interfaceSize);
}

Ref<PlayerRecord> AppBootstrap::NewDefaultPlayer(int32_t index, int32_t nameIndex, int32_t money, int32_t faction,
                                                 int32_t side, int32_t kind)
{
    Ref<PlayerRecord> p = PlayerRecord::New();
    p->index = index;
    p->name = T().defaultNames[nameIndex];
    p->money = money;
    p->faction = faction;
    p->side = side;
    p->kind = kind;
    p->colour = (*factionColours)[faction];
    p->shipTypeStats = PlayerRecord::NewShipTypeStats();
    return p;
}

void AppBootstrap::MakeDefaultPlayers()
{
    players = List<Ref<PlayerRecord>>::New();
    players->Add(NewDefaultPlayer(0, 0, 3000, 1, 0, PlayerRecord::kHuman));
    players->Add(NewDefaultPlayer(1, 1, 1000, 3, 1, PlayerRecord::kComputer));
    playerColours = List<Color>::New();
    for (int32_t i = 0; i < players->get_Count(); ++i)
        playerColours->Add(players->get_Item(i)->colour);

    matchInfo = MatchInfo::New();
    matchInfo->mode = 1;
    matchInfo->factions = ArrayOf<int32_t>({1, 3});
    matchInfo->sides = ArrayOf<int32_t>({0, 1});
    matchInfo->flagA = true;
    matchInfo->flagB = true;
    matchInfo->kind = true;
    matchInfo->sidesEnabled = ArrayOf<bool>({true, true});
    matchInfo->objectives = List<Ref<MatchObjective>>::New();
}

void AppBootstrap::set_SelectedLevel(Ref<LevelRecord> value)
{
    if (value != selectedLevel)
        selectedLevel = value;
}

void AppBootstrap::set_BattleShips(Ref<List<Ref<ShipData>>> value)
{
    if (value != battleShips)
        battleShips = value;
}

Ref<String> AppBootstrap::PlatformText(bool vrBuild)
{
    return String::FromUTF16(vrBuild ? State::MenuSceneVr : State::MenuScene);
}

Ref<String> AppBootstrap::PlatformText2(bool vrBuild)
{
    return String::FromUTF16(vrBuild ? State::CampaignSceneVr : State::CampaignScene);
}

Ref<String> AppBootstrap::GetPlatformText()
{
    return PlatformText(PlatformFlags::get_Instance()->IsVrBuild());
}

Ref<String> AppBootstrap::GetPlatformText2()
{
    return PlatformText2(PlatformFlags::get_Instance()->IsVrBuild());
}

Ref<String> AppBootstrap::GetCampaignResourceName()
{
    return String::Concat(String::FromUTF16(State::CampaignResourcePrefix),
                          String::FromUTF8(std::to_string(campaignSide).c_str()));
}

Ref<String> AppBootstrap::GetFixedText()
{
    return String::FromUTF16(State::FixedText);
}

int32_t AppBootstrap::ParseDigits(Ref<String> text)
{
    std::u16string digits;
    const int32_t length = text->get_Length();
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = text->get_Chars(i);
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    if (digits.empty())
        return 0;
    return System::Convert::ToInt32(String::FromUTF16(digits));
}

int32_t AppBootstrap::CampaignSideFor(int32_t mapIndex)
{
    return mapIndex == 0 || mapIndex == 1 ? 1 : 2;
}

int32_t AppBootstrap::QualityForGeneration(int32_t generation)
{
    return (generation >= 1 && generation <= 12) || generation == 15 ? 1 : 3;
}

int32_t AppBootstrap::InterfaceSizeForWidth(int32_t width)
{
    return width >= 2732 ? 5 : width > 2048 ? 4 : 0;
}
} // namespace Game

SCRIPT_REFLECT(Game::IMatchNetwork, "Game");

SCRIPT_REFLECT(
    Game::AppBootstrap, "Game", SCRIPT_FIELD(layer0), SCRIPT_FIELD(layer1), SCRIPT_FIELD(layer2), SCRIPT_FIELD(layer3),
    SCRIPT_FIELD(layer4), SCRIPT_FIELD(layer5), SCRIPT_FIELD(layer6), SCRIPT_FIELD(layer7), SCRIPT_FIELD(layer8),
    SCRIPT_FIELD(layer9), SCRIPT_FIELD(layer10), SCRIPT_FIELD(layer11), SCRIPT_FIELD(version), SCRIPT_FIELD(serviceTag),
    SCRIPT_FIELD(speedFactor), SCRIPT_FIELD(turnTimeLimit), SCRIPT_FIELD(battleValue1), SCRIPT_FIELD(battleValue2),
    SCRIPT_FIELD(battleValue3), SCRIPT_FIELD(battleValue4), SCRIPT_FIELD(battleValue5), SCRIPT_FIELD(scoreFactors),
    SCRIPT_FIELD(onlineScoreFactor), SCRIPT_FIELD(minRoundsForScore), SCRIPT_FIELD(winBonus),
    SCRIPT_FIELD(shellsPerSalvo), SCRIPT_FIELD(battleFactors2), SCRIPT_FIELD(battleFactors3), SCRIPT_FIELD(roundLimit),
    SCRIPT_FIELD(speedPresets), SCRIPT_FIELD(musicVolume), SCRIPT_FIELD(cameraFactor),
    SCRIPT_FIELD(maxShipsPerTerritory), SCRIPT_FIELD(battleValue10), SCRIPT_FIELD(fogColour), SCRIPT_FIELD(gameMode),
    SCRIPT_FIELD(onlineFlag), SCRIPT_FIELD(campaignMapIndex), SCRIPT_FIELD(campaignSide), SCRIPT_FIELD(aiOption),
    SCRIPT_FIELD(turnsByUnit), SCRIPT_FIELD(difficulty), SCRIPT_FIELD(baseIncome), SCRIPT_FIELD(resumeFromSetup),
    SCRIPT_FIELD(difficultyFactors), SCRIPT_FIELD(aiTable), SCRIPT_FIELD(aiCounts), SCRIPT_FIELD(computerMoneyFactorsA),
    SCRIPT_FIELD(computerMoneyFactorsB), SCRIPT_FIELD(factionColours), SCRIPT_FIELD(sideColours), SCRIPT_FIELD(players),
    SCRIPT_FIELD(playerColours), SCRIPT_FIELD(matchInfo), SCRIPT_FIELD(matchNetwork, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(flagB), SCRIPT_FIELD(authOptionAvailable), SCRIPT_FIELD(fleetDivisor), SCRIPT_FIELD(typeQuota),
    SCRIPT_FIELD(fleetSizeDivisor), SCRIPT_FIELD(startingMoney), SCRIPT_FIELD(allShips), SCRIPT_FIELD(territories),
    SCRIPT_FIELD(attackSource), SCRIPT_FIELD(battleWinnerIndex), SCRIPT_FIELD(savedCameraPosition),
    SCRIPT_FIELD(stepCounter), SCRIPT_FIELD(currentPlayerIndex), SCRIPT_FIELD(firstBattleHintShown),
    SCRIPT_FIELD(computerBonus), SCRIPT_FIELD(turnNumber), SCRIPT_FIELD(battleValue11), SCRIPT_FIELD(maxScoutPoints),
    SCRIPT_FIELD(portCapacity), SCRIPT_FIELD(sceneCounter), SCRIPT_FIELD(hintShown1), SCRIPT_FIELD(hintShown2),
    SCRIPT_FIELD(hintShown3), SCRIPT_FIELD(hintShown4), SCRIPT_FIELD(hintShown5), SCRIPT_FIELD(hintShown6),
    SCRIPT_FIELD(hintShown7), SCRIPT_FIELD(hintShown8), SCRIPT_FIELD(hintShown9), SCRIPT_FIELD(hintShown10),
    SCRIPT_FIELD(hintShown11), SCRIPT_FIELD(hintShown12), SCRIPT_FIELD(hintShown13), SCRIPT_FIELD(hintShown14),
    SCRIPT_FIELD(qualityLevel), SCRIPT_FIELD(optionToggle), SCRIPT_FIELD(secondOption), SCRIPT_FIELD(interfaceSize),
    SCRIPT_FIELD(vrOption), SCRIPT_FIELD(optionSwitch), SCRIPT_FIELD(selectedLevel), SCRIPT_FIELD(battleShips),
    SCRIPT_FIELD(tableA), SCRIPT_FIELD(tableB), SCRIPT_FIELD(captainPool), SCRIPT_FIELD(shipNames),
    SCRIPT_FIELD(levels), SCRIPT_PROPERTY(SelectedLevel), SCRIPT_PROPERTY(BattleShips), SCRIPT_METHOD(GetPlatformText),
    SCRIPT_METHOD(GetPlatformText2), SCRIPT_METHOD(GetCampaignResourceName), SCRIPT_METHOD(GetFixedText),
    SCRIPT_METHOD(ParseDigits), SCRIPT_METHOD(CampaignSideFor), SCRIPT_FIELD(currentSave, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(gameSetup, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(RegisterConsoleCommands),
    SCRIPT_METHOD(BuildConsoleReport), SCRIPT_FIELD(reinforcementCap), SCRIPT_FIELD(trainingDivisor),
    SCRIPT_FIELD(pushTokenSent), SCRIPT_FIELD(firstFrameDone), SCRIPT_METHOD(Start), SCRIPT_METHOD(Update),
    SCRIPT_METHOD(OnSocialInitComplete), SCRIPT_METHOD(OnSocialHideGame), SCRIPT_METHOD(UpdateShellsPerSalvo),
    SCRIPT_METHOD(PushTokenPath));
