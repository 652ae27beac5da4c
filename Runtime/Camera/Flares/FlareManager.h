#pragma once
// The screen effects lights make without a renderer: lens flares (FlareManager) and light halos
// (HaloManager). Lights keep their records up to date (Light::SetupFlare, Light::SetupHalo); a
// camera's render draws the halos, then, when its game object has an enabled FlareLayer, the
// flares, after the scene (RenderHalosAndFlares). Flares fade in and out per camera as they come
// on or off screen or a collider hides them.
//
//     const int32_t index = GetFlareManager().AddFlare();
//     FlareRecord& record = GetFlareManager().GetRecord(index);   // the light fills it
//     const int32_t handle = GetHaloManager().AddHalo();          // non-zero
//     GetHaloManager().GetHalo(handle)->size = 2.0f;
//
// Main thread only.

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class Material;
struct FlareElement;

// Vertex of both effects: position, colour, one texture coordinate (24 bytes).
struct FlareVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "flare and halo vertices are 24 bytes");

struct FlareRecord
{
    ColorRGBAf color = ColorRGBAf(0, 0, 0, 0); // light colour x intensity
    Vector3f position = Vector3f(0, 0, 0);     // world position, or a directional light's direction
    int32_t flare = 0;                         // instance identifier of the Flare
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t ignoreLayers = 0xFFFFFFFFu; // layers whose colliders do not hide the flare
    float strength = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
};

class FlareManager
{
public:
    FlareManager();
    ~FlareManager();

    // The index of a record for a light: the first free one, else a new one. Its brightness
    // starts at 0 for every listed camera.
    int32_t AddFlare();
    // Frees the record (its index is taken again by the next AddFlare).
    void RemoveFlare(int32_t index);
    FlareRecord& GetRecord(int32_t index) { return m_Records[size_t(index)]; }
    size_t GetRecordCount() const { return m_Records.size(); }

    // Cameras (by instance identifier) with an enabled FlareLayer; brightness starts at 0.
    void AddCamera(int32_t cameraID);
    void RemoveCamera(int32_t cameraID);
    bool HasCamera(int32_t cameraID) const { return m_Brightness.count(cameraID) != 0; }
    // Brightness 0..1 of a record for a camera; 0 when the camera is not listed.
    float GetBrightness(int32_t cameraID, int32_t index) const;

    // Moves each used record's brightness for the camera towards its target (1 when on screen
    // and not hidden by a collider, else 0). deltaTime: the frame's step while playing, else 1.
    void UpdateVisibility(Camera& camera, float deltaTime);
    // Draws the flares for the camera with the world-to-view matrix.
    void RenderFlares(Camera& camera, const Matrix4x4f& worldToView);

private:
    dynamic_array<FlareRecord> m_Records;
    std::map<int32_t, dynamic_array<float>> m_Brightness;
    PPtr<Material> m_Material;
};

struct HaloRecord
{
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f viewPosition = Vector3f(0, 0, 0); // filled while drawing
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layerMask = 1;
};

class HaloManager
{
public:
    HaloManager();
    ~HaloManager();

    // A new record's handle: the last record's handle + 1, or 1 for an empty list.
    int32_t AddHalo();
    // Erases the record, keeping the order of the rest.
    void RemoveHalo(int32_t handle);
    HaloRecord* GetHalo(int32_t handle);
    const dynamic_array<HaloRecord>& GetHalos() const { return m_Halos; }

    // Fills each record's view position; returns how many the camera draws: at least one size in
    // front of it, in a layer of its culling mask.
    uint32_t PrepareHalos(uint32_t cullingMask, const Matrix4x4f& worldToView);
    // Draws the halos the camera sees with the world-to-view matrix; returns how many.
    uint32_t RenderHalos(Camera& camera, const Matrix4x4f& worldToView);

private:
    dynamic_array<HaloRecord> m_Halos;
    PPtr<Material> m_Material;
};

// The managers, made on first use.
FlareManager& GetFlareManager();
HaloManager& GetHaloManager();

// A camera's after-scene step: its halos, then its flares when its game object has an enabled
// FlareLayer.
void RenderHalosAndFlares(Camera& camera);
// Whether the camera's game object has an enabled FlareLayer.
bool CameraDrawsFlares(const Camera& camera);

// Pieces the managers are built from (tests call them directly).
namespace FlareMath
{
// Viewport x and y strictly inside (0, 1); a point flare also in front of the camera and nearer
// than the far clip distance.
bool IsOnScreen(const Vector3f& viewportPoint, bool directional, float farClip);
// The next brightness: up by step towards 1, down by half a step towards 0.
float StepBrightness(float brightness, float target, float step);
// The sRGB encoding the flare's brightness takes before it tints the sprites.
float EncodeBrightness(float base);

struct FlareInput
{
    Matrix4x4f worldToView;
    float brightness; // strength x brightness
    ColorRGBAf color;
    int32_t layout;
    float fogDensity; // 0 without fog
    float nearTwice;  // twice the camera's near clip distance
    bool directional;
    bool useFog;
    bool linear; // linear colour space
    Vector3f position;
    float hu, hv; // half a texel of the sheet
};
// Four vertices per element.
void FillFlareVertices(FlareVertex* out, const FlareInput& in, const FlareElement* elements, uint32_t count);

// The halo's colour at view depth z (negative in front): full at 2 sizes or more in front,
// scaled by e / 256 closer.
ColorRGBA32 HaloColor(ColorRGBA32 color, float viewZ, float size, bool linear);
// 21 vertices: a triangle strip c, c, r1, c, r2, ..., c, r9, c, c in view space.
void FillHaloVertices(FlareVertex* out, const Vector3f& viewPosition, float size, ColorRGBA32 color);
constexpr uint32_t kHaloVertexCount = 21;
} // namespace FlareMath
