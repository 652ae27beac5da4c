#include "Game/Cameras/Effects/MeshMerger.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Matrix4x4;
using QuellinEngine::Mesh;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;
using scriptrt::Array;

namespace
{
// How many elements of a source of `length` a piece of `vertexCount` vertices copies.
int32_t CopyCount(int32_t vertexCount, int32_t length, int32_t offset, int32_t destinationLength)
{
    int32_t n = vertexCount < length ? vertexCount : length;
    if (offset + n > destinationLength)
        n = destinationLength - offset;
    return n < 0 ? 0 : n;
}

template<class T>
int32_t CopyPlain(int32_t vertexCount, Ref<Array<T>> source, Ref<Array<T>> destination, int32_t offset)
{
    if (source != nullptr && destination != nullptr)
    {
        const int32_t n = CopyCount(vertexCount, source->get_Length(), offset, destination->get_Length());
        T* to = destination->data() + offset;
        const T* from = source->data();
        for (int32_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
    return offset + vertexCount;
}

// A merged array every element of which the merge writes (a copy, or zeros where a piece lacks the
// channel) before the mesh takes it: no clearing first.
template<class T>
Ref<Array<T>> NewWrittenArray(int64_t length)
{
    return Ref<Array<T>>(static_cast<Array<T>*>(scriptrt::NewValueArrayUncleared(scriptrt::ClassOf<T>(), length)));
}

// Zeros what a piece's copy of `written` elements at `offset` left of its `vertexCount`.
template<class T>
void ZeroRest(const Ref<Array<T>>& destination, int32_t offset, int32_t written, int32_t vertexCount)
{
    const int32_t length = destination->get_Length();
    const int32_t from = offset + written;
    const int32_t to = offset + vertexCount < length ? offset + vertexCount : length;
    if (from < to)
        std::memset(static_cast<void*>(destination->data() + from), 0, size_t(to - from) * sizeof(T));
}

// How many elements a public copy of a piece writes into `destination`.
template<class T, class U>
int32_t Written(int32_t vertexCount, const Ref<Array<U>>& source, const Ref<Array<T>>& destination, int32_t offset)
{
    return source == nullptr ? 0 : CopyCount(vertexCount, source->get_Length(), offset, destination->get_Length());
}

// Matrix4x4::MultiplyPoint, MultiplyVector and Vector3::get_normalized, written out with the same
// operations in the same order (contraction is off: the results are the same bits) so that the
// merge's one pass over a piece's vertices keeps them inline.
inline Vector3 TransformPoint(const Matrix4x4& m, const Vector3& v)
{
    const float x = m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03;
    const float y = m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13;
    const float z = m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23;
    const float w = 1.0f / (m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33);
    return Vector3(x * w, y * w, z * w);
}

inline Vector3 TransformDirection(const Matrix4x4& m, float vx, float vy, float vz)
{
    const Vector3 d(m.m00 * vx + m.m01 * vy + m.m02 * vz, m.m10 * vx + m.m11 * vy + m.m12 * vz,
                    m.m20 * vx + m.m21 * vy + m.m22 * vz);
    return Vector3::Normalize(d);
}

// A piece's channels, read once each.
struct PieceChannels
{
    int32_t vertexCount;
    Ref<Array<Vector3>> positions, normals;
    Ref<Array<Vector4>> tangents;
    Ref<Array<Vector2>> uv, uv2;
    Ref<Array<Color>> colors;
};

// Copies one piece into the merged arrays at `offset`, as CopyPositions, CopyNormals,
// CopyTangents, CopyTexCoords (twice) and CopyColors would in turn into cleared arrays: what a
// copy leaves of the piece's vertices is zeroed. When the piece has every transformed channel in
// full and they fit, the three go in one pass over its vertices.
void CopyPiece(const PieceChannels& c, const Matrix4x4& matrix, int32_t offset, const Ref<Array<Vector3>>& positions,
               const Ref<Array<Vector3>>& normals, const Ref<Array<Vector4>>& tangents, const Ref<Array<Vector2>>& uv,
               const Ref<Array<Vector2>>& uv2, const Ref<Array<Color>>& colors)
{
    const int32_t n = c.vertexCount;
    const bool whole = n > 0 && c.positions->get_Length() == n && c.normals->get_Length() == n &&
                       c.tangents->get_Length() == n && offset + n <= positions->get_Length();
    if (whole)
    {
        const Matrix4x4 normalMatrix = Matrix4x4::Transpose(Matrix4x4::Inverse(matrix));
        const Vector3* p = c.positions->data();
        const Vector3* nv = c.normals->data();
        const Vector4* t = c.tangents->data();
        Vector3* toP = positions->data() + offset;
        Vector3* toN = normals->data() + offset;
        Vector4* toT = tangents->data() + offset;
        for (int32_t i = 0; i < n; ++i)
        {
            toP[i] = TransformPoint(matrix, p[i]);
            toN[i] = TransformDirection(normalMatrix, nv[i].x, nv[i].y, nv[i].z);
            const Vector3 d = TransformDirection(normalMatrix, t[i].x, t[i].y, t[i].z);
            toT[i] = Vector4(d.x, d.y, d.z, t[i].w);
        }
    }
    else
    {
        MeshMerger::CopyPositions(n, c.positions, positions, offset, matrix);
        ZeroRest(positions, offset, Written(n, c.positions, positions, offset), n);
        MeshMerger::CopyNormals(n, c.normals, normals, offset, matrix);
        ZeroRest(normals, offset, Written(n, c.normals, normals, offset), n);
        MeshMerger::CopyTangents(n, c.tangents, tangents, offset, matrix);
        ZeroRest(tangents, offset, Written(n, c.tangents, tangents, offset), n);
    }
    MeshMerger::CopyTexCoords(n, c.uv, uv, offset);
    ZeroRest(uv, offset, Written(n, c.uv, uv, offset), n);
    MeshMerger::CopyTexCoords(n, c.uv2, uv2, offset);
    ZeroRest(uv2, offset, Written(n, c.uv2, uv2, offset), n);
    MeshMerger::CopyColors(n, c.colors, colors, offset);
    ZeroRest(colors, offset, Written(n, c.colors, colors, offset), n);
}

std::string NameOf(const Ref<QuellinEngine::Material>& material)
{
    Ref<System::String> name = material->get_name();
    return name == nullptr ? std::string() : name->ToUTF8();
}
} // namespace

Ref<System::String> MeshMerger::MergedMeshName()
{
    static const Ref<System::String> kept = System::String::FromUTF8("Merged Mesh");
    return kept;
}

Ref<System::String> MeshMerger::MergedObjectName()
{
    static const Ref<System::String> kept = System::String::FromUTF8("Merged Meshes");
    return kept;
}

int32_t MeshMerger::CopyPositions(int32_t vertexCount, Ref<Array<Vector3>> source, Ref<Array<Vector3>> destination,
                                  int32_t offset, Matrix4x4 transform)
{
    if (source != nullptr && destination != nullptr)
    {
        const int32_t n = CopyCount(vertexCount, source->get_Length(), offset, destination->get_Length());
        Vector3* to = destination->data() + offset;
        const Vector3* from = source->data();
        for (int32_t i = 0; i < n; ++i)
            to[i] = transform.MultiplyPoint(from[i]);
    }
    return offset + vertexCount;
}

int32_t MeshMerger::CopyNormals(int32_t vertexCount, Ref<Array<Vector3>> source, Ref<Array<Vector3>> destination,
                                int32_t offset, Matrix4x4 transform)
{
    if (source != nullptr && destination != nullptr)
    {
        const Matrix4x4 m = Matrix4x4::Transpose(Matrix4x4::Inverse(transform));
        const int32_t n = CopyCount(vertexCount, source->get_Length(), offset, destination->get_Length());
        Vector3* to = destination->data() + offset;
        const Vector3* from = source->data();
        for (int32_t i = 0; i < n; ++i)
            to[i] = m.MultiplyVector(from[i]).get_normalized();
    }
    return offset + vertexCount;
}

int32_t MeshMerger::CopyTangents(int32_t vertexCount, Ref<Array<Vector4>> source, Ref<Array<Vector4>> destination,
                                 int32_t offset, Matrix4x4 transform)
{
    if (source != nullptr && destination != nullptr)
    {
        const Matrix4x4 m = Matrix4x4::Transpose(Matrix4x4::Inverse(transform));
        const int32_t n = CopyCount(vertexCount, source->get_Length(), offset, destination->get_Length());
        Vector4* to = destination->data() + offset;
        const Vector4* from = source->data();
        for (int32_t i = 0; i < n; ++i)
        {
            const Vector3 d = m.MultiplyVector(Vector3(from[i].x, from[i].y, from[i].z)).get_normalized();
            to[i] = Vector4(d.x, d.y, d.z, from[i].w);
        }
    }
    return offset + vertexCount;
}

int32_t MeshMerger::CopyTexCoords(int32_t vertexCount, Ref<Array<Vector2>> source, Ref<Array<Vector2>> destination,
                                  int32_t offset)
{
    return CopyPlain(vertexCount, source, destination, offset);
}

int32_t MeshMerger::CopyColors(int32_t vertexCount, Ref<Array<Color>> source, Ref<Array<Color>> destination,
                               int32_t offset)
{
    return CopyPlain(vertexCount, source, destination, offset);
}

Ref<Mesh> MeshMerger::Merge(Ref<Array<MeshInstance>> pieces, bool useStrips)
{
    (void)useStrips; // the lists are always concatenated: see the header
    if (pieces == nullptr)
        return nullptr;

    // Sizes first, so each output array is allocated once. The index lists are read once and kept.
    scriptrt::vector<Ref<Array<int32_t>>> lists(size_t(pieces->get_Length()));
    int64_t vertexCount = 0;
    int64_t indexCount = 0;
    for (int32_t p = 0; p < pieces->get_Length(); ++p)
    {
        const MeshInstance& piece = (*pieces)[p];
        if (piece.mesh == nullptr)
            continue;
        vertexCount += piece.mesh->get_vertexCount();
        const int32_t last = piece.mesh->get_subMeshCount() - 1;
        const int32_t submesh = piece.submesh < last ? piece.submesh : last;
        lists[size_t(p)] = submesh < 0 ? Array<int32_t>::New(0) : piece.mesh->GetTriangles(submesh < 0 ? 0 : submesh);
        indexCount += lists[size_t(p)] == nullptr ? 0 : lists[size_t(p)]->get_Length();
    }
    if (vertexCount > kMaxVertices)
    {
        QuellinEngine::Debug::LogError(
            System::String::FromUTF8("Cannot merge meshes of " + std::to_string(vertexCount) + " vertices: more than " +
                                     std::to_string(kMaxVertices) + " do not fit 16-bit indices"));
        return nullptr;
    }

    // A mesh that refuses access logs one error per channel read, channel by channel over the
    // pieces; with every mesh readable nothing is logged and each piece is read and copied whole,
    // while its vertices are still in the cache, into arrays that piece by piece get every element.
    bool readable = true;
    for (int32_t p = 0; p < pieces->get_Length() && readable; ++p)
        if (const MeshInstance& piece = (*pieces)[p]; piece.mesh != nullptr)
            readable = piece.mesh->get_canAccess();
    auto positions = readable ? NewWrittenArray<Vector3>(vertexCount) : Array<Vector3>::New(vertexCount);
    auto normals = readable ? NewWrittenArray<Vector3>(vertexCount) : Array<Vector3>::New(vertexCount);
    auto tangents = readable ? NewWrittenArray<Vector4>(vertexCount) : Array<Vector4>::New(vertexCount);
    auto uv = readable ? NewWrittenArray<Vector2>(vertexCount) : Array<Vector2>::New(vertexCount);
    auto uv2 = readable ? NewWrittenArray<Vector2>(vertexCount) : Array<Vector2>::New(vertexCount);
    auto colors = readable ? NewWrittenArray<Color>(vertexCount) : Array<Color>::New(vertexCount);
    // Every index is written below, whatever the pieces' readability.
    auto indices = NewWrittenArray<int32_t>(indexCount);

    int32_t offset = 0;
    if (readable)
    {
        for (const MeshInstance& piece : *pieces)
        {
            if (piece.mesh == nullptr)
                continue;
            Mesh& mesh = *piece.mesh;
            const PieceChannels c{mesh.get_vertexCount(), mesh.get_vertices(), mesh.get_normals(), mesh.get_tangents(),
                                  mesh.get_uv(),          mesh.get_uv2(),      mesh.get_colors()};
            CopyPiece(c, piece.matrix, offset, positions, normals, tangents, uv, uv2, colors);
            offset += c.vertexCount;
        }
    }
    else
    {
        offset = 0;
        for (const MeshInstance& piece : *pieces)
            if (piece.mesh != nullptr)
                offset = CopyPositions(piece.mesh->get_vertexCount(), piece.mesh->get_vertices(), positions, offset,
                                       piece.matrix);
        offset = 0;
        for (const MeshInstance& piece : *pieces)
            if (piece.mesh != nullptr)
                offset = CopyNormals(piece.mesh->get_vertexCount(), piece.mesh->get_normals(), normals, offset,
                                     piece.matrix);
        offset = 0;
        for (const MeshInstance& piece : *pieces)
            if (piece.mesh != nullptr)
                offset = CopyTangents(piece.mesh->get_vertexCount(), piece.mesh->get_tangents(), tangents, offset,
                                      piece.matrix);
        offset = 0;
        for (const MeshInstance& piece : *pieces)
            if (piece.mesh != nullptr)
                offset = CopyTexCoords(piece.mesh->get_vertexCount(), piece.mesh->get_uv(), uv, offset);
        offset = 0;
        for (const MeshInstance& piece : *pieces)
            if (piece.mesh != nullptr)
                offset = CopyTexCoords(piece.mesh->get_vertexCount(), piece.mesh->get_uv2(), uv2, offset);
        offset = 0;
        for (const MeshInstance& piece : *pieces)
            if (piece.mesh != nullptr)
                offset = CopyColors(piece.mesh->get_vertexCount(), piece.mesh->get_colors(), colors, offset);
    }

    int32_t vertexOffset = 0;
    int64_t listPos = 0;
    int32_t* to = indices->data();
    for (int32_t p = 0; p < pieces->get_Length(); ++p)
    {
        const MeshInstance& piece = (*pieces)[p];
        if (piece.mesh == nullptr)
            continue;
        if (const Ref<Array<int32_t>>& list = lists[size_t(p)]; list != nullptr)
        {
            const int32_t* from = list->data();
            for (int32_t k = 0; k < list->get_Length(); ++k)
                to[listPos + k] = vertexOffset + from[k];
            listPos += list->get_Length();
        }
        vertexOffset += piece.mesh->get_vertexCount();
    }

    Ref<Mesh> mesh = Mesh::New();
    mesh->set_name(MergedMeshName());
    mesh->SetVertexChannels(positions, normals, colors, uv, uv2, tangents);
    mesh->set_triangles(indices);
    return mesh;
}

void ChildMeshCombiner::Start()
{
    using QuellinEngine::Material;
    using QuellinEngine::MeshFilter;
    using QuellinEngine::MeshRenderer;
    using QuellinEngine::Renderer;

    Ref<scriptrt::Array<Ref<MeshFilter>>> filters = GetComponentsInChildren<MeshFilter>();
    const Matrix4x4 toLocal = get_transform()->get_worldToLocalMatrix();

    // Material groups in the order their materials were first met.
    struct Group
    {
        Ref<Material> material;
        scriptrt::vector<MeshInstance> pieces;
        scriptrt::vector<Ref<Renderer>> renderers;
        int64_t vertices = 0;
    };
    scriptrt::vector<Group> groups;
    scriptrt::vector<Ref<Renderer>> sources;
    for (const Ref<MeshFilter>& filter : *filters)
    {
        Ref<Renderer> r = filter->GetComponent<Renderer>();
        MeshInstance piece{filter->get_sharedMesh(), 0, {}};
        if (r == nullptr || !r->get_enabled() || piece.mesh == nullptr)
            continue;
        piece.matrix = toLocal * filter->get_transform()->get_localToWorldMatrix();
        const int32_t last = piece.mesh->get_subMeshCount() - 1;
        Ref<scriptrt::Array<Ref<Material>>> materials = r->get_sharedMaterials();
        bool added = false;
        for (int32_t m = 0; materials != nullptr && m < materials->get_Length(); ++m)
        {
            const Ref<Material>& material = (*materials)[m];
            if (material == nullptr)
                continue;
            piece.submesh = m < last ? m : last;
            Group* group = nullptr;
            for (Group& g : groups)
                if (g.material.object() == material.object())
                    group = &g;
            if (group == nullptr)
            {
                groups.push_back(Group{material, {}, {}, 0});
                group = &groups.back();
            }
            group->pieces.push_back(piece);
            group->renderers.push_back(r);
            group->vertices += piece.mesh->get_vertexCount();
            added = true;
        }
        if (added)
            sources.push_back(r);
    }

    // A group too big for 16-bit indices stays as it was, and so do the renderers drawing part of it.
    scriptrt::vector<Ref<Renderer>> keep;
    for (const Group& g : groups)
        if (g.vertices > MeshMerger::kMaxVertices)
        {
            QuellinEngine::Debug::LogError(System::String::FromUTF8(
                "Cannot merge the meshes of material \"" + NameOf(g.material) + "\": " + std::to_string(g.vertices) +
                " vertices, more than " + std::to_string(MeshMerger::kMaxVertices)));
            keep.insert(keep.end(), g.renderers.begin(), g.renderers.end());
        }
    auto kept = [&keep](const Ref<Renderer>& r) {
        for (const Ref<Renderer>& k : keep)
            if (k.object() == r.object())
                return true;
        return false;
    };
    for (const Ref<Renderer>& r : sources)
        if (!kept(r))
            r->set_enabled(false);

    for (const Group& g : groups)
    {
        if (g.vertices > MeshMerger::kMaxVertices)
            continue;
        auto pieces = scriptrt::Array<MeshInstance>::New(int64_t(g.pieces.size()));
        for (size_t i = 0; i < g.pieces.size(); ++i)
            (*pieces)[int64_t(i)] = g.pieces[i];
        if (groups.size() == 1)
        {
            Ref<MeshFilter> filter = GetComponent<MeshFilter>();
            if (filter == nullptr)
                filter = get_gameObject()->AddComponent<MeshFilter>();
            Ref<Renderer> renderer = GetComponent<Renderer>();
            if (renderer == nullptr)
                renderer = get_gameObject()->AddComponent<MeshRenderer>();
            filter->set_mesh(MeshMerger::Merge(pieces, useStrips));
            renderer->set_material(g.material);
            renderer->set_enabled(true);
        }
        else
        {
            Ref<QuellinEngine::GameObject> child = QuellinEngine::GameObject::New(MeshMerger::MergedObjectName());
            Ref<QuellinEngine::Transform> t = child->get_transform();
            t->set_parent(get_transform());
            t->set_localScale(Vector3{1, 1, 1});
            t->set_localRotation(QuellinEngine::Quaternion::get_identity());
            t->set_localPosition(Vector3{0, 0, 0});
            Ref<MeshFilter> filter = child->AddComponent<MeshFilter>();
            Ref<MeshRenderer> renderer = child->AddComponent<MeshRenderer>();
            renderer->set_material(g.material);
            filter->set_mesh(MeshMerger::Merge(pieces, useStrips));
        }
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::MeshInstance, "Game", SCRIPT_FIELD(mesh), SCRIPT_FIELD(submesh), SCRIPT_FIELD(matrix));
SCRIPT_REFLECT(Game::MeshMerger, "Game", SCRIPT_METHOD(Merge), SCRIPT_METHOD(CopyPositions), SCRIPT_METHOD(CopyNormals),
               SCRIPT_METHOD(CopyTangents), SCRIPT_METHOD(CopyTexCoords), SCRIPT_METHOD(CopyColors),
               SCRIPT_METHOD(MergedMeshName), SCRIPT_METHOD(MergedObjectName));
SCRIPT_REFLECT(Game::ChildMeshCombiner, "Game", SCRIPT_FIELD(useStrips), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Start));
