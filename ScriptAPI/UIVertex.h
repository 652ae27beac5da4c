#pragma once
// QuellinEngine.UIVertex: one vertex of UI geometry (60 bytes, the native layout), the element of
// the vertex lists the text generator fills and the canvas renderer's stream members exchange.
//
//     UIVertex v = UIVertex::S().simpleVert;     // normal (0, 0, -1), white, tangent (1, 0, 0, -1)
//     v.position = Vector3(10, 20, 0);
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct UIVertexStatics;

struct UIVertex
{
    SCRIPT_STRUCT(UIVertex);
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    static UIVertexStatics& S();
};

// Set by the static constructor in this order.
struct UIVertexStatics
{
    Color32 s_DefaultColor;
    Vector4 s_DefaultTangent;
    UIVertex simpleVert;
};
} // namespace QuellinEngine
