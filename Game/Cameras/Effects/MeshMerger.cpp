#include "Game/Cameras/Effects/MeshMerger.h"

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

namespace
{
// The merge through script arrays, channel by channel over the pieces: for pieces a mesh refuses
// to give up (each channel read logs its refusal, in this order) and for merges too big, refused
// after the index lists were read as ever.
Ref<Mesh> MergeChannelByChannel(const Ref<Array<MeshInstance>>& pieces)
{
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
    if (vertexCount > MeshMerger::kMaxVertices)
    {
        QuellinEngine::Debug::LogError(
            System::String::FromUTF8("Cannot merge meshes of " + std::to_string(vertexCount) + " vertices: more than " +
                                     std::to_string(MeshMerger::kMaxVertices) + " do not fit 16-bit indices"));
        return nullptr;
    }

    auto positions = Array<Vector3>::New(vertexCount);
    auto normals = Array<Vector3>::New(vertexCount);
    auto tangents = Array<Vector4>::New(vertexCount);
    auto uv = Array<Vector2>::New(vertexCount);
    auto uv2 = Array<Vector2>::New(vertexCount);
    auto colors = Array<Color>::New(vertexCount);
    auto indices = Array<int32_t>::New(indexCount);

    int32_t offset = 0;
    for (const MeshInstance& piece : *pieces)
        if (piece.mesh != nullptr)
            offset = MeshMerger::CopyPositions(piece.mesh->get_vertexCount(), piece.mesh->get_vertices(), positions,
                                               offset, piece.matrix);
    offset = 0;
    for (const MeshInstance& piece : *pieces)
        if (piece.mesh != nullptr)
            offset = MeshMerger::CopyNormals(piece.mesh->get_vertexCount(), piece.mesh->get_normals(), normals, offset,
                                             piece.matrix);
    offset = 0;
    for (const MeshInstance& piece : *pieces)
        if (piece.mesh != nullptr)
            offset = MeshMerger::CopyTangents(piece.mesh->get_vertexCount(), piece.mesh->get_tangents(), tangents,
                                              offset, piece.matrix);
    offset = 0;
    for (const MeshInstance& piece : *pieces)
        if (piece.mesh != nullptr)
            offset = MeshMerger::CopyTexCoords(piece.mesh->get_vertexCount(), piece.mesh->get_uv(), uv, offset);
    offset = 0;
    for (const MeshInstance& piece : *pieces)
        if (piece.mesh != nullptr)
            offset = MeshMerger::CopyTexCoords(piece.mesh->get_vertexCount(), piece.mesh->get_uv2(), uv2, offset);
    offset = 0;
    for (const MeshInstance& piece : *pieces)
        if (piece.mesh != nullptr)
            offset = MeshMerger::CopyColors(piece.mesh->get_vertexCount(), piece.mesh->get_colors(), colors, offset);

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
    mesh->set_name(MeshMerger::MergedMeshName());
    mesh->SetVertexChannels(positions, normals, colors, uv, uv2, tangents);
    mesh->set_triangles(indices);
    return mesh;
}
} // namespace

Ref<Mesh> MeshMerger::Merge(Ref<Array<MeshInstance>> pieces, bool useStrips)
{
    (void)useStrips; // the lists are always concatenated: see the header
    if (pieces == nullptr)
        return nullptr;

    // With every mesh readable and the vertices within the limit, the mesh combines the pieces
    // itself, writing each transformed vertex once, straight into its own vertex block.
    int64_t vertexCount = 0;
    int32_t present = 0;
    bool readable = true;
    for (const MeshInstance& piece : *pieces)
        if (piece.mesh != nullptr)
        {
            vertexCount += piece.mesh->get_vertexCount();
            readable = readable && piece.mesh->get_canAccess();
            ++present;
        }
    if (!readable || vertexCount > kMaxVertices)
        return MergeChannelByChannel(pieces);

    auto instances = Array<QuellinEngine::CombineInstance>::New(present);
    int32_t at = 0;
    for (const MeshInstance& piece : *pieces)
        if (piece.mesh != nullptr)
            (*instances)[at++] = QuellinEngine::CombineInstance{piece.mesh, piece.submesh, piece.matrix};
    Ref<Mesh> mesh = Mesh::New();
    mesh->set_name(MergedMeshName());
    mesh->CombineMeshes(instances);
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
