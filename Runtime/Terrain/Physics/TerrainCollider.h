#pragma once
// TerrainCollider (class 154): the 3D-physics collider of a terrain. Its shape is the kit height
// field of its TerrainData's heightmap, axis-aligned at the game object's position (rotation and
// scale are ignored), and while the world plays every tree instance gets the box, capsule and
// sphere colliders of its prototype's prefab, grouped into static actors by a grid over the
// terrain. Hits on the ground and on the trees name this collider.
//
//     TerrainCollider* ground = ...AddComponent("TerrainCollider");
//     ground->SetTerrainData(data);       // builds the height-field shape (and the trees)
//
// The heightmap re-creates the shape whenever it rebuilds or patches its height field. Main
// thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Physics/Collider.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"

class TerrainCollider : public Collider, private HeightmapColliderLink
{
    QUELLIN_OBJECT_CLASS(TerrainCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    static const char* const kTriggerText;
    static const char* const kUnsupportedColliderText;
    static const char* const kTreeActorText;
    static const char* const kTreeShapeText;

    TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TerrainCollider() override;

    void CleanupBeforeDestroy() override;
    void ResetToDefaults() override;
    bool SupportsIsTrigger() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(uint32_t flags) override;
    void UpdateStaticPose() override { UpdatePoses(); }
    Matrix4x4f GetUnscaledWorldMatrix(const Transform& transform) const override;
    void GetBounds(Vector3f& center, Vector3f& extents) const override;

    void SetTerrainData(TerrainData* data);
    TerrainData* GetTerrainData() const;
    int32_t GetTerrainDataID() const { return m_TerrainData.GetInstanceID(); }
    bool GetEnableTreeColliders() const { return m_EnableTreeColliders; }
    void SetEnableTreeColliders(bool enable) { m_EnableTreeColliders = enable; }

    void CreateTreeColliders();
    void ReleaseTreeColliders();
    void UpdatePoses();
    // The tree grid: cells per side for a tree count, and the actors (null for empty cells).
    static int32_t TreeGridSize(size_t treeCount);
    const std::vector<physkit::RigidStatic*>& GetTreeActors() const { return m_TreeActors; }

    static void InitializeClass();

private:
    void HeightFieldChanged() override;
    Heightmap* GetHeightmap() const;

    PPtr<TerrainData> m_TerrainData;
    bool m_EnableTreeColliders = true;
    std::vector<physkit::RigidStatic*> m_TreeActors;
};

void RegisterClass_TerrainCollider();
