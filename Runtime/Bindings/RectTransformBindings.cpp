// Internal calls of QuellinEngine.RectTransform: the layout values of user-interface transforms.
// Vector2 and Rect travel by address in their script layouts (two floats; x, y, width, height).
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = GetNativeOrRaise<RectTransform>(self).GetRect();
}
void RectTransform_INTERNAL_get_anchorMin(ScriptingObjectPtr self, Vector2f* out)
{
    *out = GetNativeOrRaise<RectTransform>(self).GetAnchorMin();
}
void RectTransform_INTERNAL_set_anchorMin(ScriptingObjectPtr self, const Vector2f* value)
{
    GetNativeOrRaise<RectTransform>(self).SetAnchorMin(*value);
}
void RectTransform_INTERNAL_get_anchorMax(ScriptingObjectPtr self, Vector2f* out)
{
    *out = GetNativeOrRaise<RectTransform>(self).GetAnchorMax();
}
void RectTransform_INTERNAL_set_anchorMax(ScriptingObjectPtr self, const Vector2f* value)
{
    GetNativeOrRaise<RectTransform>(self).SetAnchorMax(*value);
}
void RectTransform_INTERNAL_get_anchoredPosition(ScriptingObjectPtr self, Vector2f* out)
{
    *out = GetNativeOrRaise<RectTransform>(self).GetAnchoredPosition();
}
void RectTransform_INTERNAL_set_anchoredPosition(ScriptingObjectPtr self, const Vector2f* value)
{
    GetNativeOrRaise<RectTransform>(self).SetAnchoredPosition(*value);
}
void RectTransform_INTERNAL_get_sizeDelta(ScriptingObjectPtr self, Vector2f* out)
{
    *out = GetNativeOrRaise<RectTransform>(self).GetSizeDelta();
}
void RectTransform_INTERNAL_set_sizeDelta(ScriptingObjectPtr self, const Vector2f* value)
{
    GetNativeOrRaise<RectTransform>(self).SetSizeDelta(*value);
}
void RectTransform_INTERNAL_get_pivot(ScriptingObjectPtr self, Vector2f* out)
{
    *out = GetNativeOrRaise<RectTransform>(self).GetPivot();
}
void RectTransform_INTERNAL_set_pivot(ScriptingObjectPtr self, const Vector2f* value)
{
    GetNativeOrRaise<RectTransform>(self).SetPivot(*value);
}

#define QUELLIN_RECT_TRANSFORM_CALL(method)                                                     \
    void Register_RectTransform_##method()                                                      \
    {                                                                                           \
        RegisterInternalCall("QuellinEngine.RectTransform::" #method, &RectTransform_##method); \
    }
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_get_rect)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_get_anchorMin)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_set_anchorMin)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_get_anchorMax)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_set_anchorMax)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_get_anchoredPosition)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_set_anchoredPosition)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_get_sizeDelta)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_set_sizeDelta)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_get_pivot)
QUELLIN_RECT_TRANSFORM_CALL(INTERNAL_set_pivot)
#undef QUELLIN_RECT_TRANSFORM_CALL
} // namespace

void RegisterRectTransformInternalCalls()
{
    Register_RectTransform_INTERNAL_get_rect();
    Register_RectTransform_INTERNAL_get_anchorMin();
    Register_RectTransform_INTERNAL_set_anchorMin();
    Register_RectTransform_INTERNAL_get_anchorMax();
    Register_RectTransform_INTERNAL_set_anchorMax();
    Register_RectTransform_INTERNAL_get_anchoredPosition();
    Register_RectTransform_INTERNAL_set_anchoredPosition();
    Register_RectTransform_INTERNAL_get_sizeDelta();
    Register_RectTransform_INTERNAL_set_sizeDelta();
    Register_RectTransform_INTERNAL_get_pivot();
    Register_RectTransform_INTERNAL_set_pivot();
}
