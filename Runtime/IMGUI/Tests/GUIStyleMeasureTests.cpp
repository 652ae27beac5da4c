// What a style measures for contents without text (no text module in this program): images in
// each image position, constraints, fixed sizes and padding.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

namespace
{
class GUIStyleMeasure : public ::testing::Test
{
protected:
    GUIStyleMeasure()
    {
        void* memory = LabeledNew(sizeof(Texture2D), kMemBaseObject, 16, __FILE__, __LINE__);
        image = new (memory) Texture2D(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(image);
        image->ResetToDefaults();
        EXPECT_TRUE(image->InitTexture(64, 32, kTexFormatRGBA32, 0u, 1, -1, 0));
        style.GetOffset(GUIStyle::kPadding) = RectOffset(3, 5, 2, 4);
    }
    ~GUIStyleMeasure() override { Object::Destroy(image); }

    Texture2D* image;
    GUIStyle style;
};

struct SizeCase
{
    const char* name;
    int imagePosition;
    float maxWidth, maxHeight;
    float width, height; // the answer, padding included
};

TEST_F(GUIStyleMeasure, ImageSizesByPositionAndConstraint)
{
    const GUIContent content(u"", u"", image->GetInstanceID());
    const SizeCase cases[] = {
        {"left of text, free", 0, 0, 0, 64 + 8, 32 + 6},
        {"above text, free", 1, 0, 0, 64 + 8, 32 + 6},
        {"image only", 2, 0, 0, 64 + 8, 32 + 6},
        {"text only: no image", 3, 0, 0, 0 + 8, 0 + 6},
        {"left, height-limited to 16", 0, 0, 16, 32 + 8, 16 + 6},
        {"left, width-limited to 32", 0, 32, 0, 32 + 8, 16 + 6},
        {"above, width-limited to 16", 1, 16, 0, 16 + 8, 8 + 6},
        {"above, height-limited to 8", 1, 0, 8, 16 + 8, 8 + 6},
    };
    for (const SizeCase& c : cases)
    {
        style.m_ImagePosition = c.imagePosition;
        const Vector2f size = style.CalcSizeWithConstraints(content, c.maxWidth, c.maxHeight);
        EXPECT_EQ(size.x, c.width) << c.name;
        EXPECT_EQ(size.y, c.height) << c.name;
    }
}

TEST_F(GUIStyleMeasure, FixedSizesPaddingAndTheEmptyContent)
{
    // Empty content: the padding around one line (no font here: a line of 0).
    EXPECT_EQ(style.CalcSize(GUIContent()).x, 8.0f);
    EXPECT_EQ(style.CalcSize(GUIContent()).y, 6.0f);
    EXPECT_EQ(style.GetLineHeight(), 0.0f);
    // Both fixed sizes answer as they are; one fixed size replaces only its own side.
    style.m_FixedWidth = 100;
    const GUIContent content(u"", u"", image->GetInstanceID());
    EXPECT_EQ(style.CalcSize(content).x, 100.0f);
    EXPECT_EQ(style.CalcSize(content).y, 38.0f);
    style.m_FixedHeight = 50;
    EXPECT_EQ(style.CalcSize(content).y, 50.0f);
    EXPECT_EQ(style.CalcHeight(content, 10), 50.0f);
    style.m_FixedHeight = 0;
    EXPECT_EQ(style.CalcHeight(content, 10), 38.0f);
    // Without a text module nothing is measured for min and max widths, except a fixed width.
    float minWidth = -1, maxWidth = -1;
    style.CalcMinMaxWidth(content, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 100.0f);
    EXPECT_EQ(maxWidth, 100.0f);
    style.m_FixedWidth = 0;
    style.CalcMinMaxWidth(content, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 0.0f);
    EXPECT_EQ(maxWidth, 0.0f);
}
} // namespace
