#pragma once
// GlesContext: what the device keeps per native GL context, because framebuffer and vertex array
// objects are not shared between the contexts of a share group: the framebuffer cache (one GL
// framebuffer per distinct set of attachments, keyed by FramebufferKey), the render-target setup
// asked for and the one really bound (binding waits until something draws, clears or reads),
// the context's back-buffer records and default framebuffer, its vertex array, and the surfaces
// destroyed while it was not current (their framebuffers go at its next activation).
// GlesContextRegistry: native context handle -> GlesContext, with the current and the main one.
//
//     GlesContextRegistry registry;
//     GlesContext& context = registry.MakeCurrent(handle);   // found or made
//     FramebufferKey key = MakeFramebufferKey(setup);
//     auto found = context.framebuffers.find(key);
//
// GL thread only. Contexts never touch each other's GL objects: the registry only queues.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"

// The device's record of a render surface: the common head, then the GL objects behind it.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t texture;      // GL texture (render textures), 0 for renderbuffer-only surfaces
    uint32_t renderbuffer; // GL renderbuffer (multisampled or texture-less surfaces)
    uint32_t formatRow;
    GlesFramebuffer framebuffer; // back buffers: the framebuffer the shell registered
    // What happens to the contents when the surface is next bound (0 load, 2 clear) and when it
    // is left (0 store, 1 don't care: invalidated).
    uint8_t loadAction;
    uint8_t storeAction;
    uint32_t stencilRenderbuffer; // a separate stencil buffer where depth and stencil are apart
    // Shared by a surface and its aliases (a record copy shares the pointer): the GL objects go
    // when the last of them is released. Null once released.
    std::atomic<int32_t>* referenceCount;
    // The GL objects belong to whoever made them (a display's buffers, kept by the platform
    // shell): releasing the surface leaves them.
    bool borrowedStorage;
};

// A surface with nothing behind it (the colour of a depth-only target, the depth of a
// colour-only one): it is left out of framebuffers.
bool IsPlaceholderSurface(const RenderSurfaceBase* surface);

// The cache key of a framebuffer: what is attached where. Surfaces are named by texture
// identifier and renderbuffer, so a destroyed surface's framebuffers can be found without it.
struct FramebufferKey
{
    uint32_t colorCount = 0;
    uint32_t colorTexture[kMaxSupportedRenderTargets] = {};
    uint32_t colorRenderbuffer[kMaxSupportedRenderTargets] = {};
    uint32_t depthTexture = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t stencilRenderbuffer = 0;
    uint32_t mipLevel = 0;
    int32_t depthSlice = -1;
    int32_t cubeFace = -1;
    uint8_t hasDepth = 0;

    bool operator<(const FramebufferKey& other) const;
    bool operator==(const FramebufferKey& other) const { return !(*this < other) && !(other < *this); }
    // True when a colour slot below the count, or the depth, is this texture or renderbuffer.
    bool NamesTexture(uint32_t textureID) const;
    bool NamesRenderbuffer(uint32_t renderbuffer) const;
    bool NamesSurface(const RenderSurfaceGLES& surface) const;
};

FramebufferKey MakeFramebufferKey(const RenderTargetSetup& setup);
// Generates the mips of each queued colour surface's texture and empties the queue.
void RunMipQueue(GlesApi& api, std::vector<RenderSurfaceBase*>& mipQueue);
// The one-colour setup of a back buffer.
RenderTargetSetup MakeBackBufferSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Whether a setup names the surface (a colour below its count, or its depth).
bool SetupNamesSurface(const RenderTargetSetup& setup, const RenderSurfaceBase* surface);

class GlesContextRegistry;

class GlesContext
{
public:
    explicit GlesContext(uint64_t handle) : handle(handle) {}

    uint64_t handle;
    std::map<FramebufferKey, GlesFramebuffer> framebuffers;
    // The cached framebuffers that their maker (the platform shell) registered, by their
    // attachments: it deletes them itself, so destroying a surface they draw only forgets them
    // here. Kept by entry, not by GL name: once the shell deleted one, GL may give its name to a
    // framebuffer the device makes, which is the device's to delete.
    std::set<FramebufferKey> registeredFramebuffers;
    // The back buffer of this context: the shell's framebuffer where it gave one, the context's
    // own framebuffer (name 0) otherwise.
    RenderSurfaceBase* backColor = nullptr;
    RenderSurfaceBase* backDepth = nullptr;
    GlesFramebuffer defaultFramebuffer = kGlesNullFramebuffer;

    // Asked for by SetRenderTargets; bound by ApplyPending.
    RenderTargetSetup requested = {};
    GlesFramebuffer requestedFramebuffer = kGlesNullFramebuffer;
    bool requestedValid = false;
    bool pending = false;
    RenderTargetSetup bound = {};
    GlesFramebuffer boundFramebuffer = kGlesNullFramebuffer;
    bool boundValid = false;

    // Surfaces destroyed while another context was current.
    std::vector<uint32_t> pendingTextureDeletes;
    std::vector<uint32_t> pendingRenderbufferDeletes;
    // For draws whose vertices come from the program alone (0 until first needed).
    uint32_t vertexArray = 0;
    // Answered by GetContextValue; nothing in this back end sets it.
    uint32_t contextValue = 0;

    // Removes the surface from both setups (colour lists compacted); true when it was named.
    bool ForgetSurface(const RenderSurfaceBase* surface);

    // The framebuffer of a setup in this context (which must be current), made on first use.
    // Back buffers use the framebuffer their record names.
    GlesFramebuffer SetupFramebuffer(GlesApi& api, const RenderTargetSetup& setup);
    // Detaches and deletes the cached framebuffers whose key `names` accepts (never the default
    // one); the bound and requested handles forget a deleted framebuffer. True when the
    // framebuffer bound for drawing was among them (the default one is bound then).
    bool DeleteFramebuffersWhere(GlesApi& api, const std::function<bool(const FramebufferKey&)>& names);
    // Deletes the framebuffers of surfaces destroyed while another context was current; false
    // when nothing was queued.
    bool RunPendingDeletions(GlesApi& api);
    // Invalidates the flagged attachments of the bound framebuffer (colour slots, depth and
    // stencil), where GL can invalidate.
    void Discard(GlesApi& api, const bool colors[kMaxSupportedRenderTargets], bool depth);
    // At the end of a frame: the default framebuffer's depth and stencil are invalidated, only
    // while it is what is bound (a render texture's depth may still be read).
    void EndFrameDiscard(GlesApi& api);
    // Whether the setup is what is requested already (same attachments, same surfaces).
    bool IsRequested(const RenderTargetSetup& setup) const;
    // Requests the setup: the surfaces left whose store action is DontCare are invalidated
    // (and go back to Store), and the framebuffer of the setup is found or made. Nothing is bound
    // until ApplyPending.
    void SetRenderTargets(GlesApi& api, const RenderTargetSetup& setup);
    // Binds what is requested, when that is pending: the mip queue runs (mips of what was drawn
    // before), the load actions of the bound surfaces are read and reset (Adreno invalidates the
    // cleared attachments first), and colour surfaces that rebuild their mips are queued. The
    // answer is the GL clear bits the caller clears now: the load clears of a tile-based GPU
    // (0 elsewhere).
    uint32_t ApplyPending(GlesApi& api, std::vector<RenderSurfaceBase*>& mipQueue);
    // The framebuffer part of destroying a surface (this context must be current): other
    // contexts queue its framebuffers for their next activation, this one's go now, and the
    // requested and bound setups forget it (destroying the requested target warns). True when
    // either setup named it: the caller repairs the targets.
    bool DestroySurface(GlesApi& api, RenderSurfaceGLES& surface, GlesContextRegistry& registry);
    // The context has just been made current: the bound framebuffer is read from GL, the
    // requested setup is bound again at the next ApplyPending, and the framebuffers of surfaces
    // destroyed meanwhile in other contexts go. True when some went (the caller finds the
    // requested framebuffer again).
    bool Activate(GlesApi& api);
    // Stores a framebuffer made outside the device (a display surface of the platform shell)
    // for the setup's attachments.
    void RegisterFramebuffer(const RenderTargetSetup& setup, uint32_t name, uint64_t contextHandle);
};

// The handle a caller passes for the main context (the one the device started on), whatever its
// native handle is.
constexpr uint64_t kGlesMainContextHandle = 1;

class GlesContextRegistry
{
public:
    // The entry of the handle, made on first use; the first ever made is the main one.
    GlesContext& MakeCurrent(uint64_t handle);
    // The same through the GL layer, which records the now current native context: handle 1
    // stands for the main context once there is one (the GL layer then records the context
    // current on this thread). The layer's cached state is reset for the context.
    GlesContext& MakeCurrent(GlesApi& api, uint64_t handle);
    GlesContext* GetCurrent() const { return m_Current; }
    GlesContext* GetCurrentContext() const { return m_Current; }
    // The current context's own vertex array (vertex arrays are not shared between contexts),
    // made on first use and made again when GL says it is gone; 0 where the context has none
    // (below ES 3.1 on ES).
    uint32_t GetDefaultVertexArray(GlesApi& api);
    GlesContext* GetMain() const { return m_Main; }
    GlesContext* Find(uint64_t handle) const;
    // For each context but the current one: the surface leaves its setups, and its GL names are
    // queued for that context's next activation.
    void ForgetSurfaceInOtherContexts(const RenderSurfaceGLES& surface);
    // Every context, for teardown.
    const std::map<uint64_t, std::unique_ptr<GlesContext>>& GetAll() const { return m_Contexts; }
    // Drops every cached framebuffer without GL calls and forgets the current context, so that
    // the next MakeCurrent looks it up again (GL objects are gone with a lost context). With the
    // GL layer, the vertex arrays are deleted too.
    void ResetAll();
    void ResetAll(GlesApi& api);
    void Clear();

private:
    std::map<uint64_t, std::unique_ptr<GlesContext>> m_Contexts;
    GlesContext* m_Current = nullptr;
    GlesContext* m_Main = nullptr;
};
