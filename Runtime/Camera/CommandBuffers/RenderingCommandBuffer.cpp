#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/Memory/PageAllocatorCursor.h"
#include "Runtime/Shaders/GpuPrograms/InstancingLayout.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
// ---- command parameters (prepared fields last) ----------------------------------------------------

struct DrawMeshCommand
{
    Matrix4x4f matrix;
    int32_t meshID;
    int32_t materialID;
    uint16_t subMesh;
    int16_t pass;
    Mesh* mesh;         // prepared
    Material* material; // prepared
};

struct DrawRendererCommand
{
    int32_t rendererID;
    int32_t materialID;
    uint16_t subMesh;
    uint16_t pass;      // 0xFFFF: every pass
    Shader* shader;     // prepared
    Material* material; // prepared
    int32_t node;       // prepared: the slot the renderer filled, -1 none
};

struct DrawProceduralIndirectCommand
{
    Matrix4x4f matrix;
    int32_t materialID;
    int32_t pass;
    int32_t topology;
    uint32_t arguments;
    uint32_t argumentsOffset;
    int32_t sheet;      // -1: none
    Material* material; // prepared
};

struct DrawMeshInstancedCommand
{
    int32_t meshID;
    int32_t materialID;
    uint16_t subMesh;
    int16_t pass;
    int32_t sheet; // the per-instance matrices
    int32_t instances;
    Mesh* mesh;         // prepared
    Material* material; // prepared
};

// What a node's draw-one callback reads first: the channels the applied program takes.
struct NodeDrawState
{
    uint32_t channels;
};

struct SetRenderTargetCommand
{
    RenderTargetIdentifier target;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    RenderTexture* explicitTexture; // prepared
};

struct BlitCommand
{
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    int32_t materialID;
    int16_t pass;
    RenderTexture* sourceTexture;      // prepared
    RenderTexture* destinationTexture; // prepared (explicit texture)
    Material* material;                // prepared
    uint32_t flags;                    // prepared
};

struct ClearTargetCommand
{
    float color[4];
    uint32_t flags;
    float depth;
    uint32_t stencil;
};

struct AcquireTemporaryCommand
{
    int32_t nameID;
    int32_t width;
    int32_t height;
    int32_t colorFormat;
    int32_t depthBits;
    int32_t filterMode;
    int32_t readWrite;
    int32_t antiAliasing;
};

struct ReleaseTemporaryCommand
{
    int32_t nameID;
};

struct GlobalFloatCommand
{
    int32_t nameID;
    float value;
};

struct GlobalVectorCommand
{
    int32_t nameID;
    float value[4];
};

struct GlobalMatrixCommand
{
    int32_t nameID;
    float value[16];
};

struct GlobalTextureCommand
{
    int32_t nameID;
    RenderTargetIdentifier texture;
    RenderTexture* explicitTexture; // prepared
};

struct DrawProceduralCommand
{
    Matrix4x4f matrix;
    int32_t materialID;
    int32_t pass;
    int32_t topology;
    int32_t vertexCount;
    int32_t instanceCount;
    int32_t sheet;      // -1: none (no sheets are recorded yet)
    Material* material; // prepared
};

struct SetRenderTargetMultipleCommand
{
    int32_t count;
    RenderTargetIdentifier colors[8];
    RenderTargetIdentifier depth;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    RenderTexture* explicitColors[8]; // prepared
    RenderTexture* explicitDepth;     // prepared
};

struct GlobalBufferCommand
{
    int32_t nameID;
    uint32_t buffer;
};

// Followed by `count` elements of the array's kind.
struct GlobalArrayHeader
{
    int32_t nameID;
    int32_t count;
};

struct ShadowMapSamplingCommand
{
    RenderTargetIdentifier target;
    int32_t mode;
    RenderTexture* explicitTexture; // prepared
};

struct PluginEventCommand
{
    GfxPluginRenderingEvent* callback;
    int32_t eventID;
};

// Built-in parameter names carry their table in the top two bits.
constexpr uint32_t kBuiltinMask = 0xC0000000u;
constexpr uint32_t kBuiltinVectorBits = kBuiltinVectorNameTag;
constexpr uint32_t kBuiltinMatrixBits = kBuiltinMatrixNameTag;
constexpr int32_t kBuiltinVectorCount = kBuiltinVectorParamCount;
constexpr int32_t kBuiltinMatrixCount = kBuiltinMatrixParamCount;

bool IsBuiltinName(int32_t nameID, uint32_t bits)
{
    return nameID != -1 && (uint32_t(nameID) & kBuiltinMask) == bits;
}

// A shadow map's depth compare mode (the render texture's): comparison (how the engine samples
// its maps) or none (the raw depth).
constexpr int32_t kDepthCompareLessEqual = 0;
constexpr int32_t kDepthCompareNone = 1;

// The float count of one element of an array command; 0 for the other commands.
size_t ArrayElementFloats(uint32_t opcode)
{
    switch (opcode)
    {
        case kRenderCommandSetGlobalFloatArrayProperty: return 1;
        case kRenderCommandSetGlobalVectorArrayProperty: return 4;
        case kRenderCommandSetGlobalMatrixArrayProperty: return 16;
        default: return 0;
    }
}

// An array command's values into the sheet (float, vector or matrix arrays).
void SetArrayInSheet(uint32_t opcode, const uint8_t* parameters, ShaderPropertySheet& sheet)
{
    GlobalArrayHeader header;
    std::memcpy(&header, parameters, sizeof(header));
    FastPropertyName name;
    name.index = header.nameID;
    const size_t floats = ArrayElementFloats(opcode);
    const ShaderPropertySheet::PropertyType type = floats == 1   ? ShaderPropertySheet::kFloatType
                                                   : floats == 4 ? ShaderPropertySheet::kVectorType
                                                                 : ShaderPropertySheet::kMatrixType;
    sheet.SetArrayProperty(name, type, parameters + sizeof(header), floats * sizeof(float), size_t(header.count));
}

// Commands whose parameters hold pointers start them on an 8-byte boundary.
bool HasPointerParameters(uint32_t opcode)
{
    return opcode <= 7 || opcode == 9 || opcode == 14 || opcode == 19 || opcode == 20;
}

// Parameter sizes of the commands this engine records; 0 for the others.
size_t ParameterSize(uint32_t opcode)
{
    switch (opcode)
    {
        case kRenderCommandDrawMesh: return sizeof(DrawMeshCommand);
        case kRenderCommandDrawRenderer: return sizeof(DrawRendererCommand);
        case kRenderCommandDrawProceduralIndirect: return sizeof(DrawProceduralIndirectCommand);
        case kRenderCommandDrawMeshWithInstancing: return sizeof(DrawMeshInstancedCommand);
        case kRenderCommandSetRenderTarget: return sizeof(SetRenderTargetCommand);
        case kRenderCommandBlit: return sizeof(BlitCommand);
        case kRenderCommandClearTarget: return sizeof(ClearTargetCommand);
        case kRenderCommandAcquireTemporaryTexture: return sizeof(AcquireTemporaryCommand);
        case kRenderCommandReleaseTemporaryTexture: return sizeof(ReleaseTemporaryCommand);
        case kRenderCommandDrawProcedural: return sizeof(DrawProceduralCommand);
        case kRenderCommandSetRenderTargetMultiple: return sizeof(SetRenderTargetMultipleCommand);
        case kRenderCommandSetGlobalFloatProperty: return sizeof(GlobalFloatCommand);
        case kRenderCommandSetGlobalVectorProperty: return sizeof(GlobalVectorCommand);
        case kRenderCommandSetGlobalMatrixProperty: return sizeof(GlobalMatrixCommand);
        case kRenderCommandSetGlobalTexture: return sizeof(GlobalTextureCommand);
        case kRenderCommandSetGlobalBufferProperty: return sizeof(GlobalBufferCommand);
        case kRenderCommandSetGlobalFloatArrayProperty:
        case kRenderCommandSetGlobalVectorArrayProperty:
        case kRenderCommandSetGlobalMatrixArrayProperty: return sizeof(GlobalArrayHeader);
        case kRenderCommandSetShadowMapSampling: return sizeof(ShadowMapSamplingCommand);
        case kRenderCommandPluginEvent: return sizeof(PluginEventCommand);
        default: return 0;
    }
}

size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Logs each distinct text once per process.
void LogOnce(const std::string& text, bool warning)
{
    static std::set<std::string> s_Told;
    if (!s_Told.insert(text).second)
        return;
    if (warning)
        LogWarningMessage(text.c_str());
    else
        LogErrorMessage(text.c_str());
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

template<class T>
T* ResolveObject(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(Object::IDToPointer(instanceID)) : nullptr;
}

// The command walk: calls visit(opcode, parameters) for each command until the end of the
// stream or an invalid opcode (reported once).
template<class Visit>
void Walk(dynamic_array<uint8_t>& stream, const char* bufferName, Visit visit)
{
    size_t at = 0;
    uint32_t previous = kRenderCommandCount;
    while (at + sizeof(uint32_t) <= stream.size())
    {
        uint32_t opcode;
        std::memcpy(&opcode, stream.data() + at, sizeof(opcode));
        at += sizeof(opcode);
        const size_t size = ParameterSize(opcode);
        if (opcode >= kRenderCommandCount || size == 0)
        {
            if (opcode >= kRenderCommandCount)
                LogOnce(Printf("Unknown RenderingCommandBuffer command: %u (previous command: %u) in %s", opcode,
                               previous, bufferName),
                        false);
            else
                LogOnce(Printf("RenderingCommandBuffer: command %u is not supported (in %s)", opcode, bufferName),
                        false);
            return;
        }
        if (HasPointerParameters(opcode))
            at = AlignUp(at, 8);
        if (at + size > stream.size())
            return;
        // An array command's elements follow its header.
        size_t total = size;
        if (const size_t floats = ArrayElementFloats(opcode); floats != 0)
        {
            GlobalArrayHeader header;
            std::memcpy(&header, stream.data() + at, sizeof(header));
            if (header.count < 0 || at + size + size_t(header.count) * floats * sizeof(float) > stream.size())
                return;
            total += size_t(header.count) * floats * sizeof(float);
        }
        visit(opcode, stream.data() + at);
        at = AlignUp(at + total, 4);
        previous = opcode;
    }
}

// The device's active targets, bound again after a buffer that changed them.
struct SavedTargets
{
    int32_t count = 0;
    RenderSurfaceBase* colors[8] = {};
    RenderTexture* textures[8] = {};
    RenderSurfaceBase* depth = nullptr;

    void Save(GfxDevice& device)
    {
        count = std::min(device.GetActiveRenderTargetCount(), 8);
        for (int32_t i = 0; i < count; ++i)
        {
            colors[i] = device.GetActiveRenderColorSurface(i);
            textures[i] = RenderTexture::GetActive(i);
        }
        depth = device.GetActiveRenderDepthSurface();
    }
    void Restore() const
    {
        if (count > 0)
            RenderTexture::SetActiveSurfaces(count, colors, depth, textures, 0, -1, 0, 0);
    }
};

uint32_t ChannelsOf(const Velmar::SubProgram* program)
{
    if (program == nullptr)
        return 0;
    if (program->sourceMap != 0)
        return program->sourceMap;
    uint32_t channels = 0;
    for (int c = 0; c < 8; ++c)
        if (program->channelSlots[c] >= 0)
            channels |= 1u << c;
    return channels;
}

void DrawSubMesh(GfxDevice& device, Mesh& mesh, int32_t subMesh, uint32_t channels, uint32_t instances = 1)
{
    MeshBuffers buffers;
    mesh.GetMeshBuffers(buffers, channels, nullptr, false);
    if (buffers.indexBuffer == nullptr || mesh.GetSubMeshCount() == 0)
        return;
    const int32_t index = std::min(subMesh, mesh.GetSubMeshCount() - 1);
    const SubMeshDrawParameters p = mesh.GetSubMeshDrawParameters(index, false);
    if (p.indexCount == 0)
        return;
    const DrawBuffersRange range = {p.topology, p.firstByte, p.indexCount, 0, p.firstVertex, p.vertexCount, instances};
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration);
}

// Applies the named pass of the material's active sub-shader (every pass for a negative one)
// and calls draw(program) for each pass that applied; a pass beyond the sub-shader's passes logs
// once (naming the command) and draws nothing.
template<class Draw>
void ForEachPass(Material& material, GlobalShaderState& state, int32_t pass, const char* commandName, Draw draw)
{
    Shader* shader = material.GetShader();
    Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return;
    Velmar::SubShader& subShader = runtime->GetActiveSubShader();
    const int32_t count = int32_t(subShader.passes.size());
    if (pass >= count)
    {
        LogOnce(Printf("RenderingCommandBuffer: invalid pass index %i in %s", int(pass), commandName), false);
        return;
    }
    const int32_t first = pass < 0 ? 0 : pass;
    const int32_t last = pass < 0 ? count - 1 : pass;
    for (int32_t p = first; p <= last; ++p)
        if (const Velmar::SubProgram* applied = material.ApplyPass(*subShader.passes[size_t(p)], state, shader))
            draw(applied);
}

// The instancing keyword joins the pass context's for one command (pass application adds the
// material's own keywords itself).
struct ScopedInstancingKeyword
{
    ScopedInstancingKeyword(GlobalShaderState& state, int32_t keyword) : m_State(state), m_Saved(state.keywords)
    {
        state.keywords.Enable(keyword);
    }
    ~ScopedInstancingKeyword() { m_State.keywords = m_Saved; }
    GlobalShaderState& m_State;
    ShaderKeywordSet m_Saved;
};

int32_t InstancingKeyword()
{
    static const int32_t s_Keyword = ShaderKeywordMap::Create("INSTANCING_ON");
    return s_Keyword;
}

// The culling results of the camera rendering now.
CullResults* s_CurrentCullResults = nullptr;

std::unordered_map<const Camera*, RenderingCommandBufferEvents*>& CameraEvents()
{
    static std::unordered_map<const Camera*, RenderingCommandBufferEvents*> s_Events;
    return s_Events;
}

// By instance identifier rather than in the light's shared record: the record is copied whenever a
// job holds it while the light changes, and the buffers must stay the ones scripts attached.
std::unordered_map<int32_t, RenderingCommandBufferEvents*>& LightEvents()
{
    static std::unordered_map<int32_t, RenderingCommandBufferEvents*> s_Events;
    return s_Events;
}
} // namespace

// ==== The buffer =================================================================================

RenderingCommandBuffer* RenderingCommandBuffer::Create(const char* name)
{
    auto* buffer =
        new (LabeledNew(sizeof(RenderingCommandBuffer), kMemRenderer, 16, __FILE__, __LINE__)) RenderingCommandBuffer();
    buffer->m_Name = name != nullptr ? name : "";
    return buffer;
}

RenderingCommandBuffer* RenderingCommandBuffer::CreateCopy(const RenderingCommandBuffer& source)
{
    RenderingCommandBuffer* copy = Create(source.GetName());
    copy->m_Stream = source.m_Stream;
    copy->m_NodeCommandCount = source.m_NodeCommandCount;
    for (const ShaderPropertySheet* sheet : source.m_Sheets)
        copy->m_Sheets.push_back(new ShaderPropertySheet(kMemShader, *sheet));
    return copy;
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
    delete m_OwnQueue;
}

void RenderingCommandBuffer::Clear()
{
    Reset();
    m_Stream.clear();
    m_NodeCommandCount = 0;
    for (ShaderPropertySheet* sheet : m_Sheets)
        delete sheet;
    m_Sheets.clear();
}

template<class T>
void RenderingCommandBuffer::Append(uint32_t opcode, const T& parameters)
{
    size_t at = AlignUp(m_Stream.size(), 4);
    const size_t opcodeAt = at;
    at += sizeof(opcode);
    if (HasPointerParameters(opcode))
        at = AlignUp(at, 8);
    m_Stream.resize_initialized(AlignUp(at + sizeof(T), 4), 0);
    std::memcpy(m_Stream.data() + opcodeAt, &opcode, sizeof(opcode));
    std::memcpy(m_Stream.data() + at, &parameters, sizeof(T));
}

void RenderingCommandBuffer::AppendOpcode(uint32_t opcode)
{
    const size_t at = AlignUp(m_Stream.size(), 4);
    m_Stream.resize_initialized(at + sizeof(opcode), 0);
    std::memcpy(m_Stream.data() + at, &opcode, sizeof(opcode));
}

void RenderingCommandBuffer::DrawMesh(int32_t meshID, const Matrix4x4f& matrix, int32_t materialID, int32_t subMesh,
                                      int32_t pass)
{
    DrawMeshCommand c = {};
    c.matrix = matrix;
    c.meshID = meshID;
    c.materialID = materialID;
    c.subMesh = uint16_t(std::max(subMesh, 0));
    c.pass = int16_t(pass);
    Append(kRenderCommandDrawMesh, c);
}

void RenderingCommandBuffer::DrawRenderer(int32_t rendererID, int32_t materialID, int32_t subMesh, int32_t pass)
{
    DrawRendererCommand c = {};
    c.rendererID = rendererID;
    c.materialID = materialID;
    c.subMesh = uint16_t(std::clamp(subMesh, 0, 0xFFFE));
    c.pass = pass < 0 ? uint16_t(0xFFFF) : uint16_t(std::min(pass, 0xFFFE));
    c.node = -1;
    Append(kRenderCommandDrawRenderer, c);
    ++m_NodeCommandCount;
}

void RenderingCommandBuffer::DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int32_t pass,
                                                    int32_t topology, uint32_t argumentsBuffer,
                                                    uint32_t argumentsOffset)
{
    DrawProceduralIndirectCommand c = {};
    c.matrix = matrix;
    c.materialID = materialID;
    c.pass = pass;
    c.topology = topology;
    c.arguments = argumentsBuffer;
    c.argumentsOffset = argumentsOffset;
    c.sheet = -1;
    Append(kRenderCommandDrawProceduralIndirect, c);
}

bool RenderingCommandBuffer::DrawMeshInstanced(int32_t meshID, int32_t subMesh, int32_t materialID, int32_t pass,
                                               const Matrix4x4f* matrices, int32_t count)
{
    // A shader's per-instance arrays hold at most 1023 matrices.
    if (count < 1 || count > 1023 || matrices == nullptr)
    {
        LogErrorMessage(
            Printf("CommandBuffer: DrawMeshInstanced takes 1 to 1023 instances, not %d (in %s)", int(count), GetName())
                .c_str());
        return false;
    }
    auto* sheet = new ShaderPropertySheet(kMemShader);
    sheet->SetArrayProperty(kSLPropQuellinObjectToWorldArray, ShaderPropertySheet::kMatrixType, matrices->GetPtr(),
                            sizeof(Matrix4x4f), size_t(count));
    dynamic_array<Matrix4x4f> inverses(kMemTempAlloc);
    inverses.resize_uninitialized(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        Matrix4x4f::Invert_Full(matrices[i], inverses[size_t(i)]);
    sheet->SetArrayProperty(kSLPropQuellinWorldToObjectArray, ShaderPropertySheet::kMatrixType, inverses.data(),
                            sizeof(Matrix4x4f), size_t(count));
    m_Sheets.push_back(sheet);
    DrawMeshInstancedCommand c = {};
    c.meshID = meshID;
    c.materialID = materialID;
    c.subMesh = uint16_t(std::clamp(subMesh, 0, 0xFFFF));
    c.pass = int16_t(std::max(pass, -1));
    c.sheet = int32_t(m_Sheets.size() - 1);
    c.instances = count;
    Append(kRenderCommandDrawMeshWithInstancing, c);
    return true;
}

void RenderingCommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target, int32_t mipLevel, int32_t cubeFace,
                                             int32_t depthSlice)
{
    SetRenderTargetCommand c = {};
    c.target = target;
    c.mipLevel = mipLevel;
    c.cubeFace = cubeFace;
    c.depthSlice = depthSlice;
    Append(kRenderCommandSetRenderTarget, c);
}

void RenderingCommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                                  int32_t materialID, int32_t pass)
{
    BlitCommand c = {};
    c.source = source;
    c.destination = destination;
    c.materialID = materialID;
    c.pass = int16_t(pass);
    Append(kRenderCommandBlit, c);
}

void RenderingCommandBuffer::ClearTarget(uint32_t flags, const Vector4f& color, float depth, uint32_t stencil)
{
    ClearTargetCommand c = {{color.x, color.y, color.z, color.w}, flags, depth, stencil};
    Append(kRenderCommandClearTarget, c);
}

void RenderingCommandBuffer::AcquireTemporaryTexture(FastPropertyName name, int32_t width, int32_t height,
                                                     int32_t colorFormat, int32_t depthBits, int32_t filterMode,
                                                     int32_t readWrite, int32_t antiAliasing)
{
    AcquireTemporaryCommand c = {name.index, width,      height,    colorFormat,
                                 depthBits,  filterMode, readWrite, antiAliasing};
    Append(kRenderCommandAcquireTemporaryTexture, c);
}

void RenderingCommandBuffer::ReleaseTemporaryTexture(FastPropertyName name)
{
    Append(kRenderCommandReleaseTemporaryTexture, ReleaseTemporaryCommand{name.index});
}

void RenderingCommandBuffer::SetGlobalFloat(FastPropertyName name, float value)
{
    Append(kRenderCommandSetGlobalFloatProperty, GlobalFloatCommand{name.index, value});
}

void RenderingCommandBuffer::SetGlobalVector(FastPropertyName name, const Vector4f& value)
{
    Append(kRenderCommandSetGlobalVectorProperty,
           GlobalVectorCommand{name.index, {value.x, value.y, value.z, value.w}});
}

void RenderingCommandBuffer::SetGlobalMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    GlobalMatrixCommand c = {};
    c.nameID = name.index;
    std::memcpy(c.value, value.GetPtr(), sizeof(c.value));
    Append(kRenderCommandSetGlobalMatrixProperty, c);
}

void RenderingCommandBuffer::SetGlobalTexture(FastPropertyName name, const RenderTargetIdentifier& texture)
{
    GlobalTextureCommand c = {};
    c.nameID = name.index;
    c.texture = texture;
    Append(kRenderCommandSetGlobalTexture, c);
}

bool RenderingCommandBuffer::DrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int32_t pass,
                                            int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    if (vertexCount < 0 || instanceCount < 0)
    {
        LogErrorMessage(Printf("CommandBuffer: DrawProcedural with a negative count (%d vertices, %d instances) in %s",
                               int(vertexCount), int(instanceCount), GetName())
                            .c_str());
        return false;
    }
    DrawProceduralCommand c = {};
    c.matrix = matrix;
    c.materialID = materialID;
    c.pass = pass;
    c.topology = topology;
    c.vertexCount = vertexCount;
    c.instanceCount = instanceCount;
    c.sheet = -1;
    Append(kRenderCommandDrawProcedural, c);
    return true;
}

void RenderingCommandBuffer::SetGlobalBuffer(FastPropertyName name, uint32_t bufferHandle)
{
    Append(kRenderCommandSetGlobalBufferProperty, GlobalBufferCommand{name.index, bufferHandle});
}

void RenderingCommandBuffer::AppendArray(uint32_t opcode, FastPropertyName name, const float* values, int32_t count,
                                         size_t elementFloats)
{
    if (count < 0)
        return;
    const size_t bytes = size_t(count) * elementFloats * sizeof(float);
    const size_t opcodeAt = AlignUp(m_Stream.size(), 4);
    const size_t at = opcodeAt + sizeof(opcode);
    m_Stream.resize_initialized(AlignUp(at + sizeof(GlobalArrayHeader) + bytes, 4), 0);
    const GlobalArrayHeader header = {name.index, count};
    std::memcpy(m_Stream.data() + opcodeAt, &opcode, sizeof(opcode));
    std::memcpy(m_Stream.data() + at, &header, sizeof(header));
    if (bytes != 0 && values != nullptr)
        std::memcpy(m_Stream.data() + at + sizeof(header), values, bytes);
}

void RenderingCommandBuffer::SetGlobalFloatArray(FastPropertyName name, const float* values, int32_t count)
{
    AppendArray(kRenderCommandSetGlobalFloatArrayProperty, name, values, count, 1);
}

void RenderingCommandBuffer::SetGlobalVectorArray(FastPropertyName name, const Vector4f* values, int32_t count)
{
    AppendArray(kRenderCommandSetGlobalVectorArrayProperty, name, values != nullptr ? &values->x : nullptr, count, 4);
}

void RenderingCommandBuffer::SetGlobalMatrixArray(FastPropertyName name, const Matrix4x4f* values, int32_t count)
{
    AppendArray(kRenderCommandSetGlobalMatrixArrayProperty, name, values != nullptr ? values->GetPtr() : nullptr, count,
                16);
}

bool RenderingCommandBuffer::SetRenderTargetMultiple(const RenderTargetIdentifier* colors, int32_t count,
                                                     const RenderTargetIdentifier& depth, int32_t mipLevel,
                                                     int32_t cubeFace, int32_t depthSlice)
{
    // The execute phase binds 1 to 8 colour targets: a stream never holds another count.
    if (count < 1 || count > 8 || colors == nullptr)
    {
        LogErrorMessage(
            Printf("CommandBuffer: SetRenderTarget takes 1 to 8 colour targets, not %d (in %s)", int(count), GetName())
                .c_str());
        return false;
    }
    SetRenderTargetMultipleCommand c = {};
    c.count = count;
    for (int32_t i = 0; i < count; ++i)
        c.colors[i] = colors[i];
    c.depth = depth;
    c.mipLevel = mipLevel;
    c.cubeFace = cubeFace;
    c.depthSlice = depthSlice;
    Append(kRenderCommandSetRenderTargetMultiple, c);
    return true;
}

void RenderingCommandBuffer::SetShadowMapSampling(const RenderTargetIdentifier& shadowMap, int32_t mode)
{
    ShadowMapSamplingCommand c = {};
    c.target = shadowMap;
    c.mode = mode;
    Append(kRenderCommandSetShadowMapSampling, c);
}

void RenderingCommandBuffer::IssuePluginEvent(GfxPluginRenderingEvent* callback, int32_t eventID)
{
    PluginEventCommand c = {};
    c.callback = callback;
    c.eventID = eventID;
    Append(kRenderCommandPluginEvent, c);
}

void RenderingCommandBuffer::ExecuteStateCommands(GlobalShaderState& state, RenderTexture* shadowMap)
{
    if (m_Stream.empty())
        return;
    // Targets of the active kind are the shadow map while this pass runs.
    const auto resolve = [&](const RenderTargetIdentifier& id, RenderTexture* explicitTexture, const char* name) {
        RenderTexture* out = nullptr;
        if (id.type == 1)
            return;
        Resolve(id, explicitTexture, name, out);
    };
    Walk(m_Stream, GetName(), [&](uint32_t opcode, uint8_t* parameters) {
        FastPropertyName name;
        switch (opcode)
        {
            case kRenderCommandSetRenderTarget:
            {
                const auto& c = *reinterpret_cast<SetRenderTargetCommand*>(parameters);
                resolve(c.target, c.explicitTexture, "SetRenderTarget");
                break;
            }
            case kRenderCommandSetRenderTargetMultiple:
            {
                const auto& c = *reinterpret_cast<SetRenderTargetMultipleCommand*>(parameters);
                for (int32_t i = 0; i < std::clamp(c.count, 1, 8); ++i)
                    resolve(c.colors[i], c.explicitColors[i], "SetRenderTarget color buffer");
                resolve(c.depth, c.explicitDepth, "SetRenderTarget depth buffer");
                break;
            }
            case kRenderCommandAcquireTemporaryTexture:
            {
                const auto& c = *reinterpret_cast<AcquireTemporaryCommand*>(parameters);
                RenderTexture* texture = nullptr;
                if (Resolve(RenderTargetIdentifier{0, c.nameID, 0}, nullptr, "Temporary Render Target", texture))
                {
                    ShaderTextureInfo info;
                    texture->GetShaderTextureInfo(info);
                    name.index = c.nameID;
                    state.properties.SetTexture(name, &info);
                }
                break;
            }
            case kRenderCommandSetGlobalFloatProperty:
            {
                const auto& c = *reinterpret_cast<GlobalFloatCommand*>(parameters);
                name.index = c.nameID;
                state.properties.SetFloat(name, 0, c.value);
                break;
            }
            case kRenderCommandSetGlobalVectorProperty:
            {
                const auto& c = *reinterpret_cast<GlobalVectorCommand*>(parameters);
                name.index = c.nameID;
                state.properties.SetVector(name, Vector4f(c.value[0], c.value[1], c.value[2], c.value[3]), 0);
                break;
            }
            case kRenderCommandSetGlobalMatrixProperty:
            {
                const auto& c = *reinterpret_cast<GlobalMatrixCommand*>(parameters);
                name.index = c.nameID;
                Matrix4x4f m;
                std::memcpy(m.GetPtr(), c.value, sizeof(c.value));
                state.properties.SetMatrix(name, m, 0);
                break;
            }
            case kRenderCommandSetGlobalBufferProperty:
            {
                const auto& c = *reinterpret_cast<GlobalBufferCommand*>(parameters);
                name.index = c.nameID;
                state.properties.SetBuffer(name, c.buffer, 0);
                break;
            }
            case kRenderCommandSetGlobalFloatArrayProperty:
            case kRenderCommandSetGlobalVectorArrayProperty:
            case kRenderCommandSetGlobalMatrixArrayProperty:
                SetArrayInSheet(opcode, parameters, state.properties);
                break;
            case kRenderCommandSetGlobalTexture:
            {
                const auto& c = *reinterpret_cast<GlobalTextureCommand*>(parameters);
                RenderTexture* texture = nullptr;
                if (c.texture.type == -1)
                    texture = c.explicitTexture;
                else if (c.texture.type == 1)
                    texture = shadowMap;
                else if (!Resolve(c.texture, c.explicitTexture, "SetGlobalTexture", texture))
                    break;
                name.index = c.nameID;
                if (texture == nullptr)
                {
                    state.properties.SetTexture(name, nullptr);
                    break;
                }
                ShaderTextureInfo info;
                texture->GetShaderTextureInfo(info);
                state.properties.SetTexture(name, &info);
                break;
            }
            default: break; // draws, blits, clears, releases, sampling and plug-in events
        }
    });
}

RenderTexture* RenderingCommandBuffer::FindTemporary(int32_t nameID) const
{
    for (const Temporary& t : m_Temporaries)
        if (t.nameID == nameID)
            return t.texture;
    return nullptr;
}

bool RenderingCommandBuffer::Resolve(const RenderTargetIdentifier& id, RenderTexture* explicitTexture,
                                     const char* commandName, RenderTexture*& out)
{
    out = nullptr;
    if (id.type == 1)
    {
        out = RenderTexture::GetActive(0);
        return true;
    }
    if (id.type >= 2 && id.type <= 15)
    {
        out = m_BuiltinTargets[id.type];
        if (out != nullptr || id.type == 2)
            return true;
        LogOnce(Printf("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", id.type,
                       GetName(), commandName),
                false);
        return false;
    }
    if (id.nameID == -1)
    {
        out = explicitTexture;
        return true;
    }
    out = FindTemporary(id.nameID);
    if (out != nullptr)
        return true;
    LogOnce(Printf("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                   FastPropertyName::GetName(id.nameID), GetName(), commandName),
            false);
    return false;
}

void RenderingCommandBuffer::Prepare(Camera* camera, RenderNodeQueue* queue)
{
    if (m_Stream.empty())
        return;
    for (RenderTexture*& target : m_BuiltinTargets)
        target = nullptr;
    if (camera != nullptr)
        m_BuiltinTargets[2] = ResolveObject<RenderTexture>(camera->GetCurrentTargetTexture());

    // The renderer draws take consecutive slots, cleared, after the queue's nodes (uncounted by the
    // camera's own walks over its nodes).
    uint32_t nextNode = 0;
    PageAllocatorCursor* cursor = nullptr;
    alignas(PageAllocatorCursor) unsigned char cursorStorage[sizeof(PageAllocatorCursor)];
    if (m_NodeCommandCount != 0)
    {
        if (queue == nullptr)
        {
            if (m_OwnQueue == nullptr)
                m_OwnQueue = new RenderNodeQueue(kMemRenderer);
            queue = m_OwnQueue;
        }
        nextNode = queue->ReserveCommandNodes(m_NodeCommandCount);
        cursor = new (cursorStorage) PageAllocatorCursor(queue->GetPageAllocator());
    }
    m_PreparedQueue = queue;

    static const FastPropertyName kMainTex("_MainTex");
    Walk(m_Stream, GetName(), [&](uint32_t opcode, uint8_t* parameters) {
        switch (opcode)
        {
            case kRenderCommandDrawRenderer:
            {
                auto& c = *reinterpret_cast<DrawRendererCommand*>(parameters);
                const uint32_t slot = nextNode++;
                c.node = -1;
                c.material = ResolveObject<Material>(c.materialID);
                c.shader = c.material != nullptr ? c.material->GetShader() : nullptr;
                Renderer* renderer = ResolveObject<Renderer>(c.rendererID);
                if (renderer == nullptr || c.material == nullptr || cursor == nullptr)
                    break;
                RenderNodeRequest request = {renderer, 0.0f, slot, cursor};
                const int32_t added = renderer->AddAsRenderNode(*queue, request);
                if (added >= 0)
                    c.node = added;
                else
                {
                    // Nothing was added: the slot must not clean up or release anything.
                    RenderNode& node = queue->GetNode(slot);
                    node.cleanup = nullptr;
                    node.materials = nullptr;
                    node.materialCount = 0;
                    node.rendererData.m_CustomProperties = nullptr;
                }
                break;
            }
            case kRenderCommandDrawProceduralIndirect:
            {
                auto& c = *reinterpret_cast<DrawProceduralIndirectCommand*>(parameters);
                c.material = ResolveObject<Material>(c.materialID);
                break;
            }
            case kRenderCommandDrawMeshWithInstancing:
            {
                auto& c = *reinterpret_cast<DrawMeshInstancedCommand*>(parameters);
                c.mesh = ResolveObject<Mesh>(c.meshID);
                c.material = ResolveObject<Material>(c.materialID);
                if (c.mesh == nullptr || c.material == nullptr)
                    c.mesh = nullptr, c.material = nullptr;
                break;
            }
            case kRenderCommandDrawMesh:
            {
                auto& c = *reinterpret_cast<DrawMeshCommand*>(parameters);
                c.mesh = ResolveObject<Mesh>(c.meshID);
                c.material = ResolveObject<Material>(c.materialID);
                if (c.mesh == nullptr || c.material == nullptr)
                    c.mesh = nullptr, c.material = nullptr;
                break;
            }
            case kRenderCommandSetRenderTarget:
            {
                auto& c = *reinterpret_cast<SetRenderTargetCommand*>(parameters);
                c.explicitTexture = ResolveObject<RenderTexture>(c.target.textureID);
                break;
            }
            case kRenderCommandBlit:
            {
                auto& c = *reinterpret_cast<BlitCommand*>(parameters);
                c.sourceTexture = nullptr;
                if (c.source.type != 1)
                    Resolve(c.source, ResolveObject<RenderTexture>(c.source.textureID), "Blit source", c.sourceTexture);
                c.material = ResolveObject<Material>(c.materialID);
                c.flags = kBlitSetRenderTarget;
                if (c.sourceTexture != nullptr && c.material != nullptr && c.material->HasProperty(kMainTex))
                    c.flags |= kBlitSetMainTexture;
                c.destinationTexture = ResolveObject<RenderTexture>(c.destination.textureID);
                break;
            }
            case kRenderCommandAcquireTemporaryTexture:
            {
                const auto& c = *reinterpret_cast<AcquireTemporaryCommand*>(parameters);
                RenderTexture* texture = GetRenderTextureTempManager().GetTemporary(
                    c.width, c.height, DepthFormatFromBits(c.depthBits), c.colorFormat, 0, c.readWrite, 0,
                    std::max(c.antiAliasing, 1));
                if (texture != nullptr)
                {
                    texture->SetFilterMode(c.filterMode);
                    m_Temporaries.push_back({c.nameID, texture});
                }
                break;
            }
            case kRenderCommandSetGlobalTexture:
            {
                auto& c = *reinterpret_cast<GlobalTextureCommand*>(parameters);
                c.explicitTexture = ResolveObject<RenderTexture>(c.texture.textureID);
                break;
            }
            case kRenderCommandDrawProcedural:
            {
                auto& c = *reinterpret_cast<DrawProceduralCommand*>(parameters);
                c.material = ResolveObject<Material>(c.materialID);
                break;
            }
            case kRenderCommandSetRenderTargetMultiple:
            {
                auto& c = *reinterpret_cast<SetRenderTargetMultipleCommand*>(parameters);
                for (int32_t i = 0; i < 8; ++i)
                    c.explicitColors[i] = ResolveObject<RenderTexture>(c.colors[i].textureID);
                c.explicitDepth = ResolveObject<RenderTexture>(c.depth.textureID);
                break;
            }
            case kRenderCommandSetShadowMapSampling:
            {
                auto& c = *reinterpret_cast<ShadowMapSamplingCommand*>(parameters);
                c.explicitTexture = ResolveObject<RenderTexture>(c.target.textureID);
                break;
            }
            default: break;
        }
    });
    if (cursor != nullptr)
        cursor->~PageAllocatorCursor();
}

void RenderingCommandBuffer::Execute(GlobalShaderState& state)
{
    if (m_Stream.empty() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices savedMatrices(device);
    SavedTargets savedTargets;
    savedTargets.Save(device);
    bool targetsChanged = false;
    // The shadow map whose sampling a command switched, and its filtering before.
    RenderTexture* shadowMap = nullptr;
    int32_t shadowMapFilter = 0;

    Walk(m_Stream, GetName(), [&](uint32_t opcode, uint8_t* parameters) {
        switch (opcode)
        {
            case kRenderCommandDrawRenderer:
            {
                const auto& c = *reinterpret_cast<DrawRendererCommand*>(parameters);
                if (c.node < 0 || c.material == nullptr || m_PreparedQueue == nullptr ||
                    uint32_t(c.node) >= m_PreparedQueue->GetUsedNodeCount())
                    break;
                const RenderNode& node = m_PreparedQueue->GetNode(uint32_t(c.node));
                if (node.drawOne == nullptr)
                    break;
                device.SetWorldMatrix(node.rendererData.m_WorldMatrix);
                // A statically batched renderer's sub-meshes live at its batch's range.
                int32_t subMesh = c.subMesh;
                const RendererData& data = node.rendererData;
                if (data.m_StaticBatchSubMeshCount != 0)
                    subMesh = data.m_StaticBatchFirstSubMesh +
                              std::min<int32_t>(subMesh, int32_t(data.m_StaticBatchSubMeshCount) - 1);
                const int32_t pass = c.pass == 0xFFFF ? -1 : int32_t(c.pass);
                ForEachPass(*c.material, state, pass, "DrawRenderer", [&](const Velmar::SubProgram* applied) {
                    NodeDrawState drawState = {ChannelsOf(applied)};
                    node.drawOne(*m_PreparedQueue, uint32_t(c.node), &drawState, subMesh);
                });
                break;
            }
            case kRenderCommandDrawProceduralIndirect:
            {
                const auto& c = *reinterpret_cast<DrawProceduralIndirectCommand*>(parameters);
                if (c.material == nullptr)
                    break;
                device.SetWorldMatrix(c.matrix);
                ForEachPass(*c.material, state, c.pass, "DrawProceduralIndirect", [&](const Velmar::SubProgram*) {
                    if (c.sheet >= 0 && size_t(c.sheet) < m_Sheets.size())
                        device.SetShaderPropertiesCopied(*m_Sheets[size_t(c.sheet)]);
                    device.DrawNullGeometryIndirect(c.topology, c.arguments, c.argumentsOffset);
                });
                break;
            }
            case kRenderCommandDrawMeshWithInstancing:
            {
                const auto& c = *reinterpret_cast<DrawMeshInstancedCommand*>(parameters);
                if (c.mesh == nullptr || c.material == nullptr || c.sheet < 0 || size_t(c.sheet) >= m_Sheets.size())
                    break;
                ScopedInstancingKeyword keywords(state, InstancingKeyword());
                const ShaderPropertySheet& sheet = *m_Sheets[size_t(c.sheet)];
                ForEachPass(*c.material, state, c.pass, "DrawMesh", [&](const Velmar::SubProgram* applied) {
                    device.SetShaderPropertiesCopied(sheet);
                    DrawSubMesh(device, *c.mesh, c.subMesh, ChannelsOf(applied), uint32_t(c.instances));
                });
                break;
            }
            case kRenderCommandDrawMesh:
            {
                const auto& c = *reinterpret_cast<DrawMeshCommand*>(parameters);
                if (c.mesh == nullptr || c.material == nullptr)
                    break;
                Shader* shader = c.material->GetShader();
                Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
                if (runtime == nullptr || runtime->subShaders.empty())
                    break;
                Velmar::SubShader& subShader = runtime->GetActiveSubShader();
                const int32_t count = int32_t(subShader.passes.size());
                if (c.pass >= count)
                {
                    LogOnce(Printf("RenderingCommandBuffer: invalid pass index %i in DrawMesh", int(c.pass)), false);
                    break;
                }
                device.SetWorldMatrix(c.matrix);
                const int32_t first = c.pass < 0 ? 0 : c.pass;
                const int32_t last = c.pass < 0 ? count - 1 : c.pass;
                for (int32_t pass = first; pass <= last; ++pass)
                    if (const Velmar::SubProgram* applied =
                            c.material->ApplyPass(*subShader.passes[size_t(pass)], state, shader))
                        DrawSubMesh(device, *c.mesh, c.subMesh, ChannelsOf(applied));
                break;
            }
            case kRenderCommandDrawProcedural:
            {
                const auto& c = *reinterpret_cast<DrawProceduralCommand*>(parameters);
                if (c.material == nullptr)
                    break;
                Shader* shader = c.material->GetShader();
                Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
                if (runtime == nullptr || runtime->subShaders.empty())
                    break;
                Velmar::SubShader& subShader = runtime->GetActiveSubShader();
                const int32_t count = int32_t(subShader.passes.size());
                if (c.pass >= count)
                {
                    LogOnce(Printf("RenderingCommandBuffer: invalid pass index %i in DrawProcedural", int(c.pass)),
                            false);
                    break;
                }
                device.SetWorldMatrix(c.matrix);
                const int32_t first = c.pass < 0 ? 0 : c.pass;
                const int32_t last = c.pass < 0 ? count - 1 : c.pass;
                for (int32_t pass = first; pass <= last; ++pass)
                    if (c.material->ApplyPass(*subShader.passes[size_t(pass)], state, shader) != nullptr)
                        device.DrawNullGeometry(c.topology, c.vertexCount, c.instanceCount);
                break;
            }
            case kRenderCommandSetRenderTarget:
            {
                const auto& c = *reinterpret_cast<SetRenderTargetCommand*>(parameters);
                RenderTexture* target = nullptr;
                if (!Resolve(c.target, c.explicitTexture, "SetRenderTarget", target))
                    break;
                RenderTexture::SetActive(target, c.mipLevel, c.cubeFace, c.depthSlice, 0);
                targetsChanged = true;
                break;
            }
            case kRenderCommandBlit:
            {
                const auto& c = *reinterpret_cast<BlitCommand*>(parameters);
                RenderTexture* source = c.sourceTexture;
                if (c.source.type == 1)
                    source = RenderTexture::GetActive(0);
                RenderTexture* destination = nullptr;
                if (!Resolve(c.destination, c.destinationTexture, "Blit destination", destination))
                    break;
                if (c.material != nullptr)
                    ImageFilters::BlitMaterial(state, source, destination, c.material, "(Unknown material)",
                                               c.material->GetShader(), c.pass, c.flags, -1, Vector2f(1, 1),
                                               Vector2f(0, 0));
                else
                    Graphics::Blit(state, source, destination);
                targetsChanged = true;
                break;
            }
            case kRenderCommandClearTarget:
            {
                const auto& c = *reinterpret_cast<ClearTargetCommand*>(parameters);
                device.Clear(c.flags, c.color, c.depth, c.stencil);
                break;
            }
            case kRenderCommandAcquireTemporaryTexture:
            {
                const auto& c = *reinterpret_cast<AcquireTemporaryCommand*>(parameters);
                RenderTexture* texture = nullptr;
                if (Resolve(RenderTargetIdentifier{0, c.nameID, 0}, nullptr, "Temporary Render Target", texture))
                {
                    ShaderTextureInfo info;
                    texture->GetShaderTextureInfo(info);
                    FastPropertyName name;
                    name.index = c.nameID;
                    state.properties.SetTexture(name, &info);
                }
                break;
            }
            case kRenderCommandSetGlobalFloatProperty:
            {
                const auto& c = *reinterpret_cast<GlobalFloatCommand*>(parameters);
                FastPropertyName name;
                name.index = c.nameID;
                state.properties.SetFloat(name, 0, c.value);
                break;
            }
            case kRenderCommandSetGlobalVectorProperty:
            {
                const auto& c = *reinterpret_cast<GlobalVectorCommand*>(parameters);
                FastPropertyName name;
                name.index = c.nameID;
                const Vector4f value(c.value[0], c.value[1], c.value[2], c.value[3]);
                // Built-in names (the camera's, the lights') live in the device's own table.
                if (IsBuiltinName(c.nameID, kBuiltinVectorBits))
                {
                    const int32_t index = c.nameID & ~int32_t(kBuiltinMask);
                    if (index >= 0 && index < kBuiltinVectorCount)
                        device.GetBuiltinParamValues().vectors[index] = value;
                }
                else
                    state.properties.SetVector(name, value, 0);
                break;
            }
            case kRenderCommandSetGlobalMatrixProperty:
            {
                const auto& c = *reinterpret_cast<GlobalMatrixCommand*>(parameters);
                FastPropertyName name;
                name.index = c.nameID;
                Matrix4x4f m;
                std::memcpy(m.GetPtr(), c.value, sizeof(c.value));
                if (IsBuiltinName(c.nameID, kBuiltinMatrixBits))
                {
                    const int32_t index = c.nameID & ~int32_t(kBuiltinMask);
                    if (index >= 0 && index < kBuiltinMatrixCount)
                        device.GetBuiltinParamValues().matrices[index] = m;
                }
                else
                    state.properties.SetMatrix(name, m, 0);
                break;
            }
            case kRenderCommandSetGlobalBufferProperty:
            {
                const auto& c = *reinterpret_cast<GlobalBufferCommand*>(parameters);
                FastPropertyName name;
                name.index = c.nameID;
                state.properties.SetBuffer(name, c.buffer, 0);
                break;
            }
            case kRenderCommandSetGlobalFloatArrayProperty:
            case kRenderCommandSetGlobalVectorArrayProperty:
            case kRenderCommandSetGlobalMatrixArrayProperty:
            {
                SetArrayInSheet(opcode, parameters, state.properties);
                break;
            }
            case kRenderCommandSetRenderTargetMultiple:
            {
                const auto& c = *reinterpret_cast<SetRenderTargetMultipleCommand*>(parameters);
                const int32_t count = std::clamp(c.count, 1, 8);
                RenderSurfaceBase* colors[8] = {};
                RenderTexture* textures[8] = {};
                bool resolved = true;
                for (int32_t i = 0; i < count && resolved; ++i)
                {
                    resolved = Resolve(c.colors[i], c.explicitColors[i], "SetRenderTarget color buffer", textures[i]);
                    if (resolved && textures[i] != nullptr)
                        textures[i] = RenderTexture::CreateIfNeeded(textures[i]);
                    colors[i] =
                        textures[i] != nullptr ? textures[i]->GetColorSurface() : device.GetBackBufferColorSurface();
                }
                RenderTexture* depthTexture = nullptr;
                if (resolved)
                    resolved = Resolve(c.depth, c.explicitDepth, "SetRenderTarget depth buffer", depthTexture);
                if (!resolved)
                    break;
                if (depthTexture != nullptr)
                    depthTexture = RenderTexture::CreateIfNeeded(depthTexture);
                RenderSurfaceBase* depth =
                    depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
                RenderTexture::SetActiveSurfaces(count, colors, depth, textures, c.mipLevel, c.cubeFace, c.depthSlice,
                                                 0);
                targetsChanged = true;
                break;
            }
            case kRenderCommandSetShadowMapSampling:
            {
                const auto& c = *reinterpret_cast<ShadowMapSamplingCommand*>(parameters);
                RenderTexture* map = nullptr;
                if (!Resolve(c.target, c.explicitTexture, "Shadowmap", map) || map == nullptr ||
                    map->GetColorFormat() != kRTFormatShadowmap)
                    break;
                if (shadowMap == nullptr)
                    shadowMapFilter = map->GetSettings().m_FilterMode;
                shadowMap = map;
                map->SetDepthCompareMode(c.mode == 1 ? kDepthCompareNone : kDepthCompareLessEqual);
                if (c.mode == 1)
                {
                    map->SetFilterMode(kTexFilterNearest);
                    map->ApplySettings();
                }
                break;
            }
            case kRenderCommandPluginEvent:
            {
                const auto& c = *reinterpret_cast<PluginEventCommand*>(parameters);
                if (c.callback != nullptr)
                    device.IssuePluginEvent(c.callback, c.eventID);
                break;
            }
            case kRenderCommandSetGlobalTexture:
            {
                const auto& c = *reinterpret_cast<GlobalTextureCommand*>(parameters);
                RenderTexture* texture = nullptr;
                if (c.texture.type == -1)
                    texture = c.explicitTexture;
                else if (!Resolve(c.texture, c.explicitTexture, "SetGlobalTexture", texture))
                    break;
                FastPropertyName name;
                name.index = c.nameID;
                if (texture == nullptr)
                {
                    state.properties.SetTexture(name, nullptr);
                    break;
                }
                ShaderTextureInfo info;
                texture->GetShaderTextureInfo(info);
                state.properties.SetTexture(name, &info);
                break;
            }
            default: break;
        }
    });
    if (shadowMap != nullptr)
    {
        shadowMap->SetDepthCompareMode(kDepthCompareLessEqual);
        shadowMap->SetFilterMode(shadowMapFilter);
        shadowMap->ApplySettings();
    }
    if (targetsChanged)
        savedTargets.Restore();
}

void RenderingCommandBuffer::ReleasePreparedNodes()
{
    // Nodes in the camera's queue go with its scene; a queue of our own goes now.
    delete m_OwnQueue;
    m_OwnQueue = nullptr;
    m_PreparedQueue = nullptr;
}

void RenderingCommandBuffer::Reset()
{
    ReleasePreparedNodes();
    for (const Temporary& t : m_Temporaries)
        if (t.texture != nullptr)
            GetRenderTextureTempManager().ReleaseTemporary(t.texture);
    m_Temporaries.clear();
    for (RenderTexture*& target : m_BuiltinTargets)
        target = nullptr;
}

// ==== Events =====================================================================================

RenderingCommandBufferEvents::RenderingCommandBufferEvents(int32_t eventCount)
{
    m_Events.resize(size_t(std::max(eventCount, 0)), dynamic_array<RenderingCommandBuffer*>(kMemRenderer));
}

RenderingCommandBufferEvents::~RenderingCommandBufferEvents()
{
    ClearAll();
}

void RenderingCommandBufferEvents::Add(int32_t event, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr || event < 0 || event >= GetEventCount())
        return;
    buffer->AddRef();
    m_Events[size_t(event)].push_back(buffer);
}

void RenderingCommandBufferEvents::Remove(int32_t event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= GetEventCount())
        return;
    auto& list = m_Events[size_t(event)];
    for (size_t i = list.size(); i-- > 0;)
        if (list[i] == buffer)
        {
            list.erase(list.begin() + i);
            buffer->Release(kMemRenderer);
        }
}

void RenderingCommandBufferEvents::ClearEvent(int32_t event)
{
    if (event < 0 || event >= GetEventCount())
        return;
    auto& list = m_Events[size_t(event)];
    for (RenderingCommandBuffer* buffer : list)
        buffer->Release(kMemRenderer);
    list.clear();
}

void RenderingCommandBufferEvents::ClearAll()
{
    for (int32_t e = 0; e < GetEventCount(); ++e)
        ClearEvent(e);
}

void PrepareRenderEventCommandBuffers(RenderingCommandBufferEvents& events, int32_t event, Camera* camera,
                                      RenderNodeQueue* queue)
{
    if (event < 0 || event >= events.GetEventCount())
        return;
    for (RenderingCommandBuffer* buffer : events.GetBuffers(event))
        buffer->Prepare(camera, queue);
}

namespace
{
// The render-node queue of the camera rendering now, when the event's buffers draw renderers
// (building the camera's scene when nothing asked for it yet); null otherwise.
RenderNodeQueue* CameraNodeQueueFor(RenderingCommandBufferEvents& events, int32_t event)
{
    if (s_CurrentCullResults == nullptr)
        return nullptr;
    uint32_t needed = 0;
    for (RenderingCommandBuffer* buffer : events.GetBuffers(event))
        needed += buffer->GetNodeCommandCount();
    if (needed == 0)
        return nullptr;
    SharedRendererScene& scene = s_CurrentCullResults->GetOrCreateSharedScene();
    RenderNodeQueue& queue = scene.renderNodes;
    // The scene keeps room for these nodes from its build on; should a buffer have gained draws
    // since, the storage grows here, once the jobs reading it are done.
    if (queue.GetNodeStorage().capacity() < size_t(queue.GetUsedNodeCount()) + needed)
    {
        scene.lightLists.Wait();
        s_CurrentCullResults->SyncJobs();
    }
    return &queue;
}
} // namespace

CullResults* BeginCommandBufferNodes(const Camera& camera, CullResults& results)
{
    results.extraRenderNodes = CountCommandBufferNodeCommands(camera);
    if (results.sharedScene != nullptr && results.extraRenderNodes != 0)
    {
        // Built already: make room now, before the render's jobs read the queue.
        results.sharedScene->lightLists.Wait();
        RenderNodeQueue& queue = results.sharedScene->renderNodes;
        queue.GetNodeStorage().reserve(size_t(queue.GetUsedNodeCount()) + results.extraRenderNodes);
    }
    return SetCommandBufferCullResults(&results);
}

CullResults* SetCommandBufferCullResults(CullResults* results)
{
    CullResults* previous = s_CurrentCullResults;
    s_CurrentCullResults = results;
    return previous;
}

uint32_t CountCommandBufferNodeCommands(const Camera& camera)
{
    uint32_t count = 0;
    const auto add = [&](const RenderingCommandBufferEvents& events) {
        for (int32_t e = 0; e < events.GetEventCount(); ++e)
            for (const RenderingCommandBuffer* buffer : events.GetBuffers(e))
                count += buffer->GetNodeCommandCount();
    };
    if (const RenderingCommandBufferEvents* events = FindCameraEvents(camera))
        add(*events);
    for (const auto& entry : LightEvents())
        add(*entry.second);
    return count;
}

void ExecuteRenderEventCommandBuffers(RenderingCommandBufferEvents& events, int32_t event, GlobalShaderState& state)
{
    if (event < 0 || event >= events.GetEventCount())
        return;
    for (RenderingCommandBuffer* buffer : events.GetBuffers(event))
        buffer->Execute(state);
}

void ExecuteLightEventStateCommands(RenderingCommandBufferEvents& events, int32_t event, GlobalShaderState& state,
                                    RenderTexture* shadowMap)
{
    if (event < 0 || event >= events.GetEventCount())
        return;
    bool first = true;
    for (RenderingCommandBuffer* buffer : events.GetBuffers(event))
    {
        buffer->ExecuteStateCommands(state, first ? shadowMap : nullptr);
        first = false;
    }
}

void ResetRenderEventCommandBuffers(RenderingCommandBufferEvents& events)
{
    for (int32_t e = 0; e < events.GetEventCount(); ++e)
        for (RenderingCommandBuffer* buffer : events.GetBuffers(e))
            buffer->Reset();
}

RenderingCommandBufferEvents* FindCameraEvents(const Camera& camera)
{
    auto found = CameraEvents().find(&camera);
    return found != CameraEvents().end() ? found->second : nullptr;
}

RenderingCommandBufferEvents& GetOrCreateCameraEvents(Camera& camera)
{
    RenderingCommandBufferEvents*& events = CameraEvents()[&camera];
    if (events == nullptr)
        events = new RenderingCommandBufferEvents(kCameraEventCount);
    return *events;
}

void ForgetCameraEvents(const Camera& camera)
{
    auto found = CameraEvents().find(&camera);
    if (found == CameraEvents().end())
        return;
    delete found->second;
    CameraEvents().erase(found);
}

void RunCameraEvent(Camera& camera, int32_t event)
{
    RenderingCommandBufferEvents* events = FindCameraEvents(camera);
    GlobalShaderState* state = GetGlobalShaderState();
    if (events == nullptr || state == nullptr || event < 0 || event >= events->GetEventCount() ||
        events->GetBuffers(event).empty())
        return;
    PrepareRenderEventCommandBuffers(*events, event, &camera, CameraNodeQueueFor(*events, event));
    ExecuteRenderEventCommandBuffers(*events, event, *state);
}

void ResetCameraEvents(Camera& camera)
{
    if (RenderingCommandBufferEvents* events = FindCameraEvents(camera))
        ResetRenderEventCommandBuffers(*events);
}

RenderingCommandBufferEvents* FindLightEvents(int32_t lightInstanceID)
{
    auto found = LightEvents().find(lightInstanceID);
    return found != LightEvents().end() ? found->second : nullptr;
}

RenderingCommandBufferEvents& GetOrCreateLightEvents(int32_t lightInstanceID)
{
    RenderingCommandBufferEvents*& events = LightEvents()[lightInstanceID];
    if (events == nullptr)
        events = new RenderingCommandBufferEvents(kLightEventCount);
    return *events;
}

void ForgetLightEvents(int32_t lightInstanceID)
{
    auto found = LightEvents().find(lightInstanceID);
    if (found == LightEvents().end())
        return;
    delete found->second;
    LightEvents().erase(found);
}

void RunLightEvent(int32_t lightInstanceID, int32_t event, RenderTexture* shadowMap)
{
    RenderingCommandBufferEvents* events = FindLightEvents(lightInstanceID);
    GlobalShaderState* state = GetGlobalShaderState();
    if (events == nullptr || state == nullptr || event < 0 || event >= events->GetEventCount() ||
        events->GetBuffers(event).empty())
        return;
    RenderManager* manager = GetRenderManagerPtr();
    PrepareRenderEventCommandBuffers(*events, event, manager != nullptr ? manager->GetCurrentCamera() : nullptr,
                                     CameraNodeQueueFor(*events, event));
    if (shadowMap != nullptr)
        RenderTexture::SetActive(shadowMap, 0, -1, 0, 0);
    ExecuteRenderEventCommandBuffers(*events, event, *state);
}

void ResetAllLightEvents()
{
    for (auto& entry : LightEvents())
        ResetRenderEventCommandBuffers(*entry.second);
}
