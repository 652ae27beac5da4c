#include "Game/AppFlow/FleetSetupPanel.h"

#include <cctype>
#include <climits>
#include <string>

#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuPanels.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Core/Graphic.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using System::String;

namespace
{
void SetShown(const Ref<GameObject>& object, bool shown)
{
    if (object != nullptr)
        object->SetActive(shown);
}
} // namespace

void FleetSetupPanel::ctor()
{
    screenCode = 6;
    difficultyChoice = 1;
    factionChoice = 1;
    normalColour = QuellinEngine::Color{1, 1, 1, 1};
    chosenColour = QuellinEngine::Color{1, 0.8f, 0.2f, 1};
}

void FleetSetupPanel::SetVisible(bool visible, int32_t code)
{
    MenuScreenPanel::SetVisible(visible, code);
    if (!visible)
        return;
    Ref<OnlineFlowController> flow = OnlineFlowController::get_Instance();
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    flow->ResetPlayers(2);
    SetDifficulty(1);
    switch (state->gameMode)
    {
        case 2:
            SetShown(groupA1, false);
            SetShown(groupA2, false);
            SetShown(groupB, true);
            SetShown(groupC, true);
            if (matchValueDropdown != nullptr)
                matchValueDropdown->set_value(0);
            ApplyMatchValue();
            break;
        case 1:
        {
            SetShown(groupA1, true);
            SetShown(groupA2, true);
            SetShown(groupB, true);
            SetShown(groupC, false);
            const bool second = OnlineFlowController::LevelSide(flow->chosenLevel) != 1;
            SetShown(pairOnePanel, !second);
            SetShown(pairTwoPanel, second);
            SetFaction(second ? 2 : 1);
            SetDifficulty(1);
            break;
        }
        case 0:
        {
            SetShown(groupA1, true);
            SetShown(groupA2, true);
            SetShown(groupB, false);
            SetShown(groupC, false);
            const bool first = state->campaignSide != 2;
            SetShown(pairOnePanel, first);
            SetShown(pairTwoPanel, !first);
            SetFaction(first ? 1 : 2);
            break;
        }
        default: break;
    }
    RefreshColours();
    SetShown(difficultyLock, !MenuGates::IsOpen(kHardGate));
    SetShown(factionLock3, !MenuGates::IsOpen(kFaction3Gate));
    SetShown(factionLock4, !MenuGates::IsOpen(kFaction4Gate));
}

void FleetSetupPanel::SetDifficulty(int32_t value)
{
    difficultyChoice = value;
    OnlineFlowController::get_Instance()->SetDifficulty(value);
}

void FleetSetupPanel::ChooseDifficulty0()
{
    SetDifficulty(0);
    RefreshColours();
}

void FleetSetupPanel::ChooseDifficulty1()
{
    SetDifficulty(1);
    RefreshColours();
}

void FleetSetupPanel::ChooseDifficulty2()
{
    if (!MenuGates::Check(kHardGate))
        return;
    SetDifficulty(2);
    RefreshColours();
}

void FleetSetupPanel::ChooseFaction1()
{
    SetFaction(1);
}

void FleetSetupPanel::ChooseFaction2()
{
    SetFaction(2);
}

void FleetSetupPanel::ChooseFaction3()
{
    if (MenuGates::Check(kFaction3Gate))
        SetFaction(3);
}

void FleetSetupPanel::ChooseFaction4()
{
    if (MenuGates::Check(kFaction4Gate))
        SetFaction(4);
}

void FleetSetupPanel::SetFaction(int32_t faction)
{
    factionChoice = faction;
    OnlineFlowController::get_Instance()->SetPlayerFaction(0, faction);
    RefreshColours();
}

Ref<String> FleetSetupPanel::OptionText(const Ref<QuellinEngine::UI::Dropdown>& dropdown)
{
    if (dropdown == nullptr || dropdown->get_options() == nullptr)
        return nullptr;
    const int32_t value = dropdown->get_value();
    if (value < 0 || value >= dropdown->get_options()->get_Count())
        return nullptr;
    return dropdown->get_options()->get_Item(value)->get_text();
}

void FleetSetupPanel::ApplyMatchValue()
{
    // A screen without the drop-down (or with no option chosen) leaves the match value as it is:
    // reading a missing option's text would stop the screen's set-up halfway.
    Ref<String> text = OptionText(matchValueDropdown);
    if (text == nullptr)
        return;
    OnlineFlowController::get_Instance()->SetMatchValue(AppBootstrap::ParseDigits(text));
}

int32_t FleetSetupPanel::ParsePoints(Ref<String> text)
{
    const std::string s = Utf8(text);
    size_t i = 0;
    while (i < s.size() && std::isspace(uint8_t(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    if (i >= s.size())
        return 0;
    long long value = 0;
    for (; i < s.size() && std::isdigit(uint8_t(s[i])); ++i)
    {
        value = value * 10 + (s[i] - '0');
        if (value > INT_MAX)
            return 0;
    }
    while (i < s.size() && std::isspace(uint8_t(s[i])))
        ++i;
    if (i != s.size())
        return 0; // not a number: no points rather than a guess
    return int32_t(negative ? -value : value);
}

void FleetSetupPanel::ApplyPoints()
{
    OnlineFlowController::get_Instance()->SetMatchOption(ParsePoints(OptionText(pointsDropdown)));
}

void FleetSetupPanel::RefreshColours()
{
    const Ref<QuellinEngine::UI::Graphic> difficulty[] = {difficultyButton0, difficultyButton1, difficultyButton2};
    for (const auto& button : difficulty)
        if (button != nullptr)
            button->set_color(normalColour);
    if (difficultyChoice >= 0 && difficultyChoice <= 2 && difficulty[difficultyChoice] != nullptr)
        difficulty[difficultyChoice]->set_color(chosenColour);
    const Ref<QuellinEngine::UI::Graphic> faction[] = {factionButton1, factionButton2, factionButton3, factionButton4};
    for (const auto& button : faction)
        if (button != nullptr)
            button->set_color(normalColour);
    if (factionChoice >= 1 && factionChoice <= 4 && faction[factionChoice - 1] != nullptr)
        faction[factionChoice - 1]->set_color(chosenColour);
}

void FleetSetupPanel::Back()
{
    MenuNavigator::get_Instance()->Back();
}

void FleetSetupPanel::Continue()
{
    OnlineFlowController::get_Instance()->ContinueSetup();
}
} // namespace Game

SCRIPT_REFLECT(Game::FleetSetupPanel, "Game", SCRIPT_FIELD(groupB), SCRIPT_FIELD(groupC), SCRIPT_FIELD(groupA1),
               SCRIPT_FIELD(groupA2), SCRIPT_FIELD(pointsDropdown), SCRIPT_FIELD(matchValueDropdown),
               SCRIPT_FIELD(pairOnePanel), SCRIPT_FIELD(pairTwoPanel), SCRIPT_FIELD(difficultyButton0),
               SCRIPT_FIELD(difficultyButton1), SCRIPT_FIELD(difficultyButton2), SCRIPT_FIELD(factionButton1),
               SCRIPT_FIELD(factionButton3), SCRIPT_FIELD(factionButton2), SCRIPT_FIELD(factionButton4),
               SCRIPT_FIELD(normalColour), SCRIPT_FIELD(chosenColour), SCRIPT_FIELD(difficultyLock),
               SCRIPT_FIELD(factionLock3), SCRIPT_FIELD(factionLock4), SCRIPT_FIELD(difficultyChoice),
               SCRIPT_FIELD(factionChoice), SCRIPT_METHOD(SetVisible), SCRIPT_METHOD(ChooseDifficulty0),
               SCRIPT_METHOD(ChooseDifficulty1), SCRIPT_METHOD(ChooseDifficulty2), SCRIPT_METHOD(ChooseFaction1),
               SCRIPT_METHOD(ChooseFaction2), SCRIPT_METHOD(ChooseFaction3), SCRIPT_METHOD(ChooseFaction4),
               SCRIPT_METHOD(SetFaction), SCRIPT_METHOD(ApplyMatchValue), SCRIPT_METHOD(ApplyPoints),
               SCRIPT_METHOD(RefreshColours), SCRIPT_METHOD(Back), SCRIPT_METHOD(Continue), SCRIPT_METHOD(ParsePoints));
