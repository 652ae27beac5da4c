// Meshes modelled from parameters: each kind's vertex and triangle counts worked out by hand, its
// bounds, its closedness (every edge shared by two triangles, wound opposite ways), its normals
// pointing out and agreeing with the winding, the volume it encloses; the refused sources naming
// file and member; a folder of models built twice into the same bytes, and a bad model leaving
// the output folder as it was.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Meshes/Mesh.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ModelSource.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

struct P3
{
    double x, y, z;
};
P3 Minus(P3 a, P3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P3 Cross(P3 a, P3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(P3 a, P3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Shape
{
    std::vector<P3> points, normals;
    std::vector<uint32_t> triangles; // every slot's, in order
    P3 least{1e30, 1e30, 1e30}, most{-1e30, -1e30, -1e30};
    size_t slots = 0;
};

Shape ShapeOf(const ModelGeometry& g)
{
    Shape s;
    for (size_t v = 0; v * 3 < g.positions.size(); ++v)
    {
        const P3 p{g.positions[v * 3], g.positions[v * 3 + 1], g.positions[v * 3 + 2]};
        s.points.push_back(p);
        s.normals.push_back({g.normals[v * 3], g.normals[v * 3 + 1], g.normals[v * 3 + 2]});
        s.least = {std::min(s.least.x, p.x), std::min(s.least.y, p.y), std::min(s.least.z, p.z)};
        s.most = {std::max(s.most.x, p.x), std::max(s.most.y, p.y), std::max(s.most.z, p.z)};
    }
    for (const std::vector<uint32_t>& slot : g.slots)
        s.triangles.insert(s.triangles.end(), slot.begin(), slot.end());
    s.slots = g.slots.size();
    return s;
}

// The engine keeps triangles wound counter-clockwise seen from outside (the render scenes' cubes
// are): the outward face normal is (b - a) x (c - a).
P3 OutwardOf(const Shape& s, size_t t)
{
    const P3 a = s.points[s.triangles[t]], b = s.points[s.triangles[t + 1]], c = s.points[s.triangles[t + 2]];
    return Cross(Minus(b, a), Minus(c, a));
}

// Corners welded by place (split vertices of creases and seams are one corner); every edge of a
// closed surface is met exactly once in each direction.
bool Closed(const Shape& s, std::string& fault)
{
    std::map<std::tuple<long, long, long>, uint32_t> corners;
    std::vector<uint32_t> corner(s.points.size());
    for (size_t v = 0; v < s.points.size(); ++v)
    {
        const auto key = std::make_tuple(std::lround(s.points[v].x * 1e4), std::lround(s.points[v].y * 1e4),
                                         std::lround(s.points[v].z * 1e4));
        corner[v] = corners.emplace(key, uint32_t(corners.size())).first->second;
    }
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (size_t t = 0; t < s.triangles.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            ++directed[{corner[s.triangles[t + k]], corner[s.triangles[t + (k + 1) % 3]]}];
    for (const auto& [edge, count] : directed)
    {
        const auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1)
        {
            fault = "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " met " +
                    std::to_string(count) + " times, the other way " +
                    std::to_string(back == directed.end() ? 0 : back->second);
            return false;
        }
    }
    return true;
}

// The volume enclosed, positive when the faces point out.
double Volume(const Shape& s)
{
    double volume = 0;
    for (size_t t = 0; t < s.triangles.size(); t += 3)
    {
        const P3 a = s.points[s.triangles[t]], b = s.points[s.triangles[t + 1]], c = s.points[s.triangles[t + 2]];
        volume += Dot(a, Cross(b, c)) / 6;
    }
    return volume;
}

ModelGeometry Make(const std::string& source)
{
    ModelGeometry g;
    const std::string error = MakeModelGeometry(source, "models/test.json", g);
    EXPECT_EQ(error, "") << source;
    return g;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream stream;
    stream << file.rdbuf();
    return stream.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
} // namespace

TEST(ModelSource, EachKindMakesItsCountedVerticesBoundsAndSurface)
{
    struct Case
    {
        const char* source;
        size_t vertices, triangles, slots;
        P3 least, most;
        bool closed;
        double volume; // 0: only its sign is checked (closed kinds)
    };
    const Case cases[] = {
        // Six faces of four corners.
        {R"({"kind": "box", "size": [2, 4, 6]})", 24, 12, 1, {-1, -2, -3}, {1, 2, 3}, true, 48},
        // Two triangles and three quads: half the box.
        {R"({"kind": "wedge", "size": [2, 2, 4]})", 18, 8, 1, {-1, -1, -2}, {1, 1, 2}, true, 8},
        // Three rings of 9 pairs (bottom, side, top); the caps' rings meet the axis in a fan.
        {R"({"kind": "cylinder", "radius": 1, "height": 2, "segments": 8})",
         54,
         32,
         1,
         {-1, -1, -1},
         {1, 1, 1},
         true,
         2 * 2 * std::sqrt(2.0)},
        {R"({"kind": "cone", "radius": 1, "height": 2, "segments": 8})",
         36,
         16,
         1,
         {-1, -1, -1},
         {1, 1, 1},
         true,
         2 * 2 * std::sqrt(2.0) / 3},
        // 5 rows of 9; the bands at the poles are fans.
        {R"({"kind": "sphere", "radius": 2, "rings": 4, "segments": 8})", 45, 48, 1, {-2, -2, -2}, {2, 2, 2}, true, 0},
        // Two hemispheres of 3 rows each, the straight part between them.
        {R"({"kind": "capsule", "radius": 1, "height": 4, "rings": 2, "segments": 8})",
         54,
         64,
         1,
         {-1, -2, -1},
         {1, 2, 1},
         true,
         0},
        // A funnel: 4 creased profile segments of 9 pairs; both ends on the axis close it.
        {R"({"kind": "lathe", "profile": [[0, 0], [1, 0], [1, 1], [0.5, 2], [0, 2]], "segments": 8})",
         72,
         48,
         1,
         {-1, 0, -1},
         {1, 2, 1},
         true,
         0},
        // A tube open at both ends.
        {R"({"kind": "lathe", "profile": [[1, 0], [1, 3]], "segments": 8, "smooth": true})",
         18,
         16,
         1,
         {-1, 0, -1},
         {1, 3, 1},
         false,
         0},
        // An L of six corners (area 3), given clockwise: 6 side quads of 4, two caps of 6 corners.
        {R"({"kind": "extrude", "outline": [[0, 0], [0, 2], [1, 2], [1, 1], [2, 1], [2, 0]], "height": 1})",
         36,
         20,
         1,
         {0, -0.5, 0},
         {2, 0.5, 2},
         true,
         3},
        // 5 stations of 3 levels a side, deck and bottom strips, the transom; the bow closes to a
        // stem, leaving out one deck and one bottom triangle; the deck in its own slot.
        {R"({"kind": "hull", "length": 100, "beam": 10, "draft": 3, "freeboard": 4, "stations": 5, "levels": 3,
             "stern": {"transom": 0.5}})",
         56,
         50,
         2,
         {-5, -3, -50},
         {5, 4, 50},
         true,
         0},
        // (8 + 1)^2 corners, two triangles a cell; an open surface; x and z span the radius exactly,
        // the rim lies at the depth, and no peak rises above the height (checked as at most).
        {R"({"kind": "heightfield-island", "seed": 3, "radius": 100, "height": 30, "resolution": 8, "depth": 20})",
         81,
         128,
         3,
         {-100, -20, -100},
         {100, 30, 100},
         false,
         0},
        // Children merged: a box turned a quarter about y, a cylinder above it in slot 1, and a
        // mirrored wedge, whose winding turns round with it.
        {R"({"kind": "group", "children": [
              {"kind": "box", "size": [2, 4, 6], "rotation": [0, 90, 0]},
              {"kind": "cylinder", "radius": 1, "height": 2, "segments": 8, "position": [0, 3, 0], "material": 1},
              {"kind": "wedge", "size": [2, 2, 4], "scale": [-1, 1, 1], "position": [0, -3, 0]}]})",
         96,
         52,
         2,
         {-3, -4, -2},
         {3, 4, 2},
         false,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const Shape s = ShapeOf(Make(c.source));
        EXPECT_EQ(s.points.size(), c.vertices);
        EXPECT_EQ(s.triangles.size() / 3, c.triangles);
        EXPECT_EQ(s.slots, c.slots);
        EXPECT_NEAR(s.least.x, c.least.x, 1e-4);
        EXPECT_NEAR(s.least.y, c.least.y, 1e-4);
        EXPECT_NEAR(s.least.z, c.least.z, 1e-4);
        EXPECT_NEAR(s.most.x, c.most.x, 1e-4);
        const bool island = std::string(c.source).find("island") != std::string::npos;
        if (island)
            EXPECT_LE(s.most.y, c.most.y + 1e-4);
        else
            EXPECT_NEAR(s.most.y, c.most.y, 1e-4);
        EXPECT_NEAR(s.most.z, c.most.z, 1e-4);
        // Every triangle faces where its corners' normals point (a crease's normals belong to
        // their own faces, so they agree too).
        for (size_t t = 0; t < s.triangles.size(); t += 3)
        {
            const P3 outward = OutwardOf(s, t);
            for (int k = 0; k < 3; ++k)
                ASSERT_GT(Dot(outward, s.normals[s.triangles[t + k]]), 0) << "triangle " << t / 3 << " corner " << k;
        }
        std::string fault;
        if (c.closed)
        {
            EXPECT_TRUE(Closed(s, fault)) << fault;
            const double volume = Volume(s);
            EXPECT_GT(volume, 0) << "faces point in";
            if (c.volume > 0)
            {
                EXPECT_NEAR(volume, c.volume, c.volume * 1e-4);
            }
        }
        else if (island)
        {
            for (const P3& n : s.normals)
                ASSERT_GT(n.y, 0) << "an island's surface faces up";
        }
    }
}

// An island whose relief never reaches its rock share of the height (Storm Bank's third island;
// a rock share no cell reaches) still has every sub-mesh: its highest cells are the rock, so the
// player can take the triangles of each and each material draws something. One that reaches the
// rock keeps its rock where it was.
TEST(ModelSource, EveryIslandHasTrianglesInEachOfItsThreeSubMeshes)
{
    const char* const sources[] = {
        R"({"kind": "heightfield-island", "seed": 4103, "radius": 320.0, "height": 70.0, "resolution": 48,
            "beach": 5.3, "depth": 25})",
        R"({"kind": "heightfield-island", "seed": 9, "radius": 50, "height": 20, "rock": 0.99})",
        R"({"kind": "heightfield-island", "seed": 3, "radius": 100, "height": 30, "resolution": 8, "depth": 20})",
    };
    for (const char* source : sources)
    {
        SCOPED_TRACE(source);
        const ModelGeometry g = Make(source);
        ASSERT_EQ(g.slots.size(), 3u);
        for (size_t k = 0; k < g.slots.size(); ++k)
            EXPECT_FALSE(g.slots[k].empty()) << "sub-mesh " << k;
        // The highest corner of all is a corner of the rock.
        size_t top = 0;
        for (size_t v = 0; v < g.positions.size() / 3; ++v)
            if (g.positions[3 * v + 1] > g.positions[3 * top + 1])
                top = v;
        EXPECT_NE(std::find(g.slots[2].begin(), g.slots[2].end(), uint32_t(top)), g.slots[2].end());
    }
}

TEST(ModelSource, TheSameSourceGivesTheSameGeometry)
{
    const char* const kIsland = R"({"kind": "heightfield-island", "seed": 9, "radius": 50, "height": 20})";
    const ModelGeometry a = Make(kIsland), b = Make(kIsland);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.slots, b.slots);
    const ModelGeometry other = Make(R"({"kind": "heightfield-island", "seed": 10, "radius": 50, "height": 20})");
    EXPECT_NE(a.positions, other.positions) << "the seed shapes the island";
}

TEST(ModelSource, BadSourcesNameTheFileAndTheMember)
{
    struct Case
    {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {R"({"kind": "box", "size": [1, 1, 1], "colour": 3})", "models/bad.json: colour: is not a member of a box"},
        {R"({"kind": "torus", "radius": 1})", "models/bad.json: kind: \"torus\" is not a kind of model"},
        {R"({"size": [1, 1, 1]})", "models/bad.json: kind: missing"},
        {R"({"kind": "box", "size": [-1, 1, 1]})", "models/bad.json: size: must be above 0 on every axis"},
        {R"({"kind": "cylinder", "radius": -2, "height": 1})", "models/bad.json: radius: must be above 0"},
        {R"({"kind": "cylinder", "radius": 1, "height": 1, "segments": 0})",
         "models/bad.json: segments: must be at least 3"},
        {R"({"kind": "sphere", "radius": 1, "rings": 2.5})", "models/bad.json: rings: must be a whole number"},
        {R"({"kind": "sphere", "radius": NaN})", "models/bad.json: radius: must be a finite number"},
        {R"({"kind": "box", "size": [1, Infinity, 1]})", "models/bad.json: size[1]: must be a finite number"},
        {R"({"kind": "sphere", "radius": 1, "segments": 2000000})",
         "models/bad.json: kind: would make 18000009 vertices, more than the 65535 a mesh holds"},
        {R"({"kind": "heightfield-island", "seed": 1, "radius": 10, "height": 5, "resolution": 1000000000})",
         "models/bad.json: kind: would make"},
        {R"({"kind": "hull", "length": 10, "beam": 2, "freeboard": 1})", "models/bad.json: draft: missing"},
        {R"({"kind": "hull", "length": 10, "beam": 2, "draft": 1, "freeboard": 1, "bow": {"fulness": 1}})",
         "models/bad.json: bow.fulness: is not a member of a hull's bow"},
        {R"({"kind": "hull", "length": 10, "beam": 2, "draft": 1, "freeboard": 1, "stern": {"transom": 2}})",
         "models/bad.json: stern.transom: must be from 0 to 1"},
        {R"({"kind": "extrude", "outline": [[0, 0], [2, 2], [2, 0], [0, 1]], "height": 1})",
         "models/bad.json: outline: crosses itself"},
        {R"({"kind": "extrude", "outline": [[0, 0], [1, 1], [2, 2]], "height": 1})",
         "models/bad.json: outline: encloses no area"},
        {R"({"kind": "lathe", "profile": [[0, 0], [-1, 1]]})",
         "models/bad.json: profile[1]: a radius must not be below 0"},
        {R"({"kind": "box", "size": [1, 1, 1], "scale": [1, 0, 1]})",
         "models/bad.json: scale: must not be 0 on any axis"},
        {R"({"kind": "heightfield-island", "seed": 1, "radius": 10, "height": 5, "beach": 6})",
         "models/bad.json: beach: must be below the height"},
        // Land that never rises above the beach leaves the grass's sub-mesh without triangles.
        {R"({"kind": "heightfield-island", "seed": 1, "radius": 10, "height": 5, "beach": 4.99, "depth": 1})",
         "models/bad.json: material: slot 1 holds no triangles"},
        {R"({"kind": "group", "children": [{"kind": "box", "size": [1, 1, 1]}, {"kind": "cone", "radius": 1}]})",
         "models/bad.json: children[1].height: missing"},
        {R"({"kind": "group", "children": [{"kind": "box", "size": [1, 1, 1]},
             {"kind": "sphere", "radius": 1, "segments": 100000}]})",
         "models/bad.json: children[1]: would make"},
        {R"({"kind": "group", "children": [{"kind": "box", "size": [1, 1, 1], "material": 2}]})",
         "models/bad.json: material: slot 0 holds no triangles"},
        {R"({"kind": "group", "children": []})", "models/bad.json: children: must be a non-empty array"},
        {R"([1, 2])", "models/bad.json: the source must be one JSON object"},
    };
    for (const Case& c : cases)
    {
        ModelGeometry g;
        const std::string error = MakeModelGeometry(c.source, "models/bad.json", g);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << " gave " << error;
    }
}

TEST(ModelSource, ModelsBuildIntoTheSameBytesAndABadOneLeavesTheOutputAsItWas)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-models-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path sources = folder / "Content";
    WriteMinimalContent(sources);
    WriteText(sources / "models" / "test" / "buoy.json",
              R"({"kind": "group", "children": [{"kind": "cylinder", "radius": 2, "height": 3},
                  {"kind": "cone", "radius": 1, "height": 2, "position": [0, 2.5, 0], "material": 1}]})");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "One").string()), "");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Two").string()), "");
    const std::string built = ReadAll(folder / "One" / "sharedassets0.assets");
    EXPECT_FALSE(built.empty());
    EXPECT_TRUE(built == ReadAll(folder / "Two" / "sharedassets0.assets")) << "rebuilds differ";

    WriteText(sources / "models" / "test" / "buoy.json", R"({"kind": "cylinder", "radius": 2, "height": -3})");
    const std::string error = BuildContentFolder(sources.string(), (folder / "One").string());
    EXPECT_NE(error.find("models/test/buoy.json: height: must be above 0"), std::string::npos) << error;
    EXPECT_TRUE(ReadAll(folder / "One" / "sharedassets0.assets") == built) << "the output folder changed";
    fs::remove_all(folder);
}

TEST(ModelSource, AModelBecomesAMeshWithASubMeshPerSlot)
{
    Mesh* mesh = nullptr;
    ASSERT_EQ(MakeModelMeshFromJson(R"({"kind": "hull", "length": 40, "beam": 6, "draft": 1.5, "freeboard": 1.5})",
                                    "models/boat.json", mesh),
              "");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetSubMeshCount(), 2);
    EXPECT_NEAR(mesh->GetBounds().GetCenter().z, 0, 1e-3);
    EXPECT_NEAR(mesh->GetBounds().GetExtent().z, 20, 1e-3);
    Object::Destroy(mesh);
}
