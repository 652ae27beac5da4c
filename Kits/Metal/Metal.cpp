#include "Kits/Metal/Metal.h"

#include <algorithm>
#include <cstdarg>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <regex>
#include <thread>

namespace mtl
{
namespace
{
std::mutex g_TraceMutex;
std::vector<std::string> g_Trace;
std::atomic<bool> g_TraceEnabled{true};
std::atomic<uint32_t> g_Serial{0};

std::string Name(const Object* object)
{
    return object == nullptr ? std::string("nil") : object->traceName();
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

void Trace(const Object* receiver, const std::string& message)
{
    if (g_TraceEnabled.load(std::memory_order_relaxed))
        TraceCall(Name(receiver) + " " + message);
}

template<class T>
Object* Make()
{
    return new T();
}
} // namespace

void TraceCall(const std::string& line)
{
    if (!g_TraceEnabled.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(g_TraceMutex);
    g_Trace.push_back(line);
}

std::vector<std::string> TraceLines()
{
    std::lock_guard<std::mutex> lock(g_TraceMutex);
    return g_Trace;
}

void ClearTrace()
{
    std::lock_guard<std::mutex> lock(g_TraceMutex);
    g_Trace.clear();
}

void SetTraceEnabled(bool enabled)
{
    g_TraceEnabled.store(enabled);
}

// ---- Object ---------------------------------------------------------------------------------------

Object::Object() : m_Serial(g_Serial.fetch_add(1) + 1)
{
}

Object* Object::retain()
{
    m_RefCount.fetch_add(1);
    return this;
}

void Object::release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

void Object::setLabel(const std::string& label)
{
    m_Label = label;
    Trace(this, "setLabel:\"" + label + "\"");
}

std::string Object::traceName() const
{
    // Serial numbers differ between runs that create objects in other orders, so the trace
    // names objects by label when they have one.
    if (!m_Label.empty())
        return std::string(className()) + "\"" + m_Label + "\"";
    return std::string(className()) + "#" + std::to_string(m_Serial);
}

// ---- Classes by name ------------------------------------------------------------------------------

const Class* ClassNamed(const char* name)
{
    static const Class classes[] = {
        {"MTLDepthStencilDescriptor", &Make<DepthStencilDescriptor>},
        {"MTLStencilDescriptor", &Make<StencilDescriptor>},
        {"MTLRenderPipelineDescriptor", &Make<RenderPipelineDescriptor>},
        {"MTLComputePipelineDescriptor", &Make<ComputePipelineDescriptor>},
        {"MTLRenderPipelineColorAttachmentDescriptor", &Make<RenderPipelineColorAttachmentDescriptor>},
        {"MTLRenderPassDescriptor", &Make<RenderPassDescriptor>},
        {"MTLRenderPassAttachmentDescriptor", &Make<RenderPassAttachmentDescriptor>},
        {"MTLRenderPassColorAttachmentDescriptor", &Make<RenderPassColorAttachmentDescriptor>},
        {"MTLRenderPassDepthAttachmentDescriptor", &Make<RenderPassDepthAttachmentDescriptor>},
        {"MTLRenderPassStencilAttachmentDescriptor", &Make<RenderPassStencilAttachmentDescriptor>},
        {"MTLSamplerDescriptor", &Make<SamplerDescriptor>},
        {"MTLVertexDescriptor", &Make<VertexDescriptor>},
        {"MTLVertexAttributeDescriptor", &Make<VertexAttributeDescriptor>},
        {"MTLVertexBufferLayoutDescriptor", &Make<VertexBufferLayoutDescriptor>},
        {"MTLTextureDescriptor", &Make<TextureDescriptor>},
        {"MTLCompileOptions", &Make<CompileOptions>},
    };
    if (name == nullptr)
        return nullptr;
    for (const Class& c : classes)
        if (std::strcmp(c.name(), name) == 0)
            return &c;
    return nullptr;
}

uint32_t BytesPerPixel(uint32_t format)
{
    switch (format)
    {
        case PixelFormatA8Unorm:
        case PixelFormatR8Unorm:
        case PixelFormatR8Unorm_sRGB:
        case PixelFormatStencil8: return 1;
        case PixelFormatR16Unorm:
        case PixelFormatR16Float:
        case PixelFormatB5G6R5Unorm:
        case PixelFormatA1BGR5Unorm:
        case PixelFormatABGR4Unorm: return 2;
        case PixelFormatR32Sint:
        case PixelFormatR32Float:
        case PixelFormatRG16Float:
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
        case PixelFormatBGRA8Unorm:
        case PixelFormatBGRA8Unorm_sRGB:
        case PixelFormatRGB10A2Unorm:
        case PixelFormatRG11B10Float:
        case PixelFormatDepth32Float: return 4;
        case PixelFormatRG32Sint:
        case PixelFormatRG32Float:
        case PixelFormatRGBA16Float: return 8;
        case PixelFormatRGBA32Sint:
        case PixelFormatRGBA32Float: return 16;
        default: return 0;
    }
}

uint64_t CompressedImageBytes(uint32_t format, uint32_t width, uint32_t height)
{
    const uint64_t w = width, h = height;
    // PVRTC: 2 bits per pixel over at least 16 x 8, 4 bits over at least 8 x 8.
    if (format >= 160 && format <= 167)
    {
        const bool twoBits = format == 160 || format == 161 || format == 164 || format == 165;
        return twoBits ? std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) * 2 / 8
                       : std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) * 4 / 8;
    }
    const uint64_t blocks4 = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
        case 170: // EAC R11 and ETC2 RGB8 / RGB8A1: 8 bytes a block
        case 172:
        case 180:
        case 181:
        case 182:
        case 183: return blocks4 * 8;
        case 174: // EAC RG11 and EAC RGBA8: 16 bytes a block
        case 176:
        case 178:
        case 179: return blocks4 * 16;
        default: break;
    }
    // ASTC: 16 bytes a block; the sRGB formats 186-200 and the linear ones 204-218 list the same
    // block sizes in the same order.
    static const uint8_t kAstcBlocks[15][2] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {0, 0},   {8, 5},  {8, 6},
                                               {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
    uint32_t index = 15;
    if (format >= 186 && format <= 200)
        index = format - 186;
    else if (format >= 204 && format <= 218)
        index = format - 204;
    if (index < 15 && kAstcBlocks[index][0] != 0)
    {
        const uint64_t bw = kAstcBlocks[index][0], bh = kAstcBlocks[index][1];
        return ((w + bw - 1) / bw) * ((h + bh - 1) / bh) * 16;
    }
    return 0;
}

// ---- Descriptors ----------------------------------------------------------------------------------

TextureDescriptor* TextureDescriptor::copy() const
{
    TextureDescriptor* result = new TextureDescriptor();
    result->textureType = textureType;
    result->pixelFormat = pixelFormat;
    result->width = width;
    result->height = height;
    result->depth = depth;
    result->mipmapLevelCount = mipmapLevelCount;
    result->sampleCount = sampleCount;
    result->arrayLength = arrayLength;
    result->usage = usage;
    return result;
}

DepthStencilDescriptor::~DepthStencilDescriptor()
{
    ReleaseAndClear(m_Front);
    ReleaseAndClear(m_Back);
}

void DepthStencilDescriptor::setFrontFaceStencil(StencilDescriptor* stencil)
{
    Retain(stencil);
    ReleaseAndClear(m_Front);
    m_Front = stencil;
}

void DepthStencilDescriptor::setBackFaceStencil(StencilDescriptor* stencil)
{
    Retain(stencil);
    ReleaseAndClear(m_Back);
    m_Back = stencil;
}

RenderPipelineDescriptor::RenderPipelineDescriptor()
{
    for (auto*& attachment : colorAttachments)
        attachment = new RenderPipelineColorAttachmentDescriptor();
}

RenderPipelineDescriptor::~RenderPipelineDescriptor()
{
    for (auto*& attachment : colorAttachments)
        ReleaseAndClear(attachment);
    ReleaseAndClear(m_Vertex);
    ReleaseAndClear(m_Fragment);
    ReleaseAndClear(m_VertexDescriptor);
}

void RenderPipelineDescriptor::setVertexFunction(Function* function)
{
    Retain(function);
    ReleaseAndClear(m_Vertex);
    m_Vertex = function;
}

void RenderPipelineDescriptor::setFragmentFunction(Function* function)
{
    Retain(function);
    ReleaseAndClear(m_Fragment);
    m_Fragment = function;
}

void RenderPipelineDescriptor::setVertexDescriptor(VertexDescriptor* descriptor)
{
    Retain(descriptor);
    ReleaseAndClear(m_VertexDescriptor);
    m_VertexDescriptor = descriptor;
}

std::string RenderPipelineDescriptor::describe() const
{
    std::string text = "vertex=" + (m_Vertex != nullptr ? m_Vertex->name() : std::string("nil")) +
                       " fragment=" + (m_Fragment != nullptr ? m_Fragment->name() : std::string("nil"));
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const RenderPipelineColorAttachmentDescriptor* c = colorAttachments[i];
        if (c->pixelFormat == 0)
            continue;
        text += Format(" c%d=%u", i, c->pixelFormat);
        if (c->blendingEnabled)
            text += Format(" blend(%u,%u,%u %u,%u,%u mask=%u)", c->sourceRGBBlendFactor, c->destinationRGBBlendFactor,
                           c->rgbBlendOperation, c->sourceAlphaBlendFactor, c->destinationAlphaBlendFactor,
                           c->alphaBlendOperation, c->writeMask);
    }
    if (depthAttachmentPixelFormat != 0)
        text += Format(" depth=%u", depthAttachmentPixelFormat);
    if (stencilAttachmentPixelFormat != 0)
        text += Format(" stencil=%u", stencilAttachmentPixelFormat);
    text += Format(" samples=%u", sampleCount);
    if (alphaToCoverageEnabled)
        text += " alphaToCoverage";
    if (m_VertexDescriptor != nullptr)
    {
        for (int i = 0; i < VertexDescriptor::kMaxAttributes; ++i)
        {
            const VertexAttributeDescriptor* a = m_VertexDescriptor->attributes[i];
            if (a->format != 0)
                text += Format(" a%d=(format=%u offset=%u buffer=%u)", i, a->format, a->offset, a->bufferIndex);
        }
        for (int i = 0; i < VertexDescriptor::kMaxAttributes; ++i)
        {
            const VertexBufferLayoutDescriptor* l = m_VertexDescriptor->layouts[i];
            if (l->stride != 0)
                text += Format(" l%d=(stride=%u step=%u rate=%u)", i, l->stride, l->stepFunction, l->stepRate);
        }
    }
    return text;
}

ComputePipelineDescriptor::~ComputePipelineDescriptor()
{
    ReleaseAndClear(m_Function);
}

void ComputePipelineDescriptor::setComputeFunction(Function* function)
{
    Retain(function);
    ReleaseAndClear(m_Function);
    m_Function = function;
}

VertexDescriptor::VertexDescriptor()
{
    for (int i = 0; i < kMaxAttributes; ++i)
    {
        attributes[i] = new VertexAttributeDescriptor();
        layouts[i] = new VertexBufferLayoutDescriptor();
    }
}

VertexDescriptor::~VertexDescriptor()
{
    for (int i = 0; i < kMaxAttributes; ++i)
    {
        ReleaseAndClear(attributes[i]);
        ReleaseAndClear(layouts[i]);
    }
}

RenderPassAttachmentDescriptor::~RenderPassAttachmentDescriptor()
{
    ReleaseAndClear(m_Texture);
    ReleaseAndClear(m_Resolve);
}

void RenderPassAttachmentDescriptor::setTexture(Texture* texture)
{
    Retain(texture);
    ReleaseAndClear(m_Texture);
    m_Texture = texture;
}

void RenderPassAttachmentDescriptor::setResolveTexture(Texture* texture)
{
    Retain(texture);
    ReleaseAndClear(m_Resolve);
    m_Resolve = texture;
}

RenderPassDescriptor::RenderPassDescriptor()
{
    for (auto*& attachment : colorAttachments)
        attachment = new RenderPassColorAttachmentDescriptor();
    depthAttachment = new RenderPassDepthAttachmentDescriptor();
    stencilAttachment = new RenderPassStencilAttachmentDescriptor();
}

RenderPassDescriptor::~RenderPassDescriptor()
{
    for (auto*& attachment : colorAttachments)
        ReleaseAndClear(attachment);
    ReleaseAndClear(depthAttachment);
    ReleaseAndClear(stencilAttachment);
}

std::string RenderPassDescriptor::describe() const
{
    static const char* kLoad[] = {"dontcare", "load", "clear"};
    static const char* kStore[] = {"dontcare", "store", "resolve", "storeresolve"};
    auto actions = [](const RenderPassAttachmentDescriptor* a) {
        std::string text =
            Name(a->texture()) + " " + kLoad[std::min(a->loadAction, 2u)] + "/" + kStore[std::min(a->storeAction, 3u)];
        if (a->level != 0 || a->slice != 0 || a->depthPlane != 0)
            text += Format(" level=%u slice=%u plane=%u", a->level, a->slice, a->depthPlane);
        if (a->resolveTexture() != nullptr)
            text += " resolve=" + Name(a->resolveTexture());
        return text;
    };
    std::string text;
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const RenderPassColorAttachmentDescriptor* c = colorAttachments[i];
        if (c->texture() == nullptr)
            continue;
        text += Format(" c%d=", i) + actions(c);
        if (c->loadAction == LoadActionClear)
            text += Format(" (%g,%g,%g,%g)", c->clearColor.red, c->clearColor.green, c->clearColor.blue,
                           c->clearColor.alpha);
    }
    if (depthAttachment->texture() != nullptr)
    {
        text += " d=" + actions(depthAttachment);
        if (depthAttachment->loadAction == LoadActionClear)
            text += Format(" (%g)", depthAttachment->clearDepth);
    }
    if (stencilAttachment->texture() != nullptr)
    {
        text += " s=" + actions(stencilAttachment);
        if (stencilAttachment->loadAction == LoadActionClear)
            text += Format(" (%u)", stencilAttachment->clearStencil);
    }
    return text;
}

// ---- Resources ------------------------------------------------------------------------------------

Buffer::Buffer(size_t length, uint32_t options)
    : m_Bytes(std::max<size_t>(length, 1), 0), m_Length(length), m_Options(options)
{
}

void Buffer::didModifyRange(size_t location, size_t length)
{
    Trace(this, Format("didModifyRange:(%zu,%zu)", location, length));
}

Texture::Texture(const TextureDescriptor& d)
    : m_Type(d.textureType)
    , m_Format(d.pixelFormat)
    , m_Width(std::max(d.width, 1u))
    , m_Height(std::max(d.height, 1u))
    , m_Depth(std::max(d.depth, 1u))
    , m_Levels(std::max(d.mipmapLevelCount, 1u))
    , m_Samples(std::max(d.sampleCount, 1u))
    , m_ArrayLength(std::max(d.arrayLength, 1u))
{
    m_Levels2.resize(size_t(m_Levels) * SliceCount());
    const uint32_t bpp = BytesPerPixel(m_Format);
    for (uint32_t slice = 0; slice < SliceCount(); ++slice)
        for (uint32_t level = 0; level < m_Levels; ++level)
        {
            const uint32_t depth = m_Type == TextureType3D ? std::max(m_Depth >> level, 1u) : 1u;
            const uint64_t compressed = CompressedImageBytes(m_Format, levelWidth(level), levelHeight(level));
            m_Levels2[slice * m_Levels + level].assign(compressed != 0 ? size_t(compressed) * depth
                                                                       : size_t(levelWidth(level)) *
                                                                             levelHeight(level) * depth * bpp,
                                                       0);
        }
}

uint32_t Texture::SliceCount() const
{
    if (m_Type == TextureTypeCube || m_Type == TextureTypeCubeArray)
        return 6 * m_ArrayLength;
    return m_ArrayLength;
}

uint32_t Texture::levelWidth(uint32_t level) const
{
    return std::max(m_Width >> level, 1u);
}

uint32_t Texture::levelHeight(uint32_t level) const
{
    return std::max(m_Height >> level, 1u);
}

std::vector<uint8_t>& Texture::levelBytes(uint32_t level, uint32_t slice)
{
    static std::vector<uint8_t> empty;
    if (level >= m_Levels || slice >= SliceCount())
    {
        empty.clear();
        return empty;
    }
    return m_Levels2[slice * m_Levels + level];
}

void Texture::replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                            size_t bytesPerImage)
{
    Trace(this, Format("replaceRegion:(%u,%u,%u %ux%ux%u) mipmapLevel:%u slice:%u bytesPerRow:%zu bytesPerImage:%zu",
                       region.origin.x, region.origin.y, region.origin.z, region.size.width, region.size.height,
                       region.size.depth, level, slice, bytesPerRow, bytesPerImage));
    CopyIn(region, level, slice, bytes, bytesPerRow, bytesPerImage);
}

void Texture::CopyIn(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                     size_t bytesPerImage)
{
    if (level >= m_Levels || slice >= SliceCount() || bytes == nullptr)
        return;
    std::vector<uint8_t>& target = m_Levels2[slice * m_Levels + level];
    const uint32_t bpp = BytesPerPixel(m_Format);
    if (CompressedImageBytes(m_Format, 1, 1) != 0)
    {
        // A compressed level is written whole: the bytes it holds (per depth slice z).
        const size_t image = size_t(CompressedImageBytes(m_Format, levelWidth(level), levelHeight(level)));
        if ((size_t(region.origin.z) + 1) * image <= target.size())
            std::memcpy(target.data() + size_t(region.origin.z) * image, bytes, image);
        return;
    }
    if (bpp == 0)
    {
        // Data of formats the kit does not know is kept as the block stream it arrived as.
        const size_t size = bytesPerImage != 0 ? bytesPerImage : bytesPerRow;
        target.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        return;
    }
    const uint32_t w = levelWidth(level), h = levelHeight(level);
    const uint32_t d = m_Type == TextureType3D ? std::max(m_Depth >> level, 1u) : 1u;
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    for (uint32_t z = 0; z < std::max(region.size.depth, 1u); ++z)
        for (uint32_t y = 0; y < region.size.height; ++y)
        {
            const uint32_t ty = region.origin.y + y, tz = region.origin.z + z;
            if (ty >= h || tz >= d || region.origin.x >= w)
                continue;
            const uint32_t columns = std::min(region.size.width, w - region.origin.x);
            std::memcpy(&target[((size_t(tz) * h + ty) * w + region.origin.x) * bpp],
                        source + z * bytesPerImage + y * bytesPerRow, size_t(columns) * bpp);
        }
}

void Texture::replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow)
{
    Trace(this, Format("replaceRegion:(%u,%u,%u %ux%ux%u) mipmapLevel:%u withBytes bytesPerRow:%zu", region.origin.x,
                       region.origin.y, region.origin.z, region.size.width, region.size.height, region.size.depth,
                       level, bytesPerRow));
    CopyIn(region, level, 0, bytes, bytesPerRow, 0);
}

void Texture::getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, uint32_t level,
                       uint32_t slice) const
{
    Trace(this, Format("getBytes:bytesPerRow:%zu fromRegion:(%u,%u %ux%u) mipmapLevel:%u slice:%u", bytesPerRow,
                       region.origin.x, region.origin.y, region.size.width, region.size.height, level, slice));
    if (level >= m_Levels || slice >= SliceCount() || bytes == nullptr)
        return;
    const std::vector<uint8_t>& source = m_Levels2[slice * m_Levels + level];
    const uint32_t bpp = BytesPerPixel(m_Format);
    if (bpp == 0)
    {
        std::memcpy(bytes, source.data(), std::min(source.size(), bytesPerImage != 0 ? bytesPerImage : bytesPerRow));
        return;
    }
    const uint32_t w = levelWidth(level), h = levelHeight(level);
    const uint32_t d = m_Type == TextureType3D ? std::max(m_Depth >> level, 1u) : 1u;
    uint8_t* target = static_cast<uint8_t*>(bytes);
    for (uint32_t z = 0; z < std::max(region.size.depth, 1u); ++z)
        for (uint32_t y = 0; y < region.size.height; ++y)
        {
            const uint32_t sy = region.origin.y + y, sz = region.origin.z + z;
            if (sy >= h || sz >= d || region.origin.x >= w)
                continue;
            const uint32_t columns = std::min(region.size.width, w - region.origin.x);
            std::memcpy(target + z * bytesPerImage + y * bytesPerRow,
                        &source[((size_t(sz) * h + sy) * w + region.origin.x) * bpp], size_t(columns) * bpp);
        }
}

void Texture::getBytesUntraced(void* row, uint32_t x, uint32_t y, uint32_t width, uint32_t level, uint32_t slice) const
{
    const uint32_t bpp = BytesPerPixel(m_Format);
    if (bpp == 0 || level >= m_Levels || slice >= SliceCount() || y >= levelHeight(level) || x >= levelWidth(level))
        return;
    const std::vector<uint8_t>& source = m_Levels2[slice * m_Levels + level];
    const uint32_t columns = std::min(width, levelWidth(level) - x);
    std::memcpy(row, &source[(size_t(y) * levelWidth(level) + x) * bpp], size_t(columns) * bpp);
}

void Texture::putBytesUntraced(const void* row, uint32_t x, uint32_t y, uint32_t width, uint32_t level, uint32_t slice)
{
    const uint32_t bpp = BytesPerPixel(m_Format);
    if (bpp == 0 || level >= m_Levels || slice >= SliceCount() || y >= levelHeight(level) || x >= levelWidth(level))
        return;
    std::vector<uint8_t>& target = m_Levels2[slice * m_Levels + level];
    const uint32_t columns = std::min(width, levelWidth(level) - x);
    std::memcpy(&target[(size_t(y) * levelWidth(level) + x) * bpp], row, size_t(columns) * bpp);
}

Library::Library(const std::string& source)
{
    // A function's declaration: the qualifier, a return type (with optional template arguments
    // or namespace parts), the name and its opening parenthesis.
    static const std::regex declaration(
        R"(\b(vertex|fragment|kernel)\s+[A-Za-z_][\w:]*(?:\s*<[^>]*>)?\s+([A-Za-z_]\w*)\s*\()");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration); it != std::sregex_iterator(); ++it)
    {
        const std::string kind = (*it)[1].str();
        const uint32_t type = kind == "vertex" ? 1u : kind == "fragment" ? 2u : 3u;
        m_Functions.emplace_back((*it)[2].str(), type);
    }
}

Function* Library::newFunctionWithName(const std::string& name) const
{
    for (const auto& entry : m_Functions)
        if (entry.first == name)
        {
            Function* function = new Function(name, entry.second);
            Trace(this, "newFunctionWithName:\"" + name + "\" -> " + function->traceName());
            return function;
        }
    Trace(this, "newFunctionWithName:\"" + name + "\" -> nil");
    return nullptr;
}

// ---- Encoders -------------------------------------------------------------------------------------

void CommandEncoder::endEncoding()
{
    m_Ended = true;
    Trace(this, "endEncoding");
}

void RenderCommandEncoder::setRenderPipelineState(RenderPipelineState* state)
{
    Trace(this, "setRenderPipelineState:" + Name(state));
}
void RenderCommandEncoder::setDepthStencilState(DepthStencilState* state)
{
    Trace(this, "setDepthStencilState:" + Name(state));
}
void RenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    Trace(this, Format("setStencilReferenceValue:%u", value));
}
void RenderCommandEncoder::setCullMode(uint32_t mode)
{
    Trace(this, Format("setCullMode:%u", mode));
}
void RenderCommandEncoder::setFrontFacingWinding(uint32_t winding)
{
    Trace(this, Format("setFrontFacingWinding:%u", winding));
}
void RenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    Trace(this, Format("setTriangleFillMode:%u", mode));
}
void RenderCommandEncoder::setDepthBias(float bias, float slopeScale, float clamp)
{
    Trace(this, Format("setDepthBias:%g slopeScale:%g clamp:%g", bias, slopeScale, clamp));
}
void RenderCommandEncoder::setViewport(const Viewport& v)
{
    Trace(this, Format("setViewport:(%g,%g %gx%g %g-%g)", v.originX, v.originY, v.width, v.height, v.znear, v.zfar));
}
void RenderCommandEncoder::setScissorRect(const ScissorRect& r)
{
    Trace(this, Format("setScissorRect:(%u,%u %ux%u)", r.x, r.y, r.width, r.height));
}
void RenderCommandEncoder::setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    Trace(this, Format("setVertexBuffer:%s offset:%zu atIndex:%u", Name(buffer).c_str(), offset, index));
}
void RenderCommandEncoder::setVertexBufferOffset(size_t offset, uint32_t index)
{
    Trace(this, Format("setVertexBufferOffset:%zu atIndex:%u", offset, index));
}
void RenderCommandEncoder::setFragmentBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    Trace(this, Format("setFragmentBuffer:%s offset:%zu atIndex:%u", Name(buffer).c_str(), offset, index));
}
void RenderCommandEncoder::setVertexTexture(Texture* texture, uint32_t index)
{
    Trace(this, Format("setVertexTexture:%s atIndex:%u", Name(texture).c_str(), index));
}
void RenderCommandEncoder::setFragmentTexture(Texture* texture, uint32_t index)
{
    Trace(this, Format("setFragmentTexture:%s atIndex:%u", Name(texture).c_str(), index));
}
void RenderCommandEncoder::setVertexSamplerState(SamplerState* sampler, uint32_t index)
{
    Trace(this, Format("setVertexSamplerState:%s atIndex:%u", Name(sampler).c_str(), index));
}
void RenderCommandEncoder::setFragmentSamplerState(SamplerState* sampler, uint32_t index)
{
    Trace(this, Format("setFragmentSamplerState:%s atIndex:%u", Name(sampler).c_str(), index));
}
void RenderCommandEncoder::drawPrimitives(uint32_t type, size_t start, size_t count, size_t instances)
{
    Trace(this,
          Format("drawPrimitives:%u vertexStart:%zu vertexCount:%zu instanceCount:%zu", type, start, count, instances));
}
void RenderCommandEncoder::drawIndexedPrimitives(uint32_t type, size_t indexCount, uint32_t indexType,
                                                 Buffer* indexBuffer, size_t offset, size_t instances)
{
    Trace(this, Format("drawIndexedPrimitives:%u indexCount:%zu indexType:%u indexBuffer:%s offset:%zu "
                       "instanceCount:%zu",
                       type, indexCount, indexType, Name(indexBuffer).c_str(), offset, instances));
}

void RenderCommandEncoder::drawPrimitivesIndirect(uint32_t type, Buffer* indirectBuffer, size_t offset)
{
    Trace(this, Format("drawPrimitives:%u indirectBuffer:%s indirectBufferOffset:%zu", type,
                       Name(indirectBuffer).c_str(), offset));
}
void RenderCommandEncoder::drawIndexedPrimitivesIndirect(uint32_t type, uint32_t indexType, Buffer* indexBuffer,
                                                         size_t indexOffset, Buffer* indirectBuffer,
                                                         size_t indirectOffset)
{
    Trace(this, Format("drawIndexedPrimitives:%u indexType:%u indexBuffer:%s indexBufferOffset:%zu "
                       "indirectBuffer:%s indirectBufferOffset:%zu",
                       type, indexType, Name(indexBuffer).c_str(), indexOffset, Name(indirectBuffer).c_str(),
                       indirectOffset));
}

void ComputeCommandEncoder::setComputePipelineState(ComputePipelineState* state)
{
    Trace(this, "setComputePipelineState:" + Name(state));
}
void ComputeCommandEncoder::setBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    Trace(this, Format("setBuffer:%s offset:%zu atIndex:%u", Name(buffer).c_str(), offset, index));
}
void ComputeCommandEncoder::setTexture(Texture* texture, uint32_t index)
{
    Trace(this, Format("setTexture:%s atIndex:%u", Name(texture).c_str(), index));
}
void ComputeCommandEncoder::setSamplerState(SamplerState* sampler, uint32_t index)
{
    Trace(this, Format("setSamplerState:%s atIndex:%u", Name(sampler).c_str(), index));
}
void ComputeCommandEncoder::dispatchThreadgroups(const Size& groups, const Size& threads)
{
    Trace(this, Format("dispatchThreadgroups:(%u,%u,%u) threadsPerThreadgroup:(%u,%u,%u)", groups.width, groups.height,
                       groups.depth, threads.width, threads.height, threads.depth));
}

void BlitCommandEncoder::copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination,
                                        size_t destinationOffset, size_t size)
{
    Trace(this, Format("copyFromBuffer:%s sourceOffset:%zu toBuffer:%s destinationOffset:%zu size:%zu",
                       Name(source).c_str(), sourceOffset, Name(destination).c_str(), destinationOffset, size));
    if (source == nullptr || destination == nullptr || sourceOffset + size > source->length() ||
        destinationOffset + size > destination->length())
        return;
    std::memmove(static_cast<uint8_t*>(destination->contents()) + destinationOffset,
                 static_cast<uint8_t*>(source->contents()) + sourceOffset, size);
}

void BlitCommandEncoder::copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, const Origin& so,
                                         const Size& size, Texture* destination, uint32_t destinationSlice,
                                         uint32_t destinationLevel, const Origin& dO)
{
    Trace(this, Format("copyFromTexture:%s sourceSlice:%u sourceLevel:%u sourceOrigin:(%u,%u,%u) "
                       "sourceSize:(%u,%u,%u) toTexture:%s destinationSlice:%u destinationLevel:%u "
                       "destinationOrigin:(%u,%u,%u)",
                       Name(source).c_str(), sourceSlice, sourceLevel, so.x, so.y, so.z, size.width, size.height,
                       size.depth, Name(destination).c_str(), destinationSlice, destinationLevel, dO.x, dO.y, dO.z));
    if (source == nullptr || destination == nullptr || source->pixelFormat() != destination->pixelFormat())
        return;
    const uint32_t bpp = BytesPerPixel(source->pixelFormat());
    if (bpp == 0)
        return;
    std::vector<uint8_t> row(size_t(size.width) * bpp);
    for (uint32_t y = 0; y < size.height; ++y)
    {
        source->getBytesUntraced(row.data(), so.x, so.y + y, size.width, sourceLevel, sourceSlice);
        destination->putBytesUntraced(row.data(), dO.x, dO.y + y, size.width, destinationLevel, destinationSlice);
    }
}

void BlitCommandEncoder::generateMipmapsForTexture(Texture* texture)
{
    Trace(this, "generateMipmapsForTexture:" + Name(texture));
}

void BlitCommandEncoder::synchronizeResource(Object* resource)
{
    Trace(this, "synchronizeResource:" + Name(resource));
}

// ---- Command buffers and the completion thread --------------------------------------------------

struct Device::Impl
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<CommandBuffer*> committed;
    int released = 0;
    bool hold = false;
    bool stop = false;
    int busy = 0;
    uint64_t completed = 0;
    std::thread worker;
};

CommandBuffer::CommandBuffer(Device* device, CommandQueue* queue) : m_Device(device)
{
}

CommandBuffer::~CommandBuffer()
{
    for (Object* object : m_Owned)
        object->release();
    for (Object* object : m_Presents)
        object->release();
}

void CommandBuffer::enqueue()
{
    Trace(this, "enqueue");
    m_Status.store(1);
}

void CommandBuffer::commit()
{
    Trace(this, "commit");
    m_Status.store(2);
    m_Device->Submit(this);
}

void CommandBuffer::waitUntilCompleted()
{
    Trace(this, "waitUntilCompleted");
    if (m_Status.load() < 2)
        return;
    std::unique_lock<std::mutex> lock(m_Device->m_Impl->mutex);
    m_Device->m_Impl->idle.wait(lock, [this] { return m_Status.load() == 4; });
}

void CommandBuffer::addCompletedHandler(Handler handler)
{
    Trace(this, "addCompletedHandler:");
    m_Handlers.push_back(std::move(handler));
}

void CommandBuffer::presentDrawable(Object* drawable)
{
    Trace(this, "presentDrawable:" + Name(drawable));
    if (drawable != nullptr)
        m_Presents.push_back(drawable->retain());
}

RenderCommandEncoder* CommandBuffer::renderCommandEncoderWithDescriptor(RenderPassDescriptor* descriptor)
{
    RenderCommandEncoder* encoder = new RenderCommandEncoder();
    m_Owned.push_back(encoder);
    Trace(this, "renderCommandEncoderWithDescriptor:" + (descriptor ? descriptor->describe() : std::string(" nil")) +
                    " -> " + encoder->traceName());
    return encoder;
}

ParallelRenderCommandEncoder* CommandBuffer::parallelRenderCommandEncoderWithDescriptor(
    RenderPassDescriptor* descriptor)
{
    ParallelRenderCommandEncoder* encoder = new ParallelRenderCommandEncoder();
    m_Owned.push_back(encoder);
    Trace(this, "parallelRenderCommandEncoderWithDescriptor:" +
                    (descriptor ? descriptor->describe() : std::string(" nil")) + " -> " + encoder->traceName());
    return encoder;
}

ComputeCommandEncoder* CommandBuffer::computeCommandEncoder()
{
    ComputeCommandEncoder* encoder = new ComputeCommandEncoder();
    m_Owned.push_back(encoder);
    Trace(this, "computeCommandEncoder -> " + encoder->traceName());
    return encoder;
}

BlitCommandEncoder* CommandBuffer::blitCommandEncoder()
{
    BlitCommandEncoder* encoder = new BlitCommandEncoder();
    m_Owned.push_back(encoder);
    Trace(this, "blitCommandEncoder -> " + encoder->traceName());
    return encoder;
}

void CommandBuffer::Complete()
{
    // The drawables show before the handlers hear of completion, as the platform presents at
    // the end of the buffer's work.
    for (Object* object : m_Presents)
    {
        Drawable* drawable = dynamic_cast<Drawable*>(object);
        if (drawable != nullptr && drawable->layer() != nullptr)
            drawable->layer()->Presented(drawable);
        object->release();
    }
    m_Presents.clear();
    for (Handler& handler : m_Handlers)
        handler(this);
    m_Handlers.clear();
}

CommandBuffer* CommandQueue::commandBuffer()
{
    CommandBuffer* buffer = new CommandBuffer(m_Device, this);
    Trace(this, "commandBuffer -> " + buffer->traceName());
    return buffer;
}

Device::Device(std::string name) : m_Impl(new Impl()), m_Name(std::move(name))
{
    m_Impl->worker = std::thread([this] { WorkerLoop(); });
}

Device::~Device()
{
    {
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        m_Impl->stop = true;
        m_Impl->hold = false;
    }
    m_Impl->wake.notify_all();
    m_Impl->worker.join();
    delete m_Impl;
}

void Device::Submit(CommandBuffer* buffer)
{
    buffer->retain();
    {
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        m_Impl->committed.push_back(buffer);
        ++m_Impl->busy;
    }
    m_Impl->wake.notify_all();
}

void Device::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_Impl->mutex);
    for (;;)
    {
        m_Impl->wake.wait(lock, [this] {
            return (m_Impl->stop && m_Impl->committed.empty()) ||
                   (!m_Impl->committed.empty() && (!m_Impl->hold || m_Impl->released > 0));
        });
        if (m_Impl->committed.empty())
            return;
        CommandBuffer* buffer = m_Impl->committed.front();
        m_Impl->committed.pop_front();
        if (m_Impl->hold && m_Impl->released > 0)
            --m_Impl->released;
        lock.unlock();
        buffer->Complete();
        lock.lock();
        buffer->m_Status.store(4);
        --m_Impl->busy;
        ++m_Impl->completed;
        m_Impl->idle.notify_all();
        lock.unlock();
        buffer->release();
        lock.lock();
    }
}

void Device::SetHoldCompletion(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        m_Impl->hold = hold;
        m_Impl->released = 0;
    }
    m_Impl->wake.notify_all();
}

int Device::CompleteHeld(int count)
{
    std::unique_lock<std::mutex> lock(m_Impl->mutex);
    const int available = static_cast<int>(m_Impl->committed.size());
    const int n = std::min(count, available);
    // Counted by completions, not by buffers outstanding: a handler may let another thread
    // commit more work before this one wakes.
    const uint64_t target = m_Impl->completed + static_cast<uint64_t>(n);
    m_Impl->released += n;
    m_Impl->wake.notify_all();
    // Returns once the released buffers' handlers ran, so tests see their effects.
    m_Impl->idle.wait(lock, [&] { return m_Impl->completed >= target; });
    return n;
}

void Device::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_Impl->mutex);
    m_Impl->idle.wait(lock, [this] { return m_Impl->busy == 0 || m_Impl->hold; });
}

bool Device::supportsFeatureSet(uint32_t featureSet) const
{
    return featureSet < 32 && (m_FeatureSets & (1u << featureSet)) != 0;
}

void Device::SetSampleCountAnswers(bool responds, uint32_t supportedMask)
{
    m_RespondsToSampleCount = responds;
    m_SampleCountMask = supportedMask;
}

bool Device::supportsTextureSampleCount(uint32_t count) const
{
    if (count == 1)
        return true;
    for (uint32_t bit = 0; bit < 31; ++bit)
        if ((2u << bit) == count)
            return (m_SampleCountMask & (1u << bit)) != 0;
    return false;
}

CommandQueue* Device::newCommandQueue()
{
    CommandQueue* queue = new CommandQueue(this);
    Trace(this, "newCommandQueue -> " + queue->traceName());
    return queue;
}

Buffer* Device::newBufferWithLength(size_t length, uint32_t options)
{
    Buffer* buffer = new Buffer(length, options);
    Trace(this, Format("newBufferWithLength:%zu options:%u -> %s", length, options, buffer->traceName().c_str()));
    return buffer;
}

Buffer* Device::newBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    Buffer* buffer = new Buffer(length, options);
    if (bytes != nullptr && length != 0)
        std::memcpy(buffer->contents(), bytes, length);
    Trace(this, Format("newBufferWithBytes:length:%zu options:%u -> %s", length, options, buffer->traceName().c_str()));
    return buffer;
}

Texture* Device::newTextureWithDescriptor(const TextureDescriptor* d)
{
    if (d == nullptr || d->width == 0 || d->height == 0 || d->pixelFormat == PixelFormatInvalid)
    {
        Trace(this, "newTextureWithDescriptor: -> nil");
        return nullptr;
    }
    Texture* texture = new Texture(*d);
    Trace(this, Format("newTextureWithDescriptor:(type=%u format=%u %ux%ux%u levels=%u samples=%u array=%u) -> %s",
                       d->textureType, d->pixelFormat, d->width, d->height, d->depth, d->mipmapLevelCount,
                       d->sampleCount, d->arrayLength, texture->traceName().c_str()));
    return texture;
}

SamplerState* Device::newSamplerStateWithDescriptor(const SamplerDescriptor* d)
{
    if (d == nullptr)
        return nullptr;
    SamplerState* sampler = new SamplerState(*d, d->label());
    Trace(this, Format("newSamplerStateWithDescriptor:(min=%u mag=%u mip=%u s=%u t=%u r=%u aniso=%u) -> %s",
                       d->minFilter, d->magFilter, d->mipFilter, d->sAddressMode, d->tAddressMode, d->rAddressMode,
                       d->maxAnisotropy, sampler->traceName().c_str()));
    return sampler;
}

DepthStencilState* Device::newDepthStencilStateWithDescriptor(const DepthStencilDescriptor* d)
{
    if (d == nullptr)
        return nullptr;
    DepthStencilState* state = new DepthStencilState();
    state->depthCompareFunction = d->depthCompareFunction;
    state->depthWriteEnabled = d->depthWriteEnabled;
    state->hasFrontStencil = d->frontFaceStencil() != nullptr;
    state->hasBackStencil = d->backFaceStencil() != nullptr;
    Trace(this, Format("newDepthStencilStateWithDescriptor:(compare=%u write=%d front=%d back=%d) -> %s",
                       d->depthCompareFunction, d->depthWriteEnabled ? 1 : 0, state->hasFrontStencil ? 1 : 0,
                       state->hasBackStencil ? 1 : 0, state->traceName().c_str()));
    return state;
}

RenderPipelineState* Device::newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor* d, Error** error)
{
    std::string refusal = m_PipelineRefusal;
    if (refusal.empty() && (d == nullptr || d->vertexFunction() == nullptr))
        refusal = "No vertex function was set.";
    if (!refusal.empty())
    {
        Trace(this, "newRenderPipelineStateWithDescriptor:error: -> nil");
        if (error != nullptr)
            *error = new Error(refusal);
        return nullptr;
    }
    RenderPipelineState* state = new RenderPipelineState(d->describe());
    Trace(this, "newRenderPipelineStateWithDescriptor:(" + state->description() + ") error: -> " + state->traceName());
    return state;
}

ComputePipelineState* Device::newComputePipelineStateWithFunction(Function* function, Error** error)
{
    std::string refusal = m_PipelineRefusal;
    if (refusal.empty() && (function == nullptr || function->functionType() != 3))
        refusal = "The function is not a kernel function.";
    if (!refusal.empty())
    {
        Trace(this, "newComputePipelineStateWithFunction:error: -> nil");
        if (error != nullptr)
            *error = new Error(refusal);
        return nullptr;
    }
    ComputePipelineState* state = new ComputePipelineState(m_MaxThreads);
    Trace(this, "newComputePipelineStateWithFunction:" + Name(function) + " error: -> " + state->traceName());
    return state;
}

ComputePipelineState* Device::newComputePipelineStateWithDescriptor(const ComputePipelineDescriptor* descriptor,
                                                                    uint32_t options, Error** error)
{
    return newComputePipelineStateWithFunction(descriptor != nullptr ? descriptor->computeFunction() : nullptr, error);
}

Library* Device::newLibraryWithSource(const std::string& source, CompileOptions* options, Error** error)
{
    if (!m_CompileError.empty())
    {
        Trace(this, "newLibraryWithSource:options:error: -> nil");
        if (error != nullptr)
            *error = new Error(m_CompileError, m_CompileReason);
        m_CompileError.clear();
        m_CompileReason.clear();
        return nullptr;
    }
    Library* library = new Library(source);
    Trace(this, Format("newLibraryWithSource:options:error: (%zu functions) -> %s", library->functionNames().size(),
                       library->traceName().c_str()));
    return library;
}

Device* CreateSystemDefaultDevice()
{
    static Device* device = new Device();
    return device;
}

Bundle* MetalFrameworkBundle()
{
    static Bundle* bundle = new Bundle();
    return bundle;
}

namespace
{
std::atomic<bool> g_FrameworkInstalled{false};
} // namespace

void SetFrameworkInstalled(bool installed)
{
    g_FrameworkInstalled.store(installed);
}

bool FrameworkInstalled()
{
    return g_FrameworkInstalled.load();
}

// ---- The display layer ------------------------------------------------------------------------------

struct MetalLayer::State
{
    mutable std::mutex mutex;
    uint32_t out = 0;
    uint32_t presents = 0;
    Texture* lastPresented = nullptr;
};

Drawable::~Drawable()
{
    ReleaseAndClear(m_Texture);
    if (m_Layer != nullptr)
    {
        m_Layer->DrawableGone();
        m_Layer->release();
    }
}

MetalLayer::MetalLayer(uint32_t maximumDrawableCount) : m_State(new State()), m_Maximum(maximumDrawableCount)
{
}

MetalLayer::~MetalLayer()
{
    ReleaseAndClear(m_State->lastPresented);
    ReleaseAndClear(m_Device);
    delete m_State;
}

void MetalLayer::setDevice(Device* device)
{
    Trace(this, "setDevice:" + Name(device));
    Retain(device);
    ReleaseAndClear(m_Device);
    m_Device = device;
}

void MetalLayer::setPixelFormat(uint32_t pixelFormat)
{
    Trace(this, Format("setPixelFormat:%u", pixelFormat));
    m_PixelFormat = pixelFormat;
}

void MetalLayer::setDrawableSize(uint32_t width, uint32_t height)
{
    Trace(this, Format("setDrawableSize:(%u,%u)", width, height));
    m_DrawableWidth = width;
    m_DrawableHeight = height;
}

void MetalLayer::setFramebufferOnly(bool framebufferOnly)
{
    Trace(this, Format("setFramebufferOnly:%d", framebufferOnly ? 1 : 0));
    m_FramebufferOnly = framebufferOnly;
}

void MetalLayer::setPresentsWithTransaction(bool presentsWithTransaction)
{
    Trace(this, Format("setPresentsWithTransaction:%d", presentsWithTransaction ? 1 : 0));
    m_PresentsWithTransaction = presentsWithTransaction;
}

void MetalLayer::setDrawsAsynchronously(bool drawsAsynchronously)
{
    Trace(this, Format("setDrawsAsynchronously:%d", drawsAsynchronously ? 1 : 0));
    m_DrawsAsynchronously = drawsAsynchronously;
}

void MetalLayer::setBackgroundColor(const ClearColor& color)
{
    Trace(this, Format("setBackgroundColor:(%g,%g,%g,%g)", color.red, color.green, color.blue, color.alpha));
    m_Background = color;
}

Drawable* MetalLayer::nextDrawable()
{
    bool poolEmpty = false;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        poolEmpty = m_State->out >= m_Maximum;
    }
    if (m_Device == nullptr || m_DrawableWidth == 0 || m_DrawableHeight == 0 || BytesPerPixel(m_PixelFormat) == 0 ||
        poolEmpty)
    {
        Trace(this, "nextDrawable -> nil");
        return nullptr;
    }
    const std::string label = "drawable " + std::to_string(++m_Made);
    Texture* texture = nullptr;
    if (!m_NextWithoutTexture)
    {
        TextureDescriptor d;
        d.width = m_DrawableWidth;
        d.height = m_DrawableHeight;
        d.pixelFormat = m_PixelFormat;
        // The drawable's texture is the layer's own storage: made without a trace line of the device.
        texture = new Texture(d);
        texture->TakeLabel(label + " texture");
    }
    m_NextWithoutTexture = false;
    Drawable* drawable = new Drawable(texture);
    if (texture != nullptr)
        texture->release();
    drawable->TakeLabel(label);
    drawable->m_Layer = static_cast<MetalLayer*>(retain());
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        ++m_State->out;
    }
    Trace(this, Format("nextDrawable -> %s (%ux%u format=%u)", drawable->traceName().c_str(), m_DrawableWidth,
                       m_DrawableHeight, m_PixelFormat));
    return drawable;
}

uint32_t MetalLayer::drawablesOut() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->out;
}

uint32_t MetalLayer::presentCount() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->presents;
}

Texture* MetalLayer::lastPresentedTexture() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->lastPresented;
}

void MetalLayer::DrawableGone()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (m_State->out > 0)
        --m_State->out;
}

void MetalLayer::Presented(Drawable* drawable)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    ++m_State->presents;
    Retain(drawable->texture());
    ReleaseAndClear(m_State->lastPresented);
    m_State->lastPresented = drawable->texture();
}
} // namespace mtl
