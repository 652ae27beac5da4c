#pragma once
// The font the text tests of the bindings share: a dynamic font over the installed Liberation
// Sans at 16 pixels with a glyph texture of its own, made the way the content builder makes one.
//
//     TextTestFont made = MakeTextTestFont("Sans");
//     if (made.font == nullptr) GTEST_SKIP() << "Liberation Sans is not installed";

#include "Runtime/Text/Font.h"

class Texture2D;

struct TextTestFont
{
    TextRendering::Font* font = nullptr;
    Texture2D* texture = nullptr;
};

// Both null when Liberation Sans is not installed (scripts/install-deps).
TextTestFont MakeTextTestFont(const char* name);
