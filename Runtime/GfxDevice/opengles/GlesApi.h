#pragma once
// GlesApi: the GL layer of the OpenGL ES back end. It owns the table of GL entry points (the
// back end's only road to GL), answers extension and driver-string queries, knows which native
// context it believes current, keeps a shadow of the GL state it has set so that repeated state
// calls are skipped, and wraps shaders, framebuffers, renderbuffers, textures, samplers and
// buffer objects.
//
//     GlesApi api;
//     api.Init(kGlesLevelES3);            // entry points, capabilities, tables, format probes
//     api.InitCachedState();              // GL and the cache at known values
//     api.BindBuffer(name, kGlesBufferArray);
//     api.UseProgram(program, false);     // no GL call when it is already in use
//
// Single-threaded: only the thread that owns the GL context calls it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/opengles/GlesEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GlesTranslate.h"

struct GlesCaps;
struct GraphicsCaps;

enum : uint64_t
{
    kGlesNoContext = 0xDEADDEADDEADDEADull,
};

enum : uint32_t
{
    kGlesNoObject = 0xFFFFFFFFu,
    kGlesTextureUnits = 32,
    kGlesVertexAttribs = 15,
    kGlesUniformBindings = 64,
    kGlesTransformFeedbackBindings = 4,
    kGlesShaderStorageBindings = 24,
    kGlesAtomicCounterBindings = 8,
};

// Buffer target indices.
enum GlesBufferTarget : uint32_t
{
    kGlesBufferElement = 0,
    kGlesBufferArray = 1,
    kGlesBufferCopyWrite = 2,
    kGlesBufferCopyRead = 3,
    kGlesBufferDispatchIndirect = 4,
    kGlesBufferDrawIndirect = 5,
    kGlesBufferUniform = 6,
    kGlesBufferTransformFeedback = 7,
    kGlesBufferShaderStorage = 8,
    kGlesBufferAtomicCounter = 9,
};

// Capability indices of Enable / Disable.
enum GlesCapability : uint32_t
{
    kGlesCapBlend = 0,
    kGlesCapCullFace = 1,
    kGlesCapDebugOutput = 2,
    kGlesCapDebugOutputSynchronous = 3,
    kGlesCapDepthTest = 4,
    kGlesCapDither = 5,
    kGlesCapFramebufferSRGB = 6,
    kGlesCapLineSmooth = 7,
    kGlesCapMultisample = 8,
    kGlesCapPolygonOffsetFill = 9,
    kGlesCapPolygonOffsetLine = 10,
    kGlesCapRasterizerDiscard = 11,
    kGlesCapAlphaToCoverage = 12,
    kGlesCapScissorTest = 13,
    kGlesCapStencilTest = 14,
    kGlesCapSeamlessCubemap = 15,
    kGlesCapProgramPointSize = 16,
};

// A framebuffer belongs to the context that made it. {0, any} is the context's own
// framebuffer; {kGlesNoObject, kGlesNoContext} is no framebuffer.
struct GlesFramebuffer
{
    uint32_t name;
    uint64_t context;
    bool operator==(const GlesFramebuffer& other) const { return name == other.name && context == other.context; }
};
inline constexpr GlesFramebuffer kGlesNullFramebuffer = {kGlesNoObject, kGlesNoContext};

struct GlesVertexArray
{
    uint32_t name;
    uint64_t context;
};

// The stencil descriptor a device state record carries (engine enumerations).
struct GlesStencilState
{
    uint8_t enabled;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t frontFunction, frontFail, frontDepthFail, frontPass;
    uint8_t backFunction, backFail, backDepthFail, backPass;
};

// Ten values of the bound framebuffer, in this order; 0 unless queried.
struct GlesFramebufferBits
{
    int32_t red, green, blue, alpha, depth, stencil, samples, sampleBuffers, coverageSamples, coverageBuffers;
};

struct GlesRect
{
    int32_t x, y, width, height;
};

// Where the GL layer finds GL functions. The default looks core names up in the process
// (the GLES library is linked in) and extension names through the platform's GL context.
class GlesProcLookup
{
public:
    virtual ~GlesProcLookup() = default;
    virtual void* LookupCore(const char* name);
    // Called only for names of extensions the context advertises.
    virtual void* LookupExtension(const char* name);
};

// The dirty-state hook of the device: element buffer bindings changed behind its back.
typedef void GlesElementBindingChanged();

class GlesApi
{
public:
    GlesApi();
    ~GlesApi();
    GlesApi(const GlesApi&) = delete;
    GlesApi& operator=(const GlesApi&) = delete;

    // Entry points and extensions --------------------------------------------------------
    // Context handle, publication as current layer, level, entry points, capabilities,
    // translation tables, render-texture format probes. `level` is the requested level.
    void Init(int32_t level);
    void LoadEntryPoints(int32_t level);
    // The lookup LoadEntryPoints uses (null: the process and the platform). Not owned.
    void SetProcLookup(GlesProcLookup* lookup) { m_Lookup = lookup; }

    bool HasExtension(const char* name) const;
    EngineString GetExtensionString() const;
    // kind 0 vendor, 1 renderer, 2 version, 3 extensions; empty when GL answers null.
    EngineString GetDriverString(int32_t kind) const;
    uint64_t GetCurrentContextHandle() const { return m_ContextHandle; }
    bool SetCurrentContextHandle(uint64_t handle);
    void ObjectLabel(uint32_t objectType, uint32_t name, int32_t length, const char* label);
    void GetObjectLabel(uint32_t objectType, uint32_t name, int32_t bufferSize, int32_t* length, char* label);
    void DebugMessageInsert(const char* text);
    int32_t GetLevel() const { return m_Level; }
    // The level extension queries follow (set by LoadEntryPoints; lowered by detection).
    void SetLevel(int32_t level) { m_Level = level; }

    // State cache, draws, errors -----------------------------------------------------------
    void InitCachedState();
    void Enable(uint32_t capability);
    void Disable(uint32_t capability);
    bool IsEnabled(uint32_t capability) const { return (m_CapabilityMask & (1u << capability)) != 0; }
    void UseProgram(uint32_t program, bool tessellation);
    uint32_t GetCurrentProgram() const { return m_Program; }
    uint32_t BindBuffer(uint32_t buffer, uint32_t target);
    void UnbindBuffer(uint32_t target);
    void BindElementBuffer(uint32_t buffer);
    void BindUniformBuffer(uint32_t index, uint32_t buffer);
    void BindTransformFeedbackBuffer(uint32_t index, uint32_t buffer);
    void BindShaderStorageBuffer(uint32_t index, uint32_t buffer);
    void BindAtomicCounterBuffer(uint32_t index, uint32_t buffer);
    GlesVertexArray CreateVertexArray();
    void BindVertexArray(uint32_t name, uint64_t context);
    bool IsVertexArray(uint32_t name, uint64_t context);
    void VertexAttribPointer(uint32_t index, uint32_t buffer, uint32_t kind, uint32_t components, uint32_t vertexFormat,
                             uint32_t stride, const void* pointer);
    void DisableVertexAttribArray(uint32_t index);
    void SetPatchVertices(int32_t count);
    void BindStencilState(const GlesStencilState* state, uint32_t reference);
    void SetPolygonMode(bool line);
    void SetCullMode(uint32_t mode);
    int32_t GetInteger(uint32_t name);
    void Submit(int32_t kind);

    void DrawArrays(uint32_t topology, int32_t first, int32_t count, int32_t instances);
    void DrawElements(uint32_t topology, size_t indexOffset, int32_t count, int32_t baseVertex, int32_t instances);
    void DrawCapture(uint32_t topology, int32_t count);
    void DrawArraysIndirect(uint32_t topology, uint32_t buffer, size_t offset);
    void DrawElementsIndirect(uint32_t topology, uint32_t buffer, size_t offset);
    void DispatchCompute(uint32_t x, uint32_t y, uint32_t z);
    void DispatchComputeIndirect(uint32_t buffer, size_t offset);
    void Clear(uint32_t flags, const float color[4], bool alphaOnly, float depth, int32_t stencil);

    bool CheckErrors(const char* message, const char* file, int32_t line);
    static void LogGlError(const char* message, const char* errorText, const char* file, int32_t line);

    // Shaders and programs ------------------------------------------------------------------
    uint32_t CreateShader(uint32_t stage, const char* source);
    bool CheckShader(uint32_t& shader);
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgram();
    uint32_t CreateGraphicsProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                                   uint32_t fragment);
    uint32_t CreateComputeProgram(uint32_t compute);
    void LinkProgram(uint32_t program);
    bool CheckProgram(uint32_t& program);
    void DeleteProgram(uint32_t& program);

    // Framebuffers and renderbuffers ----------------------------------------------------------
    GlesFramebuffer CreateFramebuffer();
    void BindFramebuffer(uint32_t target, GlesFramebuffer framebuffer);
    // The framebuffer the layer has bound for drawing (0) or reading (1).
    GlesFramebuffer GetBoundFramebuffer(uint32_t target) const { return m_Framebuffers[target != 0 ? 1 : 0]; }
    GlesFramebuffer GetFramebufferBinding(uint32_t target) const { return m_Framebuffers[target]; }
    void DeleteFramebuffer(GlesFramebuffer& framebuffer, GlesFramebuffer fallback);
    void BlitFramebuffer(GlesFramebuffer source, uint32_t readBuffer, GlesFramebuffer destination,
                         GlesFramebuffer staging, const GlesRect& sourceRect, const GlesRect& destinationRect,
                         uint32_t kind);
    void CopyFramebuffer(GlesFramebuffer source, uint32_t readBuffer, GlesFramebuffer destination, int32_t width,
                         int32_t height, uint32_t kind);
    void DrawBuffers(int32_t count, const uint32_t* buffers);
    // `report` bit 0 assembles the failure description (LastFramebufferFailure).
    bool CheckFramebufferStatus(GlesFramebuffer framebuffer, uint32_t report);
    const std::string& LastFramebufferFailure() const { return m_FramebufferFailure; }
    GlesFramebufferBits QueryFramebufferBits();
    uint32_t CreateRenderbuffer(int32_t samples, uint32_t formatRow, int32_t width, int32_t height);
    void DeleteRenderbuffer(uint32_t& renderbuffer);

    // Textures and samplers -----------------------------------------------------------------
    void ActiveTextureUnit(int32_t unit);
    void BindActiveTexture(uint32_t name, uint32_t dimension);
    void BindTexture(int32_t unit, uint32_t name, uint32_t dimension);
    uint32_t GetBoundTexture(int32_t unit) const { return m_Units[unit].texture; }
    int32_t GetActiveTextureUnit() const { return m_ActiveUnit; }
    uint32_t GenTexture();
    uint32_t CreateTexture(uint32_t dimension, uint32_t formatRow, int32_t mipCount, int32_t width, int32_t height,
                           int32_t depth);
    int32_t TextureStorage(uint32_t name, uint32_t dimension, uint32_t formatRow, int32_t mipCount, int32_t width,
                           int32_t height, int32_t depth);
    bool TextureStorageSparse(uint32_t dimension, uint32_t formatRow, int32_t mipCount, int32_t width, int32_t height,
                              int32_t& tileWidth, int32_t& tileHeight, int32_t& sparseLevels);
    void TexturePageCommitment(uint32_t dimension, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                               int32_t height, int32_t depth, bool commit);
    void DeleteTexture(uint32_t& name);
    void TextureSampler(uint32_t dimension, uint32_t filter, uint32_t wrap, int32_t anisotropy, bool hasMips,
                        uint32_t shadowMode, float mipBias, uint32_t colorSpace);
    void TextureSwizzle(uint32_t dimension, uint32_t swizzleKind);
    void UploadTexture(uint32_t name, uint32_t dimension, int32_t faceOrSlice, uint32_t formatRow, int32_t level,
                       int32_t width, int32_t height, int32_t depth, int32_t imageSize, const void* data);
    void UploadTextureSubData(uint32_t name, uint32_t dimension, uint32_t formatRow, int32_t level, int32_t x,
                              int32_t y, int32_t z, int32_t width, int32_t height, int32_t depth, int32_t imageSize,
                              const void* data);
    void CopyTextureImage(uint32_t sourceName, uint32_t sourceDimension, int32_t sourceSlice, int32_t sourceLevel,
                          int32_t sourceX, int32_t sourceY, int32_t sourceZ, uint32_t destinationName,
                          uint32_t destinationDimension, int32_t destinationSlice, int32_t destinationLevel,
                          int32_t destinationX, int32_t destinationY, int32_t destinationZ, int32_t sliceCount,
                          int32_t levelCount, int32_t width, int32_t height, int32_t depth);
    void GenerateMipmap(uint32_t name, uint32_t dimension);
    uint32_t CreateSampler(uint32_t filter, uint32_t wrap, int32_t anisotropy);
    void DeleteSampler(uint32_t& sampler);
    void BindSampler(int32_t unit, uint32_t sampler);

    // Buffer objects --------------------------------------------------------------------------
    uint32_t CreateBuffer(uint32_t target, ptrdiff_t size, const void* data, uint32_t usageHint);
    uint32_t RecreateBuffer(uint32_t name, uint32_t target, ptrdiff_t size, const void* data, uint32_t usageHint);
    void UploadBufferSubData(uint32_t name, uint32_t target, ptrdiff_t offset, ptrdiff_t size, const void* data);
    void* MapBuffer(uint32_t name, uint32_t target, ptrdiff_t offset, ptrdiff_t length, uint32_t access);
    void UnmapBuffer(uint32_t name, uint32_t target);
    void FlushBuffer(uint32_t name, uint32_t target, ptrdiff_t offset, ptrdiff_t length);
    void CopyBufferSubData(uint32_t readName, uint32_t writeName, ptrdiff_t readOffset, ptrdiff_t writeOffset,
                           ptrdiff_t size);
    void ClearBuffer(uint32_t name, uint32_t target, ptrdiff_t offset, ptrdiff_t size);
    void DeleteBuffer(uint32_t& name);
    uint32_t GetBufferBinding(uint32_t target) const { return m_Buffers[target]; }

    // Set by the device: called when the element binding changed (its vertex state is dirty).
    void SetElementBindingChangedHook(GlesElementBindingChanged* hook) { m_ElementBindingChanged = hook; }
    bool IsCaching() const { return m_Caching; }

    GlesEntryPoints gl;
    GlesTranslate translate;

private:
    struct AttribEntry
    {
        uint64_t pointer;
        uint32_t stride;
        uint32_t buffer;
        uint8_t packed;
    };
    struct TextureUnit
    {
        uint32_t texture;
        uint32_t dimension;
        uint32_t sampler;
    };

    void* LookupCore(const char* name);
    void* LookupExtension(const char* name);
    // Fills the slot from `name` when it is still null and the context advertises `extension`.
    template<typename T>
    void FillFromExtension(T& slot, const char* name, const char* extension);
    uint32_t SubstituteBufferTarget(uint32_t target) const;
    void BindIndexed(uint32_t* cache, uint32_t glTarget, uint32_t index, uint32_t buffer);
    void ElementBindingChanged();
    void ResetCachedValues();

    GlesProcLookup* m_Lookup;
    int32_t m_Level;
    std::string m_FramebufferFailure;
    GlesElementBindingChanged* m_ElementBindingChanged;

    // Cached state.
    uint32_t m_Program;
    uint32_t m_ProgramTessellation;
    GlesFramebuffer m_Framebuffers[2];
    uint32_t m_Buffers[6];
    uint32_t m_UniformBuffers[kGlesUniformBindings];
    uint32_t m_TransformFeedbackBuffers[kGlesTransformFeedbackBindings];
    uint32_t m_ShaderStorageBuffers[kGlesShaderStorageBindings];
    uint32_t m_AtomicCounterBuffers[kGlesAtomicCounterBindings];
    GlesVertexArray m_VertexArray;
    AttribEntry m_Attribs[kGlesVertexAttribs];
    GlesVertexArray m_DefaultVertexArray;
    uint32_t m_EnabledAttribs;
    uint32_t m_CullMode;
    int32_t m_PatchVertices;
    const GlesStencilState* m_StencilState;
    uint32_t m_StencilReference;
    uint32_t m_CapabilityMask;
    uint8_t m_PolygonLine;
    int32_t m_ActiveUnit;
    TextureUnit m_Units[kGlesTextureUnits];
    uint64_t m_ContextHandle;
    Thread::ThreadID m_OwningThread;
    bool m_Caching;
};

// The GL layer in use (set by GlesApi::Init); null before.
GlesApi* GetCurrentGlesApi();
void SetCurrentGlesApi(GlesApi* api);

// The native handle of the GL context current on the calling thread, kGlesNoContext for none.
uint64_t GetCurrentGLContextHandle();
