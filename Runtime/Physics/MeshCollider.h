#pragma once
// MeshCollider: a collision shape made from a Mesh, either its convex hull or its triangles. The
// kit mesh is the mesh's shared one (cooked once per mesh, scaled by the transform's axis-aligned
// scale) unless the transform skews or mirrors it, inflation is asked for or the mesh forces
// baking: then the collider cooks a kit mesh of its own with the scale baked in. A concave collider
// only exists on a static actor or a kinematic body.
//
// This file also holds the collision-mesh pipeline the physics module interface offers:
//
//     dynamic_array<Vector3f> vertices; dynamic_array<uint16_t> indices, remap;
//     if (ExtractCollisionMeshData(*mesh, vertices, indices, remap)) ...   // welded, 16-bit
//     void* kitMesh = CreateKitMeshFromMesh(*mesh, true, false, nullptr, 0, 0);
//
// Main thread only (the kit's cooking parameters are changed and restored around each cook).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

class MeshCollider : public Collider
{
    QUELLIN_OBJECT_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    static const char* const kConcaveTriggerText;
    static const char* const kConcaveDynamicText;
    static const char* const kConcaveTriggerRefusedText;
    static const char* const kNeedsReadableText;

    MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshCollider() override;
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void SetIsTrigger(bool trigger) override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(uint32_t flags) override;

    void SetSharedMesh(int32_t meshInstanceID);
    int32_t GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetInflateMesh(bool inflate);
    bool GetInflateMesh() const { return m_InflateMesh; }
    void SetSkinWidth(float width);
    float GetSkinWidth() const { return m_SkinWidth; }
    bool UsesSharedKitMesh() const { return m_UsesSharedKitMesh; }
    bool IsMeshModified() const { return m_MeshModified; }
    // The kit mesh for the current transform (null with the reasons logged); scale out.
    void* GetKitMesh(Vector3f& scale);
    // The body this collider linked into as concave collider is going away.
    void ForgetConcaveBody(Rigidbody* body);
    void MarkMeshModified() { m_MeshModified = true; }

private:
    static void InitializeClass();
    void LinkMeshUser(Mesh* mesh);
    void UnlinkNodes();
    void QueueError(const char* text);
    Mesh* GetMeshPtr() const;

    bool m_Convex = false;
    bool m_UsesSharedKitMesh = true;
    PPtr<Mesh> m_Mesh;
    int32_t m_MeshAtCreate = 0;
    Mesh* m_MeshUser = nullptr;         // the mesh whose users list holds this collider
    Rigidbody* m_ConcaveBody = nullptr; // the body whose concave list holds this collider
    DeferredColliderMessage m_Message;
    std::string m_MessageText;
    bool m_MeshModified = true;
    bool m_InflateMesh = false;
    bool m_InflateAtCreate = false;
    float m_SkinWidth = 0.01f;
    float m_SkinWidthAtCook = 0;
};

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Transfer(m_InflateMesh, "m_InflateMesh");
    transfer.Align();
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

void RegisterClass_MeshCollider();

// ---- collision-mesh pipeline ------------------------------------------------------------------------
// Welded positions, 16-bit triangle indices and the weld remap of a mesh; false (with the reason
// logged, or silently for an empty mesh) when the mesh cannot give them.
bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap);
// Cooks the mesh (transformed by the matrix's 3x4 part unless the transform type is 0) into the
// stream.
bool CookCollisionMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* matrix, uint32_t transformType,
                       physkit::OutputStream& stream);
// A kit convex or triangle mesh (physkit::ConvexMesh* / TriangleMesh*), or null.
void* CreateKitMeshFromMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* matrix, uint32_t transformType,
                            float skinWidth);
// The cooked bytes of the mesh (empty on failure); the target flag picks target platform 2.
void CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool targetFlag, std::vector<uint8_t>& out);
// A kit mesh from cooked bytes (null with the kit's report when they are not valid).
void* CreateKitMeshFromBytes(bool convex, const uint8_t* bytes, uint32_t length);
