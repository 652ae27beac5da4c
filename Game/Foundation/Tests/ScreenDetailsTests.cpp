// TextEntryKeypad, ColorStateHighlighter, HighlightClickRelay and TooltipPanel.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ScreenDetails.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace ScreenDetailsTests
{
using namespace Game;
using namespace QuellinEngine;
using scriptrt::Ref;

std::vector<std::string> g_Calls;

class RecordingHost : public System::Object, public IKeypadPanelHost
{
    SCRIPT_CLASS(RecordingHost, System::Object);

public:
    void HideKeypadPanel() override { g_Calls.push_back(name->ToUTF8() + ".Hide"); }
    Ref<System::String> name;
};

class RecordingChat : public System::Object, public IChatInputSubmitter
{
    SCRIPT_CLASS(RecordingChat, System::Object);

public:
    bool IsChatInputOpen() override { return open; }
    void SubmitChatInput() override { g_Calls.push_back("Chat.Submit"); }
    bool open;
};
} // namespace ScreenDetailsTests
SCRIPT_REFLECT(ScreenDetailsTests::RecordingHost, "Game", SCRIPT_FIELD(name),
               SCRIPT_IMPLEMENTS(Game::IKeypadPanelHost));
SCRIPT_REFLECT(ScreenDetailsTests::RecordingChat, "Game", SCRIPT_FIELD(open),
               SCRIPT_IMPLEMENTS(Game::IChatInputSubmitter));

namespace ScreenDetailsTests
{
namespace
{
class ScreenDetailsTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        g_Calls.clear();
    }
    void TearDown() override
    {
        KeypadServices::S() = {};
        FrameWorld::TearDown();
    }
    Ref<UI::InputField> Field(const char* text)
    {
        Ref<GameObject> object = GameObject::New("Field"_s);
        object->AddComponent<RectTransform>();
        Ref<UI::InputField> field = object->AddComponent<UI::InputField>();
        field->set_text(System::String::FromUTF8(text));
        return field;
    }
    Ref<TextEntryKeypad> Keypad()
    {
        Ref<TextEntryKeypad> keypad = GameObject::New("Keypad"_s)->AddComponent<TextEntryKeypad>();
        keypad->firstLayout = GameObject::New("Letters"_s);
        keypad->secondLayout = GameObject::New("Digits"_s);
        return keypad;
    }
    Ref<Material> NewMaterial() { return Material::New(System::String::FromUTF8("")); }
};
using TextEntryKeypadTest = ScreenDetailsTest;
using ColorStateHighlighterTest = ScreenDetailsTest;
using HighlightClickRelayTest = ScreenDetailsTest;
using TooltipPanelTest = ScreenDetailsTest;
} // namespace

TEST_F(TextEntryKeypadTest, KeysTypeIntoTheTargetField)
{
    struct Case
    {
        const char* before;
        const char* append; // null: Backspace
        const char* after;
    } cases[] = {
        {"", nullptr, ""},
        {"ab", nullptr, "a"},
        {"a", "b", "ab"},
        {"", "7", "7"},
    };
    Ref<TextEntryKeypad> keypad = Keypad();
    for (const Case& c : cases)
    {
        keypad->SetTargetField(Field(c.before));
        if (c.append == nullptr)
            keypad->Backspace();
        else
            keypad->AppendText(System::String::FromUTF8(c.append));
        EXPECT_EQ(keypad->targetField->get_text()->ToUTF8(), c.after) << c.before;
    }
}

TEST_F(TextEntryKeypadTest, ToggleLayoutLeavesExactlyOneActive)
{
    struct Case
    {
        bool first, second;
        bool firstAfter, secondAfter;
    } cases[] = {
        {true, true, true, false},
        {false, false, false, true},
        {true, false, false, true},
        {false, true, true, false},
    };
    Ref<TextEntryKeypad> keypad = Keypad();
    for (const Case& c : cases)
    {
        keypad->firstLayout->SetActive(c.first);
        keypad->secondLayout->SetActive(c.second);
        keypad->ToggleLayout();
        EXPECT_EQ(keypad->firstLayout->get_activeSelf(), c.firstAfter) << c.first << c.second;
        EXPECT_EQ(keypad->secondLayout->get_activeSelf(), c.secondAfter) << c.first << c.second;
    }
}

TEST_F(TextEntryKeypadTest, CloseKeypadHidesTheModesPanelAndSendsAnOpenChat)
{
    struct Case
    {
        int32_t mode;
        bool hosts;
        bool chatOpen;
        std::vector<std::string> calls;
    } cases[] = {
        {PlatformMode::kMenu, true, false, {"Menu.Hide"}},
        {PlatformMode::kBattleRunning, true, false, {"Battle.Hide"}},
        {PlatformMode::kBattleScene, true, true, {"Battle.Hide", "Chat.Submit"}},
        {PlatformMode::kMenu, false, true, {"Chat.Submit"}},
        {PlatformMode::kMenu, false, false, {}},
    };
    for (const Case& c : cases)
    {
        g_Calls.clear();
        KeypadServices::S() = {};
        if (c.hosts)
        {
            Ref<RecordingHost> menu = RecordingHost::New();
            menu->name = "Menu"_s;
            Ref<RecordingHost> battle = RecordingHost::New();
            battle->name = "Battle"_s;
            KeypadServices::S().menuHost = Ref<IKeypadPanelHost>(menu);
            KeypadServices::S().battleHost = Ref<IKeypadPanelHost>(battle);
        }
        Ref<RecordingChat> chat = RecordingChat::New();
        chat->open = c.chatOpen;
        KeypadServices::S().chatInput = Ref<IChatInputSubmitter>(chat);
        PlatformModeHolder::get_Instance()->set_Mode(c.mode);
        TextEntryKeypad::CloseKeypad();
        EXPECT_EQ(g_Calls, c.calls) << c.mode;
    }
    KeypadServices::S() = {};
    TextEntryKeypad::CloseKeypad(); // nobody registered: nothing happens
}

TEST_F(ColorStateHighlighterTest, StatesColourTheMaterialAndOthersChangeNothing)
{
    Ref<GameObject> object = GameObject::New("Buoy"_s);
    object->SetActive(false);
    Ref<ColorStateHighlighter> h = object->AddComponent<ColorStateHighlighter>();
    for (int32_t i = 0; i < 4; ++i)
        (*h->stateColors)[i] = Color(0.25f * float(i), 0, 1, 1);
    h->material = NewMaterial();
    object->SetActive(true); // wakes: layer 26, state 0
    EXPECT_EQ(object->get_layer(), 26);
    EXPECT_EQ(h->state, 0);
    struct Case
    {
        int32_t set;
        int32_t state;
        float red;
    } cases[] = {{3, 3, 0.75f}, {4, 3, 0.75f}, {-1, 3, 0.75f}, {1, 1, 0.25f}};
    for (const Case& c : cases)
    {
        h->SetState(c.set);
        EXPECT_EQ(h->state, c.state) << c.set;
        EXPECT_FLOAT_EQ(h->material->get_color().r, c.red) << c.set;
    }
}

TEST_F(HighlightClickRelayTest, TouchesOnLayer26ReachTheHighlighterInMode1)
{
    struct Case
    {
        int32_t layer;
        int32_t mode;
        int32_t state;
    } cases[] = {{26, 1, 2}, {26, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases)
    {
        Ref<GameObject> object = GameObject::New("Marker"_s);
        object->SetActive(false);
        Ref<ColorStateHighlighter> h = object->AddComponent<ColorStateHighlighter>();
        h->material = NewMaterial();
        object->SetActive(true);
        object->set_layer(c.layer);
        h->mode = c.mode;
        HighlightClickRelay::OnObjectTouched(object->get_transform());
        EXPECT_EQ(h->state, c.state) << c.layer << " " << c.mode;
    }
    Ref<GameObject> bare = GameObject::New("Bare"_s);
    bare->set_layer(26);
    EXPECT_EQ(FoundationTest::RaisedClass([&] { HighlightClickRelay::OnObjectTouched(bare->get_transform()); }),
              "System.NullReferenceException");
}

TEST_F(TooltipPanelTest, ShownNearTheRightEdgeItStaysOnScreenAndFadesAndZoomsIn)
{
    Ref<GameObject> panelObject = GameObject::New("Tooltip"_s);
    panelObject->AddComponent<RectTransform>();
    Ref<TooltipPanel> panel = panelObject->AddComponent<TooltipPanel>();
    Ref<GameObject> labelObject = GameObject::New("Label"_s);
    labelObject->AddComponent<RectTransform>();
    labelObject->AddComponent<CanvasRenderer>();
    labelObject->get_transform()->SetParent(panelObject->get_transform(), false);
    panel->label = labelObject->AddComponent<UI::Text>();
    const float width = float(Screen::get_width());
    const float height = float(Screen::get_height());
    // The label's scale squared is the panel's size: 100 wider than the screen, 25 high.
    labelObject->get_transform()->set_localScale(Vector3(std::sqrt(width + 100), 5, 1));
    Frame(); // starts
    EXPECT_FALSE(TooltipPanel::IsShown());

    TooltipPanel::Show("Frigate"_s);
    EXPECT_TRUE(TooltipPanel::IsShown());
    EXPECT_EQ(panel->label->get_text()->ToUTF8(), "Frigate");
    // The pointer (at the origin in this player) is kept inside the screen: moved left until the
    // right edge meets the screen's, raised by the height, then taken from the screen's centre.
    EXPECT_NEAR(panel->position.x, -100 - width * 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(panel->position.y, 25 - height * 0.5f);

    std::vector<float> scales;
    for (int i = 0; i < 40; ++i)
    {
        Frame();
        scales.push_back(panelObject->get_transform()->get_localScale().x);
    }
    EXPECT_GT(scales.front(), 1.0f);
    EXPECT_LE(scales.front(), 1.5f);
    EXPECT_EQ(scales.back(), 1.0f);
    EXPECT_EQ(panel->currentVisibility, 1.0f);
    EXPECT_EQ(labelObject->GetComponent<CanvasRenderer>()->GetColor().a, 1.0f);

    TooltipPanel::Show(System::String::Empty());
    EXPECT_FALSE(TooltipPanel::IsShown());
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(panel->currentVisibility, 0.0f);
    EXPECT_EQ(panelObject->get_transform()->get_localScale().x, 1.5f);
    EXPECT_EQ(labelObject->GetComponent<CanvasRenderer>()->GetColor().a, 0.0f);

    Object::DestroyImmediate(panelObject);
    EXPECT_FALSE(TooltipPanel::IsShown());
    TooltipPanel::Show("ignored"_s); // no instance: nothing
}
} // namespace ScreenDetailsTests
