#pragma once
// The Metal kit: Metal-shaped objects for a machine without a Metal device. The Metal back end
// builds and is tested against it. Every message sent is appended to a readable trace (one line
// per call, "Receiver message args") that tests compare; buffers and textures hold real memory,
// so uploads and read-backs round-trip. Command buffers complete on a kit thread that runs their
// completion handlers; a test may hold completion back and release it buffer by buffer.
//
//     mtl::Device* device = mtl::CreateSystemDefaultDevice();
//     mtl::Buffer* buffer = device->newBufferWithLength(256, 0);
//     mtl::CommandBuffer* commands = device->newCommandQueue()->commandBuffer();
//     commands->addCompletedHandler([](mtl::CommandBuffer*) { /* kit thread */ });
//     commands->commit();
//
// Objects are reference counted: `new...`, `alloc/init` and `commandBuffer` results start with
// one reference owned by the caller; encoders are owned by their command buffer, so a holder
// that keeps one beyond the buffer retains it. Shading-language text is not compiled: a library scans
// its source for functions declared `vertex`, `fragment` or `kernel`.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mtl
{
// ---- Trace ------------------------------------------------------------------------------------

// Appends one line to the trace (thread-safe).
void TraceCall(const std::string& line);
// The lines since the last ClearTrace.
std::vector<std::string> TraceLines();
void ClearTrace();
// Stops (false) or resumes recording; the benchmarks turn it off.
void SetTraceEnabled(bool enabled);

// ---- Base object ------------------------------------------------------------------------------

class Object
{
public:
    virtual ~Object() = default;
    Object* retain();
    void release();
    int32_t retainCount() const { return m_RefCount.load(); }
    // The class name, as the platform reports it ("MTLTextureDescriptor", ...).
    virtual const char* className() const = 0;
    // Labels the object; traced.
    void setLabel(const std::string& label);
    const std::string& label() const { return m_Label; }
    // A short readable name for the trace: the class name plus a number unique in the process.
    std::string traceName() const;

protected:
    friend class MetalLayer;
    Object();
    // A label the object is made with (a state taking its descriptor's label): not traced.
    void TakeLabel(const std::string& label) { m_Label = label; }

private:
    std::atomic<int32_t> m_RefCount{1};
    uint32_t m_Serial;
    std::string m_Label;
};

// Retains for a holder: null-safe.
template<class T>
T* Retain(T* object)
{
    if (object != nullptr)
        object->retain();
    return object;
}
// Releases a held object and clears the holder: null-safe.
template<class T>
void ReleaseAndClear(T*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}

// An error reported through an out-argument; owned by the caller (release).
class Error : public Object
{
public:
    explicit Error(std::string description, std::string failureReason = std::string())
        : m_Description(std::move(description)), m_FailureReason(std::move(failureReason))
    {
    }
    const char* className() const override { return "NSError"; }
    const std::string& localizedDescription() const { return m_Description; }
    const std::string& localizedFailureReason() const { return m_FailureReason; }

private:
    std::string m_Description;
    std::string m_FailureReason;
};

// ---- Class objects found by name ----------------------------------------------------------------

class Class
{
public:
    Class(const char* name, Object* (*make)()) : m_Name(name), m_Make(make) {}
    const char* name() const { return m_Name; }
    // A new initialised instance (alloc/init).
    Object* alloc_init() const { return m_Make(); }

private:
    const char* m_Name;
    Object* (*m_Make)();
};

// The framework bundle's classNamed: answer, or null for an unknown name.
const Class* ClassNamed(const char* name);

// ---- Enumerations (platform values) -------------------------------------------------------------

enum PixelFormat : uint32_t
{
    PixelFormatInvalid = 0,
    PixelFormatA8Unorm = 1,
    PixelFormatR8Unorm = 10,
    PixelFormatR8Unorm_sRGB = 11,
    PixelFormatR16Unorm = 20,
    PixelFormatR16Float = 25,
    PixelFormatB5G6R5Unorm = 40,
    PixelFormatA1BGR5Unorm = 41,
    PixelFormatABGR4Unorm = 42,
    PixelFormatR32Sint = 53,
    PixelFormatR32Float = 55,
    PixelFormatRG16Float = 65,
    PixelFormatRGBA8Unorm = 70,
    PixelFormatRGBA8Unorm_sRGB = 71,
    PixelFormatBGRA8Unorm = 80,
    PixelFormatBGRA8Unorm_sRGB = 81,
    PixelFormatRGB10A2Unorm = 90,
    PixelFormatRG11B10Float = 92,
    PixelFormatRG32Sint = 103,
    PixelFormatRG32Float = 105,
    PixelFormatRGBA16Float = 115,
    PixelFormatRGBA32Sint = 123,
    PixelFormatRGBA32Float = 125,
    PixelFormatDepth32Float = 252,
    PixelFormatStencil8 = 253,
};
// Bytes per pixel of an uncompressed format; 0 for formats the kit does not store.
uint32_t BytesPerPixel(uint32_t pixelFormat);
// Bytes of a width x height image of a compressed format (PVRTC 160-167, EAC/ETC2 170-183, ASTC
// 186-218, whole blocks and the PVRTC minimum sizes); 0 for other formats.
uint64_t CompressedImageBytes(uint32_t pixelFormat, uint32_t width, uint32_t height);

enum TextureType : uint32_t
{
    TextureType1D = 0,
    TextureType1DArray = 1,
    TextureType2D = 2,
    TextureType2DArray = 3,
    TextureType2DMultisample = 4,
    TextureTypeCube = 5,
    TextureTypeCubeArray = 6,
    TextureType3D = 7,
};

enum LoadAction : uint32_t
{
    LoadActionDontCare = 0,
    LoadActionLoad = 1,
    LoadActionClear = 2,
};
enum StoreAction : uint32_t
{
    StoreActionDontCare = 0,
    StoreActionStore = 1,
    StoreActionMultisampleResolve = 2,
};

struct Origin
{
    uint32_t x = 0, y = 0, z = 0;
};
struct Size
{
    uint32_t width = 0, height = 0, depth = 0;
};
struct Region
{
    Origin origin;
    Size size;
};
struct ClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 0;
};
struct Viewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 0;
};
struct ScissorRect
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// ---- Descriptors ----------------------------------------------------------------------------------

class TextureDescriptor : public Object
{
public:
    const char* className() const override { return "MTLTextureDescriptor"; }
    TextureDescriptor* copy() const;
    uint32_t textureType = TextureType2D;
    uint32_t pixelFormat = PixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
    uint32_t usage = 1;
};

struct SamplerValues
{
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;
    uint32_t sAddressMode = 0, tAddressMode = 0, rAddressMode = 0;
    uint32_t maxAnisotropy = 1;
    float lodMinClamp = 0, lodMaxClamp = 3.402823466e+38f;
    bool normalizedCoordinates = true;
};
class SamplerDescriptor : public Object, public SamplerValues
{
public:
    const char* className() const override { return "MTLSamplerDescriptor"; }
};

class StencilDescriptor : public Object
{
public:
    const char* className() const override { return "MTLStencilDescriptor"; }
    uint32_t stencilCompareFunction = 7;
    uint32_t stencilFailureOperation = 0, depthFailureOperation = 0, depthStencilPassOperation = 0;
    uint32_t readMask = 0xFF, writeMask = 0xFF;
};

class DepthStencilDescriptor : public Object
{
public:
    ~DepthStencilDescriptor() override;
    const char* className() const override { return "MTLDepthStencilDescriptor"; }
    uint32_t depthCompareFunction = 7;
    bool depthWriteEnabled = false;
    // Retained when set.
    void setFrontFaceStencil(StencilDescriptor* stencil);
    void setBackFaceStencil(StencilDescriptor* stencil);
    StencilDescriptor* frontFaceStencil() const { return m_Front; }
    StencilDescriptor* backFaceStencil() const { return m_Back; }

private:
    StencilDescriptor* m_Front = nullptr;
    StencilDescriptor* m_Back = nullptr;
};

class RenderPipelineColorAttachmentDescriptor : public Object
{
public:
    const char* className() const override { return "MTLRenderPipelineColorAttachmentDescriptor"; }
    uint32_t pixelFormat = 0;
    bool blendingEnabled = false;
    uint32_t sourceRGBBlendFactor = 1, destinationRGBBlendFactor = 0, rgbBlendOperation = 0;
    uint32_t sourceAlphaBlendFactor = 1, destinationAlphaBlendFactor = 0, alphaBlendOperation = 0;
    uint32_t writeMask = 0xF;
};

class Function;
class VertexDescriptor;

class RenderPipelineDescriptor : public Object
{
public:
    RenderPipelineDescriptor();
    ~RenderPipelineDescriptor() override;
    const char* className() const override { return "MTLRenderPipelineDescriptor"; }
    static const int kMaxColorAttachments = 8;
    RenderPipelineColorAttachmentDescriptor* colorAttachments[kMaxColorAttachments];
    uint32_t depthAttachmentPixelFormat = 0, stencilAttachmentPixelFormat = 0;
    uint32_t sampleCount = 1;
    // Retained when set.
    void setVertexFunction(Function* function);
    void setFragmentFunction(Function* function);
    void setVertexDescriptor(VertexDescriptor* descriptor);
    Function* vertexFunction() const { return m_Vertex; }
    Function* fragmentFunction() const { return m_Fragment; }
    VertexDescriptor* vertexDescriptor() const { return m_VertexDescriptor; }
    bool alphaToCoverageEnabled = false;
    // The trace's description: functions, attachment formats with their blending, sample count
    // and the vertex attributes and layouts in use.
    std::string describe() const;

private:
    Function* m_Vertex = nullptr;
    Function* m_Fragment = nullptr;
    VertexDescriptor* m_VertexDescriptor = nullptr;
};

class ComputePipelineDescriptor : public Object
{
public:
    ~ComputePipelineDescriptor() override;
    const char* className() const override { return "MTLComputePipelineDescriptor"; }
    void setComputeFunction(Function* function);
    Function* computeFunction() const { return m_Function; }

private:
    Function* m_Function = nullptr;
};

class VertexAttributeDescriptor : public Object
{
public:
    const char* className() const override { return "MTLVertexAttributeDescriptor"; }
    uint32_t format = 0, offset = 0, bufferIndex = 0;
};
class VertexBufferLayoutDescriptor : public Object
{
public:
    const char* className() const override { return "MTLVertexBufferLayoutDescriptor"; }
    uint32_t stride = 0, stepFunction = 1, stepRate = 1;
};
class VertexDescriptor : public Object
{
public:
    VertexDescriptor();
    ~VertexDescriptor() override;
    const char* className() const override { return "MTLVertexDescriptor"; }
    static const int kMaxAttributes = 31;
    VertexAttributeDescriptor* attributes[kMaxAttributes];
    VertexBufferLayoutDescriptor* layouts[kMaxAttributes];
};

class Texture;

class RenderPassAttachmentDescriptor : public Object
{
public:
    ~RenderPassAttachmentDescriptor() override;
    const char* className() const override { return "MTLRenderPassAttachmentDescriptor"; }
    // Retained when set.
    void setTexture(Texture* texture);
    void setResolveTexture(Texture* texture);
    Texture* texture() const { return m_Texture; }
    Texture* resolveTexture() const { return m_Resolve; }
    uint32_t level = 0, slice = 0, depthPlane = 0;
    uint32_t loadAction = LoadActionDontCare, storeAction = StoreActionDontCare;

private:
    Texture* m_Texture = nullptr;
    Texture* m_Resolve = nullptr;
};
class RenderPassColorAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    const char* className() const override { return "MTLRenderPassColorAttachmentDescriptor"; }
    ClearColor clearColor;
};
class RenderPassDepthAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    const char* className() const override { return "MTLRenderPassDepthAttachmentDescriptor"; }
    double clearDepth = 1.0;
};
class RenderPassStencilAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    const char* className() const override { return "MTLRenderPassStencilAttachmentDescriptor"; }
    uint32_t clearStencil = 0;
};

class RenderPassDescriptor : public Object
{
public:
    RenderPassDescriptor();
    ~RenderPassDescriptor() override;
    const char* className() const override { return "MTLRenderPassDescriptor"; }
    static const int kMaxColorAttachments = 8;
    RenderPassColorAttachmentDescriptor* colorAttachments[kMaxColorAttachments];
    RenderPassDepthAttachmentDescriptor* depthAttachment;
    RenderPassStencilAttachmentDescriptor* stencilAttachment;
    // The trace's description of the attachments: one "c0=..." / "d=..." / "s=..." part per
    // attachment with a texture, giving its load/store actions, clear value, level and slice.
    std::string describe() const;
};

class CompileOptions : public Object
{
public:
    const char* className() const override { return "MTLCompileOptions"; }
    bool fastMathEnabled = true;
};

// ---- Resources --------------------------------------------------------------------------------------

class Device;

class Buffer : public Object
{
public:
    Buffer(size_t length, uint32_t options);
    const char* className() const override { return "MTLBuffer"; }
    // CPU-visible bytes (length bytes, at least one byte of storage).
    void* contents() { return m_Bytes.data(); }
    size_t length() const { return m_Length; }
    uint32_t options() const { return m_Options; }
    // Traced so tests see which CPU writes reach the GPU copy.
    void didModifyRange(size_t location, size_t length);

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Length;
    uint32_t m_Options;
};

class Texture : public Object
{
public:
    explicit Texture(const TextureDescriptor& descriptor);
    const char* className() const override { return "MTLTexture"; }
    uint32_t textureType() const { return m_Type; }
    uint32_t pixelFormat() const { return m_Format; }
    uint32_t width() const { return m_Width; }
    uint32_t height() const { return m_Height; }
    uint32_t depth() const { return m_Depth; }
    uint32_t mipmapLevelCount() const { return m_Levels; }
    uint32_t sampleCount() const { return m_Samples; }
    uint32_t arrayLength() const { return m_ArrayLength; }
    // Copies rows of bytes into a region of one level and slice. Compressed formats take the
    // whole level (as many bytes as it holds; the region must be the whole level); unknown
    // formats keep the bytes given as a block.
    void replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage);
    // The single-slice form (replaceRegion:mipmapLevel:withBytes:bytesPerRow:): slice 0.
    void replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow);
    void getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, uint32_t level,
                  uint32_t slice) const;
    // Direct access for the kit's own blits and for tests: the bytes of one level and slice.
    std::vector<uint8_t>& levelBytes(uint32_t level, uint32_t slice);
    uint32_t levelWidth(uint32_t level) const;
    uint32_t levelHeight(uint32_t level) const;
    // One row of pixels in or out without a trace line (the kit's own blits).
    void getBytesUntraced(void* row, uint32_t x, uint32_t y, uint32_t width, uint32_t level, uint32_t slice) const;
    void putBytesUntraced(const void* row, uint32_t x, uint32_t y, uint32_t width, uint32_t level, uint32_t slice);

private:
    uint32_t SliceCount() const;
    void CopyIn(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                size_t bytesPerImage);
    uint32_t m_Type, m_Format, m_Width, m_Height, m_Depth, m_Levels, m_Samples, m_ArrayLength;
    std::vector<std::vector<uint8_t>> m_Levels2;
};

class SamplerState : public Object
{
public:
    // The state carries its descriptor's label.
    SamplerState(const SamplerValues& values, const std::string& label) : values(values) { TakeLabel(label); }
    const char* className() const override { return "MTLSamplerState"; }
    const SamplerValues values;
};

class DepthStencilState : public Object
{
public:
    const char* className() const override { return "MTLDepthStencilState"; }
    uint32_t depthCompareFunction = 7;
    bool depthWriteEnabled = false;
    bool hasFrontStencil = false, hasBackStencil = false;
};

class Function : public Object
{
public:
    // 1 vertex, 2 fragment, 3 kernel (platform values).
    Function(std::string name, uint32_t functionType) : m_Name(std::move(name)), m_Type(functionType) {}
    const char* className() const override { return "MTLFunction"; }
    const std::string& name() const { return m_Name; }
    uint32_t functionType() const { return m_Type; }

private:
    std::string m_Name;
    uint32_t m_Type;
};

class Library : public Object
{
public:
    explicit Library(const std::string& source);
    const char* className() const override { return "MTLLibrary"; }
    // A new function (caller owns it) for a name declared in the source, else null.
    Function* newFunctionWithName(const std::string& name) const;
    const std::vector<std::pair<std::string, uint32_t>>& functionNames() const { return m_Functions; }

private:
    std::vector<std::pair<std::string, uint32_t>> m_Functions;
};

class RenderPipelineState : public Object
{
public:
    explicit RenderPipelineState(std::string description = std::string()) : m_Description(std::move(description)) {}
    const char* className() const override { return "MTLRenderPipelineState"; }
    // What the descriptor it was made from said (RenderPipelineDescriptor::describe).
    const std::string& description() const { return m_Description; }

private:
    std::string m_Description;
};
class ComputePipelineState : public Object
{
public:
    explicit ComputePipelineState(uint32_t maxThreads) : m_MaxThreads(maxThreads) {}
    const char* className() const override { return "MTLComputePipelineState"; }
    uint32_t maxTotalThreadsPerThreadgroup() const { return m_MaxThreads; }

private:
    uint32_t m_MaxThreads;
};

// ---- Command encoding ----------------------------------------------------------------------------

class CommandEncoder : public Object
{
public:
    void endEncoding();
    bool isEnded() const { return m_Ended; }

private:
    bool m_Ended = false;
};

class RenderCommandEncoder : public CommandEncoder
{
public:
    const char* className() const override { return "MTLRenderCommandEncoder"; }
    void setRenderPipelineState(RenderPipelineState* state);
    void setDepthStencilState(DepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(uint32_t mode);
    void setFrontFacingWinding(uint32_t winding);
    void setTriangleFillMode(uint32_t mode);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setVertexBufferOffset(size_t offset, uint32_t index);
    void setFragmentBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setVertexTexture(Texture* texture, uint32_t index);
    void setFragmentTexture(Texture* texture, uint32_t index);
    void setVertexSamplerState(SamplerState* sampler, uint32_t index);
    void setFragmentSamplerState(SamplerState* sampler, uint32_t index);
    void drawPrimitives(uint32_t primitiveType, size_t vertexStart, size_t vertexCount, size_t instanceCount);
    void drawIndexedPrimitives(uint32_t primitiveType, size_t indexCount, uint32_t indexType, Buffer* indexBuffer,
                               size_t indexBufferOffset, size_t instanceCount);
    // Draw arguments read by the GPU from a buffer (drawPrimitives:indirectBuffer:... and its
    // indexed form).
    void drawPrimitivesIndirect(uint32_t primitiveType, Buffer* indirectBuffer, size_t indirectBufferOffset);
    void drawIndexedPrimitivesIndirect(uint32_t primitiveType, uint32_t indexType, Buffer* indexBuffer,
                                       size_t indexBufferOffset, Buffer* indirectBuffer, size_t indirectBufferOffset);
};

class ParallelRenderCommandEncoder : public CommandEncoder
{
public:
    const char* className() const override { return "MTLParallelRenderCommandEncoder"; }
};

class ComputeCommandEncoder : public CommandEncoder
{
public:
    const char* className() const override { return "MTLComputeCommandEncoder"; }
    void setComputePipelineState(ComputePipelineState* state);
    void setBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setTexture(Texture* texture, uint32_t index);
    void setSamplerState(SamplerState* sampler, uint32_t index);
    void dispatchThreadgroups(const Size& threadgroups, const Size& threadsPerThreadgroup);
};

// Blits run at once on the kit's memory (the kit has no queue of GPU work).
class BlitCommandEncoder : public CommandEncoder
{
public:
    const char* className() const override { return "MTLBlitCommandEncoder"; }
    void copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination, size_t destinationOffset,
                        size_t size);
    void copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, const Origin& sourceOrigin,
                         const Size& sourceSize, Texture* destination, uint32_t destinationSlice,
                         uint32_t destinationLevel, const Origin& destinationOrigin);
    void generateMipmapsForTexture(Texture* texture);
    void synchronizeResource(Object* resource);
};

class CommandQueue;

class CommandBuffer : public Object
{
public:
    CommandBuffer(Device* device, CommandQueue* queue);
    ~CommandBuffer() override;
    const char* className() const override { return "MTLCommandBuffer"; }
    typedef std::function<void(CommandBuffer*)> Handler;
    void enqueue();
    void commit();
    // Blocks until the kit thread completed the buffer (a committed buffer; returns at once
    // otherwise).
    void waitUntilCompleted();
    // Run on the kit thread after completion, in the order added.
    void addCompletedHandler(Handler handler);
    void presentDrawable(Object* drawable);
    // Encoders owned by the buffer (autoreleased): retain to keep.
    RenderCommandEncoder* renderCommandEncoderWithDescriptor(RenderPassDescriptor* descriptor);
    ParallelRenderCommandEncoder* parallelRenderCommandEncoderWithDescriptor(RenderPassDescriptor* descriptor);
    ComputeCommandEncoder* computeCommandEncoder();
    BlitCommandEncoder* blitCommandEncoder();
    // 0 not enqueued, 1 enqueued, 2 committed, 4 completed (platform values).
    uint32_t status() const { return m_Status.load(); }

private:
    friend class Device;
    void Complete();
    Device* m_Device;
    std::atomic<uint32_t> m_Status{0};
    std::vector<Handler> m_Handlers;
    std::vector<Object*> m_Owned;
    // Drawables to show once the buffer completed (retained).
    std::vector<Object*> m_Presents;
};

class CommandQueue : public Object
{
public:
    explicit CommandQueue(Device* device) : m_Device(device) {}
    const char* className() const override { return "MTLCommandQueue"; }
    // A new command buffer; the caller owns one reference and releases it when done with it.
    // Once committed the kit holds its own reference until the handlers ran.
    CommandBuffer* commandBuffer();

private:
    Device* m_Device;
};

// ---- Device ---------------------------------------------------------------------------------------

class Device : public Object
{
public:
    explicit Device(std::string name = "Quellin Recording GPU");
    ~Device() override;
    const char* className() const override { return "MTLDevice"; }
    const std::string& name() const { return m_Name; }

    bool supportsFeatureSet(uint32_t featureSet) const;
    // Whether the device answers supportsTextureSampleCount: at all (older devices do not).
    bool respondsToSupportsTextureSampleCount() const { return m_RespondsToSampleCount; }
    bool supportsTextureSampleCount(uint32_t count) const;

    CommandQueue* newCommandQueue();
    Buffer* newBufferWithLength(size_t length, uint32_t options);
    Buffer* newBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    // Null for an invalid descriptor (zero size, invalid pixel format).
    Texture* newTextureWithDescriptor(const TextureDescriptor* descriptor);
    SamplerState* newSamplerStateWithDescriptor(const SamplerDescriptor* descriptor);
    DepthStencilState* newDepthStencilStateWithDescriptor(const DepthStencilDescriptor* descriptor);
    // Null with *error set (caller releases it) when a refusal is scripted or a function is
    // missing.
    RenderPipelineState* newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor* descriptor,
                                                              Error** error);
    ComputePipelineState* newComputePipelineStateWithFunction(Function* function, Error** error);
    // newComputePipelineStateWithDescriptor:options:reflection:error: (no reflection is made).
    ComputePipelineState* newComputePipelineStateWithDescriptor(const ComputePipelineDescriptor* descriptor,
                                                                uint32_t options, Error** error);
    Library* newLibraryWithSource(const std::string& source, CompileOptions* options, Error** error);

    // ---- Scripting for tests ----
    void SetFeatureSets(uint32_t mask) { m_FeatureSets = mask; }
    // Bit k of the mask: 2^(k+1) samples are supported (1 always is).
    void SetSampleCountAnswers(bool responds, uint32_t supportedMask);
    // The next library compile fails with this text (and failure reason).
    void ScriptCompileError(const std::string& message, const std::string& reason = std::string())
    {
        m_CompileError = message;
        m_CompileReason = reason;
    }
    // Every pipeline creation fails with this text until cleared with an empty one.
    void ScriptPipelineRefusal(const std::string& message) { m_PipelineRefusal = message; }
    void SetMaxThreadsPerThreadgroup(uint32_t count) { m_MaxThreads = count; }
    // Holding completion: committed buffers wait until CompleteHeld releases them (oldest
    // first). Without holding, the kit thread completes every buffer once committed.
    void SetHoldCompletion(bool hold);
    // Releases up to count held buffers; returns how many.
    int CompleteHeld(int count);
    // Blocks until every committed buffer completed and its handlers ran (not while holding).
    void WaitIdle();

private:
    friend class CommandBuffer;
    void Submit(CommandBuffer* buffer);
    void WorkerLoop();
    struct Impl;
    Impl* m_Impl;
    std::string m_Name;
    uint32_t m_FeatureSets = 0xFFFFFFFFu;
    bool m_RespondsToSampleCount = true;
    // 2, 4 and 8 samples, as the desktop GPU families answer.
    uint32_t m_SampleCountMask = (1u << 0) | (1u << 1) | (1u << 2);
    uint32_t m_MaxThreads = 512;
    std::string m_CompileError;
    std::string m_CompileReason;
    std::string m_PipelineRefusal;
};

// The system default device: created on first use, lives for the process.
Device* CreateSystemDefaultDevice();

// The framework's bundle: the classes found by name, as an object plug-ins can be handed.
class Bundle : public Object
{
public:
    const char* className() const override { return "NSBundle"; }
    const std::string& bundleIdentifier() const { return m_Identifier; }
    const Class* classNamed(const char* name) const { return ClassNamed(name); }

private:
    std::string m_Identifier = "com.apple.Metal";
};
// Lives for the process.
Bundle* MetalFrameworkBundle();

class MetalLayer;

// A drawable as the platform's display layer hands it out: a texture to render into. One made by
// a layer counts as out of the layer's pool until it goes; presenting it (a command buffer's
// presentDrawable:) shows its texture on the layer once that buffer completed.
class Drawable : public Object
{
public:
    explicit Drawable(Texture* texture) : m_Texture(Retain(texture)) {}
    ~Drawable() override;
    const char* className() const override { return "CAMetalDrawable"; }
    Texture* texture() const { return m_Texture; }
    MetalLayer* layer() const { return m_Layer; }

private:
    friend class MetalLayer;
    Texture* m_Texture;
    MetalLayer* m_Layer = nullptr;
};

// The display layer a Metal view draws through (CAMetalLayer): its device, pixel format and
// drawable size, and a pool of drawables over kit textures of that size and format. At most
// `maximumDrawableCount` drawables are out at once; asking for another answers nil, as the
// platform's layer does when none comes free in time. Every setter and nextDrawable is traced;
// each present is recorded with the texture it showed.
class MetalLayer : public Object
{
public:
    explicit MetalLayer(uint32_t maximumDrawableCount = 3);
    ~MetalLayer() override;
    const char* className() const override { return "CAMetalLayer"; }

    // Retained.
    void setDevice(Device* device);
    Device* device() const { return m_Device; }
    void setPixelFormat(uint32_t pixelFormat);
    uint32_t pixelFormat() const { return m_PixelFormat; }
    void setDrawableSize(uint32_t width, uint32_t height);
    uint32_t drawableWidth() const { return m_DrawableWidth; }
    uint32_t drawableHeight() const { return m_DrawableHeight; }
    void setFramebufferOnly(bool framebufferOnly);
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setPresentsWithTransaction(bool presentsWithTransaction);
    bool presentsWithTransaction() const { return m_PresentsWithTransaction; }
    void setDrawsAsynchronously(bool drawsAsynchronously);
    bool drawsAsynchronously() const { return m_DrawsAsynchronously; }
    void setBackgroundColor(const ClearColor& color);
    const ClearColor& backgroundColor() const { return m_Background; }

    // A new drawable (the caller owns one reference) over a new texture of the drawable size and
    // pixel format, labelled "drawable N" in the order they were made; nil without a device, with
    // an empty size or an invalid format, or while the pool is empty.
    Drawable* nextDrawable();
    uint32_t maximumDrawableCount() const { return m_Maximum; }
    // Drawables made and not yet gone.
    uint32_t drawablesOut() const;

    // Presents that reached the layer, and the texture the last one showed (null before any).
    uint32_t presentCount() const;
    Texture* lastPresentedTexture() const;

    // ---- Scripting for tests ----
    // The next drawable comes without a texture, as the platform's may when the layer cannot
    // back it.
    void ScriptDrawableWithoutTexture() { m_NextWithoutTexture = true; }

private:
    friend class Drawable;
    friend class CommandBuffer;
    void DrawableGone();
    void Presented(Drawable* drawable);
    struct State;
    State* m_State;
    Device* m_Device = nullptr;
    uint32_t m_PixelFormat = PixelFormatBGRA8Unorm;
    uint32_t m_DrawableWidth = 0, m_DrawableHeight = 0;
    bool m_FramebufferOnly = true;
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    ClearColor m_Background;
    uint32_t m_Maximum;
    uint32_t m_Made = 0;
    bool m_NextWithoutTexture = false;
};

// The framework itself: loading "Metal" succeeds only while a test has switched the recording
// framework on; the player never does, so it keeps OpenGL ES.
void SetFrameworkInstalled(bool installed);
bool FrameworkInstalled();
} // namespace mtl
