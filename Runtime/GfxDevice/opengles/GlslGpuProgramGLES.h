#pragma once
// GlslGpuProgramGLES: the GPU program of the OpenGL ES back end, one GL program linked from the
// stage texts of one sub-program, with the parameter layout reflected from it. Before a draw it
// applies a program value buffer: uniforms (skipped when the shadow cache says unchanged),
// constant-buffer writes, texture bindings.
//
//     RegisterGpuProgramCreatorsGLES();     // the factory makes these for the listed GLSL types
//     CreateGpuProgramOutput output;
//     GpuProgram* program = CreateGpuProgram(type, text, size, output);
//     layout.WriteAllValues(&sheet, nullptr, buffer, 0, nullptr, nullptr);
//     program->AsGlslProgram()->ApplyGpuProgram(*output.parameters, buffer.data(), applyContext);
//
// Built, applied and destroyed on the thread that owns the GL context (GetCurrentGlesApi()).

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/opengles/GlslSource.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

class ConstantBuffersGLES;
class GfxDevice;
class GlesApi;

// What applying a program needs from the device.
struct GlslApplyContext
{
    GlesApi* api = nullptr;
    ConstantBuffersGLES* constantBuffers = nullptr; // null: constant-buffer blocks are skipped
    GfxDevice* device = nullptr;                    // binds the texture block (stage 2); null: not bound
};

// Texts above this size are refused before anything reaches the driver.
enum : uint32_t
{
    kMaxGlslSourceSize = 1024 * 1024 - 1,
};

class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(int32_t programType, const void* source, uint32_t size, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    GlslGpuProgramGLES* AsGlslProgram() override { return this; }

    // Returns where the value buffer's buffer block starts (after the texture block), null when
    // the texture block was not read (no device in the context).
    const uint8_t* ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* valueBuffer,
                                   const GlslApplyContext& context);

    uint32_t GetGLName() const { return m_Program; }
    bool HasStage(int32_t stage) const { return m_StagePresent[stage]; }
    int32_t GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int32_t GetPatchVertexCount() const { return m_PatchVertexCount; }

    // Fills the layout from a linked program (also for compute programs).
    static void ReflectGlslProgram(GlesApi& api, uint32_t program, GpuProgramParameters& parameters,
                                   dynamic_array<int32_t>* usedNames);
    // Binds the engine's vertex input names found in the text to locations 0, 1, ...; sets their
    // channel bits. False when the device has too few attribute slots.
    static bool BindVertexInputs(GlesApi& api, const std::string& vertexText, int32_t& channelMask, uint32_t program);
    // After a link: binds the inputs the program still reads to locations 0, 1, ... in order when a
    // dropped input left a gap; true when it did (the program must be linked again).
    static bool RebindReadVertexInputs(GlesApi& api, const std::string& vertexText, uint32_t program);

private:
    bool Build(GlesApi& api, const std::string& text, int32_t& channelMask);
    void Bind(GlesApi& api) const;
    const uint8_t* ApplyValueBlock(GlesApi& api, const GpuProgramParameters::ValueParameterArray& list,
                                   int32_t cacheBase, const uint8_t* cursor, ConstantBuffersGLES* constantBuffers,
                                   int32_t target);

    GlslUniformCache m_Cache;
    uint32_t m_Shaders[6];
    bool m_StagePresent[5];
    uint32_t m_Program;
    int32_t m_GeometryInputTopology;
    int32_t m_PatchVertexCount;
};

// Registers the creators of GLSL program types 2 to 8 with the factory; a type is made only when
// the device's capabilities list it (gles.programTypes).
void RegisterGpuProgramCreatorsGLES();
void UnregisterGpuProgramCreatorsGLES();
