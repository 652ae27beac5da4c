#include "Tools/ContentBuilder/MeshSource.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include <meshoptimizer.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <zlib.h>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace fs = std::filesystem;

// ---- Reading a source --------------------------------------------------------------------------

namespace
{
typedef rapidjson::Value Json;

// A number that fits a float: a larger one would be stored as infinity, which no mesh can hold
// (bounds, normals and compression ranges all go wrong).
bool FloatOf(const Json& value, float& out)
{
    if (!value.IsNumber() || !(std::fabs(value.GetDouble()) <= std::numeric_limits<float>::max()))
        return false;
    out = value.GetFloat();
    return true;
}

// Three numbers that fit floats.
bool Vector3Of(const Json& value, Vector3f& out)
{
    return value.IsArray() && value.Size() == 3 && FloatOf(value[0], out.x) && FloatOf(value[1], out.y) &&
           FloatOf(value[2], out.z);
}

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
    // An array of `count` vectors of `minimum`..`maximum` numbers each; `components` gets the
    // width of the first.
    bool Vectors(const Json& node, const std::string& member, uint32_t count, int minimum, int maximum,
                 std::vector<float>& out, int& components)
    {
        if (!node.IsArray())
            return Fail(member, "must be an array of number arrays");
        if (count != ~0u && node.Size() != count)
            return Fail(member, "holds " + std::to_string(node.Size()) + " entries for " + std::to_string(count) +
                                    " positions");
        components = node.Size() > 0 && node[0].IsArray() ? int(node[0].Size()) : minimum;
        if (components < minimum || components > maximum)
            return Fail(member,
                        "entries must hold " + std::to_string(minimum) + " to " + std::to_string(maximum) + " numbers");
        out.clear();
        for (rapidjson::SizeType i = 0; i < node.Size(); ++i)
        {
            const Json& entry = node[i];
            if (!entry.IsArray() || int(entry.Size()) != components)
                return Fail(member + "[" + std::to_string(i) + "]",
                            "must hold " + std::to_string(components) + " numbers like the first entry");
            for (const Json& value : entry.GetArray())
            {
                float number = 0;
                if (!FloatOf(value, number))
                    return Fail(member + "[" + std::to_string(i) + "]", "must hold numbers within the float range");
                out.push_back(number);
            }
        }
        return true;
    }
    bool Number(const Json& node, const std::string& member, float& out)
    {
        if (!FloatOf(node, out))
            return Fail(member, "must be a number within the float range");
        return true;
    }
};

int TopologyOf(const std::string& name)
{
    static const char* const kNames[] = {"triangles", "triangleStrip", "quads", "lines", "lineStrip", "points"};
    for (int i = 0; i < 6; ++i)
        if (name == kNames[i])
            return i;
    return -1;
}

bool FillMesh(Reader& r, const Json& document, Mesh& mesh, MeshWriteOptions& options)
{
    static const char* const kKnown[] = {
        "positions",   "normals",     "tangents",          "colors",    "uv",        "uv2",
        "uv3",         "uv4",         "subMeshes",         "bindPoses", "boneNames", "rootBoneName",
        "boneWeights", "blendShapes", "m_MeshCompression", "readable",  "optimize",  "recalculateNormals"};
    for (const auto& member : document.GetObject())
    {
        const std::string name = member.name.GetString();
        if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown))
            return r.Fail(name, "is not a member of a mesh source");
    }
    if (!document.HasMember("positions"))
        return r.Fail("positions", "missing (every mesh has positions)");
    std::vector<float> values;
    int components = 0;
    if (!r.Vectors(document["positions"], "positions", ~0u, 3, 3, values, components))
        return false;
    const uint32_t count = static_cast<uint32_t>(values.size() / 3);
    if (count > kMeshMaxVertexCount)
        return r.Fail("positions", "more than 65535 vertices");
    mesh.SetVertices(reinterpret_cast<const Vector3f*>(values.data()), count);
    if (document.HasMember("normals"))
    {
        if (!r.Vectors(document["normals"], "normals", count, 3, 3, values, components))
            return false;
        mesh.SetNormals(reinterpret_cast<const Vector3f*>(values.data()), count);
    }
    if (document.HasMember("tangents"))
    {
        if (!r.Vectors(document["tangents"], "tangents", count, 4, 4, values, components))
            return false;
        mesh.SetTangents(reinterpret_cast<const Vector4f*>(values.data()), count);
    }
    if (document.HasMember("colors"))
    {
        if (!r.Vectors(document["colors"], "colors", count, 4, 4, values, components))
            return false;
        std::vector<ColorRGBA32> colors(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            uint8_t c[4];
            for (int k = 0; k < 4; ++k)
            {
                const float v = values[4 * i + k];
                if (!(v >= 0 && v <= 255))
                    return r.Fail("colors[" + std::to_string(i) + "]", "components are 0 to 255");
                c[k] = static_cast<uint8_t>(v);
            }
            colors[i] = {c[0], c[1], c[2], c[3]};
        }
        mesh.SetColors32(colors.data(), count);
    }
    static const char* const kUVs[4] = {"uv", "uv2", "uv3", "uv4"};
    for (int set = 0; set < 4; ++set)
        if (document.HasMember(kUVs[set]))
        {
            if (!r.Vectors(document[kUVs[set]], kUVs[set], count, 2, 4, values, components))
                return false;
            mesh.SetUVs(set, values.data(), components, count);
        }

    if (document.HasMember("boneWeights"))
    {
        const Json& node = document["boneWeights"];
        if (!node.IsArray() || node.Size() != count)
            return r.Fail("boneWeights", "must hold one entry per position");
        std::vector<BoneInfluence> skin(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const std::string member = "boneWeights[" + std::to_string(i) + "]";
            const Json& entry = node[i];
            if (!entry.IsObject() || !entry.HasMember("weights") || !entry.HasMember("bones") ||
                !entry["weights"].IsArray() || !entry["bones"].IsArray() ||
                entry["weights"].Size() != entry["bones"].Size() || entry["weights"].Size() > 4)
                return r.Fail(member, "needs \"weights\" and \"bones\" of one length, at most 4");
            BoneInfluence b = {};
            for (rapidjson::SizeType k = 0; k < entry["weights"].Size(); ++k)
            {
                if (!FloatOf(entry["weights"][k], b.weight[k]) || !entry["bones"][k].IsInt() ||
                    entry["bones"][k].GetInt() < 0)
                    return r.Fail(member, "weights are numbers, bones indices from 0");
                b.boneIndex[k] = entry["bones"][k].GetInt();
            }
            skin[i] = b;
        }
        mesh.SetBoneWeights(skin.data(), skin.size());
    }
    if (document.HasMember("bindPoses"))
    {
        if (!r.Vectors(document["bindPoses"], "bindPoses", ~0u, 16, 16, values, components))
            return false;
        std::vector<Matrix4x4f> poses(values.size() / 16);
        for (size_t p = 0; p < poses.size(); ++p)
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    poses[p].Get(row, column) = values[p * 16 + row * 4 + column];
        mesh.SetBindPose(poses.data(), poses.size());
    }
    // Bone paths below an Animator, kept as their name hashes: a renderer without bone transforms
    // finds its bones in the Animator's skeleton by them.
    if (document.HasMember("boneNames"))
    {
        const Json& names = document["boneNames"];
        if (!names.IsArray())
            return r.Fail("boneNames", "is a list of bone paths");
        std::vector<uint32_t> hashes;
        for (const auto& name : names.GetArray())
        {
            if (!name.IsString())
                return r.Fail("boneNames", "is a list of bone paths");
            hashes.push_back(CRC32(name.GetString(), name.GetStringLength()));
        }
        if (hashes.size() != mesh.GetBindPose().size())
            return r.Fail("boneNames", "needs one name per bind pose");
        mesh.SetBoneNameHashes(hashes.data(), hashes.size());
    }
    if (document.HasMember("rootBoneName"))
    {
        const Json& name = document["rootBoneName"];
        if (!name.IsString())
            return r.Fail("rootBoneName", "is a bone path");
        mesh.SetRootBoneNameHash(CRC32(name.GetString(), name.GetStringLength()));
    }
    for (const BoneInfluence& b : mesh.GetBoneWeights())
        for (int k = 0; k < 4; ++k)
            if (b.weight[k] != 0 && b.boneIndex[k] >= static_cast<int32_t>(mesh.GetBindPose().size()))
                return r.Fail("boneWeights", "bone " + std::to_string(b.boneIndex[k]) + " has no bind pose");

    if (document.HasMember("subMeshes"))
    {
        const Json& node = document["subMeshes"];
        if (!node.IsArray() || node.Size() == 0)
            return r.Fail("subMeshes", "must be a non-empty array");
        mesh.SetSubMeshCount(static_cast<int32_t>(node.Size()), false);
        for (rapidjson::SizeType s = 0; s < node.Size(); ++s)
        {
            const std::string member = "subMeshes[" + std::to_string(s) + "]";
            const Json& entry = node[s];
            if (!entry.IsObject() || !entry.HasMember("indices") || !entry["indices"].IsArray())
                return r.Fail(member, "needs \"indices\"");
            const int topology = entry.HasMember("topology") && entry["topology"].IsString()
                                     ? TopologyOf(entry["topology"].GetString())
                                     : (entry.HasMember("topology") ? -1 : 0);
            if (topology < 0)
                return r.Fail(member + ".topology",
                              "is one of \"triangles\", \"triangleStrip\", \"quads\", \"lines\", \"lineStrip\", "
                              "\"points\"");
            std::vector<uint32_t> indices;
            for (const Json& index : entry["indices"].GetArray())
            {
                if (!index.IsUint() || index.GetUint() >= count)
                    return r.Fail(member + ".indices", "indices are vertex numbers below " + std::to_string(count));
                indices.push_back(index.GetUint());
            }
            if (topology == 0 && indices.size() % 3 != 0)
                return r.Fail(member + ".indices", "triangles take a multiple of 3 indices");
            mesh.SetIndices32(indices.data(), static_cast<uint32_t>(indices.size()), static_cast<int32_t>(s), topology,
                              false);
        }
    }

    if (document.HasMember("blendShapes"))
    {
        const Json& node = document["blendShapes"];
        if (!node.IsArray())
            return r.Fail("blendShapes", "must be an array");
        BlendShapeData shapes;
        for (rapidjson::SizeType c = 0; c < node.Size(); ++c)
        {
            const std::string member = "blendShapes[" + std::to_string(c) + "]";
            const Json& entry = node[c];
            if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString() ||
                !entry.HasMember("frames") || !entry["frames"].IsArray() || entry["frames"].Size() == 0)
                return r.Fail(member, "needs a \"name\" and at least one of \"frames\"");
            MeshBlendShapeChannel channel;
            channel.name.Assign(entry["name"].GetString(), kMemGeometry);
            // Channels are bound by the CRC-32 of their name.
            const char* channelName = entry["name"].GetString();
            channel.nameHash = static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(channelName), static_cast<uInt>(std::strlen(channelName))));
            channel.frameIndex = static_cast<int32_t>(shapes.shapes.size());
            channel.frameCount = static_cast<int32_t>(entry["frames"].Size());
            float previous = -1e30f;
            for (rapidjson::SizeType f = 0; f < entry["frames"].Size(); ++f)
            {
                const std::string frameMember = member + ".frames[" + std::to_string(f) + "]";
                const Json& frame = entry["frames"][f];
                float weight = 0;
                if (!frame.IsObject() || !frame.HasMember("weight") ||
                    !r.Number(frame["weight"], frameMember + ".weight", weight))
                    return r.Fail(frameMember, "needs a \"weight\"");
                if (!(weight > previous) || !(weight > 0))
                    return r.Fail(frameMember + ".weight", "full weights are above 0 and increase frame by frame");
                previous = weight;
                MeshBlendShape shape;
                shape.firstVertex = static_cast<uint32_t>(shapes.vertices.size());
                std::map<uint32_t, BlendShapeVertex> byIndex;
                bool normals = false, tangents = false;
                if (frame.HasMember("vertices") && frame["vertices"].IsArray())
                    for (const Json& v : frame["vertices"].GetArray())
                    {
                        BlendShapeVertex bv = {};
                        if (!v.IsObject() || !v.HasMember("index") || !v["index"].IsUint() ||
                            v["index"].GetUint() >= count)
                            return r.Fail(frameMember + ".vertices", "each names a vertex \"index\" below the count");
                        bv.index = v["index"].GetUint();
                        if (v.HasMember("position"))
                        {
                            if (!Vector3Of(v["position"], bv.vertex))
                                return r.Fail(frameMember + ".vertices", "a position is three numbers");
                        }
                        if (v.HasMember("normal") && v["normal"].IsArray() && v["normal"].Size() == 3)
                        {
                            normals = true;
                            if (!Vector3Of(v["normal"], bv.normal))
                                return r.Fail(frameMember + ".vertices", "a normal is three numbers");
                        }
                        if (v.HasMember("tangent") && v["tangent"].IsArray() && v["tangent"].Size() == 3)
                        {
                            tangents = true;
                            if (!Vector3Of(v["tangent"], bv.tangent))
                                return r.Fail(frameMember + ".vertices", "a tangent is three numbers");
                        }
                        byIndex[bv.index] = bv; // sorted by index, one entry per vertex
                    }
                for (const auto& [index, bv] : byIndex)
                    shapes.vertices.push_back(bv);
                shape.vertexCount = static_cast<uint32_t>(byIndex.size());
                shape.hasNormals = normals;
                shape.hasTangents = tangents;
                shapes.shapes.push_back(shape);
                shapes.fullWeights.push_back(weight);
            }
            shapes.channels.push_back(channel);
        }
        mesh.SetBlendShapeData(shapes);
        // Blend shapes split the vertices into the skinned stream layout.
        VertexChannelFormats formats;
        mesh.GetVertexData().GetChannelFormats(formats);
        mesh.ResizeVerticesAndChannels(mesh.GetVertexCount(), mesh.GetAvailableChannels(), mesh.GetAvailableChannels(),
                                       formats, mesh.GetStreamsLayout());
    }

    if (document.HasMember("m_MeshCompression"))
    {
        const Json& level = document["m_MeshCompression"];
        if (!level.IsInt() || level.GetInt() < 0 || level.GetInt() > 3)
            return r.Fail("m_MeshCompression", "is 0 (off) to 3 (high)");
        mesh.SetMeshCompression(static_cast<uint8_t>(level.GetInt()));
    }
    if (document.HasMember("readable"))
    {
        if (!document["readable"].IsBool())
            return r.Fail("readable", "must be true or false");
        mesh.SetIsReadable(document["readable"].GetBool());
    }
    if (document.HasMember("optimize"))
    {
        if (!document["optimize"].IsBool())
            return r.Fail("optimize", "must be true or false");
        options.optimize = document["optimize"].GetBool();
    }
    if (document.HasMember("recalculateNormals"))
    {
        if (!document["recalculateNormals"].IsBool())
            return r.Fail("recalculateNormals", "must be true or false");
        options.recalculateNormals = document["recalculateNormals"].GetBool();
    }
    return true;
}

Mesh* NewBuilderMesh()
{
    return static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
}

void PrepareMesh(Mesh& mesh, const MeshWriteOptions& options)
{
    if (options.recalculateNormals)
        mesh.RecalculateNormals();
    if (options.optimize)
        OptimizeMeshForDrawing(mesh);
    if (options.recalculateBounds)
        mesh.RecalculateBounds();
}
} // namespace

std::string MakeMeshFromJson(const std::string& text, const std::string& where, Mesh*& out)
{
    MeshWriteOptions ignored;
    out = nullptr;
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
        return where + ": offset " + std::to_string(document.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(document.GetParseError());
    if (!document.IsObject())
        return where + ": the source must be one JSON object";
    out = NewBuilderMesh();
    Reader reader{where, std::string()};
    if (!FillMesh(reader, document, *out, ignored))
        return reader.error;
    return std::string();
}

std::string CollectMeshes(const fs::path& folder, std::vector<MeshAsset>& out)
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
        asset.name = "meshes/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        std::ifstream in(source, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            return asset.where + ": cannot be read";
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError())
            return asset.where + ": offset " + std::to_string(document.GetErrorOffset()) + ": " +
                   rapidjson::GetParseError_En(document.GetParseError());
        if (!document.IsObject())
            return asset.where + ": the source must be one JSON object";
        asset.mesh = NewBuilderMesh();
        out.push_back(asset);
        Reader reader{asset.where, std::string()};
        MeshWriteOptions options;
        if (!FillMesh(reader, document, *asset.mesh, options))
            return reader.error;
        asset.mesh->SetName(source.stem().string().c_str());
        PrepareMesh(*asset.mesh, options);
    }
    return std::string();
}

// ---- Ordering ---------------------------------------------------------------------------------------

void OptimizeMeshForDrawing(Mesh& mesh)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return;
    // Each triangle sub-mesh for the vertex cache.
    std::vector<std::vector<uint32_t>> subMeshes(mesh.GetSubMeshCount());
    bool anyTriangles = false;
    for (int32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        mesh.GetIndices(s, subMeshes[s]);
        if (mesh.GetSubMesh(s).topology == kPrimitiveTriangles && !subMeshes[s].empty())
        {
            anyTriangles = true;
            std::vector<uint32_t> ordered(subMeshes[s].size());
            meshopt_optimizeVertexCache(ordered.data(), subMeshes[s].data(), subMeshes[s].size(), vertexCount);
            subMeshes[s].swap(ordered);
        }
    }
    if (!anyTriangles)
        return;
    // Then the vertices in first-use order over all sub-meshes; vertices no index names follow.
    std::vector<uint32_t> all;
    for (const std::vector<uint32_t>& indices : subMeshes)
        all.insert(all.end(), indices.begin(), indices.end());
    // By hand, not meshoptimizer's fetch remap: that one takes triangle lists only, and the other
    // sub-meshes (lines, points, strips) make index counts that are no multiple of three.
    std::vector<uint32_t> remap(vertexCount, ~0u);
    size_t used = 0;
    for (uint32_t index : all)
        if (index < vertexCount && remap[index] == ~0u)
            remap[index] = static_cast<uint32_t>(used++);
    for (uint32_t v = 0; v < vertexCount; ++v)
        if (remap[v] == ~0u)
            remap[v] = static_cast<uint32_t>(used++);

    mesh.UnshareMeshData();
    VertexData& vertices = mesh.GetSharedMeshData().m_VertexData;
    std::vector<uint8_t> copy(vertices.GetData(), vertices.GetData() + vertices.GetDataSize());
    for (int stream = 0; stream < 4; ++stream)
    {
        const StreamInfo& info = vertices.GetStream(stream);
        if (info.stride == 0)
            continue;
        for (uint32_t v = 0; v < vertexCount; ++v)
            std::memcpy(vertices.GetData() + info.offset + size_t(remap[v]) * info.stride,
                        copy.data() + info.offset + size_t(v) * info.stride, info.stride);
    }
    if (!mesh.GetBoneWeights().empty())
    {
        std::vector<BoneInfluence> skin(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            skin[remap[v]] = mesh.GetBoneWeights()[v];
        mesh.SetBoneWeights(skin.data(), skin.size());
    }
    if (!mesh.GetBlendShapeData().vertices.empty())
    {
        BlendShapeData shapes = mesh.GetBlendShapeData();
        for (BlendShapeVertex& v : shapes.vertices)
            v.index = remap[v.index];
        for (const MeshBlendShape& frame : shapes.shapes)
            std::sort(shapes.vertices.begin() + frame.firstVertex,
                      shapes.vertices.begin() + frame.firstVertex + frame.vertexCount,
                      [](const BlendShapeVertex& a, const BlendShapeVertex& b) { return a.index < b.index; });
        mesh.SetBlendShapeData(shapes);
    }
    for (int32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        for (uint32_t& index : subMeshes[s])
            index = remap[index];
        mesh.SetIndices32(subMeshes[s].data(), static_cast<uint32_t>(subMeshes[s].size()), s,
                          mesh.GetSubMesh(s).topology, true);
    }
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
}

int64_t WriteMeshAsset(SerializedFileWriter& writer, Mesh& mesh, int64_t localID, const MeshWriteOptions& options)
{
    PrepareMesh(mesh, options);
    return writer.AddObject(mesh, localID);
}

// ---- Primitives ---------------------------------------------------------------------------------------

namespace
{
constexpr float kPi = 3.14159265358979f;

struct Builder
{
    std::vector<Vector3f> positions, normals;
    std::vector<float> uv;
    std::vector<uint32_t> indices;

    uint32_t Add(const Vector3f& p, const Vector3f& n, float u, float v)
    {
        positions.push_back(p);
        normals.push_back(n);
        uv.push_back(u);
        uv.push_back(v);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    Mesh* Make(const char* name, bool withUV = true) const
    {
        Mesh* mesh = NewBuilderMesh();
        mesh->SetName(name);
        const uint32_t count = static_cast<uint32_t>(positions.size());
        mesh->SetVertices(positions.data(), count);
        mesh->SetNormals(normals.data(), count);
        if (withUV)
            mesh->SetUVs(0, uv.data(), 2, count);
        mesh->SetIndices32(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, true);
        return mesh;
    }
};

Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? v * (1.0f / length) : v;
}

// Latitude rings from the top (y up); `halfOffset` moves the upper half up and the lower half down
// (a capsule's hemispheres).
void Sphere(Builder& b, float radius, int rings, int segments, float halfOffset)
{
    for (int r = 0; r <= rings; ++r)
    {
        const float theta = kPi * r / rings;
        const float y = std::cos(theta), ring = std::sin(theta);
        const float offset = r * 2 < rings ? halfOffset : (r * 2 > rings ? -halfOffset : 0.0f);
        for (int s = 0; s <= segments; ++s)
        {
            const float phi = 2 * kPi * s / segments;
            const Vector3f n(ring * std::cos(phi), y, ring * std::sin(phi));
            b.Add(n * radius + Vector3f(0, offset, 0), n, float(s) / segments, 1.0f - float(r) / rings);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t a = r * (segments + 1) + s, c = a + segments + 1;
            b.indices.insert(b.indices.end(), {a, a + 1, c + 1, a, c + 1, c});
        }
}

Mesh* Cube()
{
    Builder b;
    const Vector3f axes[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (const Vector3f& n : axes)
    {
        const Vector3f u = std::fabs(n.y) > 0.5f ? Vector3f(1, 0, 0) : Normalized(Cross(Vector3f(0, 1, 0), n));
        const Vector3f v = Cross(n, u);
        const uint32_t first = static_cast<uint32_t>(b.positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            b.Add((n + u * c[0] + v * c[1]) * 0.5f, n, (c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f);
        b.indices.insert(b.indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
    }
    return b.Make("Cube");
}

Mesh* Cylinder(const char* name)
{
    Builder b;
    const int segments = 24;
    for (int s = 0; s <= segments; ++s)
    {
        const float phi = 2 * kPi * s / segments;
        const Vector3f n(std::cos(phi), 0, std::sin(phi));
        b.Add(n * 0.5f + Vector3f(0, 1, 0), n, float(s) / segments, 1);
        b.Add(n * 0.5f + Vector3f(0, -1, 0), n, float(s) / segments, 0);
    }
    for (int s = 0; s < segments; ++s)
    {
        const uint32_t a = 2 * s;
        b.indices.insert(b.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    for (float side : {1.0f, -1.0f})
    {
        const uint32_t centre = b.Add(Vector3f(0, side, 0), Vector3f(0, side, 0), 0.5f, 0.5f);
        for (int s = 0; s <= segments; ++s)
        {
            const float phi = 2 * kPi * s / segments;
            b.Add(Vector3f(0.5f * std::cos(phi), side, 0.5f * std::sin(phi)), Vector3f(0, side, 0),
                  0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi));
        }
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t a = centre + 1 + s;
            if (side > 0)
                b.indices.insert(b.indices.end(), {centre, a + 1, a});
            else
                b.indices.insert(b.indices.end(), {centre, a, a + 1});
        }
    }
    return b.Make(name);
}

Mesh* Plane(const char* name)
{
    Builder b;
    for (int z = 0; z <= 10; ++z)
        for (int x = 0; x <= 10; ++x)
            b.Add(Vector3f(5.0f - x, 0, 5.0f - z), Vector3f(0, 1, 0), x / 10.0f, z / 10.0f);
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 10; ++x)
        {
            const uint32_t a = z * 11 + x;
            b.indices.insert(b.indices.end(), {a, a + 11, a + 1, a + 1, a + 11, a + 12});
        }
    return b.Make(name);
}

Mesh* Quad()
{
    Builder b;
    b.Add(Vector3f(-0.5f, -0.5f, 0), Vector3f(0, 0, -1), 0, 0);
    b.Add(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, -1), 1, 1);
    b.Add(Vector3f(0.5f, -0.5f, 0), Vector3f(0, 0, -1), 1, 0);
    b.Add(Vector3f(-0.5f, 0.5f, 0), Vector3f(0, 0, -1), 0, 1);
    b.indices = {0, 1, 2, 1, 0, 3};
    return b.Make("Quad");
}

void Icosahedron(Builder& b)
{
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const Vector3f corners[12] = {Vector3f(-1, t, 0), Vector3f(1, t, 0), Vector3f(-1, -t, 0), Vector3f(1, -t, 0),
                                  Vector3f(0, -1, t), Vector3f(0, 1, t), Vector3f(0, -1, -t), Vector3f(0, 1, -t),
                                  Vector3f(t, 0, -1), Vector3f(t, 0, 1), Vector3f(-t, 0, -1), Vector3f(-t, 0, 1)};
    for (const Vector3f& c : corners)
    {
        const Vector3f n = Normalized(c);
        b.Add(n, n, 0, 0);
    }
    b.indices = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
                 3, 9,  4, 3, 4, 2, 3, 2, 6, 3, 6, 8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8,  6, 7, 9, 8, 1};
}

Mesh* Icosphere()
{
    Builder b;
    Icosahedron(b);
    for (int level = 0; level < 2; ++level)
    {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        auto middle = [&](uint32_t a, uint32_t c) {
            const std::pair<uint32_t, uint32_t> key(std::min(a, c), std::max(a, c));
            auto it = middles.find(key);
            if (it != middles.end())
                return it->second;
            const Vector3f n = Normalized(b.positions[a] + b.positions[c]);
            return middles[key] = b.Add(n, n, 0, 0);
        };
        std::vector<uint32_t> next;
        for (size_t i = 0; i < b.indices.size(); i += 3)
        {
            const uint32_t a = b.indices[i], c = b.indices[i + 1], d = b.indices[i + 2];
            const uint32_t ac = middle(a, c), cd = middle(c, d), da = middle(d, a);
            next.insert(next.end(), {a, ac, da, c, cd, ac, d, da, cd, ac, cd, da});
        }
        b.indices.swap(next);
    }
    return b.Make("icosphere", false);
}

Mesh* Pyramid()
{
    // A spot light's volume: apex at the origin, square base at z = 1.
    Builder b;
    b.Add(Vector3f(0, 0, 0), Vector3f(0, 0, -1), 0, 0);
    const float base[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : base)
        b.Add(Vector3f(c[0], c[1], 1), Normalized(Vector3f(c[0], c[1], 1)), 0, 0);
    b.indices = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
    Mesh* mesh = b.Make("pyramid", false);
    mesh->RecalculateNormals();
    return mesh;
}
} // namespace

Mesh* MakePrimitiveMesh(const std::string& shape)
{
    if (shape == "cube")
        return Cube();
    if (shape == "sphere" || shape == "capsule")
    {
        Builder b;
        Sphere(b, 0.5f, 16, 24, shape == "capsule" ? 0.5f : 0.0f);
        return b.Make(shape == "sphere" ? "Sphere" : "Capsule");
    }
    if (shape == "cylinder")
        return Cylinder("Cylinder");
    if (shape == "plane")
        return Plane("Plane");
    if (shape == "quad")
        return Quad();
    if (shape == "icosphere")
        return Icosphere();
    if (shape == "icosahedron")
    {
        Builder b;
        Icosahedron(b);
        return b.Make("icosahedron", false);
    }
    if (shape == "pyramid")
        return Pyramid();
    return nullptr;
}

std::string AddDefaultMeshes(SerializedFileWriter& writer)
{
    static const std::pair<const char*, int64_t> kRows[] = {
        {"sphere", 10200},    {"cube", 10202},        {"cylinder", 10203}, {"plane", 10204}, {"capsule", 10205},
        {"cylinder", 10206},  {"sphere", 10207},      {"capsule", 10208},  {"plane", 10209}, {"quad", 10210},
        {"icosphere", 10211}, {"icosahedron", 10212}, {"pyramid", 10213},
    };
    for (const auto& [shape, localID] : kRows)
    {
        Mesh* mesh = MakePrimitiveMesh(shape);
        if (mesh == nullptr)
            return std::string("default resources: no primitive ") + shape;
        WriteMeshAsset(writer, *mesh, localID, MeshWriteOptions());
        Object::Destroy(mesh);
    }
    return std::string();
}

namespace
{
std::string BuildMeshes(ContentBuild& build)
{
    std::vector<MeshAsset> meshes;
    const std::string error = CollectMeshes(build.source / "meshes", meshes);
    for (const MeshAsset& mesh : meshes)
        build.Own(mesh.mesh);
    if (!error.empty())
        return error;
    for (const MeshAsset& mesh : meshes)
        build.AddAsset(mesh.name, *mesh.mesh);
    return std::string();
}
} // namespace

ContentKind MeshSourceKind()
{
    return {"meshes",
            "meshes/**/*.json",
            "Mesh in sharedassets0.assets as meshes/<path>, ordered for drawing",
            "channels of one vertex count, indices inside the vertices, sub-meshes inside the indices",
            "each mesh with its channels, sub-meshes and bounds",
            {},
            &BuildMeshes};
}
