#pragma once
// GuiColumnLayout: a cursor handing out rectangles for hand-placed GUI layouts: each rectangle
// starts at the cursor moved by its column's x offset, and the cursor moves on by the rectangle's
// width, height or both, as asked.
//
//     Ref<GuiColumnLayout> layout = GuiColumnLayout::New(2);
//     (*layout->columns)[1] = 120;                          // the second column's offset
//     Rect name = layout->NextRect(0, false, false, 100, 20);
//     Rect value = layout->NextRectAfter(1, false, true, 4, 80, 20);   // then the next row
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class GuiColumnLayout : public System::Object
{
    SCRIPT_CLASS(GuiColumnLayout, System::Object);

public:
    Ref<List<float>> columns;
    float cursorY;
    float cursorX;

    // `count` columns at offset 0.
    void ctor(int32_t count);
    Rect NextRect(int32_t column, bool advanceX, bool advanceY, float width, float height);
    // The same, `gap` further right; advancing x moves by the gap and the width.
    Rect NextRectAfter(int32_t column, bool advanceX, bool advanceY, float gap, float width, float height);
};
} // namespace Game::ScriptAssembly
