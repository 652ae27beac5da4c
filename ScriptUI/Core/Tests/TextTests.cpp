// Text, TextFontSettings and FontRebuildTracker: the text and font setters and what they mark, the
// loaded-size clamps, pixels per unit, anchor pivots, mesh population from the generator (the last
// four vertices left out, the rounding offset), the tracker's subscription and the atlas rebuilds
// during population, from another text and during the graphic stages.
#include <functional>
#include <string_view>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/TextTestFonts.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptUI/Core/CanvasRebuildRegistry.h"
#include "ScriptUI/Core/Tests/GraphicTestHelpers.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace UITests
{
namespace Q = QuellinEngine;
using UIText = Q::UI::Text;
using UIFontSettings = Q::UI::TextFontSettings;
using Tracker = Q::UI::FontRebuildTracker;

// A text that counts its geometry uploads and can raise its font's atlas rebuild while it lays out.
class CountingText : public UIText
{
    SCRIPT_CLASS(CountingText, UIText);

public:
    void ctor() { UIText::ctor(); }
    Ref<System::String> get_text() override
    {
        if (rebuildFontWhileReading)
            Tracker::RebuildTextsOfFont(get_font());
        return UIText::get_text();
    }
    void UploadGeometry() override
    {
        ++uploads;
        UIText::UploadGeometry();
    }
    bool rebuildFontWhileReading;
    int32_t uploads;
};

// A graphic that raises a font's atlas rebuild from inside the graphic stage.
class RebuildingGraphic : public Q::UI::Graphic
{
    SCRIPT_CLASS(RebuildingGraphic, Q::UI::Graphic);

public:
    void ctor() { Graphic::ctor(); }
    void Rebuild(Q::UI::CanvasRebuildStage stage) override
    {
        if (font.object() != nullptr)
            Tracker::RebuildTextsOfFont(font);
        Graphic::Rebuild(stage);
    }
    Ref<Q::Font> font;
};

namespace
{
int g_LayoutMarks = 0;

class TextWorld : public GraphicWorldTest
{
protected:
    void SetUp() override
    {
        GraphicWorldTest::SetUp();
        made = MakeTextTestFont("Sans");
        if (made.font == nullptr)
            GTEST_SKIP() << "Liberation Sans is not installed (scripts/install-deps)";
        font = scriptrt::Cast<Q::Font>(
            Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(made.font))));
        canvas = MakeCanvas();
    }
    void TearDown() override
    {
        ClearScene();
        if (made.font != nullptr)
            DestroyObjectChecked(made.font, true);
        if (made.texture != nullptr)
            DestroyObjectChecked(made.texture, true);
        GraphicWorldTest::TearDown();
    }
    template<class T = UIText>
    Ref<T> MakeText(const char* name, const char* s, float w = 200, float h = 50)
    {
        Ref<T> text = Add<T>(name, canvas->get_transform(), w, h);
        text->set_font(font);
        text->set_text(System::String::FromUTF8(s));
        return text;
    }
    Ref<Q::Events::EventAction> CountLayoutMarks()
    {
        g_LayoutMarks = 0;
        return scriptrt::Lambda([] { ++g_LayoutMarks; });
    }

    TextTestFont made;
    Ref<Q::Font> font;
    Ref<Q::Canvas> canvas;
};

class Text : public TextWorld
{
};
class TextFontSettings : public TextWorld
{
};
class FontRebuildTracker : public TextWorld
{
};

TEST_F(Text, SettingTheTextMarksGeometryAndLayoutOnlyOnChange)
{
    Ref<UIText> text = Add<UIText>("Label", canvas->get_transform());
    ASSERT_NE(text->get_text().object(), nullptr) << "never null";
    EXPECT_EQ(text->get_text()->get_Length(), 0);
    text->AddLayoutDirtyListener(CountLayoutMarks());
    Pass();
    text->set_text(nullptr);
    text->set_text(""_s);
    EXPECT_FALSE(text->get_geometryDirty()) << "already empty: nothing";
    text->set_text("Ahoy"_s);
    EXPECT_TRUE(text->get_geometryDirty());
    EXPECT_EQ(g_LayoutMarks, 1);
    Pass();
    text->set_text("Ahoy"_s);
    EXPECT_FALSE(text->get_geometryDirty()) << "the same string";
    text->set_text(nullptr);
    EXPECT_TRUE(text->get_geometryDirty()) << "clearing marks the vertices";
    EXPECT_EQ(g_LayoutMarks, 1) << "but not the layout";
    EXPECT_EQ(text->get_text()->get_Length(), 0);
}

TEST_F(Text, FontPropertiesMarkLayoutExceptGlyphBounds)
{
    Ref<UIText> text = MakeText("Label", "Fleet");
    text->AddLayoutDirtyListener(CountLayoutMarks());
    struct Case
    {
        const char* name;
        std::function<void()> set;
        bool layout;
    };
    const Case cases[] = {
        {"richText", [&] { text->set_richText(false); }, true},
        {"autoSize", [&] { text->set_autoSize(true); }, true},
        {"autoSizeMin", [&] { text->set_autoSizeMin(12); }, true},
        {"autoSizeMax", [&] { text->set_autoSizeMax(30); }, true},
        {"alignment", [&] { text->set_alignment(Q::TextAnchor::LowerRight); }, true},
        {"fontSize", [&] { text->set_fontSize(20); }, true},
        {"horizontalOverflowMode", [&] { text->set_horizontalOverflowMode(Q::HorizontalWrapMode::Overflow); }, true},
        {"verticalOverflowMode", [&] { text->set_verticalOverflowMode(Q::VerticalWrapMode::Overflow); }, true},
        {"lineSpacing", [&] { text->set_lineSpacing(1.5f); }, true},
        {"fontStyle", [&] { text->set_fontStyle(Q::FontStyle::Bold); }, true},
        {"anchorToGlyphBounds", [&] { text->set_anchorToGlyphBounds(true); }, false},
    };
    for (const Case& c : cases)
    {
        Pass();
        g_LayoutMarks = 0;
        c.set();
        EXPECT_TRUE(text->get_geometryDirty()) << c.name;
        EXPECT_EQ(g_LayoutMarks, c.layout ? 1 : 0) << c.name;
        Pass();
        c.set();
        EXPECT_FALSE(text->get_geometryDirty()) << "the same value again: " << c.name;
    }
}

TEST_F(Text, PixelsPerUnitAnchorPivotsAndSettings)
{
    Ref<UIText> loose = Add<UIText>("Loose", nullptr);
    EXPECT_EQ(loose->get_pixelsPerUnit(), 1.0f) << "no canvas";
    Ref<UIText> text = MakeText("Label", "Fleet");
    canvas->set_scaleFactor(2);
    EXPECT_EQ(text->get_pixelsPerUnit(), 2.0f) << "a dynamic font: the canvas scale";
    Q::TextGenerationSettings s = text->BuildLayoutSettings(Q::Vector2(120, 40));
    EXPECT_EQ(s.fontSize, 14);
    EXPECT_EQ(s.resizeTextMinSize, 10);
    EXPECT_EQ(s.resizeTextMaxSize, 40);
    EXPECT_EQ(s.scaleFactor, 2.0f);
    EXPECT_EQ(s.generationExtents, Q::Vector2(120, 40));
    EXPECT_FALSE(s.updateBounds);
    EXPECT_FALSE(s.generateOutOfBounds);

    // A bitmap font of 32 pixels shown at 16.
    made.font->GetContents().m_ConvertCase = 0;
    made.font->SetFontSize(32);
    text->set_fontSize(16);
    EXPECT_EQ(text->get_pixelsPerUnit(), 2.0f);
    canvas->set_scaleFactor(3);
    EXPECT_EQ(text->get_pixelsPerUnit(), 2.0f) << "whatever the canvas scale";
    s = text->BuildLayoutSettings(Q::Vector2(0, 0));
    EXPECT_EQ(s.fontSize, 0) << "a bitmap font is not sized by the generator";
    EXPECT_EQ(s.resizeTextMaxSize, 0);
    text->set_fontSize(0);
    EXPECT_EQ(text->get_pixelsPerUnit(), 1.0f);

    struct Case
    {
        int32_t anchor;
        float x, y;
    };
    for (const Case c :
         {Case{0, 0, 1}, Case{1, 0.5f, 1}, Case{2, 1, 1}, Case{3, 0, 0.5f}, Case{4, 0.5f, 0.5f}, Case{5, 1, 0.5f},
          Case{6, 0, 0}, Case{7, 0.5f, 0}, Case{8, 1, 0}, Case{9, 0, 0}, Case{-1, 0, 0}})
        EXPECT_EQ(UIText::AnchorPivot(Q::TextAnchor(c.anchor)), Q::Vector2(c.x, c.y)) << c.anchor;
}

TEST_F(Text, MeshLeavesOutTheLastFourVerticesAndScalesIntoUnits)
{
    canvas->set_scaleFactor(2);
    Ref<UIText> text = MakeText("Label", "Hi");
    Ref<Q::UI::VertexHelper> vh = Q::UI::VertexHelper::New();
    text->OnPopulateMesh(vh);
    Ref<System::Collections::Generic::List<Q::UIVertex>> generated = text->get_displayGenerator()->get_verts();
    ASSERT_GT(generated->get_Count(), 4);
    ASSERT_EQ(vh->get_vertexCount(), generated->get_Count() - 4);
    EXPECT_EQ(vh->get_indexCount(), vh->get_vertexCount() / 4 * 6);
    for (int32_t i = 0; i < vh->get_vertexCount(); ++i)
    {
        Q::UIVertex v;
        vh->ReadVertex(v, i);
        EXPECT_FLOAT_EQ(v.position.x, (*generated)[i].position.x / 2) << "not pixel perfect: scaled only, " << i;
        EXPECT_FLOAT_EQ(v.position.y, (*generated)[i].position.y / 2) << i;
    }
    EXPECT_FALSE(text->get_ignoreAtlasRebuild());

    // Pixel perfect: the first vertex lands on the grid and the rest keep their distance to it.
    static_cast<::UI::Canvas*>(canvas->GetCachedPtr())->SetPixelPerfect(true);
    text->get_rectTransform()->set_anchoredPosition(Q::Vector2(0.3f, 0.2f));
    text->OnPopulateMesh(vh);
    Q::UIVertex first, second;
    vh->ReadVertex(first, 0);
    vh->ReadVertex(second, 1);
    const Q::Vector2 snapped = text->SnapPointToPixels(Q::Vector2(first.position.x, first.position.y));
    EXPECT_NEAR(first.position.x, snapped.x, 1e-4f);
    EXPECT_NEAR(first.position.y, snapped.y, 1e-4f);
    EXPECT_FLOAT_EQ(second.position.y - first.position.y,
                    ((*generated)[1].position.y - (*generated)[0].position.y) / 2);

    text->set_text(""_s);
    text->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_vertexCount(), 0) << "an empty text";
    text->set_text(System::String::FromUTF16(std::u16string_view(u"\xD800 lone \xDC00")));
    text->OnPopulateMesh(vh); // unpaired surrogates: no crash
    text->set_font(nullptr);
    vh->AppendVertex(Q::Vector3(1, 1, 0), Q::Color32(1, 1, 1, 1), Q::Vector2(0, 0));
    const int32_t before = vh->get_vertexCount();
    text->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_vertexCount(), before) << "without a font the helper is left alone";
}

TEST_F(Text, LayoutSizesComeFromTheMeasureGenerator)
{
    Ref<UIText> text = MakeText("Label", "A longer line of text");
    const float width = text->get_preferredWidth();
    EXPECT_GT(width, 50);
    EXPECT_EQ(text->get_minWidth(), 0);
    EXPECT_EQ(text->get_flexibleHeight(), -1);
    canvas->set_scaleFactor(2);
    EXPECT_NEAR(text->get_preferredWidth(), width, 1.0f) << "in units, not pixels";
    text->get_rectTransform()->set_sizeDelta(Q::Vector2(40, 50));
    const float wrapped = text->get_preferredHeight();
    text->get_rectTransform()->set_sizeDelta(Q::Vector2(1000, 50));
    EXPECT_GT(wrapped, text->get_preferredHeight()) << "wrapping at 40 units takes more lines";
}

TEST_F(Text, DestroyedFontDrawsNothingAndLeavesTheTracker)
{
    Ref<UIText> text = MakeText("Label", "Ahoy");
    Pass();
    ASSERT_EQ(Tracker::get_trackedFontCount(), 1);
    DestroyObjectChecked(made.font, true);
    made.font = nullptr;
    Ref<Q::UI::VertexHelper> vh = Q::UI::VertexHelper::New();
    text->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_vertexCount(), 0);
    text->MarkAllDirty();
    Pass();
    EXPECT_EQ(text->get_textureForRendering(), Q::UI::Graphic::get_whiteTexture());
    EXPECT_GE(text->get_preferredWidth(), 0);
    text->set_enabled(false);
    EXPECT_EQ(Tracker::get_trackedFontCount(), 0) << "the destroyed font's entry goes with its last text";
    EXPECT_FALSE(Tracker::get_subscribed());
}

TEST_F(TextFontSettings, ClampsSizesAfterLoad)
{
    struct Case
    {
        int32_t size, min, max;
        int32_t wantSize, wantMin, wantMax;
    };
    for (const Case c : {Case{400, 10, 40, 300, 10, 300}, Case{14, 20, 40, 14, 14, 40}, Case{14, 10, 5, 14, 10, 14},
                         Case{-3, -1, 2, 0, 0, 2}})
    {
        Ref<UIFontSettings> s = UIFontSettings::CreateDefault();
        s->set_fontSize(c.size);
        s->set_autoSizeMin(c.min);
        s->set_autoSizeMax(c.max);
        EXPECT_EQ(s->get_fontSize(), c.size) << "the accessors store as given";
        s->OnAfterDeserialize();
        EXPECT_EQ(s->get_fontSize(), c.wantSize) << c.size;
        EXPECT_EQ(s->get_autoSizeMin(), c.wantMin) << c.size;
        EXPECT_EQ(s->get_autoSizeMax(), c.wantMax) << c.size;
    }
    Ref<UIFontSettings> d = UIFontSettings::CreateDefault();
    EXPECT_EQ(d->get_fontSize(), 14);
    EXPECT_TRUE(d->get_richText());
    EXPECT_EQ(d->get_lineSpacing(), 1.0f);
    EXPECT_EQ(d->get_alignment(), Q::TextAnchor::UpperLeft);
}

TEST_F(FontRebuildTracker, SubscribesWhileItTracksAFont)
{
    ASSERT_EQ(Tracker::get_trackedFontCount(), 0);
    EXPECT_FALSE(Tracker::get_subscribed());
    Ref<UIText> a = MakeText("A", "one");
    Ref<UIText> b = MakeText("B", "two");
    EXPECT_EQ(Tracker::get_trackedFontCount(), 1);
    EXPECT_TRUE(Tracker::get_subscribed());
    a->set_enabled(false);
    EXPECT_TRUE(Tracker::get_subscribed());
    b->set_enabled(false);
    EXPECT_FALSE(Tracker::get_subscribed()) << "the last text gone";
    EXPECT_EQ(Tracker::get_trackedFontCount(), 0);
    b->set_enabled(true);
    EXPECT_TRUE(Tracker::get_subscribed());
    b->set_font(nullptr);
    EXPECT_FALSE(Tracker::get_subscribed()) << "untracked with its old font";
}

TEST_F(FontRebuildTracker, AtlasRebuildsReachTheFontsOtherTexts)
{
    Ref<CountingText> self = MakeText<CountingText>("Self", "abc");
    Ref<UIText> other = MakeText("Other", "xyz");
    Pass();
    // The engine's own rebuild raises the event for every text of the font.
    made.font->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(self->get_geometryDirty());
    EXPECT_TRUE(other->get_geometryDirty());
    Pass();

    // A rebuild during the self text's own population does not feed back into it.
    self->rebuildFontWhileReading = true;
    self->OnPopulateMesh(Q::UI::VertexHelper::New()); // outside the canvas update
    self->rebuildFontWhileReading = false;
    EXPECT_FALSE(self->get_geometryDirty()) << "no feedback";
    EXPECT_TRUE(other->get_geometryDirty()) << "the other text is marked";
    Pass();

    // During the graphic stages the text rebuilds at once.
    Ref<RebuildingGraphic> trigger = Add<RebuildingGraphic>("Trigger", canvas->get_transform());
    trigger->font = font;
    self->uploads = 0;
    Pass();
    EXPECT_GE(self->uploads, 1) << "uploaded from inside the rebuild";
    EXPECT_FALSE(self->get_geometryDirty());

    Q::Object::DestroyImmediate(other);
    Tracker::RebuildTextsOfFont(font); // a destroyed text is passed over
}
} // namespace
} // namespace UITests

SCRIPT_REFLECT(UITests::CountingText, "UITests", SCRIPT_FIELD(rebuildFontWhileReading), SCRIPT_FIELD(uploads));
SCRIPT_REFLECT(UITests::RebuildingGraphic, "UITests", SCRIPT_FIELD(font));
