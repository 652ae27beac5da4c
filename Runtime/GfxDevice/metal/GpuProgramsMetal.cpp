// GPU programs of the Metal device: compiling shading-language source into functions, binding the
// programs of a draw, writing their values into the constant ring and the per-draw matrices.
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/FloatToHalfTables.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

const mtl::Class* MetalClass(const char* name);

// ---- GpuProgramMetal ------------------------------------------------------------------------------

GpuProgramMetal::GpuProgramMetal(int32_t programStage) : stage(programStage)
{
    m_Stage = programStage;
    m_Kind = 2;
}

GpuProgramMetal::~GpuProgramMetal()
{
    mtl::ReleaseAndClear(function);
}

int32_t GpuProgramMetal::AttributeIndex(int32_t channel) const
{
    if (channel < 0 || channel >= kVertexChannelCount)
        return -1;
    int32_t index;
    std::memcpy(&index, m_BindingData + channel * 4, 4);
    return index;
}

namespace
{
GpuProgram* CreateMetalGpuProgram(int32_t programType, const void* source, uint32_t size, CreateGpuProgramOutput&)
{
    auto* program = new GpuProgramMetal(programType == kGpuProgramMetalVertex ? 1 : 2);
    auto* device = dynamic_cast<GfxDeviceMetal*>(GetRealGfxDevicePointer());
    const auto* bytes = static_cast<const char*>(source);
    uint32_t offset = 0;
    if (bytes != nullptr && size >= 4)
        std::memcpy(&offset, bytes, 4);
    bool created = false;
    // The entry-point name must end inside the bytes before the source.
    if (device != nullptr && bytes != nullptr && size > 4 && offset > 4 && offset < size)
    {
        const size_t nameLength = strnlen(bytes + 4, offset - 4);
        if (nameLength < offset - 4)
            created = device->CreateMetalProgram(*program, program->stage, bytes + offset, size - offset, bytes + 4);
    }
    if (!created)
        program->m_NotSupported = true;
    return program;
}
} // namespace

void RegisterGpuProgramCreatorsMetal()
{
    for (int32_t type : {int32_t(kGpuProgramMetalVertex), int32_t(kGpuProgramMetalFragment)})
        RegisterGpuProgramCreator(type, GpuProgramCreator{&CreateMetalGpuProgram, nullptr});
}

void UnregisterGpuProgramCreatorsMetal()
{
    for (int32_t type : {int32_t(kGpuProgramMetalVertex), int32_t(kGpuProgramMetalFragment)})
        RegisterGpuProgramCreator(type, GpuProgramCreator{});
}

// ---- Compiling --------------------------------------------------------------------------------------

mtl::Library* GfxDeviceMetal::CompileMetalLibrary(const char* source, size_t length)
{
    auto* options = static_cast<mtl::CompileOptions*>(MetalClass("MTLCompileOptions")->alloc_init());
    options->fastMathEnabled = true;
    // The source is ASCII text; a terminating zero inside the length ends it.
    const std::string text(source, strnlen(source, length));
    mtl::Error* error = nullptr;
    mtl::Library* library = GetMetalDevice()->newLibraryWithSource(text, options, &error);
    options->release();
    if (error != nullptr)
    {
        const std::string& description = error->localizedDescription();
        LogErrorMessage(FormatString("%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(),
                                     error->localizedFailureReason().c_str()));
        PrintMessageLines(text.c_str(), -1);
        error->release();
    }
    return library;
}

bool GfxDeviceMetal::GetMetalEntryPoint(GpuProgramMetal& program, mtl::Library* library, const char* name)
{
    mtl::Function* function = library->newFunctionWithName(name);
    mtl::ReleaseAndClear(program.function);
    program.function = function;
    if (function == nullptr)
        LogErrorMessage(FormatString("Metal: Failed to get shader entry point '%s'\n", name));
    return function != nullptr;
}

bool GfxDeviceMetal::CreateMetalProgram(GpuProgramMetal& program, int32_t stage, const char* source, size_t length,
                                        const char* entryPoint)
{
    program.stage = program.m_Stage = stage;
    mtl::Library* library = CompileMetalLibrary(source, length);
    if (library == nullptr)
        return false;
    const bool found = GetMetalEntryPoint(program, library, entryPoint);
    library->release();
    return found;
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (auto* metal = dynamic_cast<GpuProgramMetal*>(program))
        metal->name = name != nullptr ? name : "";
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_Parameters[stage] = nullptr;
        }
    if (GetGfxDeviceHooks().destroyGpuProgram != nullptr)
        GfxDevice::DestroyGpuProgram(program);
    else
        delete program;
}

void GfxDeviceMetal::DestroySubProgram(GfxSubProgram* subProgram)
{
    delete subProgram;
}

const GpuProgramMetal* GfxDeviceMetal::GetBoundProgram(int32_t stage) const
{
    return stage >= 0 && stage < kShaderStageCount ? m_Programs[stage] : nullptr;
}

bool GfxDeviceMetal::IsShaderActive(int32_t shaderStage) const
{
    return GetBoundProgram(shaderStage) != nullptr;
}

// ---- Binding and values -----------------------------------------------------------------------------

void GfxDeviceMetal::SetShadersThreadable(const GpuProgram* const* programs,
                                          const GpuProgramParameters* const* parameters,
                                          const uint8_t* const* valueBuffers)
{
    EnsureRenderPass();
    m_ConstantRing.BeginDrawBlock();
    for (int32_t stage = 1; stage < kShaderStageCount; ++stage)
    {
        m_Programs[stage] = dynamic_cast<const GpuProgramMetal*>(programs[stage]);
        m_Parameters[stage] = parameters[stage];
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr)
            continue;
        for (const GpuProgramParameters::ConstantBuffer& buffer : m_Parameters[stage]->GetConstantBuffers())
            m_ConstantRing.AllocateConstantBuffer(stage, buffer.size, buffer.bindIndex);
    }
    m_ConstantRing.FinishDrawBlock(m_FrameNumber.load(), m_LastCompletedFrame.load());
    for (int32_t stage = 1; stage < kShaderStageCount; ++stage)
        if (m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr && valueBuffers != nullptr &&
            valueBuffers[stage] != nullptr)
            WriteProgramValues(*m_Programs[stage], *m_Parameters[stage], valueBuffers[stage]);
}

void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    bool any = false;
    for (int32_t stage = 1; stage < kShaderStageCount; ++stage)
        any |= m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr;
    if (!any)
        return;
    EnsureRenderPass();
    for (int32_t stage = 1; stage < kShaderStageCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr)
            continue;
        m_SheetValues.clear();
        m_Parameters[stage]->WriteSheetValues(properties, m_SheetValues);
        if (!m_SheetValues.empty())
            WriteProgramValues(*m_Programs[stage], *m_Parameters[stage], m_SheetValues.data());
    }
}

namespace
{
uint32_t ReadWord(const uint8_t*& cursor)
{
    uint32_t word;
    std::memcpy(&word, cursor, 4);
    cursor += 4;
    return word;
}

uint32_t ElementBytes(const GpuProgramParameters::ValueParameter& param)
{
    return param.IsMatrix() ? 64u : param.columns == 1 ? 4u : 16u;
}

// Components written per element: 16 for matrices, 2 or 4 for vectors (3 columns as 4), 1 for floats.
uint32_t ElementComponents(const GpuProgramParameters::ValueParameter& param)
{
    if (param.IsMatrix())
        return 16;
    if (param.columns == 1)
        return 1;
    return param.columns == 2 ? 2u : 4u;
}

uint32_t ComponentBytes(int32_t dataType)
{
    switch (dataType)
    {
        case kShaderParamBool: return 1;
        case kShaderParamHalf:
        case kShaderParamShort: return 2;
        default: return 4;
    }
}

// Writes n elements of a value into a constant buffer in the parameter's type.
void ConvertValues(const GpuProgramParameters::ValueParameter& param, const uint8_t* source, uint32_t elements,
                   uint8_t* destination)
{
    const uint32_t components = ElementComponents(param);
    const uint32_t stride = ElementBytes(param);
    const uint32_t size = ComponentBytes(param.dataType);
    for (uint32_t e = 0; e < elements; ++e)
        for (uint32_t c = 0; c < components; ++c)
        {
            float value;
            std::memcpy(&value, source + e * stride + c * 4, 4);
            uint8_t* out = destination + (e * components + c) * size;
            switch (param.dataType)
            {
                case kShaderParamFloat: std::memcpy(out, &value, 4); break;
                case kShaderParamBool: *out = value != 0.0f ? 1 : 0; break;
                case kShaderParamHalf:
                {
                    const uint16_t half = FloatToHalfTableDriven(value);
                    std::memcpy(out, &half, 2);
                    break;
                }
                case kShaderParamShort:
                {
                    const int16_t truncated = static_cast<int16_t>(static_cast<int32_t>(value));
                    std::memcpy(out, &truncated, 2);
                    break;
                }
                default:
                {
                    const int32_t truncated = static_cast<int32_t>(value);
                    std::memcpy(out, &truncated, 4);
                    break;
                }
            }
        }
}

// Steps over a value block; null when it names a parameter the list does not have.
const uint8_t* SkipValueBlock(const GpuProgramParameters::ValueParameterArray& list, const uint8_t* cursor)
{
    for (;;)
    {
        const uint32_t header = ReadWord(cursor);
        if ((header & 0xFFFF) == kValueBlockEnd)
            return cursor;
        if ((header & 0xFFFF) >= list.size())
            return nullptr;
        cursor += size_t(header >> 16) * ElementBytes(list[header & 0xFFFF]);
    }
}
} // namespace

void GfxDeviceMetal::WriteProgramValues(const GpuProgramMetal& program, const GpuProgramParameters& parameters,
                                        const uint8_t* valueBuffer)
{
    const int32_t stage = program.stage;
    // Metal programs keep every value in constant buffers: the global block is stepped over.
    const uint8_t* cursor = SkipValueBlock(parameters.GetValueParams(), valueBuffer);
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
    {
        if (cursor == nullptr)
            return;
        uint8_t* destination = m_ConstantRing.BlockPointer(stage, buffer.bindIndex);
        for (;;)
        {
            const uint32_t header = ReadWord(cursor);
            const uint32_t position = header & 0xFFFF;
            if (position == kValueBlockEnd)
                break;
            if (position >= buffer.values.size())
                return;
            const GpuProgramParameters::ValueParameter& param = buffer.values[position];
            const uint32_t elements = header >> 16;
            const size_t bytes = size_t(elements) * ElementComponents(param) * ComponentBytes(param.dataType);
            // A value that would end past its constant buffer is not written.
            if (destination != nullptr && param.index >= 0 && size_t(param.index) + bytes <= size_t(buffer.size))
                ConvertValues(param, cursor, elements, destination + param.index);
            cursor += size_t(elements) * ElementBytes(param);
        }
    }
    if (cursor == nullptr)
        return;
    cursor = ApplyTextureBlock(cursor, *this, stage == 1 ? 1 : 2);
    for (;;)
    {
        const uint32_t position = ReadWord(cursor);
        if (position == kBufferBlockEnd)
            break;
        const uint32_t handle = ReadWord(cursor);
        ComputeBufferMetal* computeBuffer = handle != 0 ? FindComputeBuffer(handle) : nullptr;
        if (computeBuffer == nullptr || position >= parameters.GetBufferParams().size())
            continue;
        BindBuffer(stage == 1 ? 1 : 2, computeBuffer->buffer, computeBuffer->dataOffset,
                   static_cast<uint32_t>(parameters.GetBufferParams()[position].index));
    }
}

void GfxDeviceMetal::BeforeDrawCall()
{
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    EnsureRenderPass();
    for (int32_t stage = 1; stage < kShaderStageCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr)
            continue;
        const BuiltinMatrixParamIndices& builtins = m_Parameters[stage]->GetBuiltinMatrixParams();
        for (const GpuProgramParameters::ConstantBuffer& buffer : m_Parameters[stage]->GetConstantBuffers())
        {
            if (buffer.bindIndex < 0)
                continue;
            const int32_t key = int32_t(uint32_t(buffer.name.index) | (uint32_t(buffer.size) << 16));
            uint8_t* block = m_ConstantRing.BlockPointer(stage, buffer.bindIndex);
            for (int32_t i = 0; i < kBuiltinPerDrawMatrixCount && block != nullptr; ++i)
            {
                const BuiltinMatrixParam& param = builtins.mat[i];
                if (param.gpuIndex < 0 || param.cbKey != key || param.gpuIndex + 64 > buffer.size)
                    continue;
                Matrix4x4f value;
                switch (i)
                {
                    case kShaderMatMVP: MultiplyMatrices4x4(GetDeviceProjectionMatrix(), worldView, value); break;
                    case kShaderMatMV: value = worldView; break;
                    case kShaderMatObjectToWorld: value = m_WorldMatrix; break;
                    case kShaderMatWorldToObject: Matrix4x4f::InvertAffine(m_WorldMatrix, value); break;
                    case kShaderMatTransMV:
                        value = worldView;
                        value.Transpose();
                        break;
                    default:
                        Matrix4x4f::Invert_Full(worldView, value);
                        value.Transpose();
                        break;
                }
                std::memcpy(block + param.gpuIndex, value.m_Data, 64);
            }
            BindConstantBuffer(stage, buffer.bindIndex);
        }
    }
    m_ConstantRing.CopyDrawBlockForward(m_FrameNumber.load(), m_LastCompletedFrame.load());
}
