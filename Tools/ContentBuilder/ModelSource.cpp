#include "Tools/ContentBuilder/ModelSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace fs = std::filesystem;

namespace
{
typedef rapidjson::Value Json;
constexpr double kPi = 3.14159265358979323846;

struct V3
{
    float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
V3 CrossOf(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float DotOf(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Unit(V3 v)
{
    const float length = std::sqrt(DotOf(v, v));
    return length > 0 ? v * (1.0f / length) : v;
}
bool Same(V3 a, V3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The arrays being made. Triangles are given with the outside where the right hand's thumb points
// (counter-clockwise seen from outside), the way the engine culls them; triangles with two corners
// in one place are left out, so shapes that meet the axis or close to a point need no special
// cases.
struct Geometry
{
    std::vector<V3> p, n;
    std::vector<float> uv;
    std::vector<std::vector<uint32_t>> slots;

    uint32_t Vertex(V3 position, V3 normal, float u, float v)
    {
        p.push_back(position);
        n.push_back(normal);
        uv.push_back(u);
        uv.push_back(v);
        return static_cast<uint32_t>(p.size() - 1);
    }
    void Triangle(int slot, uint32_t a, uint32_t b, uint32_t c)
    {
        if (Same(p[a], p[b]) || Same(p[b], p[c]) || Same(p[a], p[c]))
            return;
        if (slots.size() <= size_t(slot))
            slots.resize(slot + 1);
        slots[slot].insert(slots[slot].end(), {a, b, c});
    }
    // a, b, c, d counter-clockwise seen from outside.
    void Quad(int slot, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        Triangle(slot, a, b, c);
        Triangle(slot, a, c, d);
    }
};

// ---- Reading the parameters -----------------------------------------------------------------------

struct Transform
{
    V3 position;
    V3 rotation; // Euler degrees
    V3 scale{1, 1, 1};
};

struct Shape
{
    std::string kind;
    Transform transform;
    int slot = 0;
    // Sizes and counts by kind.
    V3 size;
    float radius = 0, topRadius = 0, height = 0;
    int segments = 16, rings = 8;
    bool smooth = false;
    std::vector<std::pair<float, float>> points; // lathe profile (radius, y) or extrude outline (x, z)
    // Hull.
    float length = 0, beam = 0, draft = 0, freeboard = 0, sheer = 0;
    float bowLength = 0.25f, bowFullness = 0.6f, sternLength = 0.1f, transom = 0.6f, keel = 0.35f;
    int stations = 24, levels = 6;
    // Island.
    uint32_t seed = 0;
    int resolution = 48;
    float beach = -1, depth = 20, rock = 0.6f;
    std::vector<Shape> children;
};

constexpr uint64_t kMostVertices = kMeshMaxVertexCount;

struct Reader
{
    std::string where;
    std::string error;

    bool Fail(const std::string& member, const std::string& reason)
    {
        if (error.empty())
            error = where + ": " + member + ": " + reason;
        return false;
    }
    bool Finite(const Json& node, const std::string& member, float& out)
    {
        if (!node.IsNumber())
            return Fail(member, "must be a number");
        const double value = node.GetDouble();
        if (!std::isfinite(value) || std::fabs(value) > 1e9)
            return Fail(member, "must be a finite number");
        out = static_cast<float>(value);
        return true;
    }
    bool Positive(const Json& node, const std::string& member, float& out)
    {
        if (!Finite(node, member, out))
            return false;
        if (!(out > 0))
            return Fail(member, "must be above 0");
        return true;
    }
    bool NonNegative(const Json& node, const std::string& member, float& out)
    {
        if (!Finite(node, member, out))
            return false;
        if (out < 0)
            return Fail(member, "must not be below 0");
        return true;
    }
    bool Fraction(const Json& node, const std::string& member, float& out, bool zeroAllowed)
    {
        if (!Finite(node, member, out))
            return false;
        if (out > 1 || out < 0 || (!zeroAllowed && out == 0))
            return Fail(member, zeroAllowed ? "must be from 0 to 1" : "must be above 0, at most 1");
        return true;
    }
    bool Count(const Json& node, const std::string& member, int least, int& out)
    {
        if (!node.IsNumber() || !std::isfinite(node.GetDouble()) || node.GetDouble() != std::floor(node.GetDouble()))
            return Fail(member, "must be a whole number");
        const double value = node.GetDouble();
        if (value < least)
            return Fail(member, "must be at least " + std::to_string(least));
        // Larger counts are caught by the vertex total before anything is made.
        out = value > 1e9 ? 1000000000 : static_cast<int>(value);
        return true;
    }
    bool Vector(const Json& node, const std::string& member, V3& out)
    {
        if (!node.IsArray() || node.Size() != 3)
            return Fail(member, "must be three numbers");
        float values[3];
        for (rapidjson::SizeType i = 0; i < 3; ++i)
            if (!Finite(node[i], member + "[" + std::to_string(i) + "]", values[i]))
                return false;
        out = {values[0], values[1], values[2]};
        return true;
    }
    bool Pairs(const Json& node, const std::string& member, size_t least, std::vector<std::pair<float, float>>& out)
    {
        if (!node.IsArray() || node.Size() < least)
            return Fail(member, "must be an array of at least " + std::to_string(least) + " number pairs");
        if (node.Size() > kMostVertices)
            return Fail(member, "holds more points than a mesh has vertices");
        for (rapidjson::SizeType i = 0; i < node.Size(); ++i)
        {
            const std::string entry = member + "[" + std::to_string(i) + "]";
            if (!node[i].IsArray() || node[i].Size() != 2)
                return Fail(entry, "must be two numbers");
            float a = 0, b = 0;
            if (!Finite(node[i][0], entry, a) || !Finite(node[i][1], entry, b))
                return false;
            out.emplace_back(a, b);
        }
        return true;
    }
};

const char* const kCommon[] = {"kind", "position", "rotation", "scale", "material"};

struct KindInfo
{
    const char* name;
    std::vector<const char*> members;
    std::vector<const char*> required;
};

const KindInfo kKinds[] = {
    {"box", {"size"}, {"size"}},
    {"wedge", {"size"}, {"size"}},
    {"cylinder", {"radius", "height", "segments", "topRadius"}, {"radius", "height"}},
    {"cone", {"radius", "height", "segments"}, {"radius", "height"}},
    {"sphere", {"radius", "rings", "segments"}, {"radius"}},
    {"capsule", {"radius", "height", "rings", "segments"}, {"radius", "height"}},
    {"lathe", {"profile", "segments", "smooth"}, {"profile"}},
    {"extrude", {"outline", "height"}, {"outline", "height"}},
    {"hull",
     {"length", "beam", "draft", "freeboard", "sheer", "bow", "stern", "keel", "stations", "levels"},
     {"length", "beam", "draft", "freeboard"}},
    {"heightfield-island",
     {"seed", "radius", "height", "resolution", "beach", "depth", "rock"},
     {"seed", "radius", "height"}},
    {"group", {"children"}, {"children"}},
};

double PolygonArea(const std::vector<std::pair<float, float>>& outline)
{
    double area = 0;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % outline.size()];
        area += double(a.first) * b.second - double(b.first) * a.second;
    }
    return area * 0.5;
}

bool SegmentsCross(std::pair<float, float> a, std::pair<float, float> b, std::pair<float, float> c,
                   std::pair<float, float> d)
{
    auto side = [](std::pair<float, float> p, std::pair<float, float> q, std::pair<float, float> r) {
        return (double(q.first) - p.first) * (double(r.second) - p.second) -
               (double(q.second) - p.second) * (double(r.first) - p.first);
    };
    const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Reads one shape (and its children); `total` gains the vertices it will make.
bool ReadShape(Reader& r, const Json& node, const std::string& path, Shape& shape, uint64_t& total)
{
    const std::string prefix = path.empty() ? std::string() : path + ".";
    if (!node.IsObject())
        return r.Fail(path.empty() ? "the source" : path, "must be a JSON object");
    if (!node.HasMember("kind") || !node["kind"].IsString())
        return r.Fail(prefix + "kind", "missing: one of box, wedge, cylinder, cone, sphere, capsule, lathe, extrude, "
                                       "hull, heightfield-island, group");
    shape.kind = node["kind"].GetString();
    const KindInfo* info = nullptr;
    for (const KindInfo& k : kKinds)
        if (shape.kind == k.name)
            info = &k;
    if (info == nullptr)
        return r.Fail(prefix + "kind", "\"" + shape.kind + "\" is not a kind of model");
    for (const auto& member : node.GetObject())
    {
        const std::string name = member.name.GetString();
        const bool common = std::find_if(std::begin(kCommon), std::end(kCommon),
                                         [&](const char* c) { return name == c; }) != std::end(kCommon);
        const bool own = std::find_if(info->members.begin(), info->members.end(),
                                      [&](const char* c) { return name == c; }) != info->members.end();
        if (!common && !own)
            return r.Fail(prefix + name, "is not a member of a " + shape.kind);
    }
    for (const char* required : info->required)
        if (!node.HasMember(required))
            return r.Fail(prefix + required, std::string("missing (every ") + shape.kind + " has one)");

    if (node.HasMember("position") && !r.Vector(node["position"], prefix + "position", shape.transform.position))
        return false;
    if (node.HasMember("rotation") && !r.Vector(node["rotation"], prefix + "rotation", shape.transform.rotation))
        return false;
    if (node.HasMember("scale"))
    {
        if (!r.Vector(node["scale"], prefix + "scale", shape.transform.scale))
            return false;
        if (shape.transform.scale.x == 0 || shape.transform.scale.y == 0 || shape.transform.scale.z == 0)
            return r.Fail(prefix + "scale", "must not be 0 on any axis");
    }
    if (node.HasMember("material") && !r.Count(node["material"], prefix + "material", 0, shape.slot))
        return false;
    if (shape.slot > 31)
        return r.Fail(prefix + "material", "must be below 32");

    auto has = [&](const char* member) { return node.HasMember(member); };
    auto positive = [&](const char* member, float& out) {
        return !has(member) || r.Positive(node[member], prefix + member, out);
    };
    auto count = [&](const char* member, int least, int& out) {
        return !has(member) || r.Count(node[member], prefix + member, least, out);
    };
    uint64_t made = 0;
    if (shape.kind == "box" || shape.kind == "wedge")
    {
        if (!r.Vector(node["size"], prefix + "size", shape.size))
            return false;
        if (!(shape.size.x > 0 && shape.size.y > 0 && shape.size.z > 0))
            return r.Fail(prefix + "size", "must be above 0 on every axis");
        made = shape.kind == "box" ? 24 : 18;
    }
    else if (shape.kind == "cylinder" || shape.kind == "cone")
    {
        if (!positive("radius", shape.radius) || !positive("height", shape.height) ||
            !count("segments", 3, shape.segments))
            return false;
        shape.topRadius = shape.kind == "cone" ? 0 : shape.radius;
        if (has("topRadius") && !r.NonNegative(node["topRadius"], prefix + "topRadius", shape.topRadius))
            return false;
        made = (shape.topRadius > 0 ? 6 : 4) * (uint64_t(shape.segments) + 1);
    }
    else if (shape.kind == "sphere" || shape.kind == "capsule")
    {
        shape.rings = shape.kind == "sphere" ? 8 : 4;
        if (!positive("radius", shape.radius) || !count("segments", 3, shape.segments) ||
            !count("rings", shape.kind == "sphere" ? 2 : 1, shape.rings))
            return false;
        if (shape.kind == "capsule" && !positive("height", shape.height))
            return false;
        if (shape.kind == "capsule" && shape.height < 2 * shape.radius)
            return r.Fail(prefix + "height", "must be at least twice the radius");
        const uint64_t rows = shape.kind == "sphere" ? uint64_t(shape.rings) + 1 : 2 * uint64_t(shape.rings) + 2;
        made = rows * (uint64_t(shape.segments) + 1);
    }
    else if (shape.kind == "lathe")
    {
        if (!r.Pairs(node["profile"], prefix + "profile", 2, shape.points) || !count("segments", 3, shape.segments))
            return false;
        if (has("smooth"))
        {
            if (!node["smooth"].IsBool())
                return r.Fail(prefix + "smooth", "must be true or false");
            shape.smooth = node["smooth"].GetBool();
        }
        for (size_t i = 0; i < shape.points.size(); ++i)
        {
            if (shape.points[i].first < 0)
                return r.Fail(prefix + "profile[" + std::to_string(i) + "]", "a radius must not be below 0");
            if (i > 0 && shape.points[i] == shape.points[i - 1])
                return r.Fail(prefix + "profile[" + std::to_string(i) + "]", "repeats the point before it");
        }
        const uint64_t rows = shape.smooth ? shape.points.size() : 2 * (shape.points.size() - 1);
        made = rows * (uint64_t(shape.segments) + 1);
    }
    else if (shape.kind == "extrude")
    {
        if (!r.Pairs(node["outline"], prefix + "outline", 3, shape.points) || !positive("height", shape.height))
            return false;
        if (std::fabs(PolygonArea(shape.points)) < 1e-9)
            return r.Fail(prefix + "outline", "encloses no area");
        const size_t n = shape.points.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 2; j < n; ++j)
                if (!(i == 0 && j == n - 1) && SegmentsCross(shape.points[i], shape.points[(i + 1) % n],
                                                             shape.points[j], shape.points[(j + 1) % n]))
                    return r.Fail(prefix + "outline",
                                  "crosses itself (edges " + std::to_string(i) + " and " + std::to_string(j) + ")");
        made = 6 * uint64_t(n);
    }
    else if (shape.kind == "hull")
    {
        if (!positive("length", shape.length) || !positive("beam", shape.beam) || !positive("draft", shape.draft) ||
            !positive("freeboard", shape.freeboard) || !count("stations", 3, shape.stations) ||
            !count("levels", 2, shape.levels))
            return false;
        if (has("sheer") && !r.NonNegative(node["sheer"], prefix + "sheer", shape.sheer))
            return false;
        if (has("keel") && !r.Fraction(node["keel"], prefix + "keel", shape.keel, true))
            return false;
        for (const char* end : {"bow", "stern"})
        {
            if (!has(end))
                continue;
            const Json& e = node[end];
            const std::string member = prefix + end;
            if (!e.IsObject())
                return r.Fail(member, "must be a JSON object");
            const bool bow = std::string(end) == "bow";
            for (const auto& m : e.GetObject())
            {
                const std::string name = m.name.GetString();
                if (name != "length" && name != (bow ? "fullness" : "transom"))
                    return r.Fail(member + "." + name, std::string("is not a member of a hull's ") + end);
            }
            if (e.HasMember("length") &&
                !r.Fraction(e["length"], member + ".length", bow ? shape.bowLength : shape.sternLength, false))
                return false;
            if (bow && e.HasMember("fullness") && !r.Positive(e["fullness"], member + ".fullness", shape.bowFullness))
                return false;
            if (!bow && e.HasMember("transom") && !r.Fraction(e["transom"], member + ".transom", shape.transom, true))
                return false;
        }
        if (shape.bowLength + shape.sternLength > 1)
            return r.Fail(prefix + "bow.length", "and the stern's length must not add up to more than 1");
        const uint64_t stations = uint64_t(shape.stations), levels = uint64_t(shape.levels);
        made = 2 * stations * levels + 4 * stations + (shape.transom > 0 ? 2 * levels : 0);
    }
    else if (shape.kind == "heightfield-island")
    {
        int seed = 0;
        if (!r.Count(node["seed"], prefix + "seed", 0, seed) || !positive("radius", shape.radius) ||
            !positive("height", shape.height) || !count("resolution", 2, shape.resolution))
            return false;
        shape.seed = static_cast<uint32_t>(seed);
        shape.beach = shape.height / 12;
        if (has("beach") && !r.Positive(node["beach"], prefix + "beach", shape.beach))
            return false;
        if (has("depth") && !r.Positive(node["depth"], prefix + "depth", shape.depth))
            return false;
        if (has("rock") && !r.Fraction(node["rock"], prefix + "rock", shape.rock, false))
            return false;
        if (shape.beach >= shape.height)
            return r.Fail(prefix + "beach", "must be below the height");
        made = (uint64_t(shape.resolution) + 1) * (uint64_t(shape.resolution) + 1);
    }
    else if (shape.kind == "group")
    {
        const Json& children = node["children"];
        if (!children.IsArray() || children.Size() == 0)
            return r.Fail(prefix + "children", "must be a non-empty array of shapes");
        shape.children.resize(children.Size());
        for (rapidjson::SizeType i = 0; i < children.Size(); ++i)
            if (!ReadShape(r, children[i], prefix + "children[" + std::to_string(i) + "]", shape.children[i], total))
                return false;
    }
    total += made;
    if (total > kMostVertices)
        return r.Fail(path.empty() ? "kind" : path, "would make " + std::to_string(total) +
                                                        " vertices, more than the " + std::to_string(kMostVertices) +
                                                        " a mesh holds");
    return true;
}

// ---- Making the shapes -----------------------------------------------------------------------------

void Box(Geometry& g, const Shape& s)
{
    const V3 half = s.size * 0.5f;
    const V3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const V3& n : axes)
    {
        // u and v span the face with u x v = n.
        const V3 u = std::fabs(n.y) > 0.5f ? V3{n.y, 0, 0} * 1.0f : V3{n.z, 0, -n.x};
        const V3 v = CrossOf(n, u);
        const V3 centre{n.x * half.x, n.y * half.y, n.z * half.z};
        auto corner = [&](float a, float b) {
            const V3 d = u * a + v * b;
            return centre + V3{d.x * half.x, d.y * half.y, d.z * half.z};
        };
        const uint32_t first = g.Vertex(corner(-1, -1), n, 0, 0);
        g.Vertex(corner(1, -1), n, 1, 0);
        g.Vertex(corner(1, 1), n, 1, 1);
        g.Vertex(corner(-1, 1), n, 0, 1);
        g.Quad(0, first, first + 1, first + 2, first + 3);
    }
}

void Wedge(Geometry& g, const Shape& s)
{
    const float x = s.size.x * 0.5f, y = s.size.y * 0.5f, z = s.size.z * 0.5f;
    // The section in (z, y): back bottom, front bottom, back top.
    const V3 bb{0, -y, -z}, fb{0, -y, z}, bt{0, y, -z};
    const V3 right{x, 0, 0};
    auto face = [&](std::vector<V3> corners, V3 normal) {
        const uint32_t first = static_cast<uint32_t>(g.p.size());
        for (size_t i = 0; i < corners.size(); ++i)
            g.Vertex(corners[i], normal, (i == 1 || i == 2) ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f);
        if (corners.size() == 3)
            g.Triangle(0, first, first + 1, first + 2);
        else
            g.Quad(0, first, first + 1, first + 2, first + 3);
    };
    const V3 left = right * -1.0f;
    face({bb + right, bt + right, fb + right}, {1, 0, 0});
    face({bb + left, fb + left, bt + left}, {-1, 0, 0});
    face({bb + left, bb + right, fb + right, fb + left}, {0, -1, 0});
    face({bb + right, bb + left, bt + left, bt + right}, {0, 0, -1});
    face({fb + left, fb + right, bt + right, bt + left}, Unit({0, s.size.z, s.size.y}));
}

// A profile of (radius, y) points turned about the y axis, each with its normal in (radius, y).
// `rows` come in pairs (a crease between every pair) unless `smooth`.
void Turn(Geometry& g, const std::vector<std::pair<float, float>>& points,
          const std::vector<std::pair<float, float>>& normals, int segments, bool creased)
{
    const uint32_t columns = uint32_t(segments) + 1;
    auto ring = [&](size_t k, size_t normalIndex, float v) {
        const uint32_t first = static_cast<uint32_t>(g.p.size());
        for (uint32_t s = 0; s < columns; ++s)
        {
            const double phi = s == uint32_t(segments) ? 0.0 : 2 * kPi * s / segments;
            const float c = float(std::cos(phi)), sn = float(std::sin(phi));
            const float radius = points[k].first;
            const auto& normal = normals[normalIndex];
            g.Vertex({radius * c, points[k].second, radius * sn},
                     Unit({normal.first * c, normal.second, normal.first * sn}), float(s) / segments, v);
        }
        return first;
    };
    auto band = [&](uint32_t lower, uint32_t upper) {
        for (uint32_t s = 0; s < uint32_t(segments); ++s)
            g.Quad(0, lower + s, upper + s, upper + s + 1, lower + s + 1);
    };
    const size_t n = points.size();
    if (creased)
        for (size_t k = 0; k + 1 < n; ++k)
        {
            const uint32_t lower = ring(k, k, float(k) / (n - 1));
            const uint32_t upper = ring(k + 1, k, float(k + 1) / (n - 1));
            band(lower, upper);
        }
    else
    {
        uint32_t previous = 0;
        for (size_t k = 0; k < n; ++k)
        {
            const uint32_t current = ring(k, k, float(k) / (n - 1));
            if (k > 0)
                band(previous, current);
            previous = current;
        }
    }
}

// The outward normal of the profile segment from a to b (outside on its right).
std::pair<float, float> SegmentNormal(std::pair<float, float> a, std::pair<float, float> b)
{
    const float dr = b.first - a.first, dy = b.second - a.second;
    const float length = std::sqrt(dr * dr + dy * dy);
    return length > 0 ? std::make_pair(dy / length, -dr / length) : std::make_pair(1.0f, 0.0f);
}

void Lathe(Geometry& g, const std::vector<std::pair<float, float>>& points, int segments, bool smooth)
{
    std::vector<std::pair<float, float>> normals;
    const size_t n = points.size();
    if (!smooth)
    {
        for (size_t k = 0; k + 1 < n; ++k)
            normals.push_back(SegmentNormal(points[k], points[k + 1]));
        Turn(g, points, normals, segments, true);
        return;
    }
    for (size_t k = 0; k < n; ++k)
    {
        std::pair<float, float> sum{0, 0};
        if (k > 0)
        {
            const auto a = SegmentNormal(points[k - 1], points[k]);
            sum = {sum.first + a.first, sum.second + a.second};
        }
        if (k + 1 < n)
        {
            const auto b = SegmentNormal(points[k], points[k + 1]);
            sum = {sum.first + b.first, sum.second + b.second};
        }
        normals.push_back(sum);
    }
    Turn(g, points, normals, segments, false);
}

void Cylinder(Geometry& g, const Shape& s)
{
    const float h = s.height * 0.5f;
    std::vector<std::pair<float, float>> profile = {{0, -h}, {s.radius, -h}, {s.topRadius, h}};
    if (s.topRadius > 0)
        profile.push_back({0, h});
    Lathe(g, profile, s.segments, false);
}

void Round(Geometry& g, const Shape& s)
{
    // Rows from the bottom pole up; a capsule's two halves apart by its straight part.
    std::vector<std::pair<float, float>> points, normals;
    const bool capsule = s.kind == "capsule";
    const int rows = s.rings;
    const float straight = capsule ? s.height * 0.5f - s.radius : 0;
    auto add = [&](double theta, float offset) {
        // theta 0 at the bottom pole, pi at the top; the poles exactly on the axis.
        const bool pole = theta <= 0 || theta >= kPi;
        const float ring = pole ? 0.0f : float(std::sin(theta));
        const float y = theta <= 0 ? -1.0f : (theta >= kPi ? 1.0f : float(-std::cos(theta)));
        points.emplace_back(ring * s.radius, y * s.radius + offset);
        normals.emplace_back(ring, y);
    };
    if (!capsule)
        for (int r = 0; r <= rows; ++r)
            add(kPi * r / rows, 0);
    else
    {
        for (int r = 0; r <= rows; ++r)
            add(0.5 * kPi * r / rows, -straight);
        for (int r = 0; r <= rows; ++r)
            add(0.5 * kPi + 0.5 * kPi * r / rows, straight);
    }
    Turn(g, points, normals, s.segments, false);
}

// Ear clipping of a simple polygon given counter-clockwise in (x, z); triangles counter-clockwise.
std::vector<uint32_t> EarClip(const std::vector<std::pair<float, float>>& p)
{
    std::vector<uint32_t> left(p.size()), out;
    for (uint32_t i = 0; i < left.size(); ++i)
        left[i] = i;
    auto cross = [&](uint32_t a, uint32_t b, uint32_t c) {
        return (double(p[b].first) - p[a].first) * (double(p[c].second) - p[a].second) -
               (double(p[b].second) - p[a].second) * (double(p[c].first) - p[a].first);
    };
    auto inside = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t q) {
        return cross(a, b, q) >= 0 && cross(b, c, q) >= 0 && cross(c, a, q) >= 0;
    };
    while (left.size() > 3)
    {
        bool clipped = false;
        for (size_t i = 0; i < left.size() && !clipped; ++i)
        {
            const uint32_t a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
            if (cross(a, b, c) <= 0)
                continue;
            bool empty = true;
            for (uint32_t q : left)
                if (q != a && q != b && q != c && inside(a, b, c, q))
                    empty = false;
            if (!empty)
                continue;
            out.insert(out.end(), {a, b, c});
            left.erase(left.begin() + i);
            clipped = true;
        }
        if (!clipped) // collinear leftovers: a fan closes what is left
        {
            for (size_t i = 1; i + 1 < left.size(); ++i)
                out.insert(out.end(), {left[0], left[i], left[i + 1]});
            return out;
        }
    }
    out.insert(out.end(), {left[0], left[1], left[2]});
    return out;
}

void Extrude(Geometry& g, const Shape& s)
{
    std::vector<std::pair<float, float>> outline = s.points;
    if (PolygonArea(outline) < 0)
        std::reverse(outline.begin(), outline.end());
    const float h = s.height * 0.5f;
    const size_t n = outline.size();
    for (size_t k = 0; k < n; ++k)
    {
        const auto a = outline[k], b = outline[(k + 1) % n];
        const V3 normal = Unit({b.second - a.second, 0, -(b.first - a.first)});
        const uint32_t first = g.Vertex({a.first, -h, a.second}, normal, 0, 0);
        g.Vertex({b.first, -h, b.second}, normal, 1, 0);
        g.Vertex({b.first, h, b.second}, normal, 1, 1);
        g.Vertex({a.first, h, a.second}, normal, 0, 1);
        g.Quad(0, first, first + 3, first + 2, first + 1);
    }
    const std::vector<uint32_t> triangles = EarClip(outline);
    for (float side : {1.0f, -1.0f})
    {
        const uint32_t first = static_cast<uint32_t>(g.p.size());
        for (const auto& point : outline)
            g.Vertex({point.first, side * h, point.second}, {0, side, 0}, point.first * 0.1f, point.second * 0.1f);
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            // Counter-clockwise in (x, z) faces down.
            if (side > 0)
                g.Triangle(0, first + triangles[t], first + triangles[t + 2], first + triangles[t + 1]);
            else
                g.Triangle(0, first + triangles[t], first + triangles[t + 1], first + triangles[t + 2]);
        }
    }
}

// Stations from the stern (t = 0) to the bow (t = 1), sections from the keel (u = 0) to the deck.
void Hull(Geometry& g, const Shape& s)
{
    const int stations = s.stations, levels = s.levels;
    struct Station
    {
        float z, halfWidth, keelY, deckY;
    };
    std::vector<Station> plan(stations);
    for (int i = 0; i < stations; ++i)
    {
        const float t = float(i) / float(stations - 1);
        const float toBow = 1 - t;
        float width = 1;
        if (toBow < s.bowLength)
            width = i == stations - 1 ? 0.0f : std::pow(toBow / s.bowLength, s.bowFullness);
        if (t < s.sternLength)
            width *= s.transom + (1 - s.transom) * std::sqrt(t / s.sternLength);
        const float forefoot = s.bowLength * 0.5f;
        const float keel = toBow < forefoot ? -s.draft * (0.25f + 0.75f * toBow / forefoot) : -s.draft;
        const float rise = t > 0.5f ? s.sheer * (2 * t - 1) * (2 * t - 1) : 0.3f * s.sheer * (1 - 2 * t) * (1 - 2 * t);
        plan[i] = {-s.length * 0.5f + s.length * t, width * s.beam * 0.5f, keel, s.freeboard + rise};
    }
    auto point = [&](int i, int j, float side) {
        const float u = float(j) / float(levels - 1);
        const float shape = s.keel + (1 - s.keel) * std::sqrt(1 - (1 - u) * (1 - u));
        const float x = plan[i].halfWidth * shape;
        return V3{side * x, plan[i].keelY + (plan[i].deckY - plan[i].keelY) * u, plan[i].z};
    };
    // The two sides: one grid of vertices each, normals averaged over the faces around.
    for (float side : {1.0f, -1.0f})
    {
        const uint32_t first = static_cast<uint32_t>(g.p.size());
        for (int i = 0; i < stations; ++i)
            for (int j = 0; j < levels; ++j)
            {
                const V3 at = point(i, j, side);
                g.Vertex(at, {0, 0, 0}, at.z * 0.1f, at.y * 0.1f);
            }
        auto index = [&](int i, int j) { return first + uint32_t(i * levels + j); };
        const size_t before = g.slots.empty() ? 0 : g.slots[0].size();
        for (int i = 0; i + 1 < stations; ++i)
            for (int j = 0; j + 1 < levels; ++j)
            {
                const uint32_t a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
                if (side > 0)
                    g.Quad(0, a, d, c, b);
                else
                    g.Quad(0, a, b, c, d);
            }
        const std::vector<uint32_t>& made = g.slots[0];
        for (size_t t = before; t < made.size(); t += 3)
        {
            const V3 faceNormal = CrossOf(g.p[made[t + 1]] - g.p[made[t]], g.p[made[t + 2]] - g.p[made[t]]);
            for (int k = 0; k < 3; ++k)
                g.n[made[t + k]] = g.n[made[t + k]] + faceNormal;
        }
        for (uint32_t v = first; v < g.p.size(); ++v)
            g.n[v] = Unit(g.n[v]);
    }
    // Deck and bottom: a strip across at every station.
    for (int top = 1; top >= 0; --top)
    {
        const int j = top ? levels - 1 : 0;
        const V3 normal{0, top ? 1.0f : -1.0f, 0};
        const uint32_t first = static_cast<uint32_t>(g.p.size());
        for (int i = 0; i < stations; ++i)
        {
            const V3 port = point(i, j, -1), starboard = point(i, j, 1);
            g.Vertex(port, normal, port.x * 0.1f, port.z * 0.1f);
            g.Vertex(starboard, normal, starboard.x * 0.1f, starboard.z * 0.1f);
        }
        for (int i = 0; i + 1 < stations; ++i)
        {
            const uint32_t p0 = first + 2 * i, s0 = p0 + 1, p1 = p0 + 2, s1 = p0 + 3;
            if (top)
                g.Quad(1, p0, p1, s1, s0);
            else
                g.Quad(0, p0, s0, s1, p1);
        }
    }
    if (s.transom > 0)
    {
        const uint32_t first = static_cast<uint32_t>(g.p.size());
        for (int j = 0; j < levels; ++j)
        {
            const V3 port = point(0, j, -1), starboard = point(0, j, 1);
            g.Vertex(port, {0, 0, -1}, port.x * 0.1f, port.y * 0.1f);
            g.Vertex(starboard, {0, 0, -1}, starboard.x * 0.1f, starboard.y * 0.1f);
        }
        for (int j = 0; j + 1 < levels; ++j)
        {
            const uint32_t p0 = first + 2 * j, s0 = p0 + 1, p1 = p0 + 2, s1 = p0 + 3;
            g.Quad(0, p0, p1, s1, s0);
        }
    }
}

// Value noise on an integer lattice, hashed from the seed: the same island on every build.
float LatticeValue(int x, int z, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(z) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h & 0xFFFFFFu) / float(0xFFFFFF);
}

float SmoothNoise(float x, float z, uint32_t seed)
{
    const int x0 = int(std::floor(x)), z0 = int(std::floor(z));
    float fx = x - x0, fz = z - z0;
    fx = fx * fx * (3 - 2 * fx);
    fz = fz * fz * (3 - 2 * fz);
    const float a = LatticeValue(x0, z0, seed), b = LatticeValue(x0 + 1, z0, seed);
    const float c = LatticeValue(x0, z0 + 1, seed), d = LatticeValue(x0 + 1, z0 + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
}

float Fractal(float x, float z, uint32_t seed)
{
    float sum = 0, weight = 0.5f, total = 0;
    for (int octave = 0; octave < 4; ++octave)
    {
        sum += weight * SmoothNoise(x, z, seed + uint32_t(octave) * 7919u);
        total += weight;
        x *= 2.03f;
        z *= 2.03f;
        weight *= 0.5f;
    }
    return sum / total;
}

void Island(Geometry& g, const Shape& s)
{
    const int cells = s.resolution;
    const uint32_t columns = uint32_t(cells) + 1;
    std::vector<float> heights(size_t(columns) * columns);
    auto coordinate = [&](int i) { return -s.radius + 2 * s.radius * float(i) / float(cells); };
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
        {
            const float x = coordinate(i), z = coordinate(j);
            const float r = std::sqrt(x * x + z * z) / s.radius;
            // The coast wanders: the radius is stretched by low-frequency noise, the land shaped
            // by finer noise.
            const float coast = 0.8f + 0.35f * Fractal(x / s.radius * 1.5f + 11, z / s.radius * 1.5f + 3, s.seed);
            const float e = std::min(1.0f, std::max(0.0f, 1 - r / coast));
            const float relief = 0.55f + 0.45f * Fractal(x / s.radius * 3 + 5, z / s.radius * 3 + 17, s.seed + 1);
            heights[size_t(j) * columns + i] = -s.depth + (s.height + s.depth) * std::pow(e, 1.4f) * relief;
        }
    auto height = [&](int i, int j) {
        i = std::min(std::max(i, 0), cells);
        j = std::min(std::max(j, 0), cells);
        return heights[size_t(j) * columns + i];
    };
    const float step = 2 * s.radius / float(cells);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
        {
            const float dx =
                (height(i + 1, j) - height(i - 1, j)) / (step * float(std::min(i + 1, cells) - std::max(i - 1, 0)));
            const float dz =
                (height(i, j + 1) - height(i, j - 1)) / (step * float(std::min(j + 1, cells) - std::max(j - 1, 0)));
            const float x = coordinate(i), z = coordinate(j);
            g.Vertex({x, height(i, j), z}, Unit({-dx, 1, -dz}), x / 40, z / 40);
        }
    g.slots.resize(3);
    auto mean = [&](int i, int j) {
        return (height(i, j) + height(i + 1, j) + height(i, j + 1) + height(i + 1, j + 1)) * 0.25f;
    };
    // The rock starts at its share of the height, or at the highest cell where the relief keeps
    // every cell below that (a low island still has its rocky top): the rock's sub-mesh is never
    // left without triangles for its material to draw. Islands that reach the rock are as before.
    float highest = -s.depth;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
            highest = std::max(highest, mean(i, j));
    const float rockFrom = std::min(s.rock * s.height, highest);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
        {
            const uint32_t a = uint32_t(j) * columns + i, b = a + 1, d = a + columns, c = d + 1;
            const float m = mean(i, j);
            const int slot = m < s.beach ? 0 : (m < rockFrom ? 1 : 2);
            g.Quad(slot, a, d, c, b);
        }
}

void Make(Geometry& g, const Shape& s);

// Appends `part` moved by `t` into `g`, its slots moved up by `slot`.
void Append(Geometry& g, const Geometry& part, const Transform& t, int slot)
{
    const float rx = t.rotation.x * float(kPi / 180), ry = t.rotation.y * float(kPi / 180),
                rz = t.rotation.z * float(kPi / 180);
    const float cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry), cz = std::cos(rz),
                sz = std::sin(rz);
    auto rotate = [&](V3 v) {
        // z, then x, then y.
        const V3 a{v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
        const V3 b{a.x, a.y * cx - a.z * sx, a.y * sx + a.z * cx};
        return V3{b.x * cy + b.z * sy, b.y, -b.x * sy + b.z * cy};
    };
    const uint32_t first = static_cast<uint32_t>(g.p.size());
    g.p.reserve(g.p.size() + part.p.size());
    g.n.reserve(g.n.size() + part.n.size());
    g.uv.reserve(g.uv.size() + part.uv.size());
    // Most parts are only moved: their normals stay as they are.
    const bool turned = t.rotation.x != 0 || t.rotation.y != 0 || t.rotation.z != 0;
    const bool scaled = t.scale.x != 1 || t.scale.y != 1 || t.scale.z != 1;
    for (size_t v = 0; v < part.p.size(); ++v)
    {
        const V3 stretched{part.p[v].x * t.scale.x, part.p[v].y * t.scale.y, part.p[v].z * t.scale.z};
        g.p.push_back((turned ? rotate(stretched) : stretched) + t.position);
        if (!turned && !scaled)
            g.n.push_back(part.n[v]);
        else
            g.n.push_back(Unit(rotate({part.n[v].x / t.scale.x, part.n[v].y / t.scale.y, part.n[v].z / t.scale.z})));
    }
    g.uv.insert(g.uv.end(), part.uv.begin(), part.uv.end());
    // A mirror turns the winding round.
    const bool mirrored = t.scale.x * t.scale.y * t.scale.z < 0;
    if (g.slots.size() < part.slots.size() + slot)
        g.slots.resize(part.slots.size() + slot);
    for (size_t k = 0; k < part.slots.size(); ++k)
    {
        std::vector<uint32_t>& into = g.slots[k + slot];
        const std::vector<uint32_t>& from = part.slots[k];
        for (size_t i = 0; i < from.size(); i += 3)
        {
            if (mirrored)
                into.insert(into.end(), {first + from[i], first + from[i + 2], first + from[i + 1]});
            else
                into.insert(into.end(), {first + from[i], first + from[i + 1], first + from[i + 2]});
        }
    }
}

void Make(Geometry& g, const Shape& s)
{
    if (s.kind == "box")
        Box(g, s);
    else if (s.kind == "wedge")
        Wedge(g, s);
    else if (s.kind == "cylinder" || s.kind == "cone")
        Cylinder(g, s);
    else if (s.kind == "sphere" || s.kind == "capsule")
        Round(g, s);
    else if (s.kind == "lathe")
        Lathe(g, s.points, s.segments, s.smooth);
    else if (s.kind == "extrude")
        Extrude(g, s);
    else if (s.kind == "hull")
        Hull(g, s);
    else if (s.kind == "heightfield-island")
        Island(g, s);
    else if (s.kind == "group")
        for (const Shape& child : s.children)
        {
            Geometry part;
            Make(part, child);
            Append(g, part, child.transform, child.slot);
        }
}

std::string GeometryFromText(const std::string& text, const std::string& where, ModelGeometry& out)
{
    rapidjson::Document document;
    // NaN and Infinity are read so that the member holding one can be named.
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (document.HasParseError())
        return where + ": offset " + std::to_string(document.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(document.GetParseError());
    if (!document.IsObject())
        return where + ": the source must be one JSON object";
    Reader reader{where, std::string()};
    Shape shape;
    uint64_t total = 0;
    if (!ReadShape(reader, document, std::string(), shape, total))
        return reader.error;
    Geometry made, moved;
    made.p.reserve(total);
    made.n.reserve(total);
    made.uv.reserve(2 * total);
    Make(made, shape);
    // A source's own placement is rarely given: then what was made is the result.
    const Transform& t = shape.transform;
    const bool placedAlready = shape.slot == 0 && t.position.x == 0 && t.position.y == 0 && t.position.z == 0 &&
                               t.rotation.x == 0 && t.rotation.y == 0 && t.rotation.z == 0 && t.scale.x == 1 &&
                               t.scale.y == 1 && t.scale.z == 1;
    if (!placedAlready)
        Append(moved, made, shape.transform, shape.slot);
    Geometry& placed = placedAlready ? made : moved;
    // A sub-mesh without indices is refused for every kind: the player cannot take its triangles
    // ("Failed getting triangles. Submesh 2 has no indices.") and its material draws nothing.
    for (size_t k = 0; k < placed.slots.size(); ++k)
        if (placed.slots[k].empty())
            return where + ": material: slot " + std::to_string(k) + " holds no triangles (slots count from 0 up)";
    if (placed.slots.empty())
        return where + ": kind: the shape makes no triangles";
    static_assert(sizeof(V3) == 3 * sizeof(float), "a V3 is three packed floats");
    out.positions.assign(&placed.p.data()->x, &placed.p.data()->x + 3 * placed.p.size());
    out.normals.assign(&placed.n.data()->x, &placed.n.data()->x + 3 * placed.n.size());
    out.uv = std::move(placed.uv);
    out.slots = std::move(placed.slots);
    return std::string();
}

Mesh* MeshOf(const ModelGeometry& geometry)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const uint32_t count = static_cast<uint32_t>(geometry.positions.size() / 3);
    mesh->SetVertices(reinterpret_cast<const Vector3f*>(geometry.positions.data()), count);
    mesh->SetNormals(reinterpret_cast<const Vector3f*>(geometry.normals.data()), count);
    mesh->SetUVs(0, geometry.uv.data(), 2, count);
    mesh->SetSubMeshCount(static_cast<int32_t>(geometry.slots.size()), false);
    for (size_t k = 0; k < geometry.slots.size(); ++k)
        mesh->SetIndices32(geometry.slots[k].data(), static_cast<uint32_t>(geometry.slots[k].size()),
                           static_cast<int32_t>(k), kPrimitiveTriangles, false);
    OptimizeMeshForDrawing(*mesh);
    mesh->RecalculateBounds();
    return mesh;
}
} // namespace

std::string MakeModelGeometry(const std::string& text, const std::string& where, ModelGeometry& out)
{
    return GeometryFromText(text, where, out);
}

std::string MakeModelMeshFromJson(const std::string& text, const std::string& where, Mesh*& out)
{
    out = nullptr;
    ModelGeometry geometry;
    std::string error = GeometryFromText(text, where, geometry);
    if (error.empty())
        out = MeshOf(geometry);
    return error;
}

std::string CollectModels(const fs::path& folder, std::vector<MeshAsset>& out)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
    {
        MeshAsset asset;
        asset.where = CutForMessage(source.string());
        asset.name = "models/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        std::ifstream in(source, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            return asset.where + ": cannot be read";
        const std::string error = MakeModelMeshFromJson(text, asset.where, asset.mesh);
        if (!error.empty())
            return error;
        asset.mesh->SetName(source.stem().string().c_str());
        out.push_back(asset);
    }
    return std::string();
}

namespace
{
std::string BuildModels(ContentBuild& build)
{
    std::vector<MeshAsset> models;
    const std::string error = CollectModels(build.source / "models", models);
    for (const MeshAsset& model : models)
        build.Own(model.mesh);
    if (!error.empty())
        return error;
    for (const MeshAsset& model : models)
        build.AddAsset(model.name, *model.mesh);
    return std::string();
}
} // namespace

ContentKind ModelSourceKind()
{
    return {
        "models",
        "models/**/*.json",
        "Mesh in sharedassets0.assets as models/<path>, modelled from its kind's parameters and ordered for drawing",
        "unknown members, sizes not above 0, NaN, counts below their least, more vertices than a mesh holds, "
        "material slots without triangles",
        "each mesh with its channels, sub-meshes and bounds",
        {},
        &BuildModels};
}
