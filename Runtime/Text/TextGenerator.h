#pragma once
// TextGenerator: the native side of the script API's text generator. One populate lays a string
// out with a font and the fields of a text-generation settings record (best fit, wrapping,
// truncation, rich text), places it in a rectangle by anchor and pivot, flips it to y-up and
// keeps three result lists: 4 UIVertex per laid-out character, one UICharInfo per cursor
// position (plus the end of the text) and one UILineInfo per line.
//
//     TextGenerator generator;
//     TextGenerationParams params;          // the settings, in call order
//     params.extentsWidth = 200; params.extentsHeight = 50;
//     uint32_t errors;
//     if (TextGenerator::Populate_Internal(generator, u8"Hello", font, params, &errors)) ...
//
// The records are the system-wide layout of laid-out text (the UI canvas consumes UIVertex as is).
// Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

namespace TextRendering
{
class Font;

struct UIVertex
{
    Vector3f position{0, 0, 0};
    Vector3f normal{0, 0, -1};
    ColorRGBA32 color{255, 255, 255, 255};
    Vector2f uv0{0, 0};
    Vector2f uv1{0, 0};
    Vector4f tangent{1, 0, 0, -1};
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is 60 bytes on both sides of the native boundary");

struct UICharInfo
{
    Vector2f cursorPos{0, 0};
    float charWidth = 0.0f;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is 12 bytes");

struct UILineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
    float topY = 0.0f;
};
static_assert(sizeof(UILineInfo) == 12, "UILineInfo is 12 bytes");

enum TextGeneratorError : uint32_t
{
    kTextGeneratorSizeNotSupported = 1,
    kTextGeneratorStyleNotSupported = 2,
    kTextGeneratorNoFont = 4,
};

// The populate parameters after text and font, in call order.
struct TextGenerationParams
{
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0; // 0: the font's own size for a dynamic font
    int32_t style = 0;
    bool richText = true;
    bool bestFit = false;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t minSize = 10;
    int32_t maxSize = 40;
    int32_t verticalOverflow = 0;   // 0 truncate at the height, 1 unlimited
    int32_t horizontalOverflow = 0; // 0 wrap at the width, 1 unlimited
    bool updateBounds = false;
    int32_t anchor = 0; // 0-8: upper, middle, lower rows of left, centre, right
    float extentsWidth = 0.0f;
    float extentsHeight = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class TextGenerator
{
public:
    TextGenerator();

    // Lays `text` (UTF-8) out; the valid flag. No font: error 4, lists untouched.
    static bool Populate_Internal(TextGenerator& generator, const std::string& text, Font* font,
                                  const TextGenerationParams& params, uint32_t* outErrors);

    dynamic_array<UIVertex> vertices;
    dynamic_array<UICharInfo> characters;
    dynamic_array<UILineInfo> lines;
    bool valid = false;
    float extentsWidth = 0.0f;
    float extentsHeight = 0.0f;
    int32_t vertexCount = 0;
    int32_t fontSizeUsed = 0;
};
} // namespace TextRendering
