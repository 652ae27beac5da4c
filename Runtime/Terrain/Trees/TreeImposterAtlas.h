#pragma once
// TreeImposterAtlas: one image per tree prototype, side by side in one row of a texture, drawn
// from the prototype's mesh by a hidden orthographic camera at the rendering camera's pitch and
// yaw. Distant mesh trees are camera-facing quads textured from it. The images are drawn again
// only when the view turns by a tenth of a degree or more (measured against the last drawing, so
// slow turns add up); while the view turns the atlas draws into a plain texture, and once it has
// held still for 16 updates it draws once more into a mipmapped one and uses that.
//
//     TreeImposterAtlas atlas(database);
//     if (atlas.UpdateImposters(camera))
//         billboardMaterial->SetTexture(mainTex, atlas.GetCurrentTexture());
//     float pitchTerm, up;
//     atlas.GetBillboardAngleFactor(pitchTerm, up);
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Terrain/TreeDatabase.h"

class Camera;
class GameObject;
class RenderTexture;

class TreeImposterAtlas
{
public:
    static constexpr int32_t kImageHeight = 256;
    static constexpr int32_t kBaseImageWidth = 256;
    static constexpr int32_t kMaxTextureWidth = 2048;
    static constexpr int32_t kStableUpdatesForMipmaps = 16;
    // A tenth of a degree, in radians.
    static constexpr float kTurnThreshold = 0.0017453292f;

    // The atlas's width in pixels and one rectangle (x, y, width, height, normalised) per
    // prototype, in prototype order.
    static int32_t ComputeLayout(const std::vector<TreeDatabase::Prototype>& prototypes,
                                 dynamic_array<Vector4f>& rectangles);
    // The billboard tilt from a pitch in radians: (1 - cos pitch, and the up factor: a smooth step
    // from 40 to 90 degrees of |pitch|, never below 0.1).
    static void AngleFactor(float pitchRadians, float& pitchTerm, float& upFactor);

    explicit TreeImposterAtlas(const TreeDatabase& database);
    ~TreeImposterAtlas();
    TreeImposterAtlas(const TreeImposterAtlas&) = delete;
    TreeImposterAtlas& operator=(const TreeImposterAtlas&) = delete;

    // Draws the images again when the view turned (or the mipmapped texture takes over); true
    // when the current texture changed.
    bool UpdateImposters(Camera& camera);
    RenderTexture* GetCurrentTexture() const { return m_UseMipmapped ? m_MipmappedTexture : m_PlainTexture; }
    bool IsMipmappedCurrent() const { return m_UseMipmapped; }
    // The angle factor of the last drawing's pitch (see AngleFactor).
    float GetBillboardAngleFactor(float& pitchTerm, float& upFactor) const;

    const dynamic_array<Vector4f>& GetRectangles() const { return m_Rectangles; }
    int32_t GetTextureWidth() const { return m_TextureWidth; }
    // The imposter camera's camera-to-world matrix at the last drawing (identity before one).
    const Matrix4x4f& GetCameraMatrix() const { return m_CameraMatrix; }
    Camera* GetImposterCamera() const { return m_Camera; }
    int32_t GetStableUpdates() const { return m_StableUpdates; }
    // Drawings of the images since construction.
    int32_t GetRenderCount() const { return m_RenderCount; }
    float GetLastPitch() const { return m_LastPitch; }
    float GetLastYaw() const { return m_LastYaw; }

private:
    void SetCurrent(bool mipmapped);
    void RenderImages(float pitch, float yaw);
    void DrawPrototype(size_t index);

    const TreeDatabase& m_Database;
    dynamic_array<Vector4f> m_Rectangles = dynamic_array<Vector4f>(kMemTerrain);
    int32_t m_TextureWidth = 1;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_PlainTexture = nullptr;
    RenderTexture* m_MipmappedTexture = nullptr;
    float m_LastPitch;
    float m_LastYaw;
    bool m_UseMipmapped = true;
    int32_t m_StableUpdates = 0;
    int32_t m_RenderCount = 0;
    Matrix4x4f m_CameraMatrix = Matrix4x4f::identity;
};
