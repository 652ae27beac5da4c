// Mesh sources and the area they cover, the downward surface probe, a top-view wireframe of meshes
// drawn into a texture (with its scale carried in the alpha of its first texels), and the small
// value operations: colour ranges, random colours, height byte encodings, source-kind choices and
// the prototype-source checks.
#include <cmath>
#include <cstdlib>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Ray.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

void TerrainGenerator::ResetMeshSources()
{
    meshSources->Clear();
    meshSources->Add(MeshSource::New());
}

Rect TerrainGenerator::MeshSourceRect(int32_t index)
{
    Ref<MeshSource> source = meshSources->get_Item(index);
    const QuellinEngine::Bounds b = source->mesh->get_bounds();
    const Vector3 p = source->gameObject->get_transform()->get_position();
    const Vector3 c = b.get_center(), e = b.get_extents(), size = b.get_size();
    return Rect(c.x - e.x + p.x, c.z - e.z + p.z, size.x, size.z);
}

void TerrainGenerator::UpdateMeshSourceRects()
{
    for (int32_t i = 0; i < meshSources->get_Count(); ++i)
        meshSources->get_Item(i)->rect = MeshSourceRect(i);
}

void TerrainGenerator::UpdateMeshArea()
{
    Rect r = MeshSourceRect(0);
    for (int32_t i = 1; i < meshSources->get_Count(); ++i)
    {
        const Rect s = MeshSourceRect(i);
        if (s.get_xMin() < r.get_xMin())
            r.set_xMin(s.get_xMin());
        if (s.get_xMax() > r.get_xMax())
            r.set_xMax(s.get_xMax());
        if (s.get_yMin() < r.get_yMin())
            r.set_yMin(s.get_yMin());
        if (s.get_yMax() > r.get_yMax())
            r.set_yMax(s.get_yMax());
    }
    meshArea->area = r;
}

void TerrainGenerator::RaycastDown(Ref<MeshSource> source, float x, float z)
{
    const float y0 = source->transform->get_position().y;
    QuellinEngine::Ray ray(Vector3(x, y0 + 1000.0f, z), Vector3(0, -1, 0));
    QuellinEngine::RaycastHit hit;
    if (QuellinEngine::Physics::Raycast(ray, hit, 2000.0f))
    {
        const int32_t layer = hit.get_collider()->get_gameObject()->get_layer();
        if ((layerFilter & layer) == layerFilter)
        {
            surfaceProbe->hit = true;
            surfaceProbe->height = hit.get_point().y;
            surfaceProbe->steepness = (hit.get_normal().y - 0.5f) * -2.0f + 1.0f;
            surfaceProbe->normal = hit.get_normal();
            surfaceProbe->hitTransform = hit.get_transform();
            return;
        }
    }
    surfaceProbe->hit = false;
}

int32_t TerrainGenerator::DrawMeshWireframe()
{
    if (!Live(wireSource))
        return -1;
    Ref<Array<Ref<QuellinEngine::MeshFilter>>> meshFilters =
        wireSource->GetComponentsInChildren<QuellinEngine::MeshFilter>();
    wireTexture = Texture2D::New(wireWidth, wireHeight);
    wireTexture->set_wrapMode(1);
    const Vector3 origin = Live(wireOrigin) ? wireOrigin->get_position() : wireSource->get_transform()->get_position();
    if (meshFilters->get_Length() == 0)
        return 1;
    Ref<Array<Color>> background = Array<Color>::New(wireWidth * wireHeight);
    for (int32_t i = 0; i < background->get_Length(); ++i)
        (*background)[i] = wireBackground;
    wireTexture->SetPixels(background);
    const int32_t halfWidth = wireWidth / 2, halfHeight = wireHeight / 2;
    for (int32_t m = 0; m < meshFilters->get_Length(); ++m)
    {
        Ref<QuellinEngine::MeshFilter> meshFilter = (*meshFilters)[m];
        Ref<QuellinEngine::Mesh> mesh = meshFilter->get_sharedMesh();
        if (!Live(mesh))
            continue;
        Ref<Array<Vector3>> vertices = mesh->get_vertices();
        Ref<Array<int32_t>> triangles = mesh->get_triangles();
        Ref<Array<Vector3>> normals = mesh->get_normals();
        Ref<Transform> t = meshFilter->get_gameObject()->get_transform();
        for (int32_t k = 0; k + 2 < triangles->get_Length(); k += 3)
        {
            int32_t px[3], pz[3];
            for (int32_t c = 0; c < 3; ++c)
            {
                const Vector3 p = t->TransformPoint((*vertices)[(*triangles)[k + c]]) - origin;
                px[c] = int32_t(p.x * wireScale + float(halfWidth));
                pz[c] = int32_t(p.z * wireScale + float(halfHeight));
            }
            drawColor = wireColor;
            if (wireShade)
            {
                const Vector3 n = Vector3::Normalize((*normals)[(*triangles)[k]]);
                const float s = std::fabs((n.x + n.y + n.z) / 3.0f);
                drawColor.r = s * wireColor.r;
                drawColor.g = s * wireColor.g;
                drawColor.b = s * wireColor.b;
            }
            DrawLine(wireTexture, px[0], pz[0], px[1], pz[1], drawColor);
            DrawLine(wireTexture, px[0], pz[0], px[2], pz[2], drawColor);
            DrawLine(wireTexture, px[1], pz[1], px[2], pz[2], drawColor);
        }
    }
    if (wireStoreScale)
    {
        const Color k = FloatToColor(wireScale);
        const float alpha[4] = {k.r, k.g, k.b, k.a};
        for (int32_t a = 0; a < 4; ++a)
        {
            Color texel = wireTexture->GetPixel(a, 0);
            texel.a = alpha[a];
            wireTexture->SetPixel(a, 0, texel);
        }
    }
    wireTexture->Apply();
    return 1;
}

void TerrainGenerator::DrawLine(Ref<Texture2D> texture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color color)
{
    int32_t x = x0, y = y0;
    texture->SetPixel(x, y, color);
    const int32_t dx2 = 2 * std::abs(x1 - x0), dy2 = 2 * std::abs(y1 - y0);
    const int32_t sx = x1 - x0 < 0 ? -1 : 1, sy = y1 - y0 < 0 ? -1 : 1;
    if (dy2 < dx2)
    {
        int32_t e = dy2 - (dx2 >> 1);
        while (x != x1)
        {
            x += sx;
            const bool step = e >= 0;
            if (step)
                y += sy;
            texture->SetPixel(x, y, color);
            e += dy2 - (step ? dx2 : 0);
        }
    }
    else
    {
        int32_t e = dx2 - (dy2 >> 1);
        while (y != y1)
        {
            const bool step = e >= 0;
            if (step)
                x += sx;
            y += sy;
            texture->SetPixel(x, y, color);
            e += dx2 - (step ? dy2 : 0);
        }
    }
}

bool TerrainGenerator::ColorInRange(Color x, Color a, Color b)
{
    auto between = [](float v, float p, float q) { return p <= q ? v >= p && v <= q : v >= q && v <= p; };
    return between(x.r, a.r, b.r) && between(x.g, a.g, b.g) && between(x.b, a.b, b.b);
}

float TerrainGenerator::ColorRangePosition(Color x, Color a, Color b)
{
    const Color lo(std::fmin(a.r, b.r), std::fmin(a.g, b.g), std::fmin(a.b, b.b), a.a);
    const Color hi(std::fmax(a.r, b.r), std::fmax(a.g, b.g), std::fmax(a.b, b.b), b.a);
    const Color range = hi - lo;
    const Color off = x - lo;
    if (off.b > range.b || off.r < 0 || off.g < 0 || off.b < 0 || off.r > range.r || off.g > range.g)
        return 0;
    const float s = range.r + range.g + range.b;
    return s == 0 ? 1.0f : (off.r + off.g + off.b) / s;
}

Color TerrainGenerator::RandomColorBetween(Color a, Color b)
{
    const float t = QuellinEngine::Random::Range(0.0f, 1.0f);
    auto channel = [t](float p, float q) { return AnimationCurve::Linear(0, p, 1, q)->Evaluate(t); };
    return Color(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 1);
}

void TerrainGenerator::EncodeHeight16(float h)
{
    const int32_t v = int32_t(h * 65535.0f);
    heightHighByte = int32_t(uint32_t(v) >> 8);
    heightLowByte = v - 256 * heightHighByte;
}

void TerrainGenerator::EncodeHeight24(float h)
{
    const uint32_t v = uint32_t(h * 8388608.0f);
    heightTopByte = int32_t(v / 65536u);
    heightHighByte = int32_t((v % 65536u) / 256u);
    heightLowByte = int32_t(v % 256u);
}

int32_t TerrainGenerator::SourceKindToChoice(int32_t kind)
{
    switch (kind)
    {
        case 3: return 0;
        case 4: return 1;
        case 5: return 2;
        case 7: return 4;
        case 9: return 5;
        case 11: return 6;
        default: return 3;
    }
}

int32_t TerrainGenerator::ChoiceToSourceKind(int32_t position)
{
    switch (position)
    {
        case 0: return 3;
        case 1: return 4;
        case 2: return 5;
        case 4: return 7;
        case 5: return 9;
        case 6: return 11;
        default: return 6;
    }
}

bool TerrainGenerator::AnyTreePrototypeEnabled()
{
    Ref<List<Ref<TreeSourceLayer>>> list = settings->treeSources;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (Live(list->get_Item(i)->sourceObject) && list->get_Item(i)->enabled)
            return true;
    return false;
}

bool TerrainGenerator::AnyGrassPrototypeEnabled()
{
    Ref<List<Ref<GrassSourceLayer>>> list = settings->grassSources;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (Live(list->get_Item(i)->sourceObject) && list->get_Item(i)->enabled)
            return true;
    return false;
}
} // namespace Game::ScriptAssembly
