// QuellinEngine.Font and QuellinEngine.TextGenerator as script code sees them: the font queries,
// the texture-rebuilt event, the generator's one-entry cache, its lazily filled result lists and
// its disposal.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/TextTestFonts.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/TextGenerator.h"
#include "scriptrt/String.h"

using scriptrt::Ref;
using ScriptFont = QuellinEngine::Font;
using QuellinEngine::TextGenerationSettings;
using QuellinEngine::TextGenerator;
using QuellinEngine::UIVertex;
using System::Collections::Generic::List;

namespace
{
class TextScript : public testing::Test
{
protected:
    void SetUp() override
    {
        const TextTestFont made = MakeTextTestFont("Sans");
        if (made.font == nullptr)
            GTEST_SKIP() << "Liberation Sans is not installed (scripts/install-deps)";
        font = made.font;
        texture = made.texture;
        scriptFont = Ref<ScriptFont>(static_cast<ScriptFont*>(WrapperOf(font)));
    }
    void TearDown() override
    {
        if (font != nullptr)
            DestroyObjectChecked(font, true);
        if (texture != nullptr)
            DestroyObjectChecked(texture, true);
    }

    TextGenerationSettings Settings() const
    {
        TextGenerationSettings s{};
        s.font = scriptFont;
        s.color = QuellinEngine::Color(1, 1, 1, 1);
        s.lineSpacing = 1.0f;
        s.richText = true;
        s.scaleFactor = 1.0f;
        s.generationExtents = QuellinEngine::Vector2(300, 100);
        s.pivot = QuellinEngine::Vector2(0.5f, 0.5f);
        return s;
    }

    TextRendering::Font* font = nullptr;
    Texture2D* texture = nullptr;
    Ref<ScriptFont> scriptFont;
};

int s_Heard = 0;
} // namespace

TEST_F(TextScript, FontQueriesReachTheNativeFont)
{
    EXPECT_TRUE(scriptFont->get_dynamic());
    EXPECT_EQ(scriptFont->get_fontSize(), 16);
    EXPECT_TRUE(scriptFont->HasCharacter(u'A'));
    EXPECT_FALSE(scriptFont->HasCharacter(u'\t'));
    EXPECT_EQ(scriptFont->get_material().object(), nullptr);
}

TEST_F(TextScript, TextureRebuiltReachesEverySubscriptionOncePerRebuild)
{
    s_Heard = 0;
    Ref<ScriptFont::TextureRebuilt> handler = scriptrt::Lambda([](Ref<ScriptFont>) { ++s_Heard; });
    ScriptFont::add_textureRebuilt(handler);
    ScriptFont::add_textureRebuilt(handler);
    font->AwakeAfterLoad(kAwakeFromLoadDefault); // rebuilds and raises the event
    EXPECT_EQ(s_Heard, 2);
    ScriptFont::remove_textureRebuilt(handler);
    ScriptFont::remove_textureRebuilt(handler);
    font->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(s_Heard, 2);
}

TEST_F(TextScript, GeneratorCacheIgnoresGenerateOutOfBounds)
{
    Ref<TextGenerator> generator = TextGenerator::New();
    TextGenerationSettings settings = Settings();
    EXPECT_TRUE(generator->Populate("Fleet"_s, settings));
    settings.generateOutOfBounds = true;
    EXPECT_TRUE(generator->Populate("Fleet"_s, settings));
    EXPECT_EQ(generator->GetGenerationCount(), 1);
    EXPECT_EQ(generator->get_characterCount(), 6);
    EXPECT_EQ(generator->get_characterCountVisible(), 5);
    EXPECT_EQ(generator->get_lineCount(), 1);
    EXPECT_EQ(generator->get_verts()->get_Count(), 24);
    generator->Invalidate();
    EXPECT_TRUE(generator->Populate("Fleet"_s, settings));
    EXPECT_EQ(generator->GetGenerationCount(), 2);
    generator->Dispose();
}

TEST_F(TextScript, PreferredWidthThenHeightGenerateTwiceUnlessOverflowing)
{
    struct Case
    {
        QuellinEngine::HorizontalWrapMode mode;
        int32_t generations;
    };
    for (const Case& c :
         {Case{QuellinEngine::HorizontalWrapMode::Wrap, 2}, Case{QuellinEngine::HorizontalWrapMode::Overflow, 1}})
    {
        Ref<TextGenerator> generator = TextGenerator::New();
        TextGenerationSettings settings = Settings();
        settings.horizontalOverflow = c.mode;
        const float width = generator->GetPreferredWidth("Battle stations"_s, settings);
        const float height = generator->GetPreferredHeight("Battle stations"_s, settings);
        EXPECT_GT(width, 50.0f);
        EXPECT_LT(width, 200.0f);
        EXPECT_GT(height, 10.0f);
        EXPECT_EQ(generator->GetGenerationCount(), c.generations);
        generator->Dispose();
    }
}

TEST_F(TextScript, ListsStartWithTheirCapacitiesAndReuseLongEnoughArrays)
{
    Ref<TextGenerator> small = TextGenerator::New(0);
    EXPECT_EQ(small->get_verts()->get_Capacity(), 4);
    EXPECT_EQ(small->get_characters()->get_Capacity(), 1);
    EXPECT_EQ(small->get_lines()->get_Capacity(), 20);

    EXPECT_TRUE(small->Populate("Long enough"_s, Settings()));
    Ref<List<UIVertex>> mine = List<UIVertex>::New(400);
    small->GetVertices(mine);
    EXPECT_EQ(mine->get_Count(), 48);
    EXPECT_EQ(mine->get_Capacity(), 400); // kept: long enough
    Ref<List<UIVertex>> tight = List<UIVertex>::New(2);
    small->GetVertices(tight);
    EXPECT_EQ(tight->get_Count(), 48);
    EXPECT_EQ(tight->get_Capacity(), 48); // replaced by one of exactly the count
    EXPECT_EQ(RaisedBy([&] { small->GetVertices(Ref<List<UIVertex>>()); }),
              "System.ArgumentException: The results list cannot be null");
    small->Dispose();
}

TEST_F(TextScript, DisposedGeneratorsRaiseGetRef)
{
    Ref<TextGenerator> generator = TextGenerator::New();
    generator->Dispose();
    generator->Dispose(); // a second free finds nothing
    EXPECT_EQ(RaisedBy([&] { generator->get_characterCount(); }), "System.NullReferenceException: GetRef");
}

TEST_F(TextScript, MissingFontIsErrorFourWithoutALogLine)
{
    Ref<TextGenerator> generator = TextGenerator::New();
    TextGenerationSettings settings = Settings();
    settings.font = Ref<ScriptFont>();
    LogRecorder log;
    EXPECT_FALSE(generator->PopulateWithErrors("x"_s, settings, Ref<QuellinEngine::Object>()));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(generator->get_characterCount(), 0);
    generator->Dispose();
}
