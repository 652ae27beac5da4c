#include "ScriptAPI/RectTransform.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{

Rect RectTransform::get_rect()
{
    Rect value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_rect(QuellinEngine.Rect&)", void(RectTransform*, Rect*))
    (this, &value);
    return value;
}

Vector2 RectTransform::get_anchorMin()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_anchorMin(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_anchorMin(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_anchorMin(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

Vector2 RectTransform::get_anchorMax()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_anchorMax(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_anchorMax(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_anchorMax(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

Vector2 RectTransform::get_anchoredPosition()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_anchoredPosition(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_anchoredPosition(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_anchoredPosition(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

Vector2 RectTransform::get_sizeDelta()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_sizeDelta(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_sizeDelta(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_sizeDelta(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

Vector2 RectTransform::get_pivot()
{
    Vector2 value;
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_get_pivot(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
    return value;
}

void RectTransform::set_pivot(Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.RectTransform::INTERNAL_set_pivot(QuellinEngine.Vector2&)",
                 void(RectTransform*, Vector2*))
    (this, &value);
}

} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::RectTransform, "QuellinEngine", SCRIPT_PROPERTY(rect), SCRIPT_PROPERTY(anchorMin),
               SCRIPT_PROPERTY(anchorMax), SCRIPT_PROPERTY(anchoredPosition), SCRIPT_PROPERTY(sizeDelta),
               SCRIPT_PROPERTY(pivot));
