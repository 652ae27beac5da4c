#pragma once
// The script side of fonts: the notification a font raises after its glyph texture was rebuilt,
// delivered to QuellinEngine.Font.InvokeTextureRebuilt_Internal (installed by the engine start-up
// as the font's rebuilt handler when scripting runs).

namespace TextRendering
{
class Font;
}

// Nothing without a script runtime, without the script method, or when no script object can be
// made for the font.
void RaiseFontTextureRebuiltInScript(TextRendering::Font& font);
