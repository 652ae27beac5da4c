#pragma once
// Static scenery drawn as a few merged meshes.
//
// MeshInstance: one piece of geometry to merge (a mesh, which submesh's triangles, and the matrix
// that takes its vertices into the merged mesh's space).
//
// MeshMerger::Merge joins pieces into one new mesh: positions transformed as points, normals and
// tangents by the inverse transpose (then normalised, tangent w kept), texture coordinates and
// colours copied; a piece lacking an attribute leaves zeros for its vertices. The triangles are
// the pieces' triangle lists, concatenated with each piece's vertex offset. `useStrips` is kept
// for scenes that set it, but joining triangle lists as strips gives a mesh of wrong or refused
// triangles, so the lists are always concatenated.
//
//     MeshInstance piece{hull, 0, toLocal * hullFilter->get_transform()->get_localToWorldMatrix()};
//     Ref<Mesh> merged = MeshMerger::Merge(pieces, true);
//
// Merged meshes use 16-bit indices: a merge of more than kMaxVertices vertices logs one error and
// gives null.
//
// With every piece's mesh readable the merged mesh takes the pieces in one Mesh::CombineMeshes,
// which writes each transformed vertex once, straight into its vertex block; a merge with an
// unreadable piece goes channel by channel through script arrays, so that each refused read logs
// in its turn. Both give the same mesh, byte for byte.
//
// ChildMeshCombiner: at start, merges the meshes of its object and its active children into one
// mesh per material, in its own local space. With one material the merged mesh goes on the
// combiner's own object (a filter and a mesh renderer are added when missing); with more, each
// material gets a new child object. Merged sources have their renderers switched off; the source
// objects stay. A material whose group would pass kMaxVertices is not merged (one error naming it
// and the count) and the renderers with a piece in it stay on. Empty material slots take no part.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"

namespace Game
{
using scriptrt::Ref;

struct MeshInstance
{
    SCRIPT_STRUCT(MeshInstance);

    Ref<QuellinEngine::Mesh> mesh;
    int32_t submesh;
    QuellinEngine::Matrix4x4 matrix;
};

class MeshMerger : public System::Object
{
    SCRIPT_CLASS(MeshMerger, System::Object);

public:
    static constexpr int32_t kMaxVertices = 65535;

    // A new mesh of the pieces with a mesh (null pieces' meshes are skipped); null when `pieces`
    // is null or the vertices pass kMaxVertices.
    static Ref<QuellinEngine::Mesh> Merge(Ref<scriptrt::Array<MeshInstance>> pieces, bool useStrips);

    // Each copies `vertexCount` elements of `source` (fewer when it is shorter; none when null)
    // into `destination` from `offset`, and returns the next offset: offset + vertexCount.
    static int32_t CopyPositions(int32_t vertexCount, Ref<scriptrt::Array<QuellinEngine::Vector3>> source,
                                 Ref<scriptrt::Array<QuellinEngine::Vector3>> destination, int32_t offset,
                                 QuellinEngine::Matrix4x4 transform);
    static int32_t CopyNormals(int32_t vertexCount, Ref<scriptrt::Array<QuellinEngine::Vector3>> source,
                               Ref<scriptrt::Array<QuellinEngine::Vector3>> destination, int32_t offset,
                               QuellinEngine::Matrix4x4 transform);
    static int32_t CopyTangents(int32_t vertexCount, Ref<scriptrt::Array<QuellinEngine::Vector4>> source,
                                Ref<scriptrt::Array<QuellinEngine::Vector4>> destination, int32_t offset,
                                QuellinEngine::Matrix4x4 transform);
    static int32_t CopyTexCoords(int32_t vertexCount, Ref<scriptrt::Array<QuellinEngine::Vector2>> source,
                                 Ref<scriptrt::Array<QuellinEngine::Vector2>> destination, int32_t offset);
    static int32_t CopyColors(int32_t vertexCount, Ref<scriptrt::Array<QuellinEngine::Color>> source,
                              Ref<scriptrt::Array<QuellinEngine::Color>> destination, int32_t offset);

    // The fixed names of a merged mesh and of the per-material child objects.
    static Ref<System::String> MergedMeshName();
    static Ref<System::String> MergedObjectName();
};

class ChildMeshCombiner : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ChildMeshCombiner, QuellinEngine::CodeBehaviour);

public:
    bool useStrips; // default true; kept, see MeshMerger

    void ctor() { useStrips = true; }
    void Start();
};
} // namespace Game
