#pragma once
// What cameras need of layers above them, installed at start-up (EngineStartup) and read through
// GetCameraHooks / GetRenderLoopHooks / GetCameraTargetTextures. Every entry may be null; a null
// entry answers as documented beside it, so the camera module works on its own in tests.
//
//     CameraHooks hooks;
//     hooks.getScreenSize = [](int32_t& w, int32_t& h) { w = 800; h = 600; };
//     SetCameraHooks(hooks);
//
// Main thread only.

#include <cstdint>

class Camera;
class CullResults;
class RenderTexture;
class Shader;
struct RenderSurfaceBase;

struct CameraHooks
{
    // The screen manager's size in pixels (null: 0 x 0).
    void (*getScreenSize)(int32_t& width, int32_t& height) = nullptr;
    // The rendering size of a non-zero display; false when it is not known (null: not known).
    bool (*getDisplayRenderingSize)(int32_t display, int32_t& width, int32_t& height) = nullptr;
    // The time manager's inverse delta time (null: 0, so velocities stay zero).
    float (*getInverseDeltaTime)() = nullptr;
    // Raises a static camera event of the script side by method name ("FireOnPreCull",
    // "FireOnPreRender", "FireOnPostRender"); null when scripting is not available.
    void (*fireScriptEvent)(const char* methodName, Camera& camera) = nullptr;
};

void SetCameraHooks(const CameraHooks& hooks);
const CameraHooks& GetCameraHooks();

// The render loops' side of a camera render, installed by the render-loop library. Without it a
// render sets the device up, clears the camera's rectangle and draws its sky (Camera::Clear and
// Camera::DrawSkybox), runs the camera's callbacks and clean-up, and draws nothing more.
struct RenderLoopHooks
{
    // The camera's depth textures for this render (before the device set-up).
    void (*renderDepthTextures)(Camera& camera, CullResults& results) = nullptr;
    // Draws the results' scene with `shader` as replacement, sub-shaders chosen by the tag
    // (the depth-normals texture); null: nothing is drawn.
    void (*renderReplacementPass)(Camera& camera, CullResults& results, Shader& shader, const char* tag) = nullptr;
    // The render loop of the results' rendering path, after the device set-up.
    void (*runRenderLoop)(Camera& camera, CullResults& results) = nullptr;
    // The render loop's finishing step for the target texture (final image filters, copies).
    void (*finishRenderLoop)(Camera& camera, CullResults& results) = nullptr;
    // Releases the render loop's temporary textures and the camera's depth textures.
    void (*cleanupAfterRender)(Camera& camera) = nullptr;
    // One of the render loop's own buffers by index (the G-buffer's, for instance); null when
    // the loop has none there (null entry: none).
    RenderTexture* (*getRenderTarget)(Camera& camera, int32_t index) = nullptr;
};

void SetRenderLoopHooks(const RenderLoopHooks& hooks);
const RenderLoopHooks& GetRenderLoopHooks();

// What a camera asks of its target texture, named by instance identifier. Render textures are
// their own module; the coordinator installs it. Without it a camera with a target texture is
// an off-screen camera whose size is unknown (0 x 0) and whose surfaces are the back buffer's.
struct CameraTargetTextures
{
    // Width and height; false when the identifier names no render texture.
    bool (*getSize)(int32_t textureID, int32_t& width, int32_t& height) = nullptr;
    // Creates the texture's GPU surfaces when they are missing; false when that failed.
    bool (*create)(int32_t textureID) = nullptr;
    RenderSurfaceBase* (*getColorSurface)(int32_t textureID) = nullptr;
    RenderSurfaceBase* (*getDepthSurface)(int32_t textureID) = nullptr;
    int32_t (*getAntiAliasing)(int32_t textureID) = nullptr;
    // Releases the texture's GPU surfaces; the texture object stays.
    void (*releaseSurfaces)(int32_t textureID) = nullptr;
};

void SetCameraTargetTextures(const CameraTargetTextures& textures);
const CameraTargetTextures& GetCameraTargetTextures();
