#include "Game/ScriptAssembly/GuiColumnLayout.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::GuiColumnLayout, "Game.ScriptAssembly", SCRIPT_FIELD(columns),
               SCRIPT_FIELD(cursorY), SCRIPT_FIELD(cursorX), SCRIPT_METHOD_SIG(ctor, void(int32_t)),
               SCRIPT_METHOD(NextRect), SCRIPT_METHOD(NextRectAfter));

namespace Game::ScriptAssembly
{
void GuiColumnLayout::ctor(int32_t count)
{
    columns = List<float>::New();
    for (int32_t i = 0; i < count; ++i)
        columns->Add(0);
}

Rect GuiColumnLayout::NextRect(int32_t column, bool advanceX, bool advanceY, float width, float height)
{
    const Rect r(cursorX + columns->get_Item(column), cursorY, width, height);
    if (advanceX)
        cursorX += width;
    if (advanceY)
        cursorY += height;
    return r;
}

Rect GuiColumnLayout::NextRectAfter(int32_t column, bool advanceX, bool advanceY, float gap, float width, float height)
{
    const Rect r(cursorX + columns->get_Item(column) + gap, cursorY, width, height);
    if (advanceX)
        cursorX += gap + width;
    if (advanceY)
        cursorY += height;
    return r;
}
} // namespace Game::ScriptAssembly
