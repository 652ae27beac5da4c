#pragma once
// The builder's mesh step: every Content/meshes/**/<name>.json becomes a Mesh named after its
// file, made through the engine's own editing calls, and stored with the mesh's own transfer
// (plain, or compressed at "m_MeshCompression" 1-3). Prefabs and scenes name one as
// "@asset:meshes/<path without extension>".
//
//     {
//       "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
//       "normals": [[0, 0, 1], [0, 0, 1], [0, 0, 1]],   // or "recalculateNormals": true
//       "tangents": [[1, 0, 0, 1], ...], "colors": [[255, 255, 255, 255], ...],
//       "uv": [[0, 0], ...], "uv2": ..., "uv3": ..., "uv4": ...,       // 2 to 4 components
//       "subMeshes": [{"topology": "triangles", "indices": [0, 1, 2]}],
//       "bindPoses": [[16 numbers, row by row], ...],
//       "boneWeights": [{"weights": [1], "bones": [0]}, ...],          // up to four each
//       "blendShapes": [{"name": "Smile", "frames": [{"weight": 100,
//                         "vertices": [{"index": 0, "position": [0, 0.1, 0], "normal": [...]}]}]}],
//       "m_MeshCompression": 0, "readable": true, "optimize": true
//     }
//
// Topologies: "triangles", "triangleStrip", "quads", "lines", "lineStrip", "points". Unless
// "optimize" is false, every triangle sub-mesh is ordered for the vertex cache and the vertices
// for fetch order (meshoptimizer), all sub-meshes sharing one remap.
//
//     std::vector<MeshAsset> meshes;
//     std::string error = CollectMeshes("Content/meshes", meshes);
//
// Every error names the file and the member it is about.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Mesh;
class Object;
class SerializedFileWriter;

struct MeshAsset
{
    std::string name;  // "meshes/" + path in the folder without extension
    std::string where; // the source file, as messages name it
    Mesh* mesh = nullptr;
};

// What WriteMeshAsset does before it stores a mesh.
struct MeshWriteOptions
{
    bool optimize = true; // vertex cache and vertex fetch order
    bool recalculateNormals = false;
    bool recalculateBounds = true;
};

// No folder: no meshes, no error. Sources are read in path order; meshes made before an error stay
// in `out` for the caller to destroy.
std::string CollectMeshes(const std::filesystem::path& folder, std::vector<MeshAsset>& out);

// Fills a new mesh from one source's text (the JSON above); `where` names it in messages.
std::string MakeMeshFromJson(const std::string& text, const std::string& where, Mesh*& out);

// Orders every triangle sub-mesh for the vertex cache, then the vertices for fetch order across all
// sub-meshes. Meshes with strips, quads, lines or points keep those sub-meshes' order; a mesh
// without triangles is left as it is.
void OptimizeMeshForDrawing(Mesh& mesh);

// The one way generated meshes (primitives, hulls, islands) are stored: bounds (and normals when
// asked) recomputed, ordered unless refused, then written with the mesh's own transfer under
// `localID`. Returns the path identifier written.
int64_t WriteMeshAsset(SerializedFileWriter& writer, Mesh& mesh, int64_t localID, const MeshWriteOptions& options);

// The 13 mesh rows of "quellin default resources" (10200-10213): cube, spheres, cylinders,
// capsules, planes, quad, icosphere, icosahedron and pyramid.
std::string AddDefaultMeshes(SerializedFileWriter& writer);

// Primitive shapes, as the default resources hold them ("cube", "sphere", "cylinder", "capsule",
// "plane", "quad", "icosphere", "icosahedron", "pyramid"); null for another name.
Mesh* MakePrimitiveMesh(const std::string& shape);

// The source kind "meshes": Content/meshes into the shared assets.
struct ContentKind;
ContentKind MeshSourceKind();
