#pragma once
// LightProbeProxyVolume (class 259): a box around a group of renderers, filled with a 3D grid of
// spherical harmonics interpolated from the scene's light probes and stored in a 3D texture, so
// that shaders light those renderers per pixel instead of with one SH per object. Renderers whose
// light-probe usage is 2 sample the volume on their own game object, else the one on their
// light-probe volume override.
//
// One global manager updates every enabled volume once a frame (before the cameras render): box,
// grid resolution, SH when the volume is dirty (or every frame), and one render-data record per
// volume that the render loops bind through "quellin_ProbeVolume*".
//
//     LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
//     manager.Update();                                     // the frame step
//     const auto& records = manager.GetRenderData();        // indexed by node.proxyVolumeIndex
//
// Main thread only; the SH of one update are computed by jobs (64 probes each) that the update
// waits for.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"

class BaseRenderer;
class Renderer;
class Texture3D;

// One volume as the render loops bind it this frame.
struct LightProbeProxyVolumeRenderData
{
    int32_t textureID = 0;   // GPU identifier of the SH texture, 0 none
    float texelSizeX = 1.0f; // 1 / the texture's width
    Vector3f boxCenter = Vector3f(0, 0, 0);
    Vector3f boxExtents = Vector3f(0, 0, 0); // enlarged for corner placement
    Matrix4x4f worldToVolume;
    bool localSpace = false; // bounding-box mode 0 or 2
    bool valid = false;      // false: no SH texture (the loops bind the default volume)
};

// The grid a volume's SH are computed on.
struct LightProbeProxyVolumeGrid
{
    AABB box; // in the volume's space, extents already enlarged
    int32_t resolution[3];
    Matrix4x4f volumeToWorld;
    bool transformPositions; // local and custom modes
};

class LightProbeProxyVolume : public Behaviour
{
    QUELLIN_OBJECT_CLASS(LightProbeProxyVolume, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum BoundingBoxMode
    {
        kBoxAutomaticLocal = 0,
        kBoxAutomaticWorld = 1,
        kBoxCustom = 2
    };
    enum ResolutionMode
    {
        kResolutionAutomatic = 0,
        kResolutionCustom = 1
    };
    enum RefreshMode
    {
        kRefreshAutomatic = 0,
        kRefreshEveryFrame = 1,
        kRefreshViaScripting = 2
    };
    enum ProbePositionMode
    {
        kProbesOnCellCorners = 0,
        kProbesOnCellCenters = 1
    };
    static constexpr int32_t kMaxResolution = 32;
    static constexpr int32_t kProbesPerBatch = 64;

    LightProbeProxyVolume(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LightProbeProxyVolume() override;

    void ResetToDefaults() override;
    // Brings stored values into range: custom resolutions 1..32, density 0.01..1, box sizes not
    // negative (infinity kept: "not set yet").
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void CleanupBeforeDestroy() override;

    int32_t GetBoundingBoxMode() const { return m_BoundingBoxMode; }
    void SetBoundingBoxMode(int32_t mode);
    int32_t GetResolutionMode() const { return m_ResolutionMode; }
    void SetResolutionMode(int32_t mode);
    int32_t GetRefreshMode() const { return m_RefreshMode; }
    void SetRefreshMode(int32_t mode) { m_RefreshMode = mode; }
    int32_t GetProbePositionMode() const { return m_ProbePositionMode; }
    void SetProbePositionMode(int32_t mode);
    void SetCustomResolution(int32_t x, int32_t y, int32_t z);
    int32_t GetCustomResolution(int32_t axis) const { return m_CustomResolution[axis]; }
    float GetProbeDensity() const { return m_ProbeDensity; }
    void SetProbeDensity(float density);
    const Vector3f& GetBoundingBoxSize() const { return m_BoundingBoxSize; }
    void SetBoundingBoxSize(const Vector3f& size);
    const Vector3f& GetBoundingBoxOrigin() const { return m_BoundingBoxOrigin; }
    void SetBoundingBoxOrigin(const Vector3f& origin);

    // The steps of the manager's update.
    void UpdateBounds();
    void UpdateResolution();
    void EnsureTextures();
    void ComputeSH();
    void UploadTexture();
    LightProbeProxyVolumeRenderData GetRenderData() const;

    // Setters ask for new SH in automatic refresh mode only. This asks in any mode.
    void MarkDirty() { m_Dirty = 1; }
    bool IsDirty() const { return m_Dirty != 0; }
    void ClearDirty() { m_Dirty = 0; }
    const AABB& GetBox() const { return m_Box; }
    const AABB& GetWorldBounds() const { return m_LastWorldBounds; }
    int32_t GetResolution(int32_t axis) const { return m_Resolution[axis]; }
    int16_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int16_t index) { m_ManagerIndex = index; }
    // The current SH texture (null before the first computation), and the other slot's.
    Texture3D* GetTexture() const;
    Texture3D* GetTexture(int32_t slot) const;
    int32_t GetCurrentTextureSlot() const { return m_CurrentTexture; }
    // The grid of the next computation (box enlarged for corner placement).
    LightProbeProxyVolumeGrid GetGrid() const;

private:
    // Renderers of this object and, recursively, its children (own first) that are active and use
    // the proxy volume; with `firstOnly` the walk stops at the first one.
    void CollectRenderers(dynamic_array<Renderer*>& out, bool firstOnly) const;
    AABB ComputeAutomaticLocalBounds(const dynamic_array<Renderer*>& renderers) const;
    Matrix4x4f GetVolumeToWorld() const;
    Vector3f GetResolutionScale() const;
    void DestroyTextures();
    void MarkDirtyIfAutomatic();

    int32_t m_BoundingBoxMode;
    int32_t m_ResolutionMode;
    int32_t m_RefreshMode;
    int32_t m_CustomResolution[3];
    float m_ProbeDensity;
    Vector3f m_BoundingBoxSize;
    Vector3f m_BoundingBoxOrigin;
    int32_t m_ProbePositionMode;

    AABB m_Box;
    AABB m_LastWorldBounds;
    int32_t m_Resolution[3];
    int16_t m_ManagerIndex;
    uint8_t m_Dirty;
    bool m_WarnedTextureSize;
    PPtr<Texture3D> m_Textures[2];
    int32_t m_CurrentTexture;
};

template<class TransferFunction>
void LightProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BoundingBoxMode, "m_BoundingBoxMode");
    transfer.Transfer(m_ResolutionMode, "m_ResolutionMode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_CustomResolution[0], "m_ResolutionX");
    transfer.Transfer(m_CustomResolution[1], "m_ResolutionY");
    transfer.Transfer(m_CustomResolution[2], "m_ResolutionZ");
    transfer.Transfer(m_ProbeDensity, "m_ResolutionProbesPerUnit");
    transfer.Transfer(m_BoundingBoxSize, "m_BoundingBoxSize");
    transfer.Transfer(m_BoundingBoxOrigin, "m_BoundingBoxOrigin");
    transfer.Transfer(m_ProbePositionMode, "m_ProbePositionMode");
}

class LightProbeProxyVolumeManager
{
public:
    LightProbeProxyVolumeManager();
    ~LightProbeProxyVolumeManager();
    LightProbeProxyVolumeManager(const LightProbeProxyVolumeManager&) = delete;
    LightProbeProxyVolumeManager& operator=(const LightProbeProxyVolumeManager&) = delete;

    void Add(LightProbeProxyVolume& volume);
    void Remove(LightProbeProxyVolume& volume);
    int32_t GetVolumeCount() const { return int32_t(m_Volumes.size()); }

    // Once a frame: bounds, resolution, SH where needed, and this frame's render data.
    void Update();
    const dynamic_array<LightProbeProxyVolumeRenderData>& GetRenderData() const { return m_RenderData; }
    // The scene has light probes and the device can sample the volumes (as of the last update).
    bool IsSupported() const { return m_Supported; }
    // Light probes changed: every volume in automatic refresh mode recomputes.
    void OnLightProbesChanged();

private:
    static void LightProbesChangedCallback();

    dynamic_array<LightProbeProxyVolume*> m_Volumes;
    dynamic_array<LightProbeProxyVolumeRenderData> m_RenderData;
    bool m_Supported = false;
};

void CreateLightProbeProxyVolumeManager();
void DestroyLightProbeProxyVolumeManager();
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();

// 3D textures, texture format 6 or 20, and shader level 40 or more.
bool IsLightProbeProxyVolumeSupported();

// Automatic resolution along one axis: n = floor(size x density + 0.5) moved to the nearer of the
// two powers of two around it (the upper one on a tie), below 2 giving 1; density is clamped to
// 0.01..1. Not capped (the volume stores at most 32).
int32_t CalculateProxyVolumeResolution(float size, float density);

// Probe (i, j, k) of a grid in the volume's space.
Vector3f GetProxyVolumeProbePosition(const LightProbeProxyVolumeGrid& grid, int32_t i, int32_t j, int32_t k);

// The four floats of one colour channel as a volume texel holds them (format-6 order, or the
// fall-back order when the device lacks format 6).
void ProxyVolumeTexelOfChannel(const SphericalHarmonicsL2& sh, int32_t channel, bool format6Order, float out[4]);

// The index of the volume a renderer samples (its own game object's, types up to 8, else the one
// on its light-probe volume override), or -1. Light-probe usage must be 2.
int32_t ProxyVolumeIndexForRenderer(const BaseRenderer& renderer);
// The object of an instance identifier when it is in memory (the instance-ID map only), else null.
Object* FindObjectByInstanceID(int32_t instanceID);

void RegisterClass_LightProbeProxyVolume();
