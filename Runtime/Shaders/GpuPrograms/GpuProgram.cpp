#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
enum
{
    kCreatorSlots = 32,
};

GpuProgramCreator s_Creators[kCreatorSlots];

bool IsGlslRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

bool IsOtherRendererType(int32_t type)
{
    return type == 1 || (type >= 9 && type <= 22);
}

bool IsGlslType(int32_t type)
{
    return type >= kGpuProgramGLSLFirst && type <= kGpuProgramGLSLLast;
}

bool IsMetalType(int32_t type)
{
    return type == kGpuProgramMetalVertex || type == kGpuProgramMetalFragment;
}

// Whether the back end that makes GLSL programs lists the type among the device's program types.
bool IsGlslTypeListed(int32_t type)
{
    const GpuProgramCreator* creator = GetGpuProgramCreator(type);
    if (creator == nullptr)
        return false;
    return creator->isTypeSupported == nullptr || creator->isTypeSupported(type);
}

int32_t RendererOf(GfxDevice* device)
{
    return device != nullptr ? device->GetRenderer() : int32_t(kGfxRendererNull);
}
} // namespace

// ---- GpuProgram ---------------------------------------------------------------------------

GpuProgram::GpuProgram() : m_Stage(-1), m_NotSupported(false), m_SecondFlag(false), m_Kind(1)
{
    std::memset(m_BindingData, 0xFF, sizeof(m_BindingData));
}

GpuProgram::~GpuProgram() = default;

// ---- CreateGpuProgramOutput ---------------------------------------------------------------

void CreateGpuProgramOutput::Clear()
{
    parameters = nullptr;
    outputInteger = nullptr;
    shaderName = nullptr;
}

void CreateGpuProgramOutput::Release()
{
    delete parameters;
    parameters = nullptr;
    delete outputInteger;
    outputInteger = nullptr;
}

GpuProgramParameters& CreateGpuProgramOutput::CreateParameters()
{
    if (parameters == nullptr)
        parameters = new GpuProgramParameters();
    return *parameters;
}

int32_t& CreateGpuProgramOutput::CreateOutputInteger()
{
    if (outputInteger == nullptr)
        outputInteger = new int32_t(0);
    return *outputInteger;
}

// ---- Usability and the factory ------------------------------------------------------------

int32_t CheckGpuProgramUsable(int32_t programType)
{
    const int32_t renderer = RendererOf(GetGfxDevicePointer());
    if (renderer == kGfxRendererNull)
        return 0;
    if (IsOtherRendererType(programType))
        return 1;
    if (IsGlslType(programType))
        return IsGlslRenderer(renderer) && IsGlslTypeListed(programType) ? 0 : 1;
    if (IsMetalType(programType))
        return renderer == kGfxRendererMetal ? 0 : 1;
    if (programType == kGpuProgramRecognisedUnused)
        return 1;
    return 0;
}

GpuProgram* CreateGpuProgram(int32_t programType, const void* source, uint32_t size, CreateGpuProgramOutput& output)
{
    const int32_t renderer = RendererOf(GetRealGfxDevicePointer());
    if (IsOtherRendererType(programType) || programType == kGpuProgramRecognisedUnused)
        return nullptr;
    if (IsGlslType(programType) || IsMetalType(programType))
    {
        const bool rendererFits = IsGlslType(programType) ? IsGlslRenderer(renderer) && IsGlslTypeListed(programType)
                                                          : renderer == kGfxRendererMetal;
        const GpuProgramCreator* creator = GetGpuProgramCreator(programType);
        if (!rendererFits || creator == nullptr)
            return nullptr;
        return creator->create(programType, source, size, output);
    }
    LogWarningMessage("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                      "shader asset from an old Quellin version.");
    return nullptr;
}

void DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void RegisterGpuProgramCreator(int32_t programType, const GpuProgramCreator& creator)
{
    if (programType < 0 || programType >= kCreatorSlots)
        return;
    s_Creators[programType] = creator.create != nullptr ? creator : GpuProgramCreator();
}

const GpuProgramCreator* GetGpuProgramCreator(int32_t programType)
{
    if (programType < 0 || programType >= kCreatorSlots || s_Creators[programType].create == nullptr)
        return nullptr;
    return &s_Creators[programType];
}

GpuProgram* CreateGpuProgramHook(int32_t programType, const void* source, uint32_t size, void* output)
{
    if (output == nullptr)
    {
        CreateGpuProgramOutput scratch;
        return CreateGpuProgram(programType, source, size, scratch);
    }
    return CreateGpuProgram(programType, source, size, *static_cast<CreateGpuProgramOutput*>(output));
}

void DestroyGpuProgramHook(GpuProgram* program)
{
    DestroyGpuProgram(program);
}

void InstallGpuProgramFactoryHooks(bool install)
{
    GfxDeviceHooks& hooks = GetGfxDeviceHooks();
    hooks.createGpuProgram = install ? &CreateGpuProgramHook : nullptr;
    hooks.destroyGpuProgram = install ? &DestroyGpuProgramHook : nullptr;
}
