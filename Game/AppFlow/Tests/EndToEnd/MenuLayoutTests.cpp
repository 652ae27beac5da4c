// The menus' layouts as scripts/make-menu-interface writes them, against the canvases the
// interface sizes give them: every control of every screen of each sized canvas (the navigator's,
// the view-model menu's) whole on the screen at every size and screen shape; and the save-slot
// rows of both slot menus naming a flag for every faction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tests/Support/ChildProcess.h"

namespace
{
namespace fs = std::filesystem;
const fs::path kContent = QUELLIN_CONTENT_SOURCES;

struct CanvasRect
{
    double x0, y0, x1, y1;
};

std::pair<double, double> Pair(const rapidjson::Value& object, const char* key, double fallback)
{
    if (!object.IsObject() || !object.HasMember(key) || !object[key].IsArray() || object[key].Size() != 2)
        return {fallback, fallback};
    return {object[key][0].GetDouble(), object[key][1].GetDouble()};
}

// The rect of `child` inside `parent`, as a rect transform places it.
CanvasRect Place(const rapidjson::Value& child, CanvasRect parent)
{
    const rapidjson::Value& r = child["rect"];
    const auto [minX, minY] = Pair(r, "anchorMin", 0.5);
    const auto [maxX, maxY] = r.HasMember("anchorMax") ? Pair(r, "anchorMax", 0.5) : Pair(r, "anchorMin", 0.5);
    const auto [pivotX, pivotY] = Pair(r, "pivot", 0.5);
    const auto [posX, posY] = Pair(r, "anchoredPosition", 0);
    const auto [sizeX, sizeY] = Pair(r, "sizeDelta", 0);
    const double w = parent.x1 - parent.x0, h = parent.y1 - parent.y0;
    const double ax0 = parent.x0 + minX * w, ax1 = parent.x0 + maxX * w;
    const double ay0 = parent.y0 + minY * h, ay1 = parent.y0 + maxY * h;
    const double width = ax1 - ax0 + sizeX, height = ay1 - ay0 + sizeY;
    const double px = ax0 + (ax1 - ax0) * pivotX + posX, py = ay0 + (ay1 - ay0) * pivotY + posY;
    return {px - width * pivotX, py - height * pivotY, px + width * (1 - pivotX), py + height * (1 - pivotY)};
}

const rapidjson::Value* ScriptComponent(const rapidjson::Value& node, const std::string& script)
{
    if (!node.HasMember("components"))
        return nullptr;
    for (const rapidjson::Value& component : node["components"].GetArray())
        if (component.HasMember("script") && script == component["script"].GetString())
            return &component;
    return nullptr;
}

// The paths below `path` of `node`'s descendants that reach outside `screen`. A drop-down's list
// template is left out: the list opens flipped where it would leave the canvas.
void CollectCut(const rapidjson::Value& node, CanvasRect placed, const std::string& path, CanvasRect screen,
                std::vector<std::string>& cut)
{
    constexpr double kSlack = 1e-3;
    if (placed.x0 < screen.x0 - kSlack || placed.x1 > screen.x1 + kSlack || placed.y0 < screen.y0 - kSlack ||
        placed.y1 > screen.y1 + kSlack)
        cut.push_back(path);
    if (!node.HasMember("children"))
        return;
    const bool dropdown = ScriptComponent(node, "QuellinEngine.UI.Dropdown") != nullptr;
    for (const rapidjson::Value& child : node["children"].GetArray())
        if (child.HasMember("rect") && !(dropdown && std::string(child["name"].GetString()) == "Template"))
            CollectCut(child, Place(child, placed), path + "/" + child["name"].GetString(), screen, cut);
}

// The texts of a laid-out tree, each with the panel it is drawn on: the nearest graphic above it
// that is not a toggle's box (a toggle's caption sits beside its box). `state` names the branch of
// a state the code shows in turn (an inactive child that fills its parent, as a page; a field's
// placeholder and its text; a binding's switched object, as a menu's two titles): texts of
// different states never show together.
struct PlacedText
{
    std::string path, panel, state;
    CanvasRect rect, panelRect;
};

bool Fills(const rapidjson::Value& node)
{
    const rapidjson::Value& r = node["rect"];
    return Pair(r, "anchorMin", 0.5) == std::pair<double, double>(0, 0) &&
           Pair(r, "anchorMax", 0.5) == std::pair<double, double>(1, 1);
}

// The objects whose showing a binding switches (an `ActiveBinding`'s target), by their paths.
void CollectSwitched(const rapidjson::Value& node, std::vector<std::string>& out)
{
    if (const rapidjson::Value* binding = ScriptComponent(node, "Game.ActiveBinding"))
        if (binding->HasMember("fields") && (*binding)["fields"].HasMember("Target"))
        {
            const std::string target = (*binding)["fields"]["Target"].GetString();
            const size_t from = target.rfind(':'), to = target.find('#', from);
            out.push_back(target.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1));
        }
    if (node.HasMember("children"))
        for (const rapidjson::Value& child : node["children"].GetArray())
            CollectSwitched(child, out);
}

bool Switched(const std::vector<std::string>& switched, const std::string& path)
{
    const std::string tail = "/" + path;
    for (const std::string& s : switched)
        if (s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    return false;
}

void CollectTexts(const rapidjson::Value& node, CanvasRect placed, const std::string& path, const std::string& panel,
                  CanvasRect panelRect, std::string state, const std::vector<std::string>& switched,
                  std::vector<PlacedText>& out)
{
    if ((node.HasMember("active") && !node["active"].GetBool() && Fills(node)) || Switched(switched, path))
        state = path;
    if (ScriptComponent(node, "QuellinEngine.UI.Text") != nullptr)
        out.push_back({path, panel, state, placed, panelRect});
    if (!node.HasMember("children"))
        return;
    const bool isPanel = ScriptComponent(node, "QuellinEngine.UI.Image") != nullptr &&
                         ScriptComponent(node, "QuellinEngine.UI.Toggle") == nullptr;
    const bool dropdown = ScriptComponent(node, "QuellinEngine.UI.Dropdown") != nullptr;
    const bool field = ScriptComponent(node, "QuellinEngine.UI.InputField") != nullptr;
    for (const rapidjson::Value& child : node["children"].GetArray())
    {
        if (!child.HasMember("rect") || (dropdown && std::string(child["name"].GetString()) == "Template"))
            continue;
        const std::string childPath = path + "/" + child["name"].GetString();
        CollectTexts(child, Place(child, placed), childPath, isPanel ? path : panel, isPanel ? placed : panelRect,
                     field ? childPath : state, switched, out);
    }
}

// What is wrong with the texts of the tree at `root`, placed at `rect`: a text reaching out of its
// panel (a root without a graphic, a screen or canvas, is left to the screen-edge check) or drawn
// over another text of its panel in the same state.
std::vector<std::string> TextProblems(const rapidjson::Value& root, CanvasRect rect)
{
    constexpr double kSlack = 0.5;
    const std::string top = root["name"].GetString();
    const bool topIsPanel = ScriptComponent(root, "QuellinEngine.UI.Image") != nullptr;
    std::vector<std::string> switched;
    CollectSwitched(root, switched);
    std::vector<PlacedText> texts;
    CollectTexts(root, rect, top, top, rect, "", switched, texts);
    std::vector<std::string> problems;
    auto show = [](const CanvasRect& r) {
        return "(" + std::to_string(int(std::lround(r.x0))) + "," + std::to_string(int(std::lround(r.y0))) + " - " +
               std::to_string(int(std::lround(r.x1))) + "," + std::to_string(int(std::lround(r.y1))) + ")";
    };
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const PlacedText& t = texts[i];
        if ((t.panel != top || topIsPanel) &&
            (t.rect.x0 < t.panelRect.x0 - kSlack || t.rect.x1 > t.panelRect.x1 + kSlack ||
             t.rect.y0 < t.panelRect.y0 - kSlack || t.rect.y1 > t.panelRect.y1 + kSlack))
            problems.push_back(t.path + " " + show(t.rect) + " leaves its panel " + t.panel + " " + show(t.panelRect));
        for (size_t j = i + 1; j < texts.size(); ++j)
        {
            const PlacedText& u = texts[j];
            if (u.panel != t.panel || u.state != t.state)
                continue;
            const double w = std::min(t.rect.x1, u.rect.x1) - std::max(t.rect.x0, u.rect.x0);
            const double h = std::min(t.rect.y1, u.rect.y1) - std::max(t.rect.y0, u.rect.y0);
            if (w > kSlack && h > kSlack)
                problems.push_back(t.path + " " + show(t.rect) + " over " + u.path + " " + show(u.rect));
        }
    }
    return problems;
}

struct SizedCanvas
{
    std::string name;
    const rapidjson::Value* node;
    double referenceX, match, layoutX, layoutY;
};

void FindSizedCanvases(const rapidjson::Value& node, const std::string& file, std::vector<SizedCanvas>& out)
{
    const rapidjson::Value* setter = ScriptComponent(node, "Game.CanvasHeightSetter");
    const rapidjson::Value* scaler = ScriptComponent(node, "QuellinEngine.UI.CanvasScaler");
    if (setter != nullptr && scaler != nullptr)
    {
        const auto [referenceX, referenceY] = Pair((*scaler)["fields"], "m_ReferenceResolution", 0);
        const auto [layoutX, layoutY] = Pair((*setter)["fields"], "layoutSize", 0);
        out.push_back({file + ":" + node["name"].GetString(), &node, referenceX,
                       (*scaler)["fields"]["m_WidthHeightMatch"].GetDouble(), layoutX, layoutY});
        (void)referenceY;
    }
    if (node.HasMember("children"))
        for (const rapidjson::Value& child : node["children"].GetArray())
            FindSizedCanvases(child, file, out);
}

class MenuLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rapidjson::Document names;
        ASSERT_FALSE(names.Parse(ReadWholeFile(kContent / "contract" / "names.json").c_str()).HasParseError());
        for (const rapidjson::Value& h : names["gameState"]["options"]["interfaceHeights"].GetArray())
            heights.push_back(h.GetDouble());
        ASSERT_EQ(heights.size(), 6u);
        std::vector<fs::path> files = {kContent / "scenes" / "Menu.json"};
        for (const fs::directory_entry& entry : fs::directory_iterator(kContent / "prefabs" / "menus"))
            if (entry.path().extension() == ".json")
                files.push_back(entry.path());
        std::sort(files.begin() + 1, files.end());
        documents.resize(files.size());
        for (size_t i = 0; i < files.size(); ++i)
        {
            ASSERT_FALSE(documents[i].Parse(ReadWholeFile(files[i]).c_str()).HasParseError()) << files[i];
            for (const rapidjson::Value& object : documents[i]["objects"].GetArray())
                FindSizedCanvases(object, files[i].filename().string(), canvases);
        }
    }

    // The canvas of a `width` x `height` screen at reference height `wanted`, as the height setter
    // and the scaler make it: the height raised until the canvas holds the layout's size.
    CanvasRect Screen(const SizedCanvas& c, double width, double height, double wanted) const
    {
        double referenceY = wanted;
        auto scaleAt = [&](double y) {
            return std::exp((1 - c.match) * std::log(width / c.referenceX) + c.match * std::log(height / y));
        };
        if (c.layoutX > 0 && c.layoutY > 0 && c.match > 0)
        {
            const double most = std::min(width / c.layoutX, height / c.layoutY);
            const double scale = scaleAt(wanted);
            if (scale > most)
                referenceY = wanted * std::pow(scale / most, 1 / c.match);
        }
        const double scale = scaleAt(referenceY);
        return {0, 0, width / scale, height / scale};
    }

    std::vector<double> heights;
    std::vector<rapidjson::Document> documents;
    std::vector<SizedCanvas> canvases;
};

struct ScreenShape
{
    const char* name;
    double width, height;
};
// From 4:3 to 19.5:9, the small window among them: the menus are whole on every one at every size.
const ScreenShape kShapes[] = {{"16:9", 1920, 1080},    {"16:9 small", 480, 270}, {"4:3", 1024, 768},
                               {"4:3 small", 640, 480}, {"3:2", 960, 640},        {"19.5:9", 2436, 1125},
                               {"16:10", 1280, 800},    {"16:9 phone", 1334, 750}};
} // namespace

TEST_F(MenuLayout, EveryControlIsWholeAtEverySizeOnEveryScreenShape)
{
    ASSERT_GE(canvases.size(), 2u) << "the navigator's canvas and the view-model menu's";
    for (const SizedCanvas& c : canvases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_GT(c.layoutX, 0) << "a sized canvas names the size its layouts need";
        for (const ScreenShape& shape : kShapes)
            for (size_t size = 0; size < heights.size(); ++size)
            {
                const CanvasRect screen = Screen(c, shape.width, shape.height, heights[size]);
                std::vector<std::string> cut;
                if (c.node->HasMember("children"))
                    for (const rapidjson::Value& child : (*c.node)["children"].GetArray())
                        if (child.HasMember("rect"))
                            CollectCut(child, Place(child, screen), child["name"].GetString(), screen, cut);
                EXPECT_TRUE(cut.empty()) << shape.name << ", size " << size << " (" << screen.x1 << " x " << screen.y1
                                         << " units): past the screen's edge: " << ::testing::PrintToString(cut);
            }
    }
}

TEST_F(MenuLayout, TheLargerSizesGrowTheInterfaceOnASixteenByNineScreen)
{
    for (const SizedCanvas& c : canvases)
    {
        SCOPED_TRACE(c.name);
        double previous = Screen(c, 1920, 1080, heights[0]).y1;
        const double smallest = previous;
        for (size_t size = 1; size < heights.size(); ++size)
        {
            const double now = Screen(c, 1920, 1080, heights[size]).y1;
            EXPECT_LE(now, previous + 1e-9) << "size " << size;
            previous = now;
        }
        EXPECT_LT(previous, smallest - 5);
    }
}

// Both slot menus' rows (the navigator's and the view-model menu's) show the first player's flag:
// the row names one sprite of the interface's icons for each faction 0-4, and its texts and icon
// stay inside the row without covering one another.
TEST(SavedGameEntry, TheRowsOfBothSlotMenusNameAFlagForEveryFactionAndFitTheRow)
{
    rapidjson::Document icons;
    ASSERT_FALSE(icons.Parse(ReadWholeFile(kContent / "art" / "hud" / "Icons.json").c_str()).HasParseError());
    std::vector<std::string> iconNames;
    for (const rapidjson::Value& icon : icons["icons"].GetArray())
        iconNames.push_back(icon["name"].GetString());
    for (const char* prefab : {"SavedGameEntry", "ViewSaveSlotEntry"})
    {
        SCOPED_TRACE(prefab);
        rapidjson::Document document;
        ASSERT_FALSE(
            document.Parse(ReadWholeFile(kContent / "prefabs" / "menus" / (std::string(prefab) + ".json")).c_str())
                .HasParseError());
        const rapidjson::Value& row = document["objects"][0];
        const rapidjson::Value* entry = ScriptComponent(row, "Game.SavedGameEntry");
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE((*entry)["fields"].HasMember("factionIcons"));
        const rapidjson::Value& flags = (*entry)["fields"]["factionIcons"];
        ASSERT_EQ(flags.Size(), 5u);
        for (rapidjson::SizeType f = 0; f < flags.Size(); ++f)
        {
            const std::string reference = flags[f].GetString();
            const std::string prefix = "@asset:art/hud/Icons#";
            ASSERT_EQ(reference.rfind(prefix, 0), 0u) << reference;
            const std::string name = reference.substr(prefix.size());
            EXPECT_EQ(name, "flag" + std::to_string(f));
            EXPECT_NE(std::find(iconNames.begin(), iconNames.end(), name), iconNames.end()) << name;
        }
        const CanvasRect placed = Place(row, {-1000, -1000, 1000, 1000});
        const CanvasRect inside{placed.x0 - placed.x0, 0, placed.x1 - placed.x0, placed.y1 - placed.y0};
        std::vector<CanvasRect> parts;
        for (const rapidjson::Value& child : row["children"].GetArray())
            if (std::string(child["name"].GetString()) == "Filled")
                for (const rapidjson::Value& part : child["children"].GetArray())
                {
                    const CanvasRect r = Place(part, Place(child, inside));
                    EXPECT_GE(r.x0, inside.x0) << part["name"].GetString();
                    EXPECT_LE(r.x1, inside.x1) << part["name"].GetString();
                    parts.push_back(r);
                }
        ASSERT_EQ(parts.size(), 3u); // the turn or round, the detail, the icon
        for (size_t a = 0; a < parts.size(); ++a)
            for (size_t b = a + 1; b < parts.size(); ++b)
                EXPECT_TRUE(parts[a].x1 <= parts[b].x0 || parts[b].x1 <= parts[a].x0) << a << " and " << b;
    }
}

// The home screen offers the options window (screen 2) by a button of its own, not only through
// the play page: a labelled button whose click calls the home panel's OpenOptions, whole on the
// screen at the smallest size on a 16:9 and a 4:3 screen.
TEST_F(MenuLayout, TheHomeScreenHasAButtonForTheOptions)
{
    const SizedCanvas* navigator = nullptr;
    for (const SizedCanvas& c : canvases)
        if (c.name == "MenuCanvas.json:MenuCanvas")
            navigator = &c;
    ASSERT_NE(navigator, nullptr);
    const rapidjson::Value* home = nullptr;
    for (const rapidjson::Value& screens : (*navigator->node)["children"].GetArray())
        if (std::string(screens["name"].GetString()) == "Screens")
            for (const rapidjson::Value& screen : screens["children"].GetArray())
                if (std::string(screen["name"].GetString()) == "Home")
                    home = &screen["children"][0];
    ASSERT_NE(home, nullptr);
    const rapidjson::Value* options = nullptr;
    for (const rapidjson::Value& child : (*home)["children"].GetArray())
    {
        const rapidjson::Value* button = ScriptComponent(child, "QuellinEngine.UI.Button");
        if (button == nullptr)
            continue;
        for (const rapidjson::Value& call : (*button)["fields"]["m_OnClick"]["m_PersistentCalls"]["m_Calls"].GetArray())
            if (std::string(call["m_MethodName"].GetString()) == "OpenOptions" &&
                std::string(call["m_Target"].GetString()).find("/Screens/Home#Game.HomeMenuPanel") != std::string::npos)
                options = &child;
    }
    ASSERT_NE(options, nullptr) << "no home-screen button opens the options";
    const rapidjson::Value* label = ScriptComponent((*options)["children"][0], "Game.MenuLabel");
    ASSERT_NE(label, nullptr);
    const std::string term = (*label)["fields"]["term"].GetString();
    EXPECT_NE(ReadWholeFile(kContent / "loc" / "English" / "menus.csv").find("\n" + term + ","), std::string::npos)
        << term;
    for (const ScreenShape& shape : kShapes)
    {
        const CanvasRect screen = Screen(*navigator, shape.width, shape.height, heights[0]);
        std::vector<std::string> cut;
        CollectCut(*options, Place(*options, Place(*home, screen)), "Options", screen, cut);
        EXPECT_TRUE(cut.empty()) << shape.name;
    }
}

// The fleet set-up's two drop-downs: the points (shown with the battle against the computer and
// the battle of two players) open on the flow controller's budget of 600 and every option reads as
// a number; the rounds (two players only) start on "No limit", which reads as no limit (0). Each
// tells the panel of a change, and the panel knows its rows and drop-downs.
TEST_F(MenuLayout, TheFleetSetUpsDropDownsStartOnTheDefaultsAndTellThePanel)
{
    const SizedCanvas* navigator = nullptr;
    for (const SizedCanvas& c : canvases)
        if (c.name == "MenuCanvas.json:MenuCanvas")
            navigator = &c;
    ASSERT_NE(navigator, nullptr);
    const rapidjson::Value* fleet = nullptr;
    for (const rapidjson::Value& screens : (*navigator->node)["children"].GetArray())
        if (std::string(screens["name"].GetString()) == "Screens")
            for (const rapidjson::Value& screen : screens["children"].GetArray())
                if (std::string(screen["name"].GetString()) == "FleetSetup")
                    fleet = &screen;
    ASSERT_NE(fleet, nullptr);
    const rapidjson::Value* panel = ScriptComponent(*fleet, "Game.FleetSetupPanel");
    ASSERT_NE(panel, nullptr);
    struct Row
    {
        const char* row;
        const char* dropdown;
        const char* group;
        const char* field;
        const char* method;
        const char* shown;
        bool allNumbers;
    };
    const Row rows[] = {
        {"Points", "PointsDropdown", "groupB", "pointsDropdown", "ApplyPoints", "600", true},
        {"Rounds", "RoundsDropdown", "groupC", "matchValueDropdown", "ApplyMatchValue", "No limit", false},
    };
    const rapidjson::Value& root = (*fleet)["children"][0];
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.row);
        const std::string path = std::string("/MenuCanvas/Screens/FleetSetup/Root/") + r.row;
        ASSERT_TRUE((*panel)["fields"].HasMember(r.group));
        EXPECT_NE(std::string((*panel)["fields"][r.group].GetString()).find(path), std::string::npos);
        ASSERT_TRUE((*panel)["fields"].HasMember(r.field));
        EXPECT_NE(std::string((*panel)["fields"][r.field].GetString()).find(path + "/" + r.dropdown),
                  std::string::npos);
        const rapidjson::Value* dropdown = nullptr;
        for (const rapidjson::Value& row : root["children"].GetArray())
            if (std::string(row["name"].GetString()) == r.row)
                for (const rapidjson::Value& child : row["children"].GetArray())
                    if (std::string(child["name"].GetString()) == r.dropdown)
                        dropdown = ScriptComponent(child, "QuellinEngine.UI.Dropdown");
        ASSERT_NE(dropdown, nullptr);
        const rapidjson::Value& fields = (*dropdown)["fields"];
        const rapidjson::Value& options = fields["m_Options"]["m_Options"];
        const int value = fields["m_Value"].GetInt();
        ASSERT_GE(value, 0);
        ASSERT_LT(value, int(options.Size()));
        EXPECT_EQ(std::string(options[value]["m_Text"].GetString()), r.shown);
        for (const rapidjson::Value& option : options.GetArray())
        {
            const std::string text = option["m_Text"].GetString();
            if (r.allNumbers)
            {
                EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
            }
        }
        const rapidjson::Value& callList = fields["m_OnValueChanged"]["m_PersistentCalls"]["m_Calls"];
        ASSERT_EQ(callList.Size(), 1u);
        EXPECT_EQ(std::string(callList[0]["m_MethodName"].GetString()), r.method);
        EXPECT_NE(std::string(callList[0]["m_Target"].GetString()).find("/Screens/FleetSetup#Game.FleetSetupPanel"),
                  std::string::npos);
    }
}

namespace
{
bool IsControl(const rapidjson::Value& node)
{
    for (const char* script : {"QuellinEngine.UI.Button", "QuellinEngine.UI.InputField", "QuellinEngine.UI.Toggle",
                               "QuellinEngine.UI.Dropdown", "QuellinEngine.UI.Text"})
        if (ScriptComponent(node, script) != nullptr)
            return true;
    // A list area: its rows' column binds a list.
    if (node.HasMember("children"))
        for (const rapidjson::Value& child : node["children"].GetArray())
            if (ScriptComponent(child, "Game.ListBinding") != nullptr)
                return true;
    return false;
}

struct PlacedControl
{
    std::string name;
    CanvasRect rect;
};

// The (property, inverted) of each active binding on `node`, by the name its target ends in.
std::vector<std::tuple<std::string, std::string, bool>> ActiveSwitches(const rapidjson::Value& node)
{
    std::vector<std::tuple<std::string, std::string, bool>> switches;
    if (node.HasMember("components"))
        for (const rapidjson::Value& component : node["components"].GetArray())
            if (component.HasMember("script") && std::string(component["script"].GetString()) == "Game.ActiveBinding" &&
                component["fields"].HasMember("Target"))
            {
                const std::string target = component["fields"]["Target"].GetString();
                const bool invert = component["fields"].HasMember("Invert") && component["fields"]["Invert"].GetBool();
                switches.emplace_back(target.substr(target.rfind('/') + 1),
                                      component["fields"]["propertyName"].GetString(), invert);
            }
    return switches;
}

// True when `node`'s bindings show `a` and `b` on opposite values of one property: never together.
bool TakeTurns(const rapidjson::Value& node, const std::string& a, const std::string& b)
{
    const auto switches = ActiveSwitches(node);
    for (const auto& [targetA, propertyA, invertA] : switches)
        for (const auto& [targetB, propertyB, invertB] : switches)
            if (targetA == a && targetB == b && propertyA == propertyB && invertA != invertB)
                return true;
    return false;
}

// The places where two controls shown together cover one another, below `node`: a node's controls
// with each of its plain grouping children's (the host menu's lobby and room take turns in one box).
// A control's own parts (a field's placeholder and text, a button's label) are its own business.
void CollectOverlaps(const rapidjson::Value& node, CanvasRect placed, const std::string& path,
                     std::vector<std::string>& overlaps)
{
    if (!node.HasMember("children") || ScriptComponent(node, "QuellinEngine.UI.InputField") != nullptr ||
        ScriptComponent(node, "QuellinEngine.UI.Button") != nullptr)
        return;
    std::vector<PlacedControl> shared;
    std::vector<std::pair<std::string, std::vector<PlacedControl>>> groups;
    for (const rapidjson::Value& child : node["children"].GetArray())
    {
        if (!child.HasMember("rect"))
            continue;
        const std::string name = child["name"].GetString();
        const CanvasRect rect = Place(child, placed);
        if (IsControl(child))
            shared.push_back({name, rect});
        else if (!child.HasMember("components") && child.HasMember("children"))
        {
            std::vector<PlacedControl> group;
            for (const rapidjson::Value& inner : child["children"].GetArray())
                if (inner.HasMember("rect") && IsControl(inner))
                    group.push_back({name + "/" + inner["name"].GetString(), Place(inner, rect)});
            groups.emplace_back(name, group);
        }
        CollectOverlaps(child, rect, path + "/" + name, overlaps);
    }
    if (groups.empty())
        groups.emplace_back("", std::vector<PlacedControl>{});
    constexpr double kSlack = 1e-3;
    for (auto& [group, controls] : groups)
    {
        std::vector<PlacedControl> together = shared;
        together.insert(together.end(), controls.begin(), controls.end());
        for (size_t a = 0; a < together.size(); ++a)
            for (size_t b = a + 1; b < together.size(); ++b)
            {
                const CanvasRect& p = together[a].rect;
                const CanvasRect& q = together[b].rect;
                if (p.x0 < q.x1 - kSlack && q.x0 < p.x1 - kSlack && p.y0 < q.y1 - kSlack && q.y0 < p.y1 - kSlack &&
                    !TakeTurns(node, together[a].name, together[b].name))
                {
                    const std::string pair = path + ": " + together[a].name + " and " + together[b].name;
                    if (std::find(overlaps.begin(), overlaps.end(), pair) == overlaps.end())
                        overlaps.push_back(pair);
                }
            }
    }
}

const rapidjson::Value* FindNode(const rapidjson::Value& node, const std::string& name)
{
    if (name == node["name"].GetString())
        return &node;
    if (node.HasMember("children"))
        for (const rapidjson::Value& child : node["children"].GetArray())
            if (const rapidjson::Value* found = FindNode(child, name))
                return found;
    return nullptr;
}

std::string TermOf(const rapidjson::Value& node)
{
    const rapidjson::Value* label = ScriptComponent(node, "Game.MenuLabel");
    return label == nullptr ? std::string() : (*label)["fields"]["term"].GetString();
}
} // namespace

// The view-model menus' windows: no two controls shown together cover each other (the host
// menu's Send button lay over its chat field), and a field's placeholder says something its
// caption beside it does not already say (the turn-time caption was repeated inside its field).
TEST_F(MenuLayout, TheViewMenusControlsCoverNoOtherAndTheirFieldsHintsAddToTheirCaptions)
{
    int windows = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kContent / "prefabs" / "menus"))
    {
        const std::string file = entry.path().filename().string();
        if (file.rfind("View", 0) != 0 || entry.path().extension() != ".json")
            continue;
        rapidjson::Document document;
        ASSERT_FALSE(document.Parse(ReadWholeFile(entry.path()).c_str()).HasParseError()) << file;
        const rapidjson::Value* window = FindNode(document["objects"][0], "Window");
        if (window == nullptr)
            continue; // a row or an editor, no window of its own
        ++windows;
        std::vector<std::string> overlaps;
        CollectOverlaps(*window, {0, 0, 960, 540}, file, overlaps);
        EXPECT_TRUE(overlaps.empty()) << ::testing::PrintToString(overlaps);

        std::vector<const rapidjson::Value*> stack = {window};
        while (!stack.empty())
        {
            const rapidjson::Value& node = *stack.back();
            stack.pop_back();
            if (!node.HasMember("children"))
                continue;
            std::vector<std::string> captions;
            for (const rapidjson::Value& child : node["children"].GetArray())
            {
                stack.push_back(&child);
                if (ScriptComponent(child, "QuellinEngine.UI.InputField") == nullptr && !TermOf(child).empty())
                    captions.push_back(TermOf(child));
            }
            for (const rapidjson::Value& child : node["children"].GetArray())
            {
                const rapidjson::Value* hint = ScriptComponent(child, "QuellinEngine.UI.InputField") != nullptr
                                                   ? FindNode(child, "Placeholder")
                                                   : nullptr;
                if (hint != nullptr)
                {
                    EXPECT_EQ(std::find(captions.begin(), captions.end(), TermOf(*hint)), captions.end())
                        << file << ": " << child["name"].GetString() << " repeats its caption " << TermOf(*hint);
                }
            }
        }
    }
    EXPECT_GE(windows, 6);
}

// The host menu's player rows: a Kick button for every other player, none on the own row (the
// row's element says which is local; the button's own context is the host menu).
TEST(RoomPlayerRow, TheOwnRowHidesItsKickButton)
{
    rapidjson::Document document;
    ASSERT_FALSE(
        document.Parse(ReadWholeFile(kContent / "prefabs" / "menus" / "ViewPlayerRow.json").c_str()).HasParseError());
    const rapidjson::Value& row = document["objects"][0];
    const rapidjson::Value* action = FindNode(row, "Action");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(TermOf((*action)["children"][0]), "room_kick");
    bool hidden = false;
    for (const rapidjson::Value& component : row["components"].GetArray())
        if (component.HasMember("script") && std::string(component["script"].GetString()) == "Game.ActiveBinding")
        {
            const rapidjson::Value& fields = component["fields"];
            hidden = hidden ||
                     (std::string(fields["propertyName"].GetString()) == "IsLocal" && fields.HasMember("Invert") &&
                      fields["Invert"].GetBool() &&
                      std::string(fields["Target"].GetString()).find("/ViewPlayerRow/Action") != std::string::npos);
        }
    EXPECT_TRUE(hidden) << "no inverted IsLocal binding on the row hides its Action button";
}

// The texts of every screen of the sized canvases, at the smallest and the largest size on the
// narrowest and the widest screens: each inside its panel and clear of the others.
TEST_F(MenuLayout, EveryTextStaysInsideItsPanelAndOffTheOthers)
{
    const ScreenShape screens[] = {
        {"4:3 small", 640, 480}, {"4:3", 1024, 768}, {"16:9 phone", 1334, 750}, {"19.5:9", 2436, 1125}};
    for (const SizedCanvas& c : canvases)
        for (const ScreenShape& shape : screens)
            for (size_t size : {size_t(0), heights.size() - 1})
            {
                const CanvasRect screen = Screen(c, shape.width, shape.height, heights[size]);
                if (!c.node->HasMember("children"))
                    continue;
                for (const rapidjson::Value& child : (*c.node)["children"].GetArray())
                    if (child.HasMember("rect"))
                    {
                        const std::vector<std::string> problems = TextProblems(child, Place(child, screen));
                        EXPECT_TRUE(problems.empty()) << c.name << " on " << shape.name << ", size " << size << ":\n  "
                                                      << ::testing::PrintToString(problems);
                    }
            }
}

// The rows, cards and windows the menus and the battle's HUD copy, at their own size (a HUD
// canvas at the size its scaler gives a 4:3 and a 19.5:9 screen): each text inside its panel
// and clear of the others. The unit list's card drew its ship's name over its type.
TEST(InterfacePrefabs, EveryTextStaysInsideItsPanelAndOffTheOthers)
{
    std::vector<fs::path> files;
    for (const char* folder : {"menus", "hud"})
        for (const fs::directory_entry& entry : fs::directory_iterator(kContent / "prefabs" / folder))
            if (entry.path().extension() == ".json")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 20u);
    for (const fs::path& file : files)
    {
        rapidjson::Document document;
        ASSERT_FALSE(document.Parse(ReadWholeFile(file).c_str()).HasParseError()) << file;
        for (const rapidjson::Value& root : document["objects"].GetArray())
        {
            if (!root.HasMember("rect"))
                continue;
            std::vector<CanvasRect> rects;
            if (const rapidjson::Value* scaler = ScriptComponent(root, "QuellinEngine.UI.CanvasScaler"))
            {
                const auto [referenceX, referenceY] = Pair((*scaler)["fields"], "m_ReferenceResolution", 0);
                const double match = (*scaler)["fields"].HasMember("m_WidthHeightMatch")
                                         ? (*scaler)["fields"]["m_WidthHeightMatch"].GetDouble()
                                         : 0.0;
                for (const auto& [width, height] : {std::pair<double, double>(640, 480), {2436, 1125}})
                {
                    const double scale =
                        std::exp((1 - match) * std::log(width / referenceX) + match * std::log(height / referenceY));
                    rects.push_back({0, 0, width / scale, height / scale});
                }
            }
            else
            {
                const auto [width, height] = Pair(root["rect"], "sizeDelta", 0);
                rects.push_back({0, 0, width, height});
            }
            for (const CanvasRect& rect : rects)
            {
                const std::vector<std::string> problems = TextProblems(root, rect);
                EXPECT_TRUE(problems.empty()) << file.filename().string() << " at " << rect.x1 << " x " << rect.y1
                                              << ":\n  " << ::testing::PrintToString(problems);
            }
        }
    }
}

namespace
{
const rapidjson::Value* FindByPath(const rapidjson::Value& node, const std::string& path, const std::string& here)
{
    const std::string mine = here + "/" + node["name"].GetString();
    if (mine == path)
        return &node;
    if (path.compare(0, mine.size() + 1, mine + "/") != 0 || !node.HasMember("children"))
        return nullptr;
    for (const rapidjson::Value& child : node["children"].GetArray())
        if (const rapidjson::Value* found = FindByPath(child, path, mine))
            return found;
    return nullptr;
}
} // namespace

// The campaign map's help window: its pages, stacked in the list at their rows' height, are
// taller than the window, so the list scrolls inside a clipped view that leaves the window's title
// and Close button clear (the pages ran past the window, Close drawn over the fifth).
TEST(CampaignHelpWindow, ItsPagesScrollInAViewInsideTheWindowClearOfTitleAndClose)
{
    rapidjson::Document scene, entry;
    ASSERT_FALSE(scene.Parse(ReadWholeFile(kContent / "scenes" / "Campaign.json").c_str()).HasParseError());
    ASSERT_FALSE(
        entry.Parse(ReadWholeFile(kContent / "prefabs" / "campaign" / "HelpEntry.json").c_str()).HasParseError());
    const rapidjson::Value* layout = ScriptComponent(entry["objects"][0], "QuellinEngine.UI.LayoutElement");
    ASSERT_NE(layout, nullptr);
    const double rowHeight = (*layout)["fields"]["m_PreferredHeight"].GetDouble();
    const rapidjson::Value* screen = nullptr;
    for (const rapidjson::Value& object : scene["objects"].GetArray())
        if (std::string(object["name"].GetString()) == "Screen")
            screen = &object;
    ASSERT_NE(screen, nullptr);
    const rapidjson::Value* controller = ScriptComponent(*screen, "Game.MainSceneController");
    ASSERT_NE(controller, nullptr);
    const std::string listRef = (*controller)["fields"]["helpListRoot"].GetString();
    const size_t pages = (*controller)["fields"]["helpPageIllustration"].Size();
    const std::string listPath = listRef.substr(listRef.find(':') + 1);
    const rapidjson::Value* list = FindByPath(*screen, listPath, "");
    const rapidjson::Value* window = FindByPath(*screen, "/Screen/Help", "");
    ASSERT_NE(list, nullptr) << listPath;
    ASSERT_NE(window, nullptr);
    const rapidjson::Value* group = ScriptComponent(*list, "QuellinEngine.UI.VerticalLayoutGroup");
    ASSERT_NE(group, nullptr);
    const double stacked = pages * rowHeight + (pages - 1) * (*group)["fields"]["m_Spacing"].GetDouble();

    // The window as placed on the screen's reference canvas; the view is the list's parent.
    const CanvasRect canvas{0, 0, 960, 540};
    const CanvasRect windowRect = Place(*window, canvas);
    const rapidjson::Value* view = nullptr;
    CanvasRect viewRect{};
    for (const rapidjson::Value& child : (*window)["children"].GetArray())
        if (child.HasMember("children"))
            for (const rapidjson::Value& inner : child["children"].GetArray())
                if (&inner == list)
                {
                    view = &child;
                    viewRect = Place(child, windowRect);
                }
    ASSERT_NE(view, nullptr) << "the list sits in a view of the window";
    EXPECT_GT(stacked, viewRect.y1 - viewRect.y0) << "the pages need scrolling";
    const rapidjson::Value* scroll = ScriptComponent(*view, "QuellinEngine.UI.ScrollRect");
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE((*scroll)["fields"]["m_Vertical"].GetBool());
    EXPECT_EQ(std::string((*scroll)["fields"]["m_Content"].GetString()), listRef + "#RectTransform");
    EXPECT_NE(ScriptComponent(*view, "QuellinEngine.UI.RectMask2D"), nullptr) << "the view clips the pages";
    const rapidjson::Value* fitter = ScriptComponent(*list, "QuellinEngine.UI.ContentSizeFitter");
    ASSERT_NE(fitter, nullptr) << "the list grows with its pages";
    EXPECT_EQ((*fitter)["fields"]["m_VerticalFit"].GetInt(), 2);
    EXPECT_GE(viewRect.x0, windowRect.x0);
    EXPECT_LE(viewRect.x1, windowRect.x1);
    EXPECT_GE(viewRect.y0, windowRect.y0);
    EXPECT_LE(viewRect.y1, windowRect.y1);
    for (const rapidjson::Value& child : (*window)["children"].GetArray())
    {
        if (&child == view)
            continue;
        const CanvasRect r = Place(child, windowRect);
        const bool apart = r.y1 <= viewRect.y0 || r.y0 >= viewRect.y1 || r.x1 <= viewRect.x0 || r.x0 >= viewRect.x1;
        EXPECT_TRUE(apart) << child["name"].GetString() << " over the pages";
    }
}

// Each help page's title term (campaign_help_NN_title, NN the page's picture) names its subject in
// the English terms; the entries were all titled by number ("Help 1" ... "Help 10").
TEST(CampaignHelpWindow, EveryPageHasATitleOfItsOwn)
{
    const std::string terms = ReadWholeFile(kContent / "loc" / "English" / "campaign.csv");
    std::set<std::string> seen;
    for (int page = 0; page < 10; ++page)
    {
        char key[40];
        std::snprintf(key, sizeof key, "campaign_help_%02d_title,", page);
        const size_t at = terms.find(std::string("\n") + key);
        ASSERT_NE(at, std::string::npos) << key;
        const size_t from = at + 1 + std::strlen(key);
        const std::string title = terms.substr(from, terms.find('\n', from) - from);
        SCOPED_TRACE(key + title);
        EXPECT_FALSE(title.empty());
        EXPECT_NE(title.rfind("Help ", 0), 0u) << "a numbered placeholder";
        EXPECT_TRUE(seen.insert(title).second) << "the same title as another page";
    }
}
