#pragma once
// QuellinEngine.Sprites.DataUtility: the layout values the UI library reads from a sprite to draw
// it sliced: UV rectangles (x min, y min, x max, y max) inside and including the border, the
// padding in pixels and the smallest size the border allows.
//
//     Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
//     Vector2 minimum = Sprites::DataUtility::GetMinSize(sprite);
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector4.h"

namespace QuellinEngine
{
namespace Sprites
{
class DataUtility : public System::Object
{
    SCRIPT_CLASS(DataUtility, System::Object);

public:
    // A null sprite raises NullReferenceException.
    static Vector4 GetInnerUV(Ref<Sprite> sprite);
    static Vector4 GetOuterUV(Ref<Sprite> sprite);
    static Vector4 GetPadding(Ref<Sprite> sprite);
    static Vector2 GetMinSize(Ref<Sprite> sprite);
};
} // namespace Sprites
} // namespace QuellinEngine
