#include "Tests/RenderScenes/Probes/CanvasQuadProbe.h"

#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Texture.h"
#include "scriptrt/Reflect.h"

namespace Probes
{
using scriptrt::Array;
using scriptrt::Ref;
namespace QE = QuellinEngine;

void CanvasQuadProbe::ctor()
{
    color = QE::Color(1, 1, 1, 1);
    secondColor = QE::Color(1, 1, 1, 1);
}

void CanvasQuadProbe::Update()
{
    ++frames;
    Ref<QE::CanvasRenderer> renderer = GetComponent<QE::CanvasRenderer>();
    if (renderer == nullptr)
        return;
    Ref<QE::RectTransform> rect = GetComponent<QE::RectTransform>();
    const QE::Rect r = rect != nullptr ? rect->get_rect() : QE::Rect(0, 0, 100, 100);
    // A rect that a layout changed since the quad was made gets a new quad over it.
    if (quad == nullptr || !(r == quadRect))
    {
        const bool first = quad == nullptr;
        quadRect = r;
        if (first)
            quad = QE::Mesh::New();
        Ref<Array<QE::Vector3>> positions = Array<QE::Vector3>::New(4);
        Ref<Array<QE::Vector2>> uvs = Array<QE::Vector2>::New(4);
        const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
        (*positions)[0] = QE::Vector3{x0, y0, 0};
        (*positions)[1] = QE::Vector3{x0, y1, 0};
        (*positions)[2] = QE::Vector3{x1, y1, 0};
        (*positions)[3] = QE::Vector3{x1, y0, 0};
        (*uvs)[0] = QE::Vector2{0, 0};
        (*uvs)[1] = QE::Vector2{0, 1};
        (*uvs)[2] = QE::Vector2{1, 1};
        (*uvs)[3] = QE::Vector2{1, 0};
        Ref<Array<int32_t>> triangles = Array<int32_t>::New(6);
        const int32_t order[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < 6; ++i)
            (*triangles)[i] = order[i];
        quad->set_vertices(positions);
        quad->set_uv(uvs);
        quad->set_triangles(triangles);
        renderer->SetMesh(quad);
        if (first)
        {
            Ref<QE::Material> drawn = material != nullptr ? material : QE::Canvas::GetDefaultCanvasMaterial();
            renderer->SetMaterial(drawn, texture);
            if (clip)
                renderer->EnableRectClipping(clipRect);
            renderer->set_cull(cull);
            renderer->SetColor(color);
        }
    }
    if (secondColorFrame > 0 && frames == secondColorFrame)
        renderer->SetColor(secondColor);
}
} // namespace Probes

SCRIPT_REFLECT(Probes::CanvasQuadProbe, "Probes", SCRIPT_FIELD(color), SCRIPT_FIELD(secondColor),
               SCRIPT_FIELD(secondColorFrame), SCRIPT_FIELD(texture), SCRIPT_FIELD(material), SCRIPT_FIELD(clip),
               SCRIPT_FIELD(clipRect), SCRIPT_FIELD(cull), SCRIPT_PRIVATE_FIELD(frames), SCRIPT_PRIVATE_FIELD(quad),
               SCRIPT_PRIVATE_FIELD(quadRect), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update));
