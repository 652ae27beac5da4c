#pragma once
// The rendering-surface record of one display and its OpenGL ES steps. The record holds the
// buffers behind the display: the system buffers (the layer's drawable size, presented), the
// target buffers (the rendering size, rendered into when it differs from the drawable), an MSAA
// framebuffer, a depth buffer, and the four surfaces the engine sees. The present step resolves
// and copies the target into the system renderbuffer and shows that on the layer's window.
//
//     QuellinDisplaySurfaceGLES surface = {};
//     surface.layer = &view->layer();
//     surface.context = mainContext;
//     InitRenderingGLES(3);                                 // capability flags, once
//     RenderingSurfaceParams params = {0, -1, -1, 0, 0, 0};  // drawable size, no MSAA
//     RecreateSurfaceGLES(surface, params);
//     ... the engine draws into surface.engineColorBuffer (EngineFramebufferGLES(surface)) ...
//     PreparePresentGLES(surface); PresentGLES(surface);
//
// The engine surfaces are the graphics device's own, made over the record's GL objects
// (CreateRenderSurfaceGLES, CreatePlaceholderRenderSurface) and updated in place, with the
// framebuffer that draws each pair registered with the device. Before the device runs (it asks
// for the main display's buffers while it starts) the record has its GL objects but no engine
// surfaces yet; the next CreateEngineSurfacesGLES makes them. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

namespace plat
{
class GLContext;
class Layer;
} // namespace plat
struct RenderSurfaceBase;

enum
{
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

struct RenderingSurfaceParams
{
    int32_t sampleCount;
    int32_t renderWidth; // 0 or less: the drawable's
    int32_t renderHeight;
    int32_t srgb;
    int32_t noDepthStencil;
    int32_t useTextureCache;
};

struct QuellinDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer;
    RenderSurfaceBase* engineDepthBuffer;
    RenderSurfaceBase* systemColorBuffer;
    RenderSurfaceBase* systemDepthBuffer;
    // No CoreVideo here: these stay null.
    void* textureCache;
    void* textureCacheTexture;
    void* cachePixelBuffer;
    uint32_t targetWidth, targetHeight;
    uint32_t systemWidth, systemHeight;
    int32_t sampleCount;
    int32_t useTextureCache;
    int32_t srgb;
    int32_t noDepthStencil;
    int32_t allowCapture;
    int32_t renderingAPI;
};

struct QuellinDisplaySurfaceGLES : QuellinDisplaySurfaceBase
{
    plat::Layer* layer;
    std::shared_ptr<plat::GLContext> context;
    uint32_t systemFramebuffer;
    uint32_t systemColorRenderbuffer;
    uint32_t targetFramebuffer;
    uint32_t targetTexture;
    uint32_t msaaFramebuffer;
    uint32_t msaaColorRenderbuffer;
    RenderSurfaceBase* resolvedColorBuffer;
    uint32_t depthRenderbuffer;
    uint32_t colorFormat;
    uint32_t depthFormat;
};

// The process-wide capability flags (InitRenderingGLES).
struct GLESSurfaceCaps
{
    bool discardSupported = false;
    bool msaaSupported = false;
    bool packedDepthStencilSupported = false;
};
const GLESSurfaceCaps& GetGLESSurfaceCaps();
// ES 3: all three; ES 2: by the extensions the context names ("no-extensions" on the command
// line hides them). Any other API value is a programming error.
void InitRenderingGLES(int32_t api);
// Tests: set the flags directly.
void SetGLESSurfaceCapsForTests(const GLESSurfaceCaps& caps);

// What a recreation rebuilt.
struct SurfaceRecreation
{
    bool system = false;
    bool target = false;
    bool depth = false;
    bool engine = false;
};

// Brings the record in line with the layer's drawable size (bounds x scale) and the request.
SurfaceRecreation RecreateSurfaceGLES(QuellinDisplaySurfaceGLES& surface, const RenderingSurfaceParams& params);

void CreateSystemBuffersGLES(QuellinDisplaySurfaceGLES& surface);
void DestroySystemBuffersGLES(QuellinDisplaySurfaceGLES& surface);
void CreateTargetBuffersGLES(QuellinDisplaySurfaceGLES& surface);
void DestroyTargetBuffersGLES(QuellinDisplaySurfaceGLES& surface);
void CreateDepthBufferGLES(QuellinDisplaySurfaceGLES& surface);
void DestroyDepthBufferGLES(QuellinDisplaySurfaceGLES& surface);
// The engine surfaces over the rendered-into and the system buffers, made or updated in place,
// and their framebuffers registered; without a running device nothing is made.
void CreateEngineSurfacesGLES(QuellinDisplaySurfaceGLES& surface);
// Destroys them through the device (with the record's context current); the GL objects stay.
void DestroyEngineSurfacesGLES(QuellinDisplaySurfaceGLES& surface);
// The framebuffer the engine renders into: the MSAA one, else the target's, else the system's.
uint32_t EngineFramebufferGLES(const QuellinDisplaySurfaceGLES& surface);
// Everything the record owns, in the destruction order.
void DestroySurfaceGLES(QuellinDisplaySurfaceGLES& surface);

// Hooks of the present: a pending capture reads the rendered image (its framebuffer is bound
// for reading), and the render delegate hears the resolved frame.
struct PresentHooks
{
    std::function<void(uint32_t readFramebuffer)> capture;
    std::function<void()> frameResolved;
};
// Resolves, hands the frame to the hooks, draws a target of another size onto the system
// renderbuffer and invalidates what is not kept; the framebuffers bound before are bound again
// after.
void PreparePresentGLES(QuellinDisplaySurfaceGLES& surface, const PresentHooks& hooks = {});
// Whether every framebuffer of the record can be drawn into (false without system buffers).
bool SurfaceCompleteGLES(const QuellinDisplaySurfaceGLES& surface);
// Clears colour, depth and stencil of every framebuffer of the record with the context's clear
// values: renderbuffer contents start undefined, and a frame presented before anything is drawn
// must read back the same in every run. Before the engine draws (its clear state is used).
void ClearSurfaceBuffersGLES(QuellinDisplaySurfaceGLES& surface);
// The blit program (made on first use in the record's share group): the present draws a target
// of another size than the drawable through it onto the system renderbuffer, on ES 2 and ES 3
// alike. 0 when it cannot be built (the reason is printed).
uint32_t GetBlitProgramGLES(const QuellinDisplaySurfaceGLES& surface);
// Deletes the program and its quad of one context (null: of every context), while it exists.
void ReleaseBlitProgramGLES(const plat::GLContext* context = nullptr);
// Clears the system renderbuffer and draws the target texture over all of it with linear
// filtering; every GL state it touches is put back, so the engine device's cached state holds.
// False without a target texture, system buffers or program.
bool BlitToSystemBuffer(QuellinDisplaySurfaceGLES& surface);
// Shows the system renderbuffer on the layer's window; off screen it only counts. False when
// the window refused (it is gone).
bool PresentGLES(QuellinDisplaySurfaceGLES& surface);
inline void StartFrameGLES(QuellinDisplaySurfaceGLES&)
{
}
inline void EndFrameGLES(QuellinDisplaySurfaceGLES&)
{
}

// Makes the record's context current for a scope and restores the previous one at its end.
class EAGLContextScope
{
public:
    explicit EAGLContextScope(plat::GLContext* context);
    explicit EAGLContextScope(const QuellinDisplaySurfaceGLES& surface);
    ~EAGLContextScope();
    EAGLContextScope(const EAGLContextScope&) = delete;
    EAGLContextScope& operator=(const EAGLContextScope&) = delete;

private:
    plat::GLContext* m_Previous = nullptr;
    bool m_Changed = false;
};
