// The script skin's name table, its current skin and error style, named-style conversion and the
// skin's settings, through the script classes and the GUI's internal calls.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyleState.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUISettings.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace
{
using QuellinEngine::GUISettings;
using QuellinEngine::GUISkin;
using QuellinEngine::GUIStyle;
using scriptrt::Ref;

Ref<GUIStyle> Named(const char* name)
{
    Ref<GUIStyle> style = GUIStyle::New();
    style->set_name(System::String::FromUTF8(name));
    return style;
}

// Each test leaves no current skin behind.
class GUISkinTable : public testing::Test
{
protected:
    void SetUp() override
    {
        skin = QuellinEngine::ScriptableObject::CreateInstance<GUISkin>();
        ASSERT_NE(skin.object(), nullptr);
        skin->set_name("Deck"_s);
    }
    void TearDown() override
    {
        GUISkin::S().current = Ref<GUISkin>();
        SetGUIDefaultFont(0);
    }
    Ref<GUISkin> skin;
};

TEST_F(GUISkinTable, ANewSkinHasOneEmptyCustomSlotAndEveryBuiltinStyle)
{
    Ref<GUISkin::StyleArray> custom = skin->get_customStyles();
    ASSERT_NE(custom.object(), nullptr);
    ASSERT_EQ(custom->get_Length(), 1);
    EXPECT_EQ((*custom)[0].object(), nullptr);
    // The empty slot is skipped; the built-in styles were made by the first build.
    ASSERT_NE(skin->get_textField().object(), nullptr);
    EXPECT_EQ(skin->FindStyle("TEXTFIELD"_s).object(), skin->get_textField().object());
    EXPECT_EQ(skin->get_textField()->get_name()->ToUTF8(), "textField");
    EXPECT_EQ(skin->FindStyle(""_s).object(), nullptr);
    ASSERT_NE(skin->get_settings().object(), nullptr);
}

TEST_F(GUISkinTable, CustomStylesInArrayOrderHideEarlierOnesAndBuiltinsInLookupsOnly)
{
    Ref<GUIStyle> builtinButton = skin->get_button();
    Ref<GUIStyle> first = Named("Heading"), later = Named("HEADING"), button = Named("Button");
    Ref<GUISkin::StyleArray> custom = GUISkin::StyleArray::New(4);
    (*custom)[0] = first;
    (*custom)[2] = later;
    (*custom)[3] = button;
    skin->set_customStyles(custom);
    struct Case
    {
        const char* name;
        GUIStyle* found;
    } cases[] = {
        {"heading", later.get()},
        {"Heading", later.get()},
        {"button", button.get()},
        {"BUTTON", button.get()},
        {"toggle", skin->get_toggle().get()},
        {"verticalscrollbarupbutton", skin->get_verticalScrollbarUpButton().get()},
        {"rudder", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skin->FindStyle(System::String::FromUTF8(c.name)).get(), c.found) << c.name;
    // The property keeps the built-in style, still under its fixed name.
    EXPECT_EQ(skin->get_button().get(), builtinButton.get());
    EXPECT_EQ(builtinButton->get_name()->ToUTF8(), "button");
    // Enumerating gives the table's styles: twenty names, the custom button in the built-in's
    // place, and "heading" once.
    Ref<System::Collections::IEnumerator> styles = skin->GetEnumerator();
    int32_t count = 0;
    bool sawBuiltinButton = false, sawFirst = false;
    while (styles->MoveNext())
    {
        ++count;
        System::Object* style = styles->get_Current().object();
        sawBuiltinButton |= style == builtinButton.object();
        sawFirst |= style == first.object();
    }
    EXPECT_EQ(count, 21);
    EXPECT_FALSE(sawBuiltinButton);
    EXPECT_FALSE(sawFirst);
}

TEST_F(GUISkinTable, EverySetterRebuildsTheTable)
{
    Ref<GUIStyle> box = Named("crate");
    skin->set_box(box);
    EXPECT_EQ(skin->FindStyle("box"_s).get(), box.get());
    EXPECT_EQ(box->get_name()->ToUTF8(), "box"); // renamed to its slot
    EXPECT_EQ(skin->FindStyle("crate"_s).object(), nullptr);
    // A null built-in style is replaced by a new one at the rebuild.
    skin->set_window(Ref<GUIStyle>());
    ASSERT_NE(skin->get_window().object(), nullptr);
    EXPECT_EQ(skin->FindStyle("Window"_s).get(), skin->get_window().get());
    // A null array is said once per build, and the built-in styles are still found.
    LogRecorder log;
    skin->set_customStyles(Ref<GUISkin::StyleArray>());
    EXPECT_EQ(log.Count(kLogTypeLog, "custom style array is null"), 1u);
    EXPECT_EQ(skin->FindStyle("label"_s).get(), skin->get_label().get());
}

TEST_F(GUISkinTable, AMissingStyleWarnsAndGivesTheRedErrorStyle)
{
    LogRecorder log;
    Ref<GUIStyle> missing = skin->GetStyle("rudder"_s);
    EXPECT_EQ(missing.get(), GUISkin::get_error().get());
    EXPECT_EQ(log.Count(kLogTypeWarning, "Unable to find style 'rudder' in skin 'Deck'"), 1u);
    EXPECT_TRUE(missing->get_stretchHeight());
    const auto& red = static_cast<::GUIStyleState*>(missing->get_normal()->GetNativePointer())->m_TextColor;
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(red.b, 0.0f);
    EXPECT_EQ(red.a, 1.0f);
}

TEST_F(GUISkinTable, ADestroyedSkinFindsNothingAndSaysSo)
{
    QuellinEngine::Object::DestroyImmediate(skin);
    LogRecorder log;
    EXPECT_EQ(skin->FindStyle("box"_s).object(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "has been destroyed"), 1u);
    // A destroyed current skin counts as none for named styles.
    skin->MakeCurrent();
    EXPECT_EQ(GUIStyle::op_Implicit("box"_s).get(), GUISkin::get_error().get());
    EXPECT_EQ(log.Count(kLogTypeError, "no current GUI skin"), 1u);
}

TEST_F(GUISkinTable, NamedStylesGoThroughTheCurrentSkin)
{
    {
        // No current skin: an error and the error style.
        LogRecorder log;
        EXPECT_EQ(GUIStyle::op_Implicit("box"_s).get(), GUISkin::get_error().get());
        EXPECT_EQ(log.Count(kLogTypeError, "no current GUI skin"), 1u);
    }
    skin->MakeCurrent();
    EXPECT_EQ(GUISkin::get_current().get(), skin.get());
    EXPECT_EQ(GUIStyle::op_Implicit("Box"_s).get(), skin->get_box().get());
    LogRecorder log;
    EXPECT_EQ(GUIStyle::op_Implicit("rudder"_s).get(), GUISkin::get_error().get());
    EXPECT_EQ(log.Count(kLogTypeWarning, "Unable to find style 'rudder' in skin 'Deck'"), 1u);
}

TEST_F(GUISkinTable, TheGUISkinSetterMakesTheSkinCurrentAndNullMeansTheDefault)
{
    QuellinEngine::GUI::DoSetSkin(skin);
    EXPECT_EQ(GUISkin::get_current().get(), skin.get());
    QuellinEngine::GUI::DoSetSkin(Ref<GUISkin>());
    ASSERT_NE(GUISkin::get_current().object(), nullptr);
    EXPECT_NE(GUISkin::get_current().get(), skin.get());
    EXPECT_EQ(GUISkin::get_current().get(), QuellinEngine::GUI::S().s_Skin.get());
}

TEST_F(GUISkinTable, TheFontReachesTheStylesOnlyFromTheCurrentSkin)
{
    // A skin that is not current leaves the styles' default font alone.
    SetGUIDefaultFont(4242);
    skin->set_font(Ref<QuellinEngine::Font>());
    EXPECT_EQ(GetGUIDefaultFontOverride(), 4242);
    // Made current, its font (none: the engine's own) becomes the default, and so on each set.
    skin->MakeCurrent();
    EXPECT_EQ(GetGUIDefaultFontOverride(), 0);
    SetGUIDefaultFont(4242);
    skin->set_font(Ref<QuellinEngine::Font>());
    EXPECT_EQ(GetGUIDefaultFontOverride(), 0);
}

TEST(GUIStyleScript, BackgroundsAndTheFontAreReadBackAsSet)
{
    Ref<GUIStyle> style = GUIStyle::New();
    Ref<QuellinEngine::Texture2D> texture = QuellinEngine::Texture2D::New(4, 4);
    Ref<QuellinEngine::GUIStyleState> hover = style->get_hover();
    EXPECT_EQ(hover->get_background().object(), nullptr) << "a new state has none";
    hover->set_background(texture);
    EXPECT_EQ(hover->get_background().object(), texture.object());
    EXPECT_EQ(hover->GetBackgroundInternalFromDeserialization().object(), texture.object());
    EXPECT_EQ(style->get_normal()->get_background().object(), nullptr) << "only the state set holds it";
    hover->set_background(Ref<QuellinEngine::Texture2D>());
    EXPECT_EQ(hover->get_background().object(), nullptr);

    style->set_font(Ref<QuellinEngine::Font>());
    EXPECT_EQ(style->get_font().object(), nullptr);
    EXPECT_EQ(style->GetFontInternalDuringLoadingThread().object(), nullptr);
}

TEST(GUISettingsScript, DefaultsAndTheFlashSpeed)
{
    Ref<GUISettings> settings = GUISettings::New();
    EXPECT_TRUE(settings->get_doubleClickSelectsWord());
    EXPECT_TRUE(settings->get_tripleClickSelectsLine());
    EXPECT_EQ(settings->get_cursorColor(), QuellinEngine::Color(1, 1, 1, 1));
    EXPECT_EQ(settings->get_selectionColor(), QuellinEngine::Color(0.5f, 0.5f, 1, 1));
    // A negative speed asks the platform (2 seconds a blink); 0 keeps the cursor shown.
    struct Case
    {
        float stored, read;
    } cases[] = {{-1, 2}, {-0.25f, 2}, {0, 0}, {0.5f, 0.5f}, {3, 3}};
    for (const Case& c : cases)
    {
        settings->m_CursorFlashSpeed = c.stored;
        EXPECT_EQ(settings->get_cursorFlashSpeed(), c.read) << c.stored;
    }
}
} // namespace
