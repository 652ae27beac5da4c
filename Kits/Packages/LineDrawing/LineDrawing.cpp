#include "Kits/Packages/LineDrawing/LineDrawing.h"

#include <cmath>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Reflect.h"

namespace LineDrawing
{
using QuellinEngine::Camera;
using QuellinEngine::Color32;
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

namespace
{
bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

void Line::ctor(Ref<System::String> lineName, Ref<PointList> linePoints, Ref<QuellinEngine::Texture> lineTexture,
                float widthPixels)
{
    name = lineName;
    points = linePoints == nullptr ? PointList::New() : linePoints;
    texture = lineTexture;
    width = widthPixels;
    color = Color32(255, 255, 255, 255);
    layer = 0;
}

void Line::set_layer(int32_t value)
{
    layer = value < 0 ? 0 : (value > 31 ? 31 : value);
    if (holder != nullptr)
        holder->set_layer(layer);
}

void Line::set_color(Color32 value)
{
    color = value;
}

void Line::Warn(Ref<System::String> what)
{
    if (warned)
        return;
    warned = true;
    QuellinEngine::Debug::LogWarning(System::String::Concat(what, name == nullptr ? "(unnamed)"_s : name));
}

void Line::MakeCircle(Vector3 centre, Vector3 normal, float radius, int32_t segments)
{
    points->Clear();
    if (!std::isfinite(radius) || radius < 0.0f || !Finite(centre) || !Finite(normal) ||
        Vector3::SqrMagnitude(normal) <= 0.0f)
    {
        Warn("A circle needs a finite centre and normal and a finite radius of 0 or more: "_s);
        return;
    }
    if (segments < 3)
        segments = 3;
    const Vector3 up = Vector3::Normalize(normal);
    // Any direction not along the normal gives the circle's plane.
    const Vector3 other = std::fabs(up.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
    const Vector3 u = Vector3::Normalize(Vector3::Cross(up, other));
    const Vector3 v = Vector3::Cross(up, u);
    for (int32_t i = 0; i < segments; ++i)
    {
        const double angle = 2.0 * M_PI * double(i) / double(segments);
        points->Add(centre + u * float(std::cos(angle) * radius) + v * float(std::sin(angle) * radius));
    }
    points->Add(points->get_Item(0)); // closed: the last point is the first
}

bool Line::PointsUsable()
{
    if (points == nullptr || points->get_Count() < 2)
        return false;
    for (int32_t i = 0; i < points->get_Count(); ++i)
        if (!Finite(points->get_Item(i)))
            return false;
    return true;
}

void Line::Draw()
{
    if (!PointsUsable())
    {
        Warn("A line needs two finite points at least, not drawn: "_s);
        if (holder != nullptr)
            holder->SetActive(false);
        return;
    }
    if (holder == nullptr)
    {
        holder = GameObject::New(name == nullptr ? "Line"_s : name);
        mesh = QuellinEngine::Mesh::New();
        mesh->set_name(holder->get_name());
        holder->AddComponent<QuellinEngine::MeshFilter>()->set_sharedMesh(mesh);
        meshRenderer = holder->AddComponent<QuellinEngine::MeshRenderer>();
    }
    holder->SetActive(true);
    holder->set_layer(layer);
    if (material != nullptr)
    {
        meshRenderer->set_sharedMaterial(material);
        if (texture != nullptr && material->get_mainTexture() != texture)
            material->set_mainTexture(texture);
    }
    Statics& s = S();
    if (s.drawn == nullptr)
        s.drawn = LineList::New();
    if (!s.drawn->Contains(Ref<Line>(this)))
        s.drawn->Add(Ref<Line>(this));
    if (s.handler == nullptr)
        s.handler = scriptrt::Bind<&Line::OnPreCull>();
    // Exactly one subscription, whatever was subscribed before.
    Camera::Statics& events = Camera::S();
    events.onPreCull = System::Delegate::Remove(events.onPreCull, s.handler);
    events.onPreCull = System::Delegate::Combine(events.onPreCull, s.handler);
    // A first strip for the main camera, so the line has bounds before anything culls it.
    if (Ref<Camera> main = Camera::get_main())
        BuildFor(main);
}

void Line::Destroy(Ref<Line> line)
{
    if (line == nullptr)
        return;
    Statics& s = S();
    if (s.drawn != nullptr)
        s.drawn->Remove(line);
    if (line->holder != nullptr)
        QuellinEngine::Object::Destroy(line->holder);
    if (line->mesh != nullptr)
        QuellinEngine::Object::Destroy(line->mesh);
    line->holder = nullptr;
    line->mesh = nullptr;
    line->meshRenderer = nullptr;
}

bool Line::BuildFor(Ref<Camera> camera)
{
    if (mesh == nullptr || camera == nullptr)
        return false;
    if (!PointsUsable())
    {
        mesh->Clear(false);
        return false;
    }
    const int32_t count = points->get_Count();
    const bool closed = points->get_Item(0) == points->get_Item(count - 1) && count > 2;
    Ref<scriptrt::Array<Vector3>> screen = scriptrt::Array<Vector3>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*screen)[i] = camera->WorldToScreenPoint(points->get_Item(i));
    Ref<scriptrt::Array<Vector3>> vertices = scriptrt::Array<Vector3>::New(count * 2);
    const float half = width * 0.5f;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector3 world = points->get_Item(i);
        const Vector3 at = (*screen)[i];
        if (!(at.z > 0.0f) || !Finite(at))
        {
            (*vertices)[2 * i] = world;
            (*vertices)[2 * i + 1] = world;
            continue;
        }
        // The direction across the line on screen: the neighbours' chord, wrapped on a closed line.
        int32_t before = i - 1, after = i + 1;
        if (closed)
        {
            if (before < 0)
                before = count - 2;
            if (after >= count)
                after = 1;
        }
        before = before < 0 ? i : before;
        after = after >= count ? i : after;
        float dx = (*screen)[after].x - (*screen)[before].x;
        float dy = (*screen)[after].y - (*screen)[before].y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f)
        {
            dx /= length;
            dy /= length;
        }
        else
        {
            dx = 1.0f;
            dy = 0.0f;
        }
        const Vector3 left{at.x - dy * half, at.y + dx * half, at.z};
        const Vector3 right{at.x + dy * half, at.y - dx * half, at.z};
        (*vertices)[2 * i] = camera->ScreenToWorldPoint(left);
        (*vertices)[2 * i + 1] = camera->ScreenToWorldPoint(right);
    }
    for (int32_t i = 0; i < count * 2; ++i)
        if (!Finite((*vertices)[i]))
        {
            Warn("A line's strip came out of the camera not finite, not drawn: "_s);
            mesh->Clear(false);
            return false;
        }
    if (mesh->get_vertexCount() != count * 2)
    {
        mesh->Clear(false);
        mesh->set_vertices(vertices);
        Ref<scriptrt::Array<Vector2>> uv = scriptrt::Array<Vector2>::New(count * 2);
        Ref<scriptrt::Array<int32_t>> triangles = scriptrt::Array<int32_t>::New((count - 1) * 6);
        for (int32_t i = 0; i < count; ++i)
        {
            const float along = float(i) / float(count - 1);
            (*uv)[2 * i] = Vector2{along, 0.0f};
            (*uv)[2 * i + 1] = Vector2{along, 1.0f};
        }
        for (int32_t i = 0; i + 1 < count; ++i)
        {
            const int32_t a = 2 * i, t = 6 * i;
            (*triangles)[t] = a;
            (*triangles)[t + 1] = a + 2;
            (*triangles)[t + 2] = a + 1;
            (*triangles)[t + 3] = a + 1;
            (*triangles)[t + 4] = a + 2;
            (*triangles)[t + 5] = a + 3;
        }
        mesh->set_uv(uv);
        mesh->set_triangles(triangles);
    }
    else
    {
        mesh->set_vertices(vertices);
        mesh->RecalculateBounds();
    }
    Ref<scriptrt::Array<Color32>> colours = scriptrt::Array<Color32>::New(count * 2);
    for (int32_t i = 0; i < count * 2; ++i)
        (*colours)[i] = color;
    mesh->set_colors32(colours);
    return true;
}

void Line::OnPreCull(Ref<Camera> camera)
{
    Ref<LineList> drawn = S().drawn;
    if (drawn == nullptr || camera == nullptr)
        return;
    const int32_t mask = camera->get_cullingMask();
    for (int32_t i = drawn->get_Count() - 1; i >= 0; --i)
    {
        Ref<Line> line = drawn->get_Item(i);
        // A line whose object went with its scene is dropped.
        if (line == nullptr || line->holder == nullptr)
        {
            drawn->RemoveAt(i);
            continue;
        }
        if (!line->holder->get_activeInHierarchy() || (mask & (1 << line->layer)) == 0)
            continue;
        line->BuildFor(camera);
    }
}
} // namespace LineDrawing

SCRIPT_REFLECT(LineDrawing::Line, "LineDrawing", SCRIPT_FIELD(name), SCRIPT_FIELD(points), SCRIPT_FIELD(texture),
               SCRIPT_FIELD(width), SCRIPT_FIELD(color), SCRIPT_FIELD(material), SCRIPT_FIELD(holder),
               SCRIPT_FIELD(mesh), SCRIPT_FIELD(meshRenderer), SCRIPT_FIELD(warned), SCRIPT_PRIVATE_FIELD(layer),
               SCRIPT_STATIC_FIELD(drawn), SCRIPT_STATIC_FIELD(handler), SCRIPT_PROPERTY(layer), SCRIPT_PROPERTY(color),
               SCRIPT_METHOD(MakeCircle), SCRIPT_METHOD(Draw), SCRIPT_METHOD(Destroy), SCRIPT_METHOD(BuildFor),
               SCRIPT_METHOD(PointsUsable), SCRIPT_METHOD(OnPreCull));
