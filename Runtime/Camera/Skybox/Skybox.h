#pragma once
// Skybox: the component that gives one camera its own sky material, and the drawing of a sky
// material around a camera. A camera whose clear mode is the skybox draws its sky before the
// scene (Camera::DrawSkybox): the Skybox on its own game object when that is enabled and its
// material resolves, else the render settings' skybox material.
//
//     Skybox* sky = go->QueryComponent<Skybox>();
//     sky->SetMaterial(nightSky);                // this camera only
//     RenderSkybox(sky->GetMaterial(), *camera); // what the camera's skybox step does
//
// A sky shader of exactly six passes without lit passes draws one face of the sky cube per pass;
// every other sky shader draws the tessellated sky sphere once per accepted pass. Both meshes are
// vertex buffers of the graphics device, made on first use and kept until ReleaseSkyboxMeshes.
// Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class GfxDevice;
class Material;
namespace Velmar
{
class SubShader;
}

class Skybox : public Behaviour
{
    QUELLIN_OBJECT_CLASS(Skybox, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Skybox(MemLabelIdentifier label, ObjectCreationMode mode);

    // A skybox registers nowhere: the camera looks it up on its game object when it draws.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Stores the material's reference (none for null).
    void SetMaterial(Material* material);
    // The resolved material, or null.
    Material* GetMaterial() const;

private:
    PPtr<Material> m_CustomSkybox;
};

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

void RegisterClass_Skybox();

// ---- Sky meshes -------------------------------------------------------------------------------

// A cube vertex: position, opaque white, texture coordinate 0 (24 bytes).
struct SkyCubeVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
// A sphere vertex: position, opaque white, texture coordinate 0 = the position (28 bytes).
struct SkySphereVertex
{
    float x, y, z;
    uint32_t color;
    float u, v, w;
};

constexpr int32_t kSkyCubeVertexCount = 36;
// Six faces (+Z, -Z, +X, -X, +Y, -Y) of two triangles each; face k is vertices 6k..6k+5.
void BuildSkyCubeVertices(SkyCubeVertex out[kSkyCubeVertexCount]);
// The unit sky sphere as a triangle list: an octahedron refined three times uniformly and twice
// more near the horizon (1680 triangles).
std::vector<SkySphereVertex> BuildSkySphereVertices();

// Frees both meshes' device buffers (graphics shut-down, or a test before it drops its device).
void ReleaseSkyboxMeshes();

// ---- Drawing ----------------------------------------------------------------------------------

// The matrices the sky is drawn with around a camera.
struct SkyboxMatrices
{
    Matrix4x4f world;
    Matrix4x4f projection;
    bool setProjection; // false: the stereo case keeps the device's projection
    float nearPlane;    // the near plane the projection was rebuilt for
};
SkyboxMatrices CalculateSkyboxMatrices(Camera& camera, bool stereo);

// What RenderSkybox draws for a sub-shader: each entry a pass index and the mesh it draws.
struct SkyboxDraw
{
    int32_t pass;
    bool cubeFace; // true: face `pass` of the cube; false: the sphere
};
// True when some pass of the sub-shader has a light mode other than ALWAYS (passes with
// "Lighting On" get one when built).
bool SubShaderHasLitPasses(const Velmar::SubShader& subShader);
std::vector<SkyboxDraw> ChooseSkyboxDraws(const Velmar::SubShader& subShader);

// Draws `material` around `camera`; nothing without a material. The device's world, view and
// projection matrices are restored on return.
void RenderSkybox(Material* material, Camera& camera);
// Draws `material` as the sky with the device's current matrices and lighting values, for
// captures that set up their own view: a six-pass skybox draws only its pass `facePass` (every
// face for -1), any other skybox its single form.
void DrawSkyboxForCapture(Material* material, int32_t facePass);
