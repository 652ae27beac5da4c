#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
struct VertexInput
{
    const char* name;
    int32_t channel;
};

const VertexInput kVertexInputs[] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

// GLSL's built-in matrices and the names the engine records them under.
const char* RenamedUniform(const char* name)
{
    struct Rename
    {
        const char* glsl;
        bool perDraw;
        int index;
    };
    static const Rename kRenames[] = {
        {"gl_ProjectionMatrix", false, 0},
        {"gl_ModelViewProjectionMatrix", true, kShaderMatMVP},
        {"gl_ModelViewMatrixTranspose", true, kShaderMatTransMV},
        {"gl_ModelViewMatrixInverseTranspose", true, kShaderMatInvTransMV},
        {"gl_ModelViewMatrix", true, kShaderMatMV},
    };
    for (const Rename& rename : kRenames)
        if (std::strcmp(name, rename.glsl) == 0)
            return rename.perDraw ? GetBuiltinPerDrawMatrixName(rename.index) : GetBuiltinMatrixName(rename.index);
    if (std::strncmp(name, "hlslcc_zcmp", 11) == 0)
        return name + 11;
    return name;
}

struct ValueType
{
    int32_t dataType;
    int32_t rows;
    int32_t columns;
    bool matrix;
};

bool ValueTypeOf(GLenum type, ValueType& out)
{
    switch (type)
    {
        case GL_FLOAT: out = {kShaderParamFloat, 1, 1, false}; return true;
        case GL_FLOAT_VEC2: out = {kShaderParamFloat, 1, 2, false}; return true;
        case GL_FLOAT_VEC3: out = {kShaderParamFloat, 1, 3, false}; return true;
        case GL_FLOAT_VEC4: out = {kShaderParamFloat, 1, 4, false}; return true;
        case GL_INT: out = {kShaderParamInt, 1, 1, false}; return true;
        case GL_INT_VEC2: out = {kShaderParamInt, 1, 2, false}; return true;
        case GL_INT_VEC3: out = {kShaderParamInt, 1, 3, false}; return true;
        case GL_INT_VEC4: out = {kShaderParamInt, 1, 4, false}; return true;
        case GL_UNSIGNED_INT: out = {kShaderParamUInt, 1, 1, false}; return true;
        case GL_UNSIGNED_INT_VEC2: out = {kShaderParamUInt, 1, 2, false}; return true;
        case GL_UNSIGNED_INT_VEC3: out = {kShaderParamUInt, 1, 3, false}; return true;
        case GL_UNSIGNED_INT_VEC4: out = {kShaderParamUInt, 1, 4, false}; return true;
        case GL_BOOL: out = {kShaderParamBool, 1, 1, false}; return true;
        case GL_BOOL_VEC2: out = {kShaderParamBool, 1, 2, false}; return true;
        case GL_BOOL_VEC3: out = {kShaderParamBool, 1, 3, false}; return true;
        case GL_BOOL_VEC4: out = {kShaderParamBool, 1, 4, false}; return true;
        case GL_FLOAT_MAT2: out = {kShaderParamFloat, 2, 2, true}; return true;
        case GL_FLOAT_MAT3: out = {kShaderParamFloat, 3, 3, true}; return true;
        case GL_FLOAT_MAT4: out = {kShaderParamFloat, 4, 4, true}; return true;
        case GL_FLOAT_MAT2x3: out = {kShaderParamFloat, 3, 2, true}; return true;
        case GL_FLOAT_MAT2x4: out = {kShaderParamFloat, 4, 2, true}; return true;
        case GL_FLOAT_MAT3x2: out = {kShaderParamFloat, 2, 3, true}; return true;
        case GL_FLOAT_MAT3x4: out = {kShaderParamFloat, 4, 3, true}; return true;
        case GL_FLOAT_MAT4x2: out = {kShaderParamFloat, 2, 4, true}; return true;
        case GL_FLOAT_MAT4x3: out = {kShaderParamFloat, 3, 4, true}; return true;
        default: return false;
    }
}

int32_t SamplerDimension(GLenum type)
{
    switch (type)
    {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D: return kTexDim2D;
        case GL_SAMPLER_3D:
        case GL_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_3D: return kTexDim3D;
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_CUBE:
        case GL_UNSIGNED_INT_SAMPLER_CUBE: return kTexDimCube;
        case GL_SAMPLER_2D_ARRAY: return kTexDim2DArray;
        case GL_SAMPLER_CUBE_MAP_ARRAY: return 6;
        default: return 0;
    }
}

bool IsImageType(GLenum type)
{
    switch (type)
    {
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: return true;
        default: return false;
    }
}

const char* ShaderNameOf(const CreateGpuProgramOutput& output)
{
    return output.shaderName != nullptr ? output.shaderName : "<unknown>";
}

// Words of a conversion: on the stack for ordinary sizes (the byte size plus 3 below 2000).
class Scratch
{
public:
    explicit Scratch(size_t words)
    {
        if (words * 4 + 3 < 2000)
            m_Data = m_Stack;
        else
        {
            m_Heap = std::make_unique<dynamic_array<uint32_t>>(kMemTempAlloc);
            m_Heap->resize_uninitialized(words);
            m_Data = m_Heap->data();
        }
    }
    uint32_t* data() { return m_Data; }

private:
    uint32_t m_Stack[499];
    std::unique_ptr<dynamic_array<uint32_t>> m_Heap;
    uint32_t* m_Data;
};

// The value of a float element as the parameter's GL form (integers truncated).
uint32_t ConvertWord(const uint8_t* source, int32_t dataType)
{
    float value;
    std::memcpy(&value, source, 4);
    if (dataType == kShaderParamFloat || dataType == kShaderParamHalf)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return word;
    }
    return uint32_t(int32_t(value));
}

// A 4x4 matrix (column-major) reduced to its upper-left 3x3, column by column.
void Reduce3x3(const uint8_t* matrix, float* out, size_t columnStride)
{
    const float* m = reinterpret_cast<const float*>(matrix);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c * columnStride + r] = m[c * 4 + r];
}
} // namespace

// ---- Construction ---------------------------------------------------------------------------

GlslGpuProgramGLES::GlslGpuProgramGLES(int32_t programType, const void* source, uint32_t size,
                                       CreateGpuProgramOutput& output)
    : m_Shaders{}, m_StagePresent{}, m_Program(0), m_GeometryInputTopology(0), m_PatchVertexCount(0)
{
    (void)programType;
    m_Stage = 6;
    m_NotSupported = true;
    m_Cache.offsets.set_memory_label(kMemShader);
    m_Cache.values.set_memory_label(kMemShader);
    const char* name = ShaderNameOf(output);
    GlesApi* api = GetCurrentGlesApi();

    // Program texts come from asset files: read only up to the size, and hand the driver a
    // terminated copy.
    std::string text;
    if (source != nullptr && size != 0 && size <= kMaxGlslSourceSize)
    {
        const char* chars = static_cast<const char*>(source);
        text.assign(chars, strnlen(chars, size));
    }
    int32_t& channelMask = output.CreateOutputInteger();
    if (text.empty() || api == nullptr || !Build(*api, text, channelMask))
    {
        // What the GL layer left of failed objects reads as "none".
        for (uint32_t& shader : m_Shaders)
            if (shader == kGlesNoObject)
                shader = 0;
        if (m_Program == kGlesNoObject)
            m_Program = 0;
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", name);
        return;
    }

    GpuProgramParameters& parameters = output.CreateParameters();
    Bind(*api);
    ReflectGlslProgram(*api, m_Program, parameters, output.usedNames);
    if (GfxDevice* device = GetRealGfxDevicePointer())
        for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
            device->UpdateConstantBuffer(buffer.name.index, uint32_t(buffer.size), nullptr);
    LayoutUniformCache(m_Cache, parameters);

    if (int32_t(parameters.GetTextureParams().size()) > GetGraphicsCaps().maxTexImageUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", name);
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    GlesApi* api = GetCurrentGlesApi();
    if (api == nullptr)
        return;
    for (uint32_t& shader : m_Shaders)
        api->DeleteShader(shader);
    api->DeleteProgram(m_Program);
}

bool GlslGpuProgramGLES::Build(GlesApi& api, const std::string& text, int32_t& channelMask)
{
    const GlesCaps& gles = GetGlesCaps();
    const GlslStageSources stages = AssembleStageSources(text);
    if (!stages.hasSections)
        return false;
    if (!stages.geometry.empty() && !gles.hasGeometryShader)
        return false;
    if ((!stages.tessControl.empty() || !stages.tessEvaluation.empty()) && !gles.hasTessellationShader)
        return false;

    if (!stages.vertex.empty())
    {
        const bool usesTextures =
            stages.vertex.find("texture2D") != std::string::npos || stages.vertex.find("tex2D") != std::string::npos;
        if (!gles.hasVertexTextures && usesTextures)
            LogMessage("GLES20: vprog textures are used, but not supported.\n", 0, "", 0, kLogModeError, 0);
        else
        {
            const std::string vertex = gles.isAdreno ? InsertAdrenoDefine(stages.vertex) : stages.vertex;
            m_Shaders[1] = api.CreateShader(0, vertex.c_str());
        }
    }
    if (!stages.fragment.empty())
        m_Shaders[2] = CreateFragmentShaderGLES(api, stages.fragment);
    if (!stages.geometry.empty())
        m_Shaders[3] = api.CreateShader(3, stages.geometry.c_str());
    if (!stages.tessControl.empty())
        m_Shaders[4] = api.CreateShader(1, stages.tessControl.c_str());
    if (!stages.tessEvaluation.empty())
        m_Shaders[5] = api.CreateShader(2, stages.tessEvaluation.c_str());

    bool compiled = true;
    for (uint32_t& shader : m_Shaders)
        if (shader != 0 && !api.CheckShader(shader))
            compiled = false;
    if (!compiled)
        return false;

    m_Program = api.CreateGraphicsProgram(m_Shaders[1], m_Shaders[4], m_Shaders[5], m_Shaders[3], m_Shaders[2]);
    BindVertexInputs(api, stages.vertex, channelMask, m_Program);
    api.LinkProgram(m_Program);
    if (!api.CheckProgram(m_Program))
        return false;
    // The device feeds the n-th input the program reads from location n. An input the compiler
    // dropped (declared, never read: a meta pass places its vertices by a lightmap coordinate set
    // and reads no position) would leave a gap there and shift every later input by one, so the
    // inputs still read are bound again without gaps.
    if (RebindReadVertexInputs(api, stages.vertex, m_Program))
    {
        api.LinkProgram(m_Program);
        if (!api.CheckProgram(m_Program))
            return false;
    }

    m_StagePresent[0] = true;
    m_StagePresent[1] = true;
    m_StagePresent[2] = !stages.geometry.empty();
    m_StagePresent[3] = !stages.tessControl.empty();
    m_StagePresent[4] = !stages.tessEvaluation.empty();
    if (m_StagePresent[3])
    {
        GLint vertices = 0;
        api.gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertexCount = vertices;
    }
    if (m_StagePresent[2])
    {
        GLint input = 0;
        api.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &input);
        switch (input)
        {
            case GL_POINTS: m_GeometryInputTopology = 5; break;
            case GL_LINES: m_GeometryInputTopology = 3; break;
            case GL_LINE_STRIP: m_GeometryInputTopology = 4; break;
            case GL_TRIANGLES: m_GeometryInputTopology = 0; break;
            case GL_TRIANGLE_STRIP: m_GeometryInputTopology = 1; break;
            default:
                LogMessage("GLSL shader program has a geometry shader with unsupported primitive input type", 0, "", 0,
                           kLogModeNoStackTrace, 0);
                api.DeleteProgram(m_Program);
                return false;
        }
    }
    return true;
}

bool GlslGpuProgramGLES::BindVertexInputs(GlesApi& api, const std::string& vertexText, int32_t& channelMask,
                                          uint32_t program)
{
    const int32_t maxAttribs = GetGlesCaps().maxVertexAttribs;
    GLuint location = 0;
    for (const VertexInput& input : kVertexInputs)
    {
        if (vertexText.find(input.name) == std::string::npos)
            continue;
        if (int32_t(location) == maxAttribs)
        {
            LogMessage(FormatString("Shader uses too many vertex attributes for this platform (max is %i)", maxAttribs)
                           .c_str(),
                       0, "", 0, kLogModeError, 0);
            return false;
        }
        api.gl.glBindAttribLocation(program, location, input.name);
        channelMask |= 1 << input.channel;
        ++location;
    }
    return true;
}

bool GlslGpuProgramGLES::RebindReadVertexInputs(GlesApi& api, const std::string& vertexText, uint32_t program)
{
    struct Bound
    {
        const char* name;
        GLint location;
    };
    Bound bound[sizeof(kVertexInputs) / sizeof(kVertexInputs[0])];
    size_t count = 0;
    bool gap = false;
    for (const VertexInput& input : kVertexInputs)
    {
        const GLint location = api.gl.glGetAttribLocation(program, input.name);
        if (location < 0)
            continue;
        bound[count++] = Bound{input.name, location};
    }
    // Bound in table order at link: the read ones keep that order, so a gap shows as a location
    // past its rank.
    for (size_t i = 0; i < count; ++i)
        if (bound[i].location != GLint(i))
            gap = true;
    if (!gap)
        return false;
    for (size_t i = 0; i < count; ++i)
        api.gl.glBindAttribLocation(program, GLuint(i), bound[i].name);
    // The dropped ones keep a binding of their own past the read ones: two inputs bound to one
    // location do not link, even when one of them is never read.
    GLuint next = GLuint(count);
    for (const VertexInput& input : kVertexInputs)
        if (vertexText.find(input.name) != std::string::npos && api.gl.glGetAttribLocation(program, input.name) < 0)
            api.gl.glBindAttribLocation(program, next++, input.name);
    return true;
}

// ---- Reflection -----------------------------------------------------------------------------

void GlslGpuProgramGLES::ReflectGlslProgram(GlesApi& api, uint32_t program, GpuProgramParameters& parameters,
                                            dynamic_array<int32_t>* usedNames)
{
    const GlesCaps& gles = GetGlesCaps();
    const bool compute = GetGraphicsCaps().supportsComputeShaders;
    char name[1024];

    if (gles.hasUniformBuffer)
    {
        parameters.GetConstantBuffers().clear();
        GLint blocks = 0;
        api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        parameters.GetConstantBuffers().reserve(size_t(std::max(blocks, 0)));
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            api.gl.glGetActiveUniformBlockName(program, GLuint(i), sizeof(name), &length, name);
            GLint size = 0;
            api.gl.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            const bool perInstance =
                std::strcmp(name, "QuellinDrawCallInfo") == 0 || std::strncmp(name, "QuellinInstancing", 17) == 0;
            parameters.AddConstantBuffer(name, size, i,
                                         perInstance ? GpuProgramParameters::kConstantBufferPerInstance
                                                     : GpuProgramParameters::kConstantBufferOrdinary);
            api.gl.glUniformBlockBinding(program, GLuint(i), GLuint(i));
        }
    }

    std::vector<GLint> atomicBindings;
    if (compute)
    {
        GLint count = 0;
        api.gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            api.gl.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 1, &property, 1, nullptr,
                                          &binding);
            atomicBindings.push_back(binding);
        }
    }

    struct PendingCounter
    {
        std::string name;
        int32_t binding;
        int32_t offset;
    };
    std::vector<PendingCounter> counters;

    GLint uniforms = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint u = 0; u < uniforms; ++u)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        api.gl.glGetActiveUniform(program, GLuint(u), sizeof(name), &length, &arraySize, &type, name);
        name[std::min<GLsizei>(std::max<GLsizei>(length, 0), sizeof(name) - 1)] = 0;
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;
        GLint location = api.gl.glGetUniformLocation(program, name);
        GLint block = -1;
        if (location == -1 && gles.hasUniformBuffer)
        {
            const GLuint index = GLuint(u);
            api.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            api.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            // A counter's buffer is a property of the uniform resource (same index as the active
            // uniform); the uniform query refuses it with GL_INVALID_ENUM.
            if (block < 0 && compute)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                api.gl.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &block);
            }
        }

        std::string paramName = name;
        ValueType value{};
        const bool isValue = ValueTypeOf(type, value);
        uint8_t flags = GpuProgramParameters::kValueIsMatrix;
        bool arrayDone = false;
        if (paramName.compare(0, 10, "hlslcc_mtx") == 0 && paramName.size() > 13)
        {
            const int rows = paramName[10] - '0';
            const int columns = paramName[12] - '0';
            if (rows >= 2 && rows <= 4 && columns >= 2 && columns <= 4)
            {
                value = {kShaderParamFloat, rows, columns, true};
                arraySize /= columns;
                paramName.erase(0, 13);
                const bool zeroIndexed =
                    paramName.size() >= 3 && paramName.compare(paramName.size() - 3, 3, "[0]") == 0;
                if (zeroIndexed)
                    paramName.resize(paramName.size() - 3);
                if (arraySize <= 1)
                    arraySize = 0;
                flags = GpuProgramParameters::kValueIsMatrix | GpuProgramParameters::kValueMatrixAsVectors;
                arrayDone = true;
            }
        }
        if (!arrayDone)
        {
            bool endsWithZero = false;
            IsArrayUniformName(paramName.c_str(), paramName.size(), arraySize, &endsWithZero);
            if (endsWithZero)
                paramName.resize(paramName.size() - 3);
            else if (arraySize > 1)
            {
                LogMessage(FormatString("GLSL: unsupported array parameter '%s'", name).c_str(), 0, "", 0,
                           kLogModeError, 0);
                continue;
            }
            else
            {
                arraySize = 0;
                paramName = RenamedUniform(paramName.c_str());
            }
        }

        if (isValue || arrayDone)
        {
            if (value.matrix)
                parameters.AddValueParam(paramName.c_str(), location, arraySize, kShaderParamFloat, value.rows,
                                         value.columns, block, flags, usedNames);
            else
                parameters.AddVectorParam(paramName.c_str(), location, arraySize, value.dataType, value.columns, block,
                                          usedNames);
        }
        else if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER && compute)
        {
            if (paramName.size() >= 9 && paramName.compare(paramName.size() - 8, 8, "_counter") == 0)
            {
                paramName.resize(paramName.size() - 8);
                const int32_t binding =
                    block >= 0 && size_t(block) < atomicBindings.size() ? atomicBindings[size_t(block)] : -1;
                counters.push_back(PendingCounter{paramName, binding, location});
            }
        }
        else if (const int32_t dimension = SamplerDimension(type))
        {
            const int32_t unit = int32_t(parameters.GetTextureParams().size());
            api.gl.glUniform1i(location, unit);
            parameters.AddTextureParam(paramName.c_str(), unit, -1, dimension, usedNames);
        }
        else if (IsImageType(type))
        {
            GLint imageUnit = 0;
            api.gl.glGetUniformiv(program, location, &imageUnit);
            parameters.AddRandomWriteParam(paramName.c_str(), imageUnit, -1, usedNames);
        }
    }

    if (compute)
    {
        struct StorageBlock
        {
            std::string name;
            bool used = false;
            int32_t counterBinding = -1;
            int32_t counterOffset = -1;
        };
        std::vector<StorageBlock> byBinding;
        GLint count = 0;
        api.gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            api.gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), sizeof(name), &length, name);
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            api.gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr,
                                          &binding);
            if (binding < 0 || binding >= 1024)
                continue;
            if (size_t(binding) >= byBinding.size())
                byBinding.resize(size_t(binding) + 1);
            StorageBlock& entry = byBinding[size_t(binding)];
            entry.name = name;
            entry.used = true;
            entry.counterOffset = 0;
            for (auto it = counters.begin(); it != counters.end(); ++it)
                if (it->name == entry.name)
                {
                    entry.counterBinding = it->binding;
                    entry.counterOffset = it->offset;
                    counters.erase(it);
                    break;
                }
        }
        for (size_t b = 0; b < byBinding.size(); ++b)
        {
            const StorageBlock& entry = byBinding[b];
            if (entry.used)
                parameters.AddBufferParam(entry.name.c_str(), int32_t(b), usedNames, entry.counterBinding,
                                          entry.counterOffset);
            else
                parameters.AddBufferParam("<noninit>", 0, usedNames, -1, -1);
        }
        for (const PendingCounter& counter : counters)
            parameters.AddBufferParam(counter.name.c_str(), -1, usedNames, counter.binding, counter.offset);
    }
    parameters.FinishLayout();
}

// ---- Applying -------------------------------------------------------------------------------

void GlslGpuProgramGLES::Bind(GlesApi& api) const
{
    const bool tessellation = m_StagePresent[3] || m_StagePresent[4];
    api.UseProgram(m_Program, tessellation);
    if (GetGlesCaps().hasTessellationShader && m_PatchVertexCount > 0)
        api.SetPatchVertices(m_PatchVertexCount);
}

const uint8_t* GlslGpuProgramGLES::ApplyValueBlock(GlesApi& api, const GpuProgramParameters::ValueParameterArray& list,
                                                   int32_t cacheBase, const uint8_t* cursor,
                                                   ConstantBuffersGLES* constantBuffers, int32_t target)
{
    while (true)
    {
        uint32_t header;
        std::memcpy(&header, cursor, 4);
        cursor += 4;
        const uint32_t position = header & 0xFFFF;
        if (position == 0xFFFF)
            return cursor;
        const int32_t n = int32_t(header >> 16);
        const GpuProgramParameters::ValueParameter& param = list[position];
        const uint8_t* data = cursor;
        const int32_t columns = param.columns;
        const uint32_t elementSize = param.IsMatrix() ? 64u : columns == 1 ? 4u : 16u;
        cursor += size_t(n) * elementSize;
        const bool asVectors = (param.flags & GpuProgramParameters::kValueMatrixAsVectors) != 0;

        if (target < 0)
        {
            const GLint location = param.index;
            if (param.IsMatrix())
            {
                if (param.rows == 4 && columns == 4)
                {
                    const GLfloat* values = reinterpret_cast<const GLfloat*>(data);
                    if (asVectors)
                        api.gl.glUniform4fv(location, 4 * n, values);
                    else
                        api.gl.glUniformMatrix4fv(location, n, GL_FALSE, values);
                }
                else if (param.rows == 3 && columns == 3)
                {
                    Scratch scratch(size_t(n) * 9);
                    float* reduced = reinterpret_cast<float*>(scratch.data());
                    for (int32_t i = 0; i < n; ++i)
                        Reduce3x3(data + size_t(i) * 64, reduced + size_t(i) * 9, 3);
                    if (asVectors)
                        api.gl.glUniform3fv(location, 3 * n, reduced);
                    else
                        api.gl.glUniformMatrix3fv(location, n, GL_FALSE, reduced);
                }
                continue;
            }
            const size_t words = size_t(n) * size_t(columns);
            const bool isFloat = param.dataType == kShaderParamFloat || param.dataType == kShaderParamHalf;
            // Floats of 1 or 4 components are already packed in the buffer as GL wants them.
            const bool packed = isFloat && (columns == 4 || columns == 1);
            Scratch scratch(packed ? 0 : words);
            const uint32_t* converted = reinterpret_cast<const uint32_t*>(data);
            if (!packed)
            {
                uint32_t* words32 = scratch.data();
                for (int32_t i = 0; i < n; ++i)
                    for (int32_t c = 0; c < columns; ++c)
                        words32[size_t(i) * columns + c] = ConvertWord(data + i * elementSize + c * 4, param.dataType);
                converted = words32;
            }
            const int32_t cacheIndex = cacheBase + int32_t(position);
            uint32_t* cached = nullptr;
            if (size_t(cacheIndex) < m_Cache.offsets.size())
            {
                const size_t offset = size_t(m_Cache.offsets[size_t(cacheIndex)]);
                if (offset + words <= m_Cache.values.size())
                    cached = m_Cache.values.data() + offset;
            }
            if (cached != nullptr)
            {
                if (words <= 64 && std::memcmp(cached, converted, words * 4) == 0)
                    continue;
                std::memcpy(cached, converted, words * 4);
            }
            const GLfloat* floats = reinterpret_cast<const GLfloat*>(converted);
            const GLint* ints = reinterpret_cast<const GLint*>(converted);
            // GL refuses the signed setters for unsigned uniforms; the program-object setters take them
            // (where the context has them).
            if (param.dataType == kShaderParamUInt && api.gl.glProgramUniform1uiv != nullptr)
            {
                const GLuint* uints = reinterpret_cast<const GLuint*>(converted);
                switch (columns)
                {
                    case 1: api.gl.glProgramUniform1uiv(m_Program, location, n, uints); break;
                    case 2: api.gl.glProgramUniform2uiv(m_Program, location, n, uints); break;
                    case 3: api.gl.glProgramUniform3uiv(m_Program, location, n, uints); break;
                    default: api.gl.glProgramUniform4uiv(m_Program, location, n, uints); break;
                }
                continue;
            }
            switch (columns)
            {
                case 1:
                    isFloat ? api.gl.glUniform1fv(location, n, floats) : api.gl.glUniform1iv(location, n, ints);
                    break;
                case 2:
                    isFloat ? api.gl.glUniform2fv(location, n, floats) : api.gl.glUniform2iv(location, n, ints);
                    break;
                case 3:
                    isFloat ? api.gl.glUniform3fv(location, n, floats) : api.gl.glUniform3iv(location, n, ints);
                    break;
                default:
                    isFloat ? api.gl.glUniform4fv(location, n, floats) : api.gl.glUniform4iv(location, n, ints);
                    break;
            }
            continue;
        }

        // A constant buffer: std140 places array elements and matrix columns 16 bytes apart.
        const uint32_t offset = uint32_t(param.index);
        if (param.IsMatrix())
        {
            if (param.rows == 4 && columns == 4)
                constantBuffers->SetData(target, offset, data, uint32_t(n) * 64);
            else if (param.rows == 3 && columns == 3)
            {
                Scratch scratch(size_t(n) * 12);
                float* reduced = reinterpret_cast<float*>(scratch.data());
                std::memset(reduced, 0, size_t(n) * 48);
                for (int32_t i = 0; i < n; ++i)
                    Reduce3x3(data + size_t(i) * 64, reduced + size_t(i) * 12, 4);
                constantBuffers->SetData(target, offset, reduced, uint32_t(n) * 48);
            }
            continue;
        }
        const bool single = param.arraySize == 0;
        const size_t stride = single ? size_t(columns) : 4;
        Scratch scratch(size_t(n) * stride);
        uint32_t* words = scratch.data();
        std::memset(words, 0, size_t(n) * stride * 4);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < columns; ++c)
                words[size_t(i) * stride + c] = ConvertWord(data + i * elementSize + c * 4, param.dataType);
        constantBuffers->SetData(target, offset, words, uint32_t(size_t(n) * stride * 4));
    }
}

const uint8_t* GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* valueBuffer,
                                                   const GlslApplyContext& context)
{
    if (m_Program == 0 || context.api == nullptr || valueBuffer == nullptr)
        return nullptr;
    GlesApi& api = *context.api;
    Bind(api);
    if (context.constantBuffers != nullptr)
        context.constantBuffers->ResetBindings();
    const uint8_t* cursor = ApplyValueBlock(api, parameters.GetValueParams(), 0, valueBuffer, nullptr, -1);
    int32_t cacheBase = int32_t(parameters.GetValueParams().size());
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
    {
        int32_t target = -1;
        if (context.constantBuffers != nullptr)
            target =
                context.constantBuffers->Find(uint32_t(buffer.name.index), buffer.bindIndex, uint32_t(buffer.size));
        if (target < 0)
        {
            // No buffer to write into: step over the block.
            uint32_t header;
            while (std::memcpy(&header, cursor, 4), cursor += 4, (header & 0xFFFF) != 0xFFFF)
            {
                const GpuProgramParameters::ValueParameter& param = buffer.values[header & 0xFFFF];
                cursor += size_t(header >> 16) * (param.IsMatrix() ? 64u : param.columns == 1 ? 4u : 16u);
            }
        }
        else
            cursor = ApplyValueBlock(api, buffer.values, cacheBase, cursor, context.constantBuffers, target);
        cacheBase += int32_t(buffer.values.size());
    }
    if (context.device == nullptr)
        return nullptr;
    return ApplyTextureBlock(cursor, *context.device, 2);
}

// ---- Registration ---------------------------------------------------------------------------

namespace
{
GpuProgram* CreateGlslProgram(int32_t programType, const void* source, uint32_t size, CreateGpuProgramOutput& output)
{
    return new GlslGpuProgramGLES(programType, source, size, output);
}

bool IsListedProgramType(int32_t programType)
{
    const GlesCaps& gles = GetGlesCaps();
    for (int32_t i = 0; i < gles.programTypeCount && i < 10; ++i)
        if (gles.programTypes[i] == programType)
            return true;
    return false;
}
} // namespace

void RegisterGpuProgramCreatorsGLES()
{
    for (int32_t type = kGpuProgramGLSLFirst; type <= kGpuProgramGLSLLast; ++type)
        RegisterGpuProgramCreator(type, GpuProgramCreator{&CreateGlslProgram, &IsListedProgramType});
}

void UnregisterGpuProgramCreatorsGLES()
{
    for (int32_t type = kGpuProgramGLSLFirst; type <= kGpuProgramGLSLLast; ++type)
        RegisterGpuProgramCreator(type, GpuProgramCreator{});
}
