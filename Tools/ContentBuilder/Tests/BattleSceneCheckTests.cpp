// The battle-scene check over the project's own OpenSea scene and HUD prefab: as written it passes,
// and each piece taken out of it (a component, a field, the spawned prefab's controller, one of the
// HUD's references) is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

#include "Tools/ContentBuilder/BattleSceneCheck.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentBundle.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kContent = QUELLIN_CONTENT_SOURCES;

std::string Read(const fs::path& path)
{
    std::string text;
    EXPECT_TRUE(ReadFile(path, text)) << path;
    return text;
}

// `text` with its one occurrence of `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from << " is not unique";
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

PrefabTextReader Prefabs(const std::string& hudText)
{
    return [hudText](const std::string& name, std::string& text) {
        if (name == "hud/BattleHud")
        {
            text = hudText;
            return true;
        }
        return ReadFile(kContent / "prefabs" / (name + ".json"), text);
    };
}
} // namespace

TEST(BattleSceneCheck, EveryBattleSceneOfTheBuildSettingsPasses)
{
    const std::string settings = Read(kContent / "engine" / "BuildSettings.json");
    const std::string hud = Read(kContent / "prefabs" / "hud" / "BattleHud.json");
    const std::vector<std::string> references = ObjectReferenceFields("Game", "BattleHudController");
    // Objects, components, prefabs and sprites, arrays of them; no lists, texts or numbers.
    for (const char* held : {"messageText", "tempoToggles", "rulesRowPrefab", "shipIconSprite", "ruleIconPrefabs"})
        EXPECT_NE(std::find(references.begin(), references.end(), held), references.end()) << held;
    for (const char* other : {"unitEntries", "ruleIds", "ruleTerms", "rulesBuilt"})
        EXPECT_EQ(std::find(references.begin(), references.end(), other), references.end()) << other;
    size_t battles = 0;
    for (size_t at = settings.find("Assets/Scenes/"); at != std::string::npos;
         at = settings.find("Assets/Scenes/", at + 1))
    {
        const size_t start = at + std::string("Assets/Scenes/").size();
        const std::string stem = settings.substr(start, settings.find(".quellin", start) - start);
        const std::string text = Read(kContent / "scenes" / (stem + ".json"));
        battles += text.find("\"Game.BattleManager\"") != std::string::npos;
        EXPECT_EQ(CheckBattleScene(text, stem, Prefabs(hud), references), "") << stem;
    }
    EXPECT_GE(battles, 30u) << "the hand-written battle scenes and the map scenes";
}

TEST(BattleSceneCheck, AMissingPieceIsNamed)
{
    const std::string scene = Read(kContent / "scenes" / "OpenSea.json");
    const std::string hud = Read(kContent / "prefabs" / "hud" / "BattleHud.json");
    struct Case
    {
        const char* what;
        std::string scene;
        std::string hud;
        const char* named;
    };
    const std::string spawned = "\"alwaysSpawnedPrefab\": \"@prefab:hud/BattleHud\"";
    const std::vector<Case> cases = {
        {"no spawned HUD", Replaced(scene, ",\n            " + spawned, ""), hud,
         "without the HUD canvas (Game.BattleSetup's alwaysSpawnedPrefab names no prefab)"},
        {"a spawned prefab that does not exist",
         Replaced(scene, spawned, "\"alwaysSpawnedPrefab\": \"@prefab:hud/None\""), hud,
         "without the HUD canvas (Game.BattleSetup's alwaysSpawnedPrefab names no prefab)"},
        {"a spawned prefab without the controller", scene,
         Replaced(hud, "\"Game.BattleHudController\"", "\"Game.Other\""),
         "without the HUD canvas (@prefab:hud/BattleHud holds no Game.BattleHudController)"},
        {"no display container", scene, Replaced(hud, "\"unitDisplayContainer\"", "\"otherContainer\""),
         "without the status-display spawners' container"},
        {"no controls", Replaced(scene, "\"Game.BattleControls\"", "\"Game.Other\""), hud,
         "without the battle controls (Game.BattleControls)"},
        {"no listener", Replaced(scene, "\"AudioListener\"", "\"Skybox\""), hud,
         "without the sound view's listener (an AudioListener)"},
        {"no effects", Replaced(scene, "\"Game.AirStrikeController\"", "\"Game.Other\""), hud,
         "without the effect prefabs (Game.AirStrikeController)"},
        {"no splash", Replaced(scene, "\"splashPrefab\": \"@prefab:effects/splash\"", "\"splashPrefab\": null"), hud,
         "without the effect prefabs (Game.AirStrikeController's splashPrefab)"},
        {"no fog", Replaced(scene, "\"script\": \"Game.FogOfWar\"", "\"script\": \"Game.Other\""), hud,
         "without the fog (Game.FogOfWar)"},
        {"no fog effect", Replaced(scene, "\"script\": \"Game.FogOfWarImageEffect\"", "\"script\": \"Game.Other\""),
         hud, "without the fog (a camera's Game.FogOfWarImageEffect)"},
        {"a HUD reference left out", scene, Replaced(hud, "\"musicSlider\":", "\"otherSlider\":"),
         "without a reference of the HUD (@prefab:hud/BattleHud's Game.BattleHudController's musicSlider is not set)"},
        {"a HUD reference set to nothing", scene,
         Replaced(hud, "\"rulesRowPrefab\": \"@prefab:hud/RuleRow\"", "\"rulesRowPrefab\": null"),
         "(@prefab:hud/BattleHud's Game.BattleHudController's rulesRowPrefab is not set)"},
        {"an array of references with a gap", scene,
         Replaced(hud, "\"tempoToggles\": [\n              \"@prefab:hud/BattleHud:/BattleHud/Options/Slow#",
                  "\"tempoToggles\": [\n              \"\", \"#"),
         "(@prefab:hud/BattleHud's Game.BattleHudController's tempoToggles is not set)"},
    };
    // The references the HUD finds or makes itself need not be set.
    const std::vector<std::string> references = {"musicSlider", "rulesRowPrefab", "tempoToggles", "aimMarker"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string error = CheckBattleScene(c.scene, "scenes/OpenSea.json", Prefabs(c.hud), references);
        EXPECT_EQ(error.rfind("scenes/OpenSea.json: a battle scene (it has a Game.BattleManager) ", 0), 0u) << error;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
    // The same scene without its battle manager is no battle scene; text that is not JSON is left
    // to the scene's own parse.
    EXPECT_EQ(CheckBattleScene(Replaced(scene, "\"Game.BattleManager\"", "\"Game.Other\""), "x", Prefabs("")), "");
    EXPECT_EQ(CheckBattleScene("{ \"objects\": [", "x", Prefabs(hud)), "");
}

// The options window's drop-downs in the project's menu canvas: as written every text names a value
// of the enumeration its handler parses (a language by its own name, "Deutsch"); a text changed to
// one that names none is refused with the drop-down's path, the text and the enumeration. Only
// references into the same document count.
TEST(CheckEnumeratedDropdowns, TheMenuCanvasPassesAndATextNamingNoValueIsRefused)
{
    const std::string where = "Content/prefabs/menus/MenuCanvas.json";
    const std::string canvas = Read(kContent / "prefabs/menus/MenuCanvas.json");
    EXPECT_EQ(CheckEnumeratedDropdowns(canvas, where, "menus/MenuCanvas"), "");

    struct Case
    {
        const char* from;
        const char* to;
        const char* dropdown;
        const char* enumeration;
    };
    const Case cases[] = {
        {"\"m_Text\": \"Fantastic\"", "\"m_Text\": \"Splendid\"", "/QualityDropdown", "Game.QualityName"},
        {"\"m_Text\": \"Largest\"", "\"m_Text\": \"largest\"", "/InterfaceSizeDropdown", "Game.InterfaceSize"},
        {"\"m_Text\": \"Detailed\"", "\"m_Text\": \"\"", "/DisplayChoiceDropdown", "Game.DisplayChoice"},
        {"\"m_Text\": \"English\"", "\"m_Text\": \"Englsh\"", "/LanguageDropdown", "QuellinEngine.SystemLanguage"},
        // The language is listed by its own name, which must be one the localization package maps.
        {"\"m_Text\": \"Deutsch\"", "\"m_Text\": \"Deutch\"", "/LanguageDropdown", "QuellinEngine.SystemLanguage"},
        // Only the language drop-down takes own names.
        {"\"m_Text\": \"Fantastic\"", "\"m_Text\": \"Deutsch\"", "/QualityDropdown", "Game.QualityName"},
    };
    for (const Case& c : cases)
    {
        const std::string refused = CheckEnumeratedDropdowns(Replaced(canvas, c.from, c.to), where, "menus/MenuCanvas");
        EXPECT_NE(refused.find(where + ": the drop-down /MenuCanvas/Screens/Options/Root" + c.dropdown),
                  std::string::npos)
            << refused;
        EXPECT_NE(refused.find(std::string("names no value of ") + c.enumeration), std::string::npos) << refused;
    }
    // Under another prefab's name its references lead elsewhere: nothing here is checked.
    EXPECT_EQ(CheckEnumeratedDropdowns(Replaced(canvas, cases[0].from, cases[0].to), where, "menus/Other"), "");
}

TEST(CheckEnumeratedDropdowns, SceneReferencesAreFollowedAndOtherDropdownsPass)
{
    const std::string scene = R"({"objects": [
        {"name": "Options", "components": [{"script": "Game.OptionsWindow", "fields": {
            "qualityDropdown": "@scene:/Options/Quality#QuellinEngine.UI.Dropdown"}}],
         "children": [
            {"name": "Quality", "components": [{"script": "QuellinEngine.UI.Dropdown", "fields": {
                "m_Options": {"m_Options": [{"m_Text": "Fast"}, {"m_Text": "TEXT"}]}}}]},
            {"name": "Other", "components": [{"script": "QuellinEngine.UI.Dropdown", "fields": {
                "m_Options": {"m_Options": [{"m_Text": "anything"}]}}}]}]}]})";
    EXPECT_EQ(CheckEnumeratedDropdowns(Replaced(scene, "TEXT", "Good"), "Menu.json"), "");
    EXPECT_EQ(CheckEnumeratedDropdowns(Replaced(scene, "TEXT", "Better"), "Menu.json"),
              "Menu.json: the drop-down /Options/Quality offers \"Better\", which names no value of Game.QualityName "
              "(Fastest, Fast, Simple, Good, Beautiful, Fantastic; Game.OptionsWindow.qualityDropdown reads the "
              "choice by that name)");
    // A reference to an object that is not there is the scene builder's to report.
    EXPECT_EQ(CheckEnumeratedDropdowns(
                  Replaced(Replaced(scene, "TEXT", "Better"), "/Options/Quality#", "/Options/Gone#"), "Menu.json"),
              "");
}

// The view-model options page: its quality and interface-size drop-downs are bound to the view
// model's QualityLevel and InterfaceSize, which take the chosen entry's index as the value, so
// entry i must name value i: a text naming no value, or naming another value than its index, is
// refused; the same drop-downs under a context of another model are not the options page's.
TEST(CheckEnumeratedDropdowns, TheViewModelsDropDownsBearTheNameOfTheValueTheirIndexGives)
{
    const std::string where = "Content/prefabs/menus/ViewMnMainMenu.json";
    const std::string own = "menus/ViewMnMainMenu";
    const std::string page = Read(kContent / "prefabs/menus/ViewMnMainMenu.json");
    std::vector<std::string> checked;
    ASSERT_EQ(CheckEnumeratedDropdowns(page, where, own, &checked), "");
    const std::string options = "/MnMainMenu/View/Pages/OptionsPage/Options/";
    EXPECT_EQ(checked, (std::vector<std::string>{options + "QualityDropdown", options + "InterfaceSizeDropdown"}));

    struct Case
    {
        const char* what;
        std::string text;
        std::string refused; // empty: passes
    };
    const std::string swapped = Replaced(Replaced(Replaced(page, "\"m_Text\": \"Fast\"", "\"m_Text\": \"@1\""),
                                                  "\"m_Text\": \"Simple\"", "\"m_Text\": \"Fast\""),
                                         "\"m_Text\": \"@1\"", "\"m_Text\": \"Simple\"");
    const Case cases[] = {
        {"a size that names no value", Replaced(page, "\"m_Text\": \"Largest\"", "\"m_Text\": \"Huge\""),
         where + ": the drop-down " + options +
             "InterfaceSizeDropdown offers \"Huge\", which names no value of Game.InterfaceSize (Smallest, Small, "
             "Medium, Large, Larger, Largest; Game.MnOptionsMenu.InterfaceSize takes the chosen entry's index as the "
             "value)"},
        {"two qualities in each other's places", swapped,
         where + ": the drop-down " + options +
             "QualityDropdown offers \"Simple\" as entry 1, where Game.QualityName names value 2 (Fastest, Fast, "
             "Simple, Good, Beautiful, Fantastic; Game.MnOptionsMenu.QualityLevel takes the chosen entry's index as "
             "the value)"},
        {"a context of another model",
         Replaced(Replaced(page, "\"m_Text\": \"Largest\"", "\"m_Text\": \"Huge\""),
                  "OptionsPage/Options#Game.MnOptionsMenu\"\n", "OptionsPage/Options#Game.MnFleetMenu\"\n"),
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckEnumeratedDropdowns(c.text, where, own), c.refused);
    }
}

// Every scene and prefab the project ships passes, and the check looked at the drop-downs of both
// options pages: the menu canvas's options window (four), the view-model menu prefab and its
// copies in the menu scene and its VR form (two each).
TEST(CheckEnumeratedDropdowns, TheShippedScenesAndPrefabsPassWithEveryOptionsDropDownLookedAt)
{
    std::map<std::string, size_t> looked;
    for (const char* folder : {"prefabs", "scenes"})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kContent / folder))
        {
            if (entry.path().extension() != ".json")
                continue;
            const std::string name = fs::relative(entry.path(), kContent / folder).replace_extension().generic_string();
            const bool prefab = std::string(folder) == "prefabs";
            std::vector<std::string> checked;
            EXPECT_EQ(CheckEnumeratedDropdowns(Read(entry.path()), entry.path().string(), prefab ? name : "", &checked),
                      "");
            if (!checked.empty())
                looked[std::string(folder) + "/" + name] = checked.size();
        }
    EXPECT_EQ(looked, (std::map<std::string, size_t>{{"prefabs/menus/MenuCanvas", 4},
                                                     {"prefabs/menus/ViewMnMainMenu", 2},
                                                     {"scenes/Menu", 2},
                                                     {"scenes/MenuVR", 2}}));
}

// The builder itself refuses: a prefab source (Fixtures/options-panel, an options window whose
// quality drop-down offers "Very good") fails the build naming the file, the drop-down, the text
// and the enumeration's names, and writes nothing; with the text mended it builds. A scene with
// the same window is refused by the scene read as well.
TEST(CheckEnumeratedDropdowns, TheBuilderRefusesAnOptionsPrefabWhoseEntryNamesNoValue)
{
    const fs::path fixture = fs::path(QUELLIN_CONTENT_FIXTURES) / "options-panel";
    const fs::path folder = fs::temp_directory_path() / ("quellin-options-panel-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const fs::path bundle = folder / "out" / "options";
    const std::string refused = BuildContentBundle(bundle.string(), {fixture.string()});
    EXPECT_NE(refused.find("OptionsPanel.json: the drop-down /OptionsPanel/QualityDropdown offers \"Very good\", "
                           "which names no value of Game.QualityName (Fastest, Fast, Simple, Good, Beautiful, "
                           "Fantastic; Game.OptionsWindow.qualityDropdown reads the choice by that name)"),
              std::string::npos)
        << refused;
    EXPECT_FALSE(fs::exists(bundle));

    const std::string source = Read(fixture / "prefabs" / "OptionsPanel.json");
    const fs::path mended = folder / "options-panel";
    fs::create_directories(mended / "prefabs");
    std::ofstream(mended / "prefabs" / "OptionsPanel.json", std::ios::binary)
        << Replaced(source, "\"Very good\"", "\"Beautiful\"");
    EXPECT_EQ(BuildContentBundle(bundle.string(), {mended.string()}), "");
    EXPECT_TRUE(fs::exists(bundle));

    // As a scene: its references into the scene itself.
    std::string scene = source;
    for (size_t at; (at = scene.find("@prefab:options-panel/prefabs/optionspanel:")) != std::string::npos;)
        scene.replace(at, std::string("@prefab:options-panel/prefabs/optionspanel:").size(), "@scene:");
    EXPECT_EQ(BuildSceneSource(scene, "Options.json")
                  .rfind("Options.json: the drop-down /OptionsPanel/QualityDropdown "
                         "offers \"Very good\"",
                         0),
              0u);
    EXPECT_EQ(BuildSceneSource(Replaced(scene, "\"Very good\"", "\"Beautiful\""), "Options.json"), "");
    fs::remove_all(folder);
}

namespace
{
// A HUD prefab "hud/Panel" of one button whose call goes to the panel's relay: Fire, no argument.
const char* const kCallPanel =
    R"({"objects": [{"name": "Panel", "rect": {}, "components": [{"script": "Game.HudControlsRelay"}],
      "children": [{"name": "Button", "rect": {}, "components": [{"class": "CanvasRenderer"},
        {"script": "QuellinEngine.UI.Image"},
        {"script": "QuellinEngine.UI.Button", "fields": {"m_OnClick": {"m_PersistentCalls": {"m_Calls": [
          {"m_Target": "@prefab:hud/Panel:/Panel#Game.HudControlsRelay", "m_MethodName": "Fire", "m_Mode": 1,
           "m_Arguments": {}, "m_CallState": 2}]}}}}]}]}]})";
} // namespace

TEST(CheckStoredCalls, ACallThatWouldDoNothingIsRefusedNamingThePrefabTheObjectAndTheCall)
{
    const std::string where = "Content/prefabs/hud/Panel.json";
    EXPECT_EQ(CheckStoredCalls(kCallPanel, where, "hud/Panel"), "");
    const std::string at = where + ": /Panel/Button: a call of its QuellinEngine.UI.Button ";
    struct Case
    {
        const char* from;
        const char* to;
        std::string refused;
    };
    const Case cases[] = {
        {R"("@prefab:hud/Panel:/Panel#Game.HudControlsRelay")", R"("")", at + "(\"Fire\") has no target object"},
        {R"("m_Target": "@prefab:hud/Panel:/Panel#Game.HudControlsRelay", )", "",
         at + "(\"Fire\") has no target object"},
        {R"("Fire")", R"("")", at + "(\"\") names no method"},
        {R"("Fire")", R"("Fly")",
         at + "(\"Fly\") calls Game.HudControlsRelay.Fly, which Game.HudControlsRelay does not have"},
        // Fire takes no argument: an int call would find nothing to call.
        {R"("m_Mode": 1)", R"("m_Mode": 3)",
         at + "(\"Fire\") calls Game.HudControlsRelay.Fire, which Game.HudControlsRelay does not have"},
        {R"(/Panel#Game)", R"(/Panel/Gone#Game)",
         at + "(\"Fire\") targets /Panel/Gone, which the prefab does not have"},
        {R"(/Panel#Game.HudControlsRelay)", R"(/Panel/Button#Game.HudControlsRelay)",
         at + "(\"Fire\") targets the Game.HudControlsRelay of /Panel/Button, which it does not carry"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(CheckStoredCalls(Replaced(kCallPanel, c.from, c.to), where, "hud/Panel"), c.refused);
    }
    // A method with the argument the mode passes, one a base class declares, and another
    // prefab's target (its class checked, its objects not).
    EXPECT_EQ(CheckStoredCalls(
                  Replaced(Replaced(kCallPanel, R"("Fire")", R"("RequestDepth")"), R"("m_Mode": 1)", R"("m_Mode": 3)"),
                  where, "hud/Panel"),
              "");
    EXPECT_EQ(CheckStoredCalls(Replaced(kCallPanel, R"("Fire")", R"("CancelInvoke")"), where, "hud/Panel"), "");
    EXPECT_EQ(CheckStoredCalls(Replaced(kCallPanel, "hud/Panel:/Panel#", "hud/Other:/Other/Deep#"), where, "hud/Panel"),
              "");
}

TEST(CheckStoredCalls, EveryShippedHudPrefabPasses)
{
    size_t prefabs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kContent / "prefabs" / "hud"))
        if (entry.path().extension() == ".json")
        {
            ++prefabs;
            const std::string name = "hud/" + entry.path().stem().string();
            EXPECT_EQ(CheckStoredCalls(Read(entry.path()), entry.path().string(), name), "");
        }
    EXPECT_GE(prefabs, 20u);
}

// The builder refuses a minimal content folder whose HUD prefab's call names a method its
// target lacks, and builds it once the call is mended.
TEST(CheckStoredCalls, TheBuilderRefusesAHudPrefabWhoseCallGoesNowhere)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-stored-calls-" + std::to_string(getpid()));
    const fs::path sources = WriteMinimalContent(folder / "Content");
    fs::create_directories(sources / "prefabs" / "hud");
    const fs::path prefab = sources / "prefabs" / "hud" / "Panel.json";
    std::ofstream(prefab, std::ios::binary | std::ios::trunc) << Replaced(kCallPanel, R"("Fire")", R"("Fly")");
    const std::string refused = BuildContentFolder(sources.string(), (folder / "Data").string());
    EXPECT_NE(refused.find("Panel.json: /Panel/Button: a call of its QuellinEngine.UI.Button (\"Fly\") calls "
                           "Game.HudControlsRelay.Fly, which Game.HudControlsRelay does not have"),
              std::string::npos)
        << refused;
    std::ofstream(prefab, std::ios::binary | std::ios::trunc) << kCallPanel;
    EXPECT_EQ(BuildContentFolder(sources.string(), (folder / "Data2").string()), "");
    fs::remove_all(folder);
}
