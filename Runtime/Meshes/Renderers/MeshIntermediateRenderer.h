#pragma once
// MeshIntermediateRenderer: one sub-mesh of a mesh drawn for the current frame only (a script's
// Graphics.DrawMesh). Its render nodes capture the mesh like a mesh renderer's and draw through the
// same callbacks.
//
//     MeshIntermediateRenderer::Create(matrix, mesh, material->GetInstanceID(), 0, 1, true, 0, nullptr);
//
// The renderer names its mesh by instance identifier: a mesh destroyed before the frame is drawn
// resolves to nothing, and the renderer then adds no node.

#include "Runtime/Camera/IntermediateRenderer.h"

class Mesh;

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    // Registers the renderer in the camera's list, or the scene's without a camera. A sub-mesh
    // index outside the mesh's sub-meshes becomes 0.
    static MeshIntermediateRenderer* Create(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int32_t layer,
                                            uint32_t castShadows, bool receiveShadows, int32_t subMesh,
                                            const Camera* camera);

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    int32_t GetSubsetIndex(int32_t) const override { return m_SubMesh; }
    void OnAssetDeleted() override { m_MeshID = 0; }
    void Destroy() override;

    Mesh* GetMesh() const;
    int32_t GetSubMeshIndex() const { return m_SubMesh; }

private:
    MeshIntermediateRenderer() = default;
    ~MeshIntermediateRenderer() override = default;

    int32_t m_MeshID = 0;
    int32_t m_SubMesh = 0;
};
