#pragma once
// GPU programs: the device-owned compiled program of one shader sub-program, the rule of which
// program types the current renderer can use, and the factory that makes them. The back ends
// register a creator per program type; the engine start-up installs the factory in the
// device's hooks, so GfxDevice::CreateGpuProgram reaches it on the real device.
//
//     if (CheckGpuProgramUsable(type) == 0)
//     {
//         CreateGpuProgramOutput output;
//         output.shaderName = "Hidden/Blit";
//         GpuProgram* program = CreateGpuProgram(type, source, size, output);
//         if (program != nullptr && program->IsSupported()) ... // layout in output.parameters
//         output.Release();
//     }
//
// Registration happens at start-up (before the device exists); creation and destruction run on
// the thread that owns the real device.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

enum GpuProgramType : int32_t
{
    kGpuProgramUnknown = 0,
    kGpuProgramGLSLFirst = 2,
    kGpuProgramGLSLLast = 8,
    kGpuProgramMetalVertex = 23,
    kGpuProgramMetalFragment = 24,
    kGpuProgramRecognisedUnused = 25,
};

class GlslGpuProgramGLES;

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    bool IsSupported() const { return !m_NotSupported; }
    // The GLSL program behind a program of the OpenGL ES back end; null for other programs.
    virtual GlslGpuProgramGLES* AsGlslProgram() { return nullptr; }

    // -1 after construction; 6 for a linked vertex+fragment GLSL program, 1/2 for Metal stages.
    int32_t m_Stage;
    bool m_NotSupported;
    bool m_SecondFlag;
    uint32_t m_Kind;
    // The sub-program's binding data, copied in by the shader layer (0xFF bytes until then).
    uint8_t m_BindingData[32];
};

// What creation hands back to its caller.
struct CreateGpuProgramOutput
{
    GpuProgramParameters* parameters = nullptr;
    int32_t* outputInteger = nullptr;
    dynamic_array<int32_t>* usedNames = nullptr; // caller-owned, sorted; may be null
    const char* shaderName = nullptr;

    CreateGpuProgramOutput() = default;
    ~CreateGpuProgramOutput() { Release(); }
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    // Forgets (does not free) parameters, output integer and shader name.
    void Clear();
    // Frees the parameters and the output integer.
    void Release();
    GpuProgramParameters& CreateParameters();
    int32_t& CreateOutputInteger();
};

// 0 when the current renderer can use programs of the type, else 1.
int32_t CheckGpuProgramUsable(int32_t programType);

// The factory: null for types no registered back end can make here (the unrecognised-type
// warning for unknown types). `source` is read up to `size` bytes only.
GpuProgram* CreateGpuProgram(int32_t programType, const void* source, uint32_t size, CreateGpuProgramOutput& output);
void DestroyGpuProgram(GpuProgram* program);

// A back end's part of the factory for one program type.
struct GpuProgramCreator
{
    // Makes the program; never null.
    GpuProgram* (*create)(int32_t programType, const void* source, uint32_t size,
                          CreateGpuProgramOutput& output) = nullptr;
    // Whether the device's capabilities list the type (GLSL types); null means always.
    bool (*isTypeSupported)(int32_t programType) = nullptr;
};

// Registers (or, with a null create, removes) the creator of one type.
void RegisterGpuProgramCreator(int32_t programType, const GpuProgramCreator& creator);
const GpuProgramCreator* GetGpuProgramCreator(int32_t programType);

// GfxDeviceHooks' form of the factory (output is a CreateGpuProgramOutput).
GpuProgram* CreateGpuProgramHook(int32_t programType, const void* source, uint32_t size, void* output);
void DestroyGpuProgramHook(GpuProgram* program);
// Installs or removes the factory in GfxDeviceHooks (engine start-up).
void InstallGpuProgramFactoryHooks(bool install);
