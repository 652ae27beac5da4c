#pragma once
// DetailRenderer: draws one terrain's details (grass billboards, vertex-lit meshes, grass
// meshes) for one camera. It caches the detail database's patch meshes per render mode, builds
// the ones near the camera on first use, draws those in range and in view each frame as one-frame
// mesh renderers with one material per mode and the frame's wind and camera properties, and frees
// the ones left behind.
//
//     DetailRenderer details(data->GetInstanceID(), terrainPosition);
//     details.Render(camera, layer, true, 80.0f, 1.0f);   // every frame the camera culls the terrain
//
// Main thread only.

#include <cstdint>
#include <map>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class Camera;
class Material;
class Mesh;
class ShaderPropertySheet;
class TerrainData;

class DetailRenderer
{
public:
    static constexpr int32_t kModeCount = 3;
    static const char* const kShaderNames[kModeCount];
    static const char* const kMissingShadersText;

    struct Patch
    {
        Mesh* mesh = nullptr; // owned
        bool visible = false;
        bool empty = false;
        bool initialised = false;
        int32_t lastUsedFrame = 0;
        int32_t x = 0, z = 0;
    };

    DetailRenderer(int32_t terrainData, const Vector3f& terrainPosition);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    // With `evict`, only the patches around the camera are built, and the others are freed.
    void Render(Camera& camera, int32_t layer, bool evict, float detailDistance, float density);
    void ClearPatches();
    // The patches the last layer write changed.
    void RemoveDirtyPatches();
    void Cleanup();

    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;
    Vector4f m_LightmapST = Vector4f(1, 1, 0, 0);
    Vector4f m_LightmapSTDynamic = Vector4f(1, 1, 0, 0);

    const std::map<int32_t, Patch>& GetPatches(int32_t mode) const { return m_Patches[mode]; }
    Material* GetMaterial(int32_t mode) const { return m_Materials[mode]; }
    int32_t GetFrameCount() const { return m_Frames; }
    float GetWindTime() const { return m_WindTime; }
    // Whether billboards (mode 0) are drawn: their material's shader runs on the device.
    bool DrawsBillboards() const;
    // The properties of the last render of a mode (null before one).
    ShaderPropertySheet* GetProperties(int32_t mode) const { return m_Properties[mode]; }

private:
    TerrainData* GetData() const;
    void Erase(std::map<int32_t, Patch>& cache, std::map<int32_t, Patch>::iterator it);

    Material* m_Materials[kModeCount] = {};
    int32_t m_TerrainData;
    Vector3f m_TerrainSize = Vector3f(0, 0, 0);
    std::map<int32_t, Patch> m_Patches[kModeCount];
    Vector3f m_TerrainPosition;
    int32_t m_Frames = 0;
    float m_WindTime = 0;
    ShaderPropertySheet* m_Properties[kModeCount] = {};
};
