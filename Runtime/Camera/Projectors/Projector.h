#pragma once
// Projector (class 119): projects a material onto the geometry inside its frustum. While enabled
// it sits in the render manager's projector map under its render queue; after a camera's render
// nodes are built, each projector that camera sees adds one node listing the receiving nodes,
// and drawing that node redraws each receiver with the projector material and matrices.
//
//     projector->SetOrthographic(true);
//     projector->SetOrthographicSize(2.0f);     // then brought into range
//     projector->SetMaterial(decal->GetInstanceID());
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Matrix4x4.h"

class Material;
class RenderNodeQueue;
class SharedMaterialData;

// What a projector node carries (its custom data).
struct ProjectorNodeRecord
{
    SharedMaterialData* sharedMaterial; // one reference held
    Matrix4x4f projector;               // M0
    Matrix4x4f distance;                // M1
    Matrix4x4f clip;                    // M2
    Matrix4x4f viewProjection;          // M3, culling
    Material* material;
    int32_t subShader;
    int32_t passCount;
    int32_t receiverCount;
    uint32_t* receivers;
};

class Projector : public Behaviour
{
    QUELLIN_OBJECT_CLASS(Projector, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Queue for projectors without a material, and for materials in the geometry queue.
    static constexpr int32_t kDefaultQueue = 2501;

    Projector(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Projector() override;

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float v) { m_NearClipPlane = v; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float v) { m_FarClipPlane = v; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float v) { m_FieldOfView = v; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float v) { m_AspectRatio = v; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool v) { m_Orthographic = v; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    // Stores the size and brings the projector into range.
    void SetOrthographicSize(float v);
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t bits) { m_IgnoreLayers.m_Bits = bits; }
    int32_t GetMaterialID() const { return m_Material.GetInstanceID(); }
    void SetMaterial(int32_t materialID) { m_Material = MaterialPPtr(materialID); }
    Material* GetMaterial() const;

    // The queue the projector is filed under: the material's, with 2000 moved to 2501.
    int32_t ComputeRenderQueue() const;
    // M0 … M3 of the projector's current transform.
    void ComputeMatrices(Matrix4x4f& projector, Matrix4x4f& distance, Matrix4x4f& clip,
                         Matrix4x4f& viewProjection) const;

    // Adds the projector's node at nodeIndex when the camera sees it and some node of the queue's
    // first `rendererNodes` receives; 1 when added, else 0.
    int32_t AddProjectorNode(int32_t renderQueue, uint32_t nodeIndex, RenderNodeQueue& queue, uint32_t rendererNodes,
                             uint32_t cameraCullingMask, bool replacementShader);

    static void InitializeClass();

private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    BitField m_IgnoreLayers;
    MaterialPPtr m_Material;
};

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

// Adds the nodes of every projector in the render manager's map, in queue order, after the
// queue's renderer nodes; the number added.
uint32_t AppendProjectorNodes(RenderNodeQueue& queue, uint32_t rendererNodes);
// The projector node's draw function: pass state is the render loop's global shader state.
void DrawProjectorNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState);

void RegisterClass_Projector();
