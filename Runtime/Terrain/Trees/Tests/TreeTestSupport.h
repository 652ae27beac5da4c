#pragma once
// What the tree tests share: a 1000 x 100 x 1000 terrain whose trees are of one mesh prefab (a
// box 2 wide and 4 high standing on its base, one material of a shader with a "BillboardShader"
// dependency), the billboard shader in the script mapper, the fake program device, and a camera.

#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Terrain/TerrainRecords.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

class Camera;
class CullResults;
class Material;
class Terrain;
class TreeIntermediateRenderer;
class TreeRenderer;
class Mesh;
class ScriptMapper;
class Shader;
class ShaderDeviceScope;
class GfxDevice;

struct TreeTestScene
{
    TreeTestScene();
    ~TreeTestScene();
    // One tree of prototype 0 at each normalised position (scales 1, white, full lightmap colour).
    void SetTrees(const std::vector<Vector3f>& positions);
    void SetTrees(const std::vector<TreeInstance>& trees);
    // The camera at a world position, turned by Euler angles in degrees.
    void PlaceCamera(const Vector3f& position, const Vector3f& degrees = Vector3f(0, 0, 0));
    // A tree at normalised (x, z) on the ground.
    static TreeInstance Tree(float x, float z, float width = 1, float height = 1);
    // A terrain of the scene's data that draws only its trees, at these distances, on a layer.
    Terrain& MakeTreeTerrain(float treeDistance, float billboardDistance, float crossFade, int32_t layer = 0);
    // The camera's cull as a frame runs it (the terrain manager lays the trees out, culling takes
    // their nodes, the kept ones are prepared): the tree nodes kept, in list order.
    std::vector<TreeIntermediateRenderer*> CullTrees(CullResults& results);
    std::vector<TreeIntermediateRenderer*> CullTrees();
    // The tree terrain's tree renderer for the camera (null before its first cull).
    TreeRenderer* Trees() const;

    ShaderDeviceScope* device = nullptr;
    GfxDevice* previousDevice = nullptr;
    GfxDevice* previousReal = nullptr;
    ScriptMapper* previousMapper = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<Shader*> shaders;
    TerrainScene scene;
    TerrainData* data = nullptr;
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    Camera* camera = nullptr;
    Terrain* terrain = nullptr;
};
