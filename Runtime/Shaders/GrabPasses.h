#pragma once
// Grab passes: a pass that does not draw but copies what has been rendered so far into a texture
// and publishes it as a shader property ("_GrabTexture" unless the pass names one), so later passes
// sample the screen. The direct form grabs when the pass is applied; the prepared form (forward
// render loop) takes the textures of all grab passes before drawing and copies pixels lazily.
//
//     ApplyGrabPass(pass.grabTextureName, *GetGlobalShaderState());     // direct
//     GrabTextureMap map(kMemRenderLoop);
//     if (PrepareGrabPass(map, pass, camera)) ...                        // before drawing
//     ApplyPreparedGrabPass(pass.grabTextureName, state, map);          // when the pass is applied
//     ReleaseGrabPassTexture();                                          // the camera finished
//
// The grab textures are render textures from the temporary pool. The texture module sits above
// this one, so it installs what the grabs need of render textures and of the current camera
// (SetGrabPassHooks) at start-up. Main thread only.

#include <cstdint>
#include <map>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

class GlobalShaderState;
class RenderTexture;
class ShaderPropertySheet;
struct ShaderTextureInfo;
namespace Velmar
{
class Pass;
}

// The camera a grab serves.
struct GrabPassCamera
{
    RectInt screenViewport; // rounded screen viewport rectangle
    RectInt targetRect;     // rounded target rectangle
    bool hdr = false;
};

struct GrabPassHooks
{
    // The render manager's current camera; false when there is none.
    bool (*getCurrentCamera)(GrabPassCamera& camera) = nullptr;
    // The active render texture's size; false while the back buffer is active.
    bool (*getActiveTargetSize)(int32_t& width, int32_t& height) = nullptr;
    // A temporary of the pool (no depth, default or default HDR format, no anti-aliasing), or null.
    RenderTexture* (*getTemporary)(int32_t width, int32_t height, bool hdr) = nullptr;
    void (*releaseTemporary)(RenderTexture* texture) = nullptr;
    void (*setName)(RenderTexture* texture, const char* name) = nullptr;
    // Creates the surfaces, sets the vertical texel-size sign for a target that is not flipped and
    // bilinear filtering.
    void (*prepareForGrab)(RenderTexture* texture) = nullptr;
    // RenderTexture::GrabPixels of the active target.
    void (*grabPixels)(RenderTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height) = nullptr;
    RenderSurfaceBase* (*getColorSurface)(RenderTexture* texture) = nullptr;
    void (*getSize)(RenderTexture* texture, int32_t& width, int32_t& height) = nullptr;
    void (*getTextureInfo)(RenderTexture* texture, ShaderTextureInfo& info) = nullptr;
};
void SetGrabPassHooks(const GrabPassHooks& hooks);
const GrabPassHooks& GetGrabPassHooks();

// A prepared grab: the texture's property in its own sheet, the surface that receives the pixels,
// the area to grab and the state (bit 0 unnamed grab, bit 1 already grabbed).
struct PreparedGrab
{
    explicit PreparedGrab(MemLabelIdentifier label);
    ~PreparedGrab();
    MemLabelIdentifier label;
    ShaderPropertySheet* sheet;
    RenderSurfaceBase* surface = nullptr;
    int32_t rect[4] = {0, 0, 0, 0};
    uint8_t flags = 0;
};

// One per forward render loop: prepared grabs by grab name.
class GrabTextureMap
{
public:
    explicit GrabTextureMap(MemLabelIdentifier label) : m_Label(label) {}
    ~GrabTextureMap() { Clear(); }
    GrabTextureMap(const GrabTextureMap&) = delete;
    GrabTextureMap& operator=(const GrabTextureMap&) = delete;

    PreparedGrab* Find(int32_t name) const;
    PreparedGrab* Add(int32_t name);
    void Clear();
    size_t Size() const { return m_Records.size(); }
    MemLabelIdentifier GetLabel() const { return m_Label; }

private:
    MemLabelIdentifier m_Label;
    std::map<int32_t, PreparedGrab*> m_Records;
};

// The default grab name, "_GrabTexture".
FastPropertyName GetGrabTextureName();
// (0, 0, width, height) of an active render texture, else the camera's screen viewport.
RectInt GetGrabRect(const GrabPassCamera& camera);
// The grab texture of `name` for the camera: unnamed grabs take a new temporary every time; a
// named one is taken and grabbed once, then shared (alreadyGrabbed true).
RenderTexture* GetGrabTexture(const GrabPassCamera& camera, FastPropertyName name, bool unnamed, bool grabNow,
                              bool& alreadyGrabbed);
// The direct form; `grabName` is the pass's grab texture name or -1.
void ApplyGrabPass(int32_t grabName, GlobalShaderState& context);
// The forward loop's preparation; false (the map unchanged) without a texture or its surface.
bool PrepareGrabPass(GrabTextureMap& map, const Velmar::Pass& pass, const GrabPassCamera& camera);
bool PrepareGrabPass(GrabTextureMap& map, int32_t grabName, const GrabPassCamera& camera);
void ApplyPreparedGrabPass(int32_t grabName, GlobalShaderState& context, GrabTextureMap& map);
// Returns every grab texture to the pool (end of a camera).
void ReleaseGrabPassTexture();
// Forgets the grab textures without returning them (graphics shut-down).
void ForgetGrabPassTextures();
