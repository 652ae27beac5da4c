#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <cstring>
#include <stdexcept>

#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
GpuProgram* CreateFake(int32_t, const void* source, uint32_t size, CreateGpuProgramOutput& output)
{
    const std::string text(static_cast<const char*>(source), size);
    GpuProgram* program = new GpuProgram();
    program->m_NotSupported = text.find("bad") != std::string::npos;
    if (text.find("glsl") != std::string::npos)
        program->m_Stage = 6;
    output.CreateParameters().FinishLayout();
    return program;
}

template<class T, class D>
const T* Keep(std::vector<std::unique_ptr<T>>& list, const D& descriptor)
{
    list.push_back(std::make_unique<T>());
    list.back()->sourceState = descriptor;
    return list.back().get();
}
} // namespace

RecordingShaderDevice::RecordingShaderDevice()
{
    m_Renderer = kGfxRendererOpenGLES3x;
}

RecordingShaderDevice::~RecordingShaderDevice() = default;

const DeviceBlendState* RecordingShaderDevice::CreateBlendState(const GfxBlendState& state)
{
    return Keep(created.blends, state);
}

const DeviceDepthState* RecordingShaderDevice::CreateDepthState(const GfxDepthState& state)
{
    return Keep(created.depths, state);
}

const DeviceStencilState* RecordingShaderDevice::CreateStencilState(const GfxStencilState& state)
{
    return Keep(created.stencils, state);
}

const DeviceRasterState* RecordingShaderDevice::CreateRasterState(const GfxRasterState& state)
{
    return Keep(created.rasters, state);
}

void RecordingShaderDevice::SetRasterState(const DeviceRasterState* state)
{
    if (throwOnRaster)
    {
        throwOnRaster = false;
        throw std::runtime_error("raster state refused");
    }
    raster = state;
}

void RecordingShaderDevice::SetShadersMainThread(const GfxShadersSetup& shaders, const ShaderPropertySheet*,
                                                 const ShaderPropertySheet*)
{
    bound = shaders;
    ++bindCount;
}

ShaderDeviceScope::ShaderDeviceScope()
{
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    GpuProgramCreator creator;
    creator.create = &CreateFake;
    RegisterGpuProgramCreator(4, creator);
    InstallGpuProgramFactoryHooks(true);
}

ShaderDeviceScope::~ShaderDeviceScope()
{
    InstallGpuProgramFactoryHooks(false);
    RegisterGpuProgramCreator(4, GpuProgramCreator());
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    ClearLogOnceSet();
}

SerializedSubProgram FakeVariant(const char* code, std::initializer_list<const char*> keywords)
{
    SerializedSubProgram variant;
    variant.m_GpuProgramType = 4;
    variant.code.assign(code, code + std::strlen(code));
    for (const char* keyword : keywords)
        variant.keywords.Enable(ShaderKeywordMap::Create(keyword));
    return variant;
}

SerializedPass FakePass(const char* name, const char* lightMode)
{
    SerializedPass pass;
    pass.m_State.m_Name = name;
    if (lightMode != nullptr)
        pass.m_State.m_Tags.Set("LightMode", lightMode);
    pass.m_ProgramMask = 6;
    pass.programs[1].m_SubPrograms.push_back(FakeVariant("vertex"));
    pass.programs[2].m_SubPrograms.push_back(FakeVariant("fragment"));
    return pass;
}

SerializedShader ShaderForm(const char* name, const std::vector<TestProperty>& properties,
                            std::vector<SerializedPass> passes)
{
    SerializedShader parsed;
    parsed.m_Name = name;
    for (const TestProperty& p : properties)
    {
        SerializedProperty property;
        property.m_Name = p.name;
        property.m_Type = p.type;
        property.m_Flags = p.flags;
        std::memcpy(property.m_DefValue, p.value, sizeof(p.value));
        property.m_DefTexture.m_DefaultName = p.defaultTexture;
        parsed.m_PropInfo.m_Props.push_back(property);
    }
    parsed.m_SubShaders.resize(1);
    parsed.m_SubShaders[0].m_Passes = std::move(passes);
    return parsed;
}

Shader* MakeShader(const SerializedShader& parsed)
{
    Shader* source = NewObject<Shader>();
    *source->GetParsedForm() = parsed;
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    Object::Destroy(source);
    Shader* shader = NewObject<Shader>();
    ReadBytes(*shader, bytes, false);
    shader->AfterDataRead();
    shader->AwakeAfterLoad(0);
    return shader;
}
