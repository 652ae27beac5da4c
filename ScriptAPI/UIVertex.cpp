#include "ScriptAPI/UIVertex.h"

#include <cstddef>

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
UIVertexStatics& UIVertex::S()
{
    static UIVertexStatics statics = [] {
        UIVertexStatics s;
        s.s_DefaultColor = Color32(255, 255, 255, 255);
        s.s_DefaultTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
        s.simpleVert.position = Vector3(0.0f, 0.0f, 0.0f);
        s.simpleVert.normal = Vector3(0.0f, 0.0f, -1.0f);
        s.simpleVert.color = s.s_DefaultColor;
        s.simpleVert.uv0 = Vector2(0.0f, 0.0f);
        s.simpleVert.uv1 = Vector2(0.0f, 0.0f);
        s.simpleVert.tangent = s.s_DefaultTangent;
        return s;
    }();
    return statics;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::UIVertex, "QuellinEngine", SCRIPT_FIELD(position), SCRIPT_FIELD(normal),
               SCRIPT_FIELD(color), SCRIPT_FIELD(uv0), SCRIPT_FIELD(uv1), SCRIPT_FIELD(tangent),
               SCRIPT_STATIC_FIELD(s_DefaultColor), SCRIPT_STATIC_FIELD(s_DefaultTangent),
               SCRIPT_STATIC_FIELD(simpleVert));
// The native text generator and canvas write these records byte for byte.
static_assert(sizeof(QuellinEngine::UIVertex) == 60, "UIVertex keeps the native layout");
static_assert(offsetof(QuellinEngine::UIVertex, normal) == 12 && offsetof(QuellinEngine::UIVertex, color) == 24 &&
                  offsetof(QuellinEngine::UIVertex, uv0) == 28 && offsetof(QuellinEngine::UIVertex, uv1) == 36 &&
                  offsetof(QuellinEngine::UIVertex, tangent) == 44,
              "UIVertex field offsets");
