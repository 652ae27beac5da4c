#include "Tools/ContentBuilder/UnitPictureSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include <rapidjson/document.h>

#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ModelSource.h"
#include "Tools/ContentBuilder/TextureArt.h"

namespace fs = std::filesystem;

namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;
constexpr int kFine = 4;        // samples per pixel along each axis
constexpr float kMargin = 3.0f; // pixels kept clear around the unit
constexpr const char* kAsset = "@asset:";

// Row-major 3 x 4: a rotation-and-scale then a translation.
struct Affine
{
    std::array<float, 12> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    std::array<float, 3> Point(const float* p) const
    {
        return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3], m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
                m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
    }
    std::array<float, 3> Direction(const float* d) const
    {
        return {m[0] * d[0] + m[1] * d[1] + m[2] * d[2], m[4] * d[0] + m[5] * d[1] + m[6] * d[2],
                m[8] * d[0] + m[9] * d[1] + m[10] * d[2]};
    }
};

Affine Multiply(const Affine& a, const Affine& b)
{
    Affine r;
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            float v = 0;
            for (int k = 0; k < 3; ++k)
                v += a.m[row * 4 + k] * b.m[k * 4 + col];
            r.m[row * 4 + col] = v + (col == 3 ? a.m[row * 4 + 3] : 0.0f);
        }
    }
    return r;
}

// A transform's local matrix, its Euler angles applied z, then x, then y, as the engine does.
Affine Local(const std::array<float, 3>& position, const std::array<float, 3>& degrees,
             const std::array<float, 3>& scale)
{
    const float x = degrees[0] * kDegrees, y = degrees[1] * kDegrees, z = degrees[2] * kDegrees;
    const float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
                sz = std::sin(z);
    // Ry * Rx * Rz
    const float r[9] = {cy * cz + sy * sx * sz,  -cy * sz + sy * sx * cz, sy * cx, cx * sz, cx * cz, -sx,
                        -sy * cz + cy * sx * sz, sy * sz + cy * sx * cz,  cy * cx};
    Affine a;
    for (int row = 0; row < 3; ++row)
    {
        for (int col = 0; col < 3; ++col)
            a.m[row * 4 + col] = r[row * 3 + col] * scale[col];
        a.m[row * 4 + 3] = position[row];
    }
    return a;
}

std::array<float, 3> Triple(const rapidjson::Value& object, const char* member, float fallback)
{
    std::array<float, 3> v{fallback, fallback, fallback};
    if (object.HasMember(member) && object[member].IsArray() && object[member].Size() == 3)
        for (rapidjson::SizeType i = 0; i < 3; ++i)
            if (object[member][i].IsNumber())
                v[i] = object[member][i].GetFloat();
    return v;
}

std::string ParseFile(const fs::path& path, rapidjson::Document& document)
{
    std::string text;
    if (!ReadFile(path, text))
        return path.string() + ": cannot be read";
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return path.string() + ": does not parse";
    return std::string();
}

struct Walk
{
    const fs::path& content;
    std::vector<PictureTriangle>& triangles;
    std::string where;
    // Where the objects named Mount0, Mount1 ... stand: the weapons a picture fits go there.
    std::map<int, Affine> mounts;

    // A material's "_Color", its first three channels.
    std::string Colour(const std::string& reference, std::array<float, 3>& out)
    {
        out = {0.6f, 0.6f, 0.6f};
        if (reference.rfind(kAsset, 0) != 0)
            return where + ": the material " + reference + " is not an asset";
        rapidjson::Document material;
        if (std::string error = ParseFile(content / (reference.substr(std::strlen(kAsset)) + ".json"), material);
            !error.empty())
            return where + ": " + error;
        if (material.HasMember("m_SavedProperties") && material["m_SavedProperties"].IsObject())
        {
            const rapidjson::Value& saved = material["m_SavedProperties"];
            if (saved.HasMember("m_Colors") && saved["m_Colors"].IsObject() && saved["m_Colors"].HasMember("_Color"))
            {
                const rapidjson::Value& c = saved["m_Colors"]["_Color"];
                if (c.IsArray() && c.Size() >= 3)
                    for (rapidjson::SizeType i = 0; i < 3; ++i)
                        if (c[i].IsNumber())
                            out[i] = std::clamp(c[i].GetFloat(), 0.0f, 1.0f);
            }
        }
        return std::string();
    }

    std::string Model(const std::string& mesh, const rapidjson::Value* materials, const Affine& world)
    {
        const fs::path path = content / (mesh.substr(std::strlen(kAsset)) + ".json");
        std::string text;
        if (!ReadFile(path, text))
            return where + ": " + path.string() + ": cannot be read";
        ModelGeometry geometry;
        if (std::string error = MakeModelGeometry(text, path.string(), geometry); !error.empty())
            return where + ": " + error;
        for (size_t slot = 0; slot < geometry.slots.size(); ++slot)
        {
            std::array<float, 3> colour{0.6f, 0.6f, 0.6f};
            if (materials != nullptr && materials->IsArray() && slot < materials->Size() &&
                (*materials)[rapidjson::SizeType(slot)].IsString())
                if (std::string error = Colour((*materials)[rapidjson::SizeType(slot)].GetString(), colour);
                    !error.empty())
                    return error;
            const std::vector<uint32_t>& indices = geometry.slots[slot];
            for (size_t i = 0; i + 2 < indices.size(); i += 3)
            {
                PictureTriangle t;
                for (int k = 0; k < 3; ++k)
                {
                    const uint32_t v = indices[i + k];
                    const std::array<float, 3> p = world.Point(&geometry.positions[size_t(v) * 3]);
                    std::array<float, 3> n = world.Direction(&geometry.normals[size_t(v) * 3]);
                    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                    for (int c = 0; c < 3; ++c)
                    {
                        t.corners[k][c] = p[c];
                        t.normals[k][c] = length > 0 ? n[c] / length : 0.0f;
                    }
                }
                for (int c = 0; c < 3; ++c)
                    t.colour[c] = colour[c];
                triangles.push_back(t);
            }
        }
        return std::string();
    }

    std::string Visit(const rapidjson::Value& object, const Affine& parent)
    {
        if (!object.IsObject())
            return std::string();
        const Affine world = Multiply(parent, Local(Triple(object, "position", 0.0f), Triple(object, "rotation", 0.0f),
                                                    Triple(object, "scale", 1.0f)));
        if (object.HasMember("name") && object["name"].IsString())
        {
            const std::string name = object["name"].GetString();
            // At most four digits: a longer number names no mount a list could reach.
            if (name.size() > 5 && name.size() <= 9 && name.rfind("Mount", 0) == 0 &&
                name.find_first_not_of("0123456789", 5) == std::string::npos)
                mounts[std::stoi(name.substr(5))] = world;
        }
        if (object.HasMember("components") && object["components"].IsArray())
        {
            std::string mesh;
            const rapidjson::Value* materials = nullptr;
            for (const rapidjson::Value& component : object["components"].GetArray())
            {
                if (!component.IsObject())
                    continue;
                if (component.HasMember("m_Mesh") && component["m_Mesh"].IsString())
                    mesh = component["m_Mesh"].GetString();
                if (component.HasMember("m_Materials"))
                    materials = &component["m_Materials"];
            }
            if (mesh.rfind(std::string(kAsset) + "models/", 0) == 0)
                if (std::string error = Model(mesh, materials, world); !error.empty())
                    return error;
        }
        if (object.HasMember("children") && object["children"].IsArray())
            for (const rapidjson::Value& child : object["children"].GetArray())
                if (std::string error = Visit(child, world); !error.empty())
                    return error;
        return std::string();
    }
};

std::string BuildUnitPictures(ContentBuild& build)
{
    std::vector<UnitPicture> pictures;
    if (std::string error = ReadUnitPictures(build.source, pictures); !error.empty())
        return error;
    for (const UnitPicture& picture : pictures)
    {
        const std::string where = (build.source / "pictures" / "units.json").string() + ": " + picture.name;
        TextureArtSettings settings;
        settings.mipMaps = false;
        settings.wrap = 1; // clamp: the transparent border must not wrap round
        Texture2D* texture = nullptr;
        const std::string error =
            MakeArtTextureFromPixels(PaintUnitPicture(picture.triangles, picture.view), picture.view.width,
                                     picture.view.height, where, settings, texture);
        if (texture != nullptr)
            build.Own(texture);
        if (!error.empty())
            return error;
        texture->SetName(picture.name.substr(picture.name.rfind('/') + 1).c_str());
        const int64_t localID = build.AddAsset(picture.name, *texture, true);
        build.resourceObjects.push_back(ResourceObject{picture.name, where, texture, localID});
    }
    return std::string();
}
} // namespace

std::string ReadUnitPictures(const fs::path& content, std::vector<UnitPicture>& out)
{
    const fs::path list = content / "pictures" / "units.json";
    std::error_code ec;
    if (!fs::is_regular_file(list, ec))
        return std::string();
    rapidjson::Document document;
    if (std::string error = ParseFile(list, document); !error.empty())
        return error;
    UnitPictureView base;
    if (document.HasMember("width") && document["width"].IsInt())
        base.width = document["width"].GetInt();
    if (document.HasMember("height") && document["height"].IsInt())
        base.height = document["height"].GetInt();
    if (base.width < 8 || base.width > 1024 || base.height < 8 || base.height > 1024)
        return list.string() + ": a picture's width and height are 8-1024 pixels";
    if (!document.HasMember("pictures") || !document["pictures"].IsArray())
        return list.string() + ": no \"pictures\" list";
    for (const rapidjson::Value& entry : document["pictures"].GetArray())
    {
        if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString() || !entry.HasMember("prefab") ||
            !entry["prefab"].IsString())
            return list.string() + ": every picture has a \"name\" and a \"prefab\"";
        const std::string name = entry["name"].GetString();
        const std::string where = list.string() + ": " + name;
        UnitPictureView view = base;
        if (entry.HasMember("yaw") && entry["yaw"].IsNumber())
            view.yawDegrees = entry["yaw"].GetFloat();
        if (entry.HasMember("pitch") && entry["pitch"].IsNumber())
            view.pitchDegrees = entry["pitch"].GetFloat();
        view.waterline = entry.HasMember("waterline") && entry["waterline"].IsBool() && entry["waterline"].GetBool();
        // A unit whose prefab this content does not hold is no unit to show: it gets no picture. A
        // prefab that is there but cannot be read still fails the build.
        const fs::path prefabPath = content / (std::string(entry["prefab"].GetString()) + ".json");
        if (!fs::exists(prefabPath, ec))
            continue;
        rapidjson::Document prefab;
        if (std::string error = ParseFile(prefabPath, prefab); !error.empty())
            return where + ": " + error;
        std::vector<PictureTriangle> triangles;
        Walk walk{content, triangles, where, {}};
        if (prefab.HasMember("objects") && prefab["objects"].IsArray())
            for (const rapidjson::Value& object : prefab["objects"].GetArray())
                if (std::string error = walk.Visit(object, Affine()); !error.empty())
                    return error;
        // The weapons it carries, one prefab per mount in the mounts' order.
        if (entry.HasMember("mounts") && entry["mounts"].IsArray())
        {
            const std::map<int, Affine> mounts = walk.mounts;
            for (rapidjson::SizeType i = 0; i < entry["mounts"].Size(); ++i)
            {
                const rapidjson::Value& fitted = entry["mounts"][i];
                if (fitted.IsNull())
                    continue;
                if (!fitted.IsString())
                    return where + ": \"mounts\" lists weapon prefabs (or null for an empty mount)";
                const auto mount = mounts.find(int(i));
                if (mount == mounts.end())
                    return where + ": its prefab has no object Mount" + std::to_string(i);
                rapidjson::Document weapon;
                if (std::string error = ParseFile(content / (std::string(fitted.GetString()) + ".json"), weapon);
                    !error.empty())
                    return where + ": " + error;
                if (weapon.HasMember("objects") && weapon["objects"].IsArray())
                    for (const rapidjson::Value& object : weapon["objects"].GetArray())
                        if (std::string error = walk.Visit(object, mount->second); !error.empty())
                            return error;
            }
        }
        if (triangles.empty())
            return where + ": its prefab holds no model to draw";
        out.push_back(UnitPicture{name, view, std::move(triangles)});
    }
    return std::string();
}

std::vector<uint8_t> PaintUnitPicture(const std::vector<PictureTriangle>& triangles, const UnitPictureView& view)
{
    const int w = view.width, h = view.height, fw = w * kFine, fh = h * kFine;
    const float yaw = view.yawDegrees * kDegrees, pitch = view.pitchDegrees * kDegrees;
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // Into the view: turned about y, then tipped about x so the top comes towards the viewer, who
    // looks down -z.
    auto toView = [&](const float* p) {
        const float x = p[0] * cy + p[2] * sy, z = -p[0] * sy + p[2] * cy;
        return std::array<float, 3>{x, p[1] * cp - z * sp, p[1] * sp + z * cp};
    };
    std::vector<std::array<std::array<float, 3>, 3>> corners(triangles.size()), normals(triangles.size());
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (size_t i = 0; i < triangles.size(); ++i)
        for (int k = 0; k < 3; ++k)
        {
            corners[i][k] = toView(triangles[i].corners[k]);
            normals[i][k] = toView(triangles[i].normals[k]);
            for (int a = 0; a < 2; ++a)
            {
                lo[a] = std::min(lo[a], corners[i][k][a]);
                hi[a] = std::max(hi[a], corners[i][k][a]);
            }
        }
    const float scale = std::min((w - 2 * kMargin) / std::max(hi[0] - lo[0], 1e-3f),
                                 (h - 2 * kMargin) / std::max(hi[1] - lo[1], 1e-3f)) *
                        kFine;
    const float offsetX = fw * 0.5f - (lo[0] + hi[0]) * 0.5f * scale,
                offsetY = fh * 0.5f - (lo[1] + hi[1]) * 0.5f * scale;

    // The light comes from above, from behind the viewer's left shoulder.
    const float light[3] = {-0.35f, 0.75f, 0.56f};
    std::vector<float> depth(size_t(fw) * fh, -1e30f);
    std::vector<std::array<float, 3>> fine(size_t(fw) * fh);
    std::vector<uint8_t> covered(size_t(fw) * fh, 0);
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        float sx[3], syv[3], sz[3];
        for (int k = 0; k < 3; ++k)
        {
            sx[k] = corners[i][k][0] * scale + offsetX;
            syv[k] = corners[i][k][1] * scale + offsetY;
            sz[k] = corners[i][k][2];
        }
        const float area = (sx[1] - sx[0]) * (syv[2] - syv[0]) - (sx[2] - sx[0]) * (syv[1] - syv[0]);
        if (std::abs(area) < 1e-6f)
            continue;
        const int x0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]})))),
                  x1 = std::min(fw - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]})))),
                  y0 = std::max(0, int(std::floor(std::min({syv[0], syv[1], syv[2]})))),
                  y1 = std::min(fh - 1, int(std::ceil(std::max({syv[0], syv[1], syv[2]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const float px = x + 0.5f, py = y + 0.5f;
                float b[3];
                for (int k = 0; k < 3; ++k)
                {
                    const int a = (k + 1) % 3, c = (k + 2) % 3;
                    b[k] = ((sx[c] - sx[a]) * (py - syv[a]) - (px - sx[a]) * (syv[c] - syv[a])) / area;
                }
                if (b[0] < 0 || b[1] < 0 || b[2] < 0)
                    continue;
                const float z = b[0] * sz[0] + b[1] * sz[1] + b[2] * sz[2];
                const size_t at = size_t(y) * fw + x;
                if (z <= depth[at])
                    continue;
                depth[at] = z;
                float n[3];
                for (int c = 0; c < 3; ++c)
                    n[c] = b[0] * normals[i][0][c] + b[1] * normals[i][1][c] + b[2] * normals[i][2][c];
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                const float lit = length > 0 ? (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / length : 0.0f;
                // Faces turned away keep some light, so a shadowed side still reads.
                const float shade = 0.42f + 0.58f * std::max(lit, 0.0f);
                float base[3] = {triangles[i].colour[0], triangles[i].colour[1], triangles[i].colour[2]};
                // Below the waterline a hull wears its dark red bottom paint.
                if (view.waterline && b[0] * triangles[i].corners[0][1] + b[1] * triangles[i].corners[1][1] +
                                              b[2] * triangles[i].corners[2][1] <
                                          0.0f)
                {
                    const float bottom[3] = {0.42f, 0.13f, 0.11f};
                    for (int c = 0; c < 3; ++c)
                        base[c] = base[c] * 0.25f + bottom[c] * 0.75f;
                }
                for (int c = 0; c < 3; ++c)
                    fine[at][c] = std::min(base[c] * shade * 1.1f, 1.0f);
                covered[at] = 1;
            }
    }

    // Averaged down: colour weighted by coverage, alpha the share covered.
    std::vector<float> alpha(size_t(w) * h, 0.0f);
    std::vector<std::array<float, 3>> colour(size_t(w) * h, {0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float sum[3] = {0, 0, 0};
            int count = 0;
            for (int fy = 0; fy < kFine; ++fy)
                for (int fx = 0; fx < kFine; ++fx)
                {
                    const size_t at = size_t(y * kFine + fy) * fw + size_t(x * kFine + fx);
                    if (!covered[at])
                        continue;
                    ++count;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += fine[at][c];
                }
            const size_t at = size_t(y) * w + x;
            alpha[at] = float(count) / float(kFine * kFine);
            for (int c = 0; c < 3; ++c)
                colour[at][c] = count > 0 ? sum[c] / float(count) : 0.0f;
        }

    // A thin dark outline under the picture, so a grey unit reads on a grey card.
    const float ink[3] = {0.05f, 0.07f, 0.1f};
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float edge = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && nx < w && ny >= 0 && ny < h)
                        edge = std::max(edge, alpha[size_t(ny) * w + nx]);
                }
            const size_t at = size_t(y) * w + x;
            const float a = alpha[at], under = edge * 0.85f * (1.0f - a);
            const float out = a + under;
            uint8_t* p = &pixels[at * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::lround(out > 0 ? (colour[at][c] * a + ink[c] * under) / out * 255.0f : 0.0f));
            p[3] = uint8_t(std::lround(std::min(out, 1.0f) * 255.0f));
        }
    return pixels;
}

ContentKind UnitPictureSourceKind()
{
    return {"unitpictures",
            "pictures/units.json, the prefabs it names and their models/ and materials/ sources",
            "Texture2D (RGBA32, no mips) in resources.assets, indexed under each picture's name (ships/<Type>)",
            "every named prefab, model and material can be read; a prefab draws something; sizes 8-1024",
            "a texture line per picture: format, size and the hash of its image",
            {"prefabs"},
            &BuildUnitPictures};
}
