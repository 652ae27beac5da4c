#include "ScriptAPI/Sprites/DataUtility.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace Sprites
{
Vector4 DataUtility::GetInnerUV(Ref<Sprite> sprite)
{
    Vector4 value;
    SCRIPT_ICALL("QuellinEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(QuellinEngine.Sprite,"
                 "QuellinEngine.Vector4&)",
                 void(Sprite*, Vector4*))
    (sprite.get(), &value);
    return value;
}
Vector4 DataUtility::GetOuterUV(Ref<Sprite> sprite)
{
    Vector4 value;
    SCRIPT_ICALL("QuellinEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(QuellinEngine.Sprite,"
                 "QuellinEngine.Vector4&)",
                 void(Sprite*, Vector4*))
    (sprite.get(), &value);
    return value;
}
Vector4 DataUtility::GetPadding(Ref<Sprite> sprite)
{
    Vector4 value;
    SCRIPT_ICALL("QuellinEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(QuellinEngine.Sprite,"
                 "QuellinEngine.Vector4&)",
                 void(Sprite*, Vector4*))
    (sprite.get(), &value);
    return value;
}
Vector2 DataUtility::GetMinSize(Ref<Sprite> sprite)
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.Sprites.DataUtility::Internal_GetMinSize(QuellinEngine.Sprite,QuellinEngine.Vector2&)",
                 void(Sprite*, Vector2*))
    (sprite.get(), &value);
    return value;
}
} // namespace Sprites
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Sprites::DataUtility, "QuellinEngine.Sprites", SCRIPT_METHOD(GetInnerUV),
               SCRIPT_METHOD(GetOuterUV), SCRIPT_METHOD(GetPadding), SCRIPT_METHOD(GetMinSize));
