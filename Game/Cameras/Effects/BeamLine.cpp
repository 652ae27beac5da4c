#include "Game/Cameras/Effects/BeamLine.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/HideInInspector.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Shader.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Material;
using QuellinEngine::Mesh;
using QuellinEngine::MeshFilter;
using QuellinEngine::Renderer;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using scriptrt::Array;

namespace BeamNames
{
#define BEAM_NAME(function, text)                                               \
    Ref<System::String> function()                                              \
    {                                                                           \
        static const Ref<System::String> kept = System::String::FromUTF8(text); \
        return kept;                                                            \
    }
BEAM_NAME(LineWidth, "_LineWidth")
BEAM_NAME(LineScale, "_LineScale")
BEAM_NAME(LineSpread, "_LineSpread")
BEAM_NAME(LineShape, "_LineShape")
BEAM_NAME(FovKeyword, "BEAM_LINE_FOV")
BEAM_NAME(FovGlobal, "_BeamCameraFov")
#undef BEAM_NAME
} // namespace BeamNames

namespace
{
template<class T>
Ref<Array<T>> Kept(std::initializer_list<T> values)
{
    Ref<Array<T>> a = Array<T>::New(int64_t(values.size()));
    int64_t i = 0;
    for (const T& v : values)
        (*a)[i++] = v;
    return a;
}

Ref<Material> SharedMaterialOf(QuellinEngine::Component* component)
{
    Ref<Renderer> renderer = component->GetComponent<Renderer>();
    return renderer == nullptr ? nullptr : renderer->get_sharedMaterial();
}

// Start steps shared by both line kinds: an own material instance, then colour and width written
// into it or taken from it, and the line scale.
void TakeOwnMaterial(QuellinEngine::Component* component, bool overrideMaterial, Color& colour, float& width,
                     bool& colorDirty)
{
    Ref<Renderer> renderer = component->GetComponent<Renderer>();
    if (renderer == nullptr)
        return;
    renderer->set_material(renderer->get_material());
    Ref<Material> m = renderer->get_sharedMaterial();
    if (m == nullptr)
        return;
    if (overrideMaterial)
    {
        m->set_color(colour);
        m->SetFloat(BeamNames::LineWidth(), width);
    }
    else
    {
        colour = m->get_color();
        width = m->GetFloat(BeamNames::LineWidth());
    }
    m->SetFloat(BeamNames::LineScale(), BeamLine::LineScale(component->get_transform()));
    colorDirty = false;
}

void PushChanges(QuellinEngine::Component* component, Color colour, float width, bool& colorDirty, bool& widthDirty)
{
    Ref<Material> m = SharedMaterialOf(component);
    if (m == nullptr)
        return;
    Ref<QuellinEngine::Transform> t = component->get_transform();
    if (t->get_hasChanged())
        m->SetFloat(BeamNames::LineScale(), BeamLine::LineScale(t));
    if (colorDirty)
    {
        m->set_color(colour);
        colorDirty = false;
    }
    if (widthDirty)
    {
        m->SetFloat(BeamNames::LineWidth(), width);
        widthDirty = false;
    }
}
} // namespace

// ---- BeamLine ----

void BeamLine::ctor()
{
    endPoint = Vector3{0, 0, 100};
    vertexSpread = 100.0f;
}

Ref<Array<Vector2>> BeamLine::SharedTexCoords()
{
    static const Ref<Array<Vector2>> kept =
        Kept<Vector2>({{1, 1}, {1, 0}, {0.5f, 1}, {0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0, 0}, {0, 1}});
    return kept;
}

Ref<Array<Vector2>> BeamLine::SharedCornerOffsets()
{
    static const Ref<Array<Vector2>> kept =
        Kept<Vector2>({{1, 1}, {1, -1}, {0, 1}, {0, -1}, {0, 1}, {0, -1}, {1, 1}, {1, -1}});
    return kept;
}

Ref<Array<int32_t>> BeamLine::SharedTriangles()
{
    // The start cap (0-3), the body between the inner pairs (2, 3 and 5, 4), the end cap (4-7).
    static const Ref<Array<int32_t>> kept = Kept<int32_t>({0, 1, 2, 2, 1, 3, 2, 3, 5, 5, 3, 4, 5, 4, 7, 7, 4, 6});
    return kept;
}

float BeamLine::LineScale(Ref<QuellinEngine::Transform> transform)
{
    const Vector3 s = transform->get_lossyScale();
    return (s.x + s.y + s.z) / 3.0f;
}

void BeamLine::set_StartPoint(Vector3 value)
{
    startPoint = value;
    UpdateLineVertices(startPoint, endPoint);
}

void BeamLine::set_EndPoint(Vector3 value)
{
    endPoint = value;
    UpdateLineVertices(startPoint, endPoint);
}

void BeamLine::set_LineColor(Color value)
{
    lineColor = value;
    colorDirty = true;
}

void BeamLine::set_LineWidth(float value)
{
    lineWidth = value;
    widthDirty = true;
}

void BeamLine::UpdateLineVertices(Vector3 start, Vector3 end)
{
    Ref<MeshFilter> filter = GetComponent<MeshFilter>();
    Ref<Mesh> mesh = filter == nullptr ? nullptr : filter->get_sharedMesh();
    if (mesh == nullptr)
        return;
    const float w = vertexSpread;
    const Vector3 offsets[4] = {{w, 0, w}, {w, 0, -w}, {-w, 0, -w}, {-w, 0, w}};
    Ref<Array<Vector3>> vertices = Array<Vector3>::New(8);
    Ref<Array<Vector3>> normals = Array<Vector3>::New(8);
    for (int k = 0; k < 4; ++k)
    {
        (*vertices)[k] = start + offsets[k];
        (*vertices)[k + 4] = end + offsets[k];
        (*normals)[k] = end;
        (*normals)[k + 4] = start;
    }
    mesh->set_vertices(vertices);
    mesh->set_normals(normals);
    if (Ref<Material> m = SharedMaterialOf(this); m != nullptr)
    {
        m->SetFloat(BeamNames::LineSpread(), w);
        m->SetFloat(BeamNames::LineShape(), 0.0f);
    }
}

void BeamLine::Start()
{
    const Vector3 startOffsets[4] = {{1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}};
    const Vector3 endOffsets[4] = {{-1, 0, 1}, {-1, 0, -1}, {1, 0, -1}, {1, 0, 1}};
    Ref<Array<Vector3>> vertices = Array<Vector3>::New(8);
    Ref<Array<Vector3>> normals = Array<Vector3>::New(8);
    for (int k = 0; k < 4; ++k)
    {
        (*vertices)[k] = startPoint + startOffsets[k];
        (*vertices)[k + 4] = endPoint;
        (*normals)[k] = endPoint;
        (*normals)[k + 4] = startPoint + endOffsets[k];
    }
    Ref<Mesh> mesh = Mesh::New();
    mesh->set_vertices(vertices);
    mesh->set_normals(normals);
    mesh->set_uv(SharedTexCoords());
    mesh->set_uv2(SharedCornerOffsets());
    mesh->SetTriangles(SharedTriangles(), 0);
    if (Ref<MeshFilter> filter = GetComponent<MeshFilter>(); filter != nullptr)
        filter->set_mesh(mesh);
    TakeOwnMaterial(this, overrideMaterial, lineColor, lineWidth, colorDirty);
    // The start shape puts its unit offsets on the start positions and on the end's normals; the
    // shader takes them off in that shape.
    if (Ref<Material> m = SharedMaterialOf(this); m != nullptr)
        m->SetFloat(BeamNames::LineShape(), 1.0f);
}

void BeamLine::Update()
{
    PushChanges(this, lineColor, lineWidth, colorDirty, widthDirty);
}

// ---- BeamLineStrip ----

void BeamLineStrip::set_LineColor(Color value)
{
    lineColor = value;
    colorDirty = true;
}

void BeamLineStrip::set_LineWidth(float value)
{
    lineWidth = value;
    widthDirty = true;
}

void BeamLineStrip::UpdateLineVertices(Ref<Array<Vector3>> points)
{
    if (points == nullptr || points->get_Length() < 3)
    {
        QuellinEngine::Debug::LogError(
            System::String::FromUTF8("A beam line strip needs at least three points; it keeps its old ones"));
        return;
    }
    linePoints = points;
    const int32_t n = points->get_Length();
    Array<Vector3>& p = *points;
    auto vertices = Array<Vector3>::New(2 * n + 4);
    auto normals = Array<Vector3>::New(2 * n + 4);
    auto tangents = Array<Vector4>::New(2 * n + 4);
    auto uv = Array<Vector2>::New(2 * n + 4);
    auto uv2 = Array<Vector2>::New(2 * n + 4);
    auto triangles = Array<int32_t>::New(6 * n + 6);

    (*vertices)[0] = (*vertices)[1] = p[0];
    for (int32_t i = 0; i < n; ++i)
        (*vertices)[2 * i + 2] = (*vertices)[2 * i + 3] = p[i];
    (*vertices)[2 * n + 2] = (*vertices)[2 * n + 3] = p[n - 1];

    for (int32_t k = 0; k <= n; ++k)
    {
        const int32_t b = 2 * k;
        const int32_t quad[6] = {b + 2, b + 1, b, b + 3, b + 2, b + 1};
        for (int32_t j = 0; j < 6; ++j)
            (*triangles)[6 * k + j] = quad[j];
    }

    (*uv)[0] = Vector2{1, 0};
    (*uv)[1] = Vector2{1, 1};
    for (int32_t v = 2; v <= 2 * n; v += 2)
    {
        (*uv)[v] = Vector2{0.5f, 0};
        (*uv)[v + 1] = Vector2{0.5f, 1};
    }
    (*uv)[2 * n + 2] = Vector2{0, 0};
    (*uv)[2 * n + 3] = Vector2{0, 1};

    (*uv2)[0] = Vector2{1, -1};
    (*uv2)[1] = Vector2{1, 1};
    (*uv2)[2] = Vector2{0, -1};
    (*uv2)[3] = Vector2{0, 1};
    for (int32_t v = 4; v <= 2 * n; v += 2)
    {
        (*uv2)[v] = Vector2{0, 1};
        (*uv2)[v + 1] = Vector2{0, -1};
    }
    (*uv2)[2 * n + 2] = Vector2{1, 1};
    (*uv2)[2 * n + 3] = Vector2{1, -1};

    auto set = [&](int32_t v, Vector3 behind, Vector3 ahead) {
        (*normals)[v] = behind;
        (*tangents)[v] = Vector4{ahead.x, ahead.y, ahead.z, 0};
    };
    for (int32_t v = 0; v < 4; ++v)
        set(v, p[1], p[1]);
    for (int32_t i = 1; i <= n - 2; ++i)
    {
        set(2 * i + 2, p[i - 1], p[i + 1]);
        set(2 * i + 3, p[i - 1], p[i + 1]);
    }
    for (int32_t v = 2 * n; v < 2 * n + 4; ++v)
        set(v, p[n - 2], p[n - 2]);

    Ref<Mesh> mesh = Mesh::New();
    mesh->set_vertices(vertices);
    mesh->set_normals(normals);
    mesh->set_tangents(tangents);
    mesh->set_uv(uv);
    mesh->set_uv2(uv2);
    mesh->SetTriangles(triangles, 0);
    if (Ref<MeshFilter> filter = GetComponent<MeshFilter>(); filter != nullptr)
        filter->set_mesh(mesh);
}

void BeamLineStrip::Start()
{
    UpdateLineVertices(linePoints);
    TakeOwnMaterial(this, overrideMaterial, lineColor, lineWidth, colorDirty);
}

void BeamLineStrip::Update()
{
    PushChanges(this, lineColor, lineWidth, colorDirty, widthDirty);
}

// ---- CameraFovShaderFeed ----

void CameraFovShaderFeed::Start()
{
    targetCamera = GetComponent<QuellinEngine::Camera>();
    QuellinEngine::Shader::EnableKeyword(BeamNames::FovKeyword());
}

void CameraFovShaderFeed::Update()
{
    if (targetCamera != nullptr)
        QuellinEngine::Shader::SetGlobalFloat(BeamNames::FovGlobal(), targetCamera->get_fieldOfView());
}
} // namespace Game

SCRIPT_REFLECT(Game::ExposedPropertyAttribute, "Game");
SCRIPT_REFLECT(Game::MeshVertexRecord, "Game", SCRIPT_FIELD(vertices));
SCRIPT_REFLECT(Game::BeamLine, "Game", SCRIPT_FIELD(colorDirty, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(widthDirty, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(startPoint, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(endPoint, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(overrideMaterial, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(lineColor, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(lineWidth, SCRIPT_ATTR(QuellinEngine::HideInInspector)), SCRIPT_FIELD(vertexSpread),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(get_StartPoint, SCRIPT_ATTR(Game::ExposedPropertyAttribute)),
               SCRIPT_METHOD(set_StartPoint), SCRIPT_METHOD(get_EndPoint, SCRIPT_ATTR(Game::ExposedPropertyAttribute)),
               SCRIPT_METHOD(set_EndPoint),
               SCRIPT_METHOD(get_OverrideMaterial, SCRIPT_ATTR(Game::ExposedPropertyAttribute)),
               SCRIPT_METHOD(set_OverrideMaterial),
               SCRIPT_METHOD(get_LineColor, SCRIPT_ATTR(Game::ExposedPropertyAttribute)), SCRIPT_METHOD(set_LineColor),
               SCRIPT_METHOD(get_LineWidth, SCRIPT_ATTR(Game::ExposedPropertyAttribute)), SCRIPT_METHOD(set_LineWidth),
               SCRIPT_METHOD(UpdateLineVertices), SCRIPT_METHOD(LineScale), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Game::BeamLineStrip, "Game", SCRIPT_FIELD(colorDirty, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(widthDirty, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(overrideMaterial, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(lineColor, SCRIPT_ATTR(QuellinEngine::HideInInspector)),
               SCRIPT_FIELD(lineWidth, SCRIPT_ATTR(QuellinEngine::HideInInspector)), SCRIPT_FIELD(linePoints),
               SCRIPT_METHOD(get_OverrideMaterial, SCRIPT_ATTR(Game::ExposedPropertyAttribute)),
               SCRIPT_METHOD(set_OverrideMaterial),
               SCRIPT_METHOD(get_LineColor, SCRIPT_ATTR(Game::ExposedPropertyAttribute)), SCRIPT_METHOD(set_LineColor),
               SCRIPT_METHOD(get_LineWidth, SCRIPT_ATTR(Game::ExposedPropertyAttribute)), SCRIPT_METHOD(set_LineWidth),
               SCRIPT_METHOD(get_LinePoints), SCRIPT_METHOD(UpdateLineVertices), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Game::CameraFovShaderFeed, "Game", SCRIPT_FIELD(targetCamera), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(Update));
