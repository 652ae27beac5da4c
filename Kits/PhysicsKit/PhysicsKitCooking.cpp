// Cooking: convex hulls and triangle meshes into the kit's own byte form, and kit meshes back out
// of it. Reading never trusts the bytes: every count is bounded before anything is allocated for
// it, data is read in pieces so a short stream fails early, and every index is checked.
#include "Kits/PhysicsKit/PhysicsKit.h"

#include <btBulletCollisionCommon.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace physkit
{
namespace
{
const uint32_t kKindConvex = 0;
const uint32_t kKindTriangles = 1;
const uint32_t kMaxCookedVertices = 1u << 20;
const uint32_t kMaxCookedTriangles = 1u << 22;
const uint32_t kMaxHullVertices = 256;

#define COOK_REPORT(code, ...)                                          \
    do                                                                  \
    {                                                                   \
        if (Foundation* foundation_ = GetFoundation())                  \
            foundation_->report(code, __FILE__, __LINE__, __VA_ARGS__); \
    } while (0)

bool WriteWords(OutputStream& stream, const void* data, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (bytes > 0)
    {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(bytes, 1u << 30));
        if (stream.write(p, piece) != piece)
            return false;
        p += piece;
        bytes -= piece;
    }
    return true;
}
bool WriteU32(OutputStream& stream, uint32_t value)
{
    return WriteWords(stream, &value, 4);
}

// Reads exactly n bytes in pieces into out (grown as the bytes arrive).
template<class T>
bool ReadArray(InputStream& stream, std::vector<T>& out, uint32_t count)
{
    out.clear();
    const size_t total = size_t(count) * sizeof(T);
    size_t done = 0;
    const size_t piece = 1u << 16;
    std::vector<uint8_t> bytes;
    while (done < total)
    {
        const size_t n = std::min(piece, total - done);
        bytes.resize(done + n);
        if (stream.read(bytes.data() + done, static_cast<uint32_t>(n)) != n)
            return false;
        done += n;
    }
    out.resize(count);
    if (total > 0)
        std::memcpy(out.data(), bytes.data(), total);
    return true;
}
bool ReadU32(InputStream& stream, uint32_t& value)
{
    return stream.read(&value, 4) == 4;
}

Vec3 PointAt(const BoundedData& points, uint32_t i)
{
    Vec3 v;
    std::memcpy(&v, static_cast<const uint8_t*>(points.data) + size_t(i) * points.stride, sizeof(Vec3));
    return v;
}

bool AllFinite(const std::vector<Vec3>& points)
{
    for (const Vec3& p : points)
        if (!IsFinite(p))
            return false;
    return true;
}

void Bounds(const std::vector<Vec3>& points, Vec3& min, Vec3& max)
{
    if (points.empty())
    {
        min = max = Vec3();
        return;
    }
    min = max = points[0];
    for (const Vec3& p : points)
    {
        min = Vec3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Vec3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
}

// Hull vertices and the planes of the hull's faces.
bool ComputeHull(const std::vector<Vec3>& points, std::vector<btVector3>& vertices, std::vector<btVector3>& normals,
                 std::vector<std::vector<int>>& vertexFaces)
{
    btConvexHullComputer computer;
    if (points.size() < 4 || computer.compute(&points[0].x, sizeof(Vec3), static_cast<int>(points.size()), 0, 0) < 0 ||
        computer.vertices.size() < 4 || computer.faces.size() < 4)
        return false;
    vertices.assign(computer.vertices.size(), btVector3(0, 0, 0));
    for (int i = 0; i < computer.vertices.size(); ++i)
        vertices[i] = computer.vertices[i];
    vertexFaces.assign(vertices.size(), std::vector<int>());
    normals.clear();
    for (int f = 0; f < computer.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
        const btConvexHullComputer::Edge* edge = first;
        std::vector<int> ring;
        do
        {
            ring.push_back(edge->getSourceVertex());
            edge = edge->getNextEdgeOfFace();
        } while (edge != first && ring.size() <= vertices.size());
        if (ring.size() < 3)
            continue;
        btVector3 n(0, 0, 0);
        for (size_t k = 1; k + 1 < ring.size(); ++k)
            n += (vertices[ring[k]] - vertices[ring[0]]).cross(vertices[ring[k + 1]] - vertices[ring[0]]);
        if (n.length2() <= 0)
            continue;
        n.normalize();
        const int index = static_cast<int>(normals.size());
        normals.push_back(n);
        for (int v : ring)
            vertexFaces[v].push_back(index);
    }
    // A flat point set has no volume.
    btVector3 lo = vertices[0], hi = vertices[0];
    for (const btVector3& v : vertices)
    {
        lo.setMin(v);
        hi.setMax(v);
    }
    const float size = (hi - lo).length();
    float thickness = 0;
    for (const btVector3& n : normals)
    {
        float a = n.dot(vertices[0]), b = a;
        for (const btVector3& v : vertices)
        {
            a = std::min(a, float(n.dot(v)));
            b = std::max(b, float(n.dot(v)));
        }
        thickness = std::max(thickness, b - a);
    }
    return thickness > size * 1e-5f;
}

// Keeps the vertices that are extreme along a fixed, even spread of directions.
std::vector<Vec3> ExtremeVertices(const std::vector<btVector3>& vertices, uint32_t limit)
{
    std::vector<char> keep(vertices.size(), 0);
    const uint32_t directions = limit * 4;
    const float golden = 2.39996323f;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < directions && kept < limit; ++i)
    {
        const float y = 1 - 2 * (i + 0.5f) / directions;
        const float r = std::sqrt(std::max(0.0f, 1 - y * y));
        const btVector3 dir(r * std::cos(golden * i), y, r * std::sin(golden * i));
        size_t best = 0;
        for (size_t v = 1; v < vertices.size(); ++v)
            if (vertices[v].dot(dir) > vertices[best].dot(dir))
                best = v;
        if (!keep[best])
        {
            keep[best] = 1;
            ++kept;
        }
    }
    std::vector<Vec3> out;
    for (size_t v = 0; v < vertices.size(); ++v)
        if (keep[v])
            out.push_back(Vec3(vertices[v].x(), vertices[v].y(), vertices[v].z()));
    return out;
}
} // namespace

// ---- descriptors --------------------------------------------------------------------------------

bool TriangleMeshDesc::isValid() const
{
    const uint32_t indexSize = (flags & kMesh16BitIndices) ? 2 : 4;
    return points.count >= 3 && points.data != nullptr && points.stride >= sizeof(Vec3) && triangles.count >= 1 &&
           triangles.data != nullptr && triangles.stride >= 3 * indexSize && points.count <= kMaxCookedVertices &&
           triangles.count <= kMaxCookedTriangles;
}

bool ConvexMeshDesc::isValid() const
{
    return points.count >= 3 && points.data != nullptr && points.stride >= sizeof(Vec3) &&
           points.count <= kMaxCookedVertices && (flags & kConvexComputeConvex) != 0 && vertexLimit >= 4 &&
           vertexLimit <= kMaxHullVertices;
}

bool HeightFieldDesc::isValid() const
{
    return nbRows >= 2 && nbColumns >= 2 && samples != nullptr && sampleStride >= sizeof(HeightFieldSample) &&
           uint64_t(nbRows) * nbColumns <= (1u << 26);
}

// ---- meshes -------------------------------------------------------------------------------------

void MeshBase::release()
{
    if (m_References > 0 && --m_References == 0)
        delete this;
}

void ConvexMesh::getLocalBounds(Vec3& min, Vec3& max) const
{
    Bounds(m_Vertices, min, max);
}

void TriangleMesh::getLocalBounds(Vec3& min, Vec3& max) const
{
    Bounds(m_Vertices, min, max);
}

TriangleMesh::~TriangleMesh()
{
    delete static_cast<btBvhTriangleMeshShape*>(m_Bvh);
    delete static_cast<btTriangleIndexVertexArray*>(m_Arrays);
}

// ---- cooking ------------------------------------------------------------------------------------

Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params)
{
    if (version != kVersion)
    {
        foundation.report(kErrorInvalidParameter, __FILE__, __LINE__, "CreateCooking: wrong version.");
        return nullptr;
    }
    return new Cooking(foundation, params);
}

void Cooking::release()
{
    delete this;
}

bool Cooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const
{
    if (!desc.isValid())
    {
        m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                             "Cooking::cookConvexMesh: the descriptor is not valid.");
        return false;
    }
    std::vector<Vec3> points(desc.points.count);
    for (uint32_t i = 0; i < desc.points.count; ++i)
        points[i] = PointAt(desc.points, i);
    if (!AllFinite(points))
        return false;
    std::vector<btVector3> vertices, normals;
    std::vector<std::vector<int>> vertexFaces;
    if (!ComputeHull(points, vertices, normals, vertexFaces))
        return false;
    const bool inflate = (desc.flags & kConvexInflate) != 0;
    if (vertices.size() > desc.vertexLimit)
    {
        // Without inflation a hull above the limit cannot be kept whole.
        if (!inflate)
            return false;
        const std::vector<Vec3> reduced = ExtremeVertices(vertices, desc.vertexLimit);
        if (!ComputeHull(reduced, vertices, normals, vertexFaces) || vertices.size() > desc.vertexLimit)
            return false;
    }
    if (inflate && m_Params.skinWidth > 0)
    {
        // Each vertex moves out along the mean of its faces' normals, so every face plane moves
        // out by about the skin width.
        for (size_t v = 0; v < vertices.size(); ++v)
        {
            btVector3 n(0, 0, 0);
            for (int f : vertexFaces[v])
                n += normals[f];
            if (n.length2() <= 0)
                continue;
            n.normalize();
            float worst = 1;
            for (int f : vertexFaces[v])
                worst = std::min(worst, float(n.dot(normals[f])));
            vertices[v] += n * (m_Params.skinWidth / std::max(worst, 0.2f));
        }
    }
    bool ok = WriteU32(stream, kCookedMagic) && WriteU32(stream, kCookedVersion) && WriteU32(stream, kKindConvex) &&
              WriteU32(stream, static_cast<uint32_t>(vertices.size()));
    for (const btVector3& v : vertices)
    {
        const float xyz[3] = {v.x(), v.y(), v.z()};
        ok = ok && WriteWords(stream, xyz, sizeof(xyz));
    }
    return ok;
}

bool Cooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const
{
    if (!desc.isValid())
    {
        m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                             "Cooking::cookTriangleMesh: the descriptor is not valid.");
        return false;
    }
    std::vector<Vec3> points(desc.points.count);
    for (uint32_t i = 0; i < desc.points.count; ++i)
        points[i] = PointAt(desc.points, i);
    if (!AllFinite(points))
        return false;
    const bool small = (desc.flags & kMesh16BitIndices) != 0;
    const bool flip = (desc.flags & kMeshFlipNormals) != 0;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> remap;
    indices.reserve(size_t(desc.triangles.count) * 3);
    remap.reserve(desc.triangles.count);
    const uint8_t* base = static_cast<const uint8_t*>(desc.triangles.data);
    for (uint32_t t = 0; t < desc.triangles.count; ++t)
    {
        uint32_t v[3];
        const uint8_t* row = base + size_t(t) * desc.triangles.stride;
        for (int k = 0; k < 3; ++k)
        {
            if (small)
            {
                uint16_t i16;
                std::memcpy(&i16, row + 2 * k, 2);
                v[k] = i16;
            }
            else
                std::memcpy(&v[k], row + 4 * k, 4);
            if (v[k] >= desc.points.count)
            {
                m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                                     "Cooking::cookTriangleMesh: triangle %u refers to a missing vertex.", t);
                return false;
            }
        }
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        const btVector3 a(points[v[0]].x, points[v[0]].y, points[v[0]].z);
        const btVector3 b(points[v[1]].x, points[v[1]].y, points[v[1]].z);
        const btVector3 c(points[v[2]].x, points[v[2]].y, points[v[2]].z);
        if ((b - a).cross(c - a).length2() <= 0)
            continue;
        if (flip)
            std::swap(v[1], v[2]);
        indices.insert(indices.end(), v, v + 3);
        remap.push_back(t);
    }
    if (remap.empty())
        return false;
    const uint32_t vertexCount = desc.points.count;
    const uint32_t triangleCount = static_cast<uint32_t>(remap.size());
    bool ok = WriteU32(stream, kCookedMagic) && WriteU32(stream, kCookedVersion) && WriteU32(stream, kKindTriangles) &&
              WriteU32(stream, vertexCount) && WriteU32(stream, triangleCount) &&
              WriteU32(stream, desc.triangles.count);
    ok = ok && WriteWords(stream, points.data(), points.size() * sizeof(Vec3));
    ok = ok && WriteWords(stream, indices.data(), indices.size() * 4);
    ok = ok && WriteWords(stream, remap.data(), remap.size() * 4);
    return ok;
}

// ---- kit meshes from cooked bytes -----------------------------------------------------------------

namespace
{
bool ReadHeader(InputStream& stream, uint32_t kind)
{
    uint32_t magic = 0, version = 0, readKind = 0;
    return ReadU32(stream, magic) && ReadU32(stream, version) && ReadU32(stream, readKind) && magic == kCookedMagic &&
           version == kCookedVersion && readKind == kind;
}
} // namespace

ConvexMesh* Physics::createConvexMesh(InputStream& stream)
{
    uint32_t count = 0;
    std::vector<Vec3> vertices;
    if (!ReadHeader(stream, kKindConvex) || !ReadU32(stream, count) || count < 4 || count > kMaxHullVertices ||
        !ReadArray(stream, vertices, count) || !AllFinite(vertices))
    {
        m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                             "Physics::createConvexMesh: the cooked data is not valid.");
        return nullptr;
    }
    ConvexMesh* mesh = new ConvexMesh;
    mesh->m_Vertices.swap(vertices);
    return mesh;
}

TriangleMesh* Physics::createTriangleMesh(InputStream& stream)
{
    uint32_t vertexCount = 0, triangleCount = 0, sourceCount = 0;
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices, remap;
    bool ok = ReadHeader(stream, kKindTriangles) && ReadU32(stream, vertexCount) && ReadU32(stream, triangleCount) &&
              ReadU32(stream, sourceCount) && vertexCount >= 3 && vertexCount <= kMaxCookedVertices &&
              triangleCount >= 1 && triangleCount <= kMaxCookedTriangles && sourceCount >= triangleCount &&
              sourceCount <= kMaxCookedTriangles && ReadArray(stream, vertices, vertexCount) && AllFinite(vertices) &&
              ReadArray(stream, indices, triangleCount * 3) && ReadArray(stream, remap, triangleCount);
    for (size_t i = 0; ok && i < indices.size(); ++i)
        ok = indices[i] < vertexCount;
    for (size_t i = 0; ok && i < remap.size(); ++i)
        ok = remap[i] < sourceCount;
    if (!ok)
    {
        m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                             "Physics::createTriangleMesh: the cooked data is not valid.");
        return nullptr;
    }
    TriangleMesh* mesh = new TriangleMesh;
    mesh->m_Vertices.swap(vertices);
    mesh->m_Indices.swap(indices);
    mesh->m_Remap.swap(remap);
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(triangleCount);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->m_Indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = static_cast<int>(vertexCount);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->m_Vertices.data());
    part.m_vertexStride = sizeof(Vec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    btTriangleIndexVertexArray* arrays = new btTriangleIndexVertexArray();
    arrays->addIndexedMesh(part, PHY_INTEGER);
    mesh->m_Arrays = arrays;
    mesh->m_Bvh = new btBvhTriangleMeshShape(arrays, true, true);
    return mesh;
}

HeightField* Physics::createHeightField(const HeightFieldDesc& desc)
{
    if (!desc.isValid())
    {
        m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                             "Physics::createHeightField: the descriptor is not valid.");
        return nullptr;
    }
    HeightField* field = new (std::nothrow) HeightField;
    if (field == nullptr)
        return nullptr;
    field->m_Foundation = m_Foundation;
    field->m_Rows = desc.nbRows;
    field->m_Columns = desc.nbColumns;
    field->m_Thickness = desc.thickness;
    field->m_ConvexEdgeThreshold = desc.convexEdgeThreshold;
    field->m_Samples.resize(size_t(desc.nbRows) * desc.nbColumns);
    field->m_Grid.resize(field->m_Samples.size());
    const uint8_t* base = reinterpret_cast<const uint8_t*>(desc.samples);
    for (size_t i = 0; i < field->m_Samples.size(); ++i)
        std::memcpy(&field->m_Samples[i], base + i * desc.sampleStride, sizeof(HeightFieldSample));
    for (uint32_t r = 0; r < desc.nbRows; ++r)
        for (uint32_t c = 0; c < desc.nbColumns; ++c)
            field->m_Grid[size_t(c) * desc.nbRows + r] = field->m_Samples[size_t(r) * desc.nbColumns + c].height;
    field->m_FlipEdges = (field->m_Samples[0].materialIndex0 & HeightField::kTessellationFlag) != 0;
    return field;
}

bool HeightField::modifySamples(int32_t startColumn, int32_t startRow, const HeightFieldDesc& subfield, bool)
{
    const bool inside = startColumn >= 0 && startRow >= 0 && subfield.samples != nullptr &&
                        subfield.sampleStride >= sizeof(HeightFieldSample) &&
                        uint64_t(startRow) + subfield.nbRows <= m_Rows &&
                        uint64_t(startColumn) + subfield.nbColumns <= m_Columns;
    if (!inside)
    {
        if (m_Foundation != nullptr)
            m_Foundation->report(kErrorInvalidParameter, __FILE__, __LINE__,
                                 "HeightField::modifySamples: the block lies outside the height field.");
        return false;
    }
    const uint8_t* base = reinterpret_cast<const uint8_t*>(subfield.samples);
    for (uint32_t r = 0; r < subfield.nbRows; ++r)
        for (uint32_t c = 0; c < subfield.nbColumns; ++c)
        {
            HeightFieldSample sample;
            std::memcpy(&sample, base + (size_t(r) * subfield.nbColumns + c) * subfield.sampleStride, sizeof(sample));
            const uint32_t row = uint32_t(startRow) + r, column = uint32_t(startColumn) + c;
            m_Samples[size_t(row) * m_Columns + column] = sample;
            m_Grid[size_t(column) * m_Rows + row] = sample.height;
        }
    return true;
}

} // namespace physkit
