#include "Tools/ContentBuilder/NavigationSource.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

namespace
{
struct Geometry
{
    std::vector<float>* verts;
    std::vector<int>* tris;
    // The terrains met (their data and position), for the navigation data's height queries.
    std::vector<HeightmapData>* terrains = nullptr;
};

// The twelve triangles of the box [lo, hi] in the transform's space, wound outwards.
void AddBox(const Transform& transform, const Vector3f& lo, const Vector3f& hi, Geometry geometry)
{
    const int first = int(geometry.verts->size() / 3);
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f local((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const Vector3f world = transform.TransformPoint(local);
        geometry.verts->insert(geometry.verts->end(), {world.x, world.y, world.z});
    }
    static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : kFaces)
        geometry.tris->insert(geometry.tris->end(), {first + face[0], first + face[2], first + face[1], first + face[0],
                                                     first + face[3], first + face[2]});
}

// A capsule of radius `r` around `center` along local axis `axis` (0-2), its straight part
// 2 * `straight` long, in the transform's space; a sphere when `straight` is 0. Rings of 16
// vertices, 8 rings per cap: the surface lies within 2% of the radius inside the true shape, so
// what it blocks is the shape's, not the box around it.
void AddCapsule(const Transform& transform, const Vector3f& center, float r, float straight, int axis,
                Geometry geometry)
{
    const int kSegments = 16;
    const int kCapRings = 8; // per cap, equator to pole
    const float kPi = 3.14159265358979f;
    const int first = int(geometry.verts->size() / 3);
    const int u = axis, v = (axis + 1) % 3, w = (axis + 2) % 3;
    int rings = 0;
    for (int cap = 0; cap < 2; ++cap)
        for (int k = 0; k <= kCapRings; ++k, ++rings)
        {
            // The lower cap from its pole up to the equator, then the upper one from the equator up.
            const float latitude =
                cap == 0 ? -kPi / 2 + kPi / 2 * float(k) / kCapRings : kPi / 2 * float(k) / kCapRings;
            const float along = (cap == 0 ? -straight : straight) + r * std::sin(latitude);
            const float across = r * std::cos(latitude);
            for (int s = 0; s < kSegments; ++s)
            {
                const float angle = 2 * kPi * float(s) / kSegments;
                float local[3];
                local[u] = along;
                local[v] = across * std::cos(angle);
                local[w] = across * std::sin(angle);
                const Vector3f world = transform.TransformPoint(center + Vector3f(local[0], local[1], local[2]));
                geometry.verts->insert(geometry.verts->end(), {world.x, world.y, world.z});
            }
        }
    for (int ring = 0; ring + 1 < rings; ++ring)
        for (int s = 0; s < kSegments; ++s)
        {
            const int a = first + ring * kSegments + s;
            const int b = first + ring * kSegments + (s + 1) % kSegments;
            geometry.tris->insert(geometry.tris->end(), {a, b + kSegments, b, a, a + kSegments, b + kSegments});
        }
}

void AddCollider(const Collider& collider, const Transform& transform, Geometry geometry)
{
    if (const auto* box = dynamic_cast<const BoxCollider*>(&collider))
    {
        const Vector3f half =
            Vector3f(std::fabs(box->GetSize().x), std::fabs(box->GetSize().y), std::fabs(box->GetSize().z)) * 0.5f;
        AddBox(transform, box->GetCenter() - half, box->GetCenter() + half, geometry);
    }
    else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider))
        AddCapsule(transform, sphere->GetCenter(), std::fabs(sphere->GetRadius()), 0, 1, geometry);
    else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider))
    {
        const float r = std::fabs(capsule->GetRadius());
        const float straight = std::max(0.0f, std::fabs(capsule->GetHeight()) * 0.5f - r);
        const int axis = capsule->GetDirection() >= 0 && capsule->GetDirection() <= 2 ? capsule->GetDirection() : 1;
        AddCapsule(transform, capsule->GetCenter(), r, straight, axis, geometry);
    }
    else if (const auto* terrain = dynamic_cast<const TerrainCollider*>(&collider))
    {
        // The ground as the collider has it: axis-aligned at the position, each cell split along
        // its (0, 0) - (1, 1) diagonal as the heights are interpolated, wound to face up.
        const TerrainData* data = terrain->GetTerrainData();
        if (data == nullptr || data->GetHeightmap().GetRawHeights().empty())
            return;
        const Heightmap& map = data->GetHeightmap();
        const Vector3f origin = transform.GetPosition();
        const Vector3f& scale = map.GetScale();
        const int32_t w = map.GetWidth(), h = map.GetHeight();
        const int first = int(geometry.verts->size() / 3);
        for (int32_t x = 0; x < w; ++x)
            for (int32_t z = 0; z < h; ++z)
                geometry.verts->insert(
                    geometry.verts->end(),
                    {origin.x + float(x) * scale.x, origin.y + map.GetHeight(x, z), origin.z + float(z) * scale.z});
        for (int32_t x = 0; x + 1 < w; ++x)
            for (int32_t z = 0; z + 1 < h; ++z)
            {
                const int a = first + x * h + z, b = first + (x + 1) * h + z;
                const int c = first + (x + 1) * h + z + 1, d = first + x * h + z + 1;
                geometry.tris->insert(geometry.tris->end(), {a, c, b, a, d, c});
            }
        if (geometry.terrains != nullptr)
        {
            HeightmapData record;
            record.position = origin;
            record.terrainData.SetInstanceID(data->GetInstanceID());
            geometry.terrains->push_back(record);
        }
    }
    // Other colliders have no shape the baker reads yet.
}

// Every enabled, solid collider on an active object of `layers`, the whole hierarchy down.
void CollectColliders(const GameObject& object, uint32_t layers, Geometry geometry)
{
    if (!object.IsActive())
        return;
    const Transform* transform = object.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    if ((object.GetLayerMask() & layers) != 0)
        for (int32_t i = 0; i < object.GetComponentCount(); ++i)
            if (const auto* collider = dynamic_cast<const Collider*>(&object.GetComponentAtIndex(i)))
                if (collider->GetEnabled() && !collider->GetIsTrigger())
                    AddCollider(*collider, *transform, geometry);
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectColliders(*child, layers, geometry);
}

constexpr float kMaxVoxels = 255.0f;
// Surfaces beyond this distance from the origin are refused: float cells lose their precision.
constexpr float kMaxCoordinate = 1.0e6f;
// The bake makes every tile of the surfaces' bounds in turn.
constexpr double kMaxTiles = 4096.0;
// Every cell of every tile is voxelised: this bounds a bake to seconds.
constexpr double kMaxCells = 16777216.0;

bool IsFiniteNumber(const JsonValue& value)
{
    return value.IsNumber() && std::isfinite(value.GetDouble());
}

class Reader
{
public:
    Reader(const std::string& where, const TagManager* tags) : m_Where(where), m_Tags(tags) {}

    std::string Fail(const std::string& member, const std::string& reason) const
    {
        return m_Where + ": navigation" + member + ": " + reason;
    }

    // A layer by name: its mask bit, or 0 with `error` set.
    uint32_t Layer(const JsonValue& value, const std::string& member, std::string& error) const
    {
        if (!value.IsString())
        {
            error = Fail(member, "expected a layer name");
            return 0;
        }
        const std::string_view name(value.GetString(), value.GetStringLength());
        const int32_t number = m_Tags != nullptr && !name.empty() ? m_Tags->StringToLayer(name) : -1;
        if (number < 0 || number > 31)
        {
            error = Fail(member, "no layer " + QuoteForMessage(std::string(name)) + " in the tag manager");
            return 0;
        }
        return 1u << number;
    }

    // The five bake parameters, and the optional vertical cell (`cellHeight`, half the cell by
    // default). A flat surface bakes one vertical cell above its height, so cells of 32 put the
    // sea's mesh 16 above the water, past the reach of a sample taken at the surface.
    std::string Params(const JsonValue& value, NavMeshBakeInput& input) const
    {
        NavMeshParams& params = input.params;
        if (!value.IsObject())
            return Fail(".params", "expected an object of the five bake parameters");
        struct Field
        {
            const char* name;
            float* target;
        };
        const Field fields[] = {{"tileSize", &params.tileSize},
                                {"walkableHeight", &params.walkableHeight},
                                {"walkableRadius", &params.walkableRadius},
                                {"walkableClimb", &params.walkableClimb},
                                {"cellSize", &params.cellSize},
                                {"cellHeight", &input.cellHeight}};
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
        {
            const Field* field = nullptr;
            for (const Field& f : fields)
                if (std::strcmp(member->name.GetString(), f.name) == 0)
                    field = &f;
            const std::string path = std::string(".params.") + member->name.GetString();
            if (field == nullptr)
                return Fail(path, "no bake parameter has this name (tileSize, walkableHeight, walkableRadius, "
                                  "walkableClimb, cellSize, cellHeight)");
            if (!IsFiniteNumber(member->value))
                return Fail(path, "expected a number");
            *field->target = float(member->value.GetDouble());
            if (field->target == &input.cellHeight && !(input.cellHeight > 0))
                return Fail(path, "must be above 0 and at most the cell size");
        }
        if (!(params.cellSize > 0))
            return Fail(".params.cellSize", "must be above 0");
        if (!(params.tileSize >= params.cellSize))
            return Fail(".params.tileSize", "must be at least one cell");
        if (params.tileSize / params.cellSize > 4096)
            return Fail(".params.tileSize", "a tile may be at most 4096 cells across");
        if (!(params.walkableHeight > 0))
            return Fail(".params.walkableHeight", "must be above 0");
        if (input.cellHeight > params.cellSize)
            return Fail(".params.cellHeight", "must be above 0 and at most the cell size");
        if (params.walkableRadius < 0 || params.walkableClimb < 0)
            return Fail(params.walkableRadius < 0 ? ".params.walkableRadius" : ".params.walkableClimb",
                        "must not be below 0");
        // The voxel steps count these in bytes: heights in vertical cells, the radius in cells.
        const bool ownHeight = input.cellHeight > 0;
        const float vertical = ownHeight ? input.cellHeight : params.cellSize * 0.5f;
        const char* tooHigh = ownHeight ? "may be at most 255 vertical cells" : "may be at most 255 half cells";
        if (params.walkableHeight / vertical > kMaxVoxels)
            return Fail(".params.walkableHeight", tooHigh);
        if (params.walkableClimb / vertical > kMaxVoxels)
            return Fail(".params.walkableClimb", tooHigh);
        if (params.walkableRadius / params.cellSize > kMaxVoxels)
            return Fail(".params.walkableRadius", "may be at most 255 cells");
        return std::string();
    }

    // {"polygon": [[x, z], ...], "height": h, "area": a}: a flat convex or concave outline.
    std::string Polygon(const JsonValue& entry, const std::string& path, NavMeshBakeInput& input) const
    {
        float height = 0;
        int area = 0;
        const JsonValue* outline = nullptr;
        for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
        {
            const std::string name = member->name.GetString();
            if (name == "polygon")
                outline = &member->value;
            else if (name == "height")
            {
                if (!IsFiniteNumber(member->value))
                    return Fail(path + ".height", "expected a number");
                height = float(member->value.GetDouble());
            }
            else if (name == "area")
            {
                if (!member->value.IsInt() || member->value.GetInt() < 0 || member->value.GetInt() > 31)
                    return Fail(path + ".area", "expected an area number 0-31");
                area = member->value.GetInt();
            }
            else
                return Fail(path + "." + name, "no field reads this member");
        }
        if (!outline->IsArray() || outline->Size() < 3)
            return Fail(path + ".polygon", "expected at least three [x, z] points");
        std::vector<float> points;
        for (rapidjson::SizeType i = 0; i < outline->Size(); ++i)
        {
            const JsonValue& point = (*outline)[i];
            if (!point.IsArray() || point.Size() != 2 || !IsFiniteNumber(point[0]) || !IsFiniteNumber(point[1]))
                return Fail(path + ".polygon[" + std::to_string(i) + "]", "expected [x, z]");
            points.push_back(float(point[0].GetDouble()));
            points.push_back(float(point[1].GetDouble()));
        }
        // Ear clipping: the outline may be concave; either winding is accepted.
        const int n = int(points.size() / 2);
        double twiceArea = 0;
        for (int i = 0; i < n; ++i)
        {
            const int j = (i + 1) % n;
            twiceArea += double(points[2 * i]) * points[2 * j + 1] - double(points[2 * j]) * points[2 * i + 1];
        }
        if (std::fabs(twiceArea) < 1e-9)
            return Fail(path + ".polygon", "the outline encloses no area");
        const int first = int(input.walkableVerts.size() / 3);
        for (int i = 0; i < n; ++i)
            input.walkableVerts.insert(input.walkableVerts.end(), {points[2 * i], height, points[2 * i + 1]});
        std::vector<int> left(n);
        for (int i = 0; i < n; ++i)
            left[i] = i;
        const double sign = twiceArea > 0 ? 1 : -1;
        auto cross = [&](int a, int b, int c) {
            return ((double(points[2 * b]) - points[2 * a]) * (double(points[2 * c + 1]) - points[2 * a + 1]) -
                    (double(points[2 * b + 1]) - points[2 * a + 1]) * (double(points[2 * c]) - points[2 * a])) *
                   sign;
        };
        while (left.size() > 3)
        {
            bool clipped = false;
            for (size_t k = 0; k < left.size() && !clipped; ++k)
            {
                const int a = left[(k + left.size() - 1) % left.size()], b = left[k], c = left[(k + 1) % left.size()];
                if (cross(a, b, c) <= 0)
                    continue;
                bool inside = false;
                for (int p : left)
                    if (p != a && p != b && p != c && cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0)
                        inside = true;
                if (inside)
                    continue;
                // y up: counter-clockwise seen from above is clockwise in (x, z); Recast wants the
                // normal up, so the triangle goes a, c, b for a positive (x, z) turn.
                input.walkableTris.insert(input.walkableTris.end(), {first + a, first + c, first + b});
                input.walkableAreas.push_back(uint8_t(area));
                left.erase(left.begin() + long(k));
                clipped = true;
            }
            if (!clipped)
                return Fail(path + ".polygon", "the outline crosses itself");
        }
        if (cross(left[0], left[1], left[2]) > 0)
        {
            input.walkableTris.insert(input.walkableTris.end(), {first + left[0], first + left[2], first + left[1]});
            input.walkableAreas.push_back(uint8_t(area));
        }
        return std::string();
    }

private:
    std::string m_Where;
    const TagManager* m_Tags;
};
} // namespace

std::string BakeSceneNavigation(const JsonValue& navigation, const std::vector<GameObject*>& roots,
                                const TagManager* tags, const std::string& where, NavMeshData*& out)
{
    out = nullptr;
    const Reader reader(where, tags);
    if (!navigation.IsObject())
        return reader.Fail("", "expected an object (params, maxSlope, walkable, blocking)");
    NavMeshBakeInput input;
    uint32_t walkableLayers = 0;
    uint32_t blockingLayers = 0;
    bool hasParams = false;
    for (auto member = navigation.MemberBegin(); member != navigation.MemberEnd(); ++member)
    {
        const std::string name = member->name.GetString();
        const JsonValue& value = member->value;
        if (name == "params")
        {
            hasParams = true;
            if (std::string error = reader.Params(value, input); !error.empty())
                return error;
        }
        else if (name == "maxSlope")
        {
            if (!IsFiniteNumber(value) || value.GetDouble() < 0 || value.GetDouble() > 90)
                return reader.Fail(".maxSlope", "expected degrees 0-90");
            input.maxSlopeDegrees = float(value.GetDouble());
        }
        else if (name == "walkable")
        {
            if (!value.IsArray())
                return reader.Fail(".walkable", "expected an array of polygons and layers");
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            {
                const std::string path = ".walkable[" + std::to_string(i) + "]";
                const JsonValue& entry = value[i];
                if (!entry.IsObject() || entry.HasMember("polygon") == entry.HasMember("layer"))
                    return reader.Fail(path, "expected {\"polygon\": [...], \"height\": h} or {\"layer\": name}");
                std::string error;
                if (entry.HasMember("layer"))
                {
                    if (entry.MemberCount() != 1)
                        return reader.Fail(path, "a walkable layer entry holds \"layer\" alone");
                    walkableLayers |= reader.Layer(entry["layer"], path + ".layer", error);
                }
                else
                    error = reader.Polygon(entry, path, input);
                if (!error.empty())
                    return error;
            }
        }
        else if (name == "blocking")
        {
            if (!value.IsArray())
                return reader.Fail(".blocking", "expected an array of layer names");
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            {
                std::string error;
                blockingLayers |= reader.Layer(value[i], ".blocking[" + std::to_string(i) + "]", error);
                if (!error.empty())
                    return error;
            }
        }
        else
            return reader.Fail("." + name, "no field reads this member");
    }
    if (!hasParams)
        return reader.Fail(".params", "the five bake parameters are needed");

    // Area 0 for the triangles of walked-on colliders; the polygons carry their own.
    std::vector<float> colliderVerts;
    std::vector<int> colliderTris;
    std::vector<HeightmapData> terrains;
    for (GameObject* root : roots)
        if (root != nullptr)
        {
            CollectColliders(*root, walkableLayers & ~blockingLayers, {&colliderVerts, &colliderTris, &terrains});
            CollectColliders(*root, blockingLayers, {&input.blockingVerts, &input.blockingTris});
        }
    const int first = int(input.walkableVerts.size() / 3);
    input.walkableVerts.insert(input.walkableVerts.end(), colliderVerts.begin(), colliderVerts.end());
    for (int index : colliderTris)
        input.walkableTris.push_back(first + index);
    input.walkableAreas.resize(input.walkableTris.size() / 3, 0);
    if (input.walkableTris.empty())
        return reader.Fail(".walkable", "nothing to walk on (no polygon, and no collider on the walkable layers)");
    float lo[2] = {kMaxCoordinate, kMaxCoordinate};
    float hi[2] = {-kMaxCoordinate, -kMaxCoordinate};
    for (const std::vector<float>* verts : {&input.walkableVerts, &input.blockingVerts})
        for (size_t i = 0; i < verts->size(); ++i)
        {
            const float value = (*verts)[i];
            if (!(std::fabs(value) <= kMaxCoordinate))
                return reader.Fail(verts == &input.walkableVerts ? ".walkable" : ".blocking",
                                   "a surface lies more than 1000000 m from the origin");
            if (i % 3 != 1 && verts == &input.walkableVerts)
            {
                lo[i % 3 / 2] = std::min(lo[i % 3 / 2], value);
                hi[i % 3 / 2] = std::max(hi[i % 3 / 2], value);
            }
        }
    const double tiles =
        (std::floor(double(hi[0]) / input.params.tileSize) - std::floor(double(lo[0]) / input.params.tileSize) + 1) *
        (std::floor(double(hi[1]) / input.params.tileSize) - std::floor(double(lo[1]) / input.params.tileSize) + 1);
    if (tiles > kMaxTiles)
        return reader.Fail(".params.tileSize", "the walkable surfaces span " + std::to_string(int64_t(tiles)) +
                                                   " tiles; at most 4096 are baked");
    const double cellsPerTile = double(input.params.tileSize) / input.params.cellSize;
    if (tiles * cellsPerTile * cellsPerTile > kMaxCells)
        return reader.Fail(".params.cellSize", "the walkable surfaces' tiles hold " +
                                                   std::to_string(int64_t(tiles * cellsPerTile * cellsPerTile)) +
                                                   " cells; at most 16777216 are baked");

    NavMeshBakeResult result;
    if (!BakeNavMesh(input, result))
        return reader.Fail("", "the bake failed: " + result.error);
    if (result.tiles.empty())
        return reader.Fail(".params", "these parameters bake no tile from the walkable surfaces");

    auto* data =
        static_cast<NavMeshData*>(Object::Produce(TypeOf<NavMeshData>(), 0, kMemBaseObject, kCreateObjectDefault));
    data->SetNavMeshParams(result.params);
    for (const NavMeshBakedTile& tile : result.tiles)
    {
        NavMeshTileData stored;
        stored.m_MeshData.assign(tile.data.data(), tile.data.data() + tile.data.size());
        data->GetNavMeshTiles().push_back(stored);
    }
    for (const HeightmapData& terrain : terrains)
        data->GetHeightmaps().push_back(terrain);
    data->SetName("NavMesh");
    out = data;
    return std::string();
}
