#pragma once
// Building the runtime form of a shader (Velmar::Shader) from its stored form. Passes the
// device cannot use are dropped, use-passes are resolved against other shaders, the default
// property sheet is made, and every stored variant becomes a Velmar::SubProgram, its code and
// layout taken from the shader's decompressed program blob when the variant names an entry.
//
//     ShaderBuildContext context;
//     context.blob = &blobBuffer;                  // the running platform's entries
//     context.shaderName = "Hidden/Internal-Error";
//     context.lookup = ...;                        // other shaders by name (fallbacks, use-passes)
//     Velmar::Shader* runtime = BuildVelmarShader(parsed, context);
//
// Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

struct ShaderBuildContext
{
    const std::vector<uint8_t>* blob = nullptr;
    // Name in messages; "<unknown shader>" when there is no shader asset.
    std::string shaderName = "<unknown shader>";
    int32_t instanceID = 0;
    Velmar::ShaderLookup lookup;
};

// True when the device can use programs of the type (every type on the null renderer).
bool CheckGpuProgramType(int32_t programType);

Velmar::Shader* BuildVelmarShader(const SerializedShader& parsed, ShaderBuildContext& context);
Velmar::SubShader* BuildVelmarSubShader(const SerializedSubShader& entry, ShaderBuildContext& context);
Velmar::Pass* BuildVelmarPass(const SerializedPass& pass, ShaderBuildContext& context);
Velmar::Pass* BuildGrabPass(const SerializedPass& pass);
void BuildPassRenderState(Velmar::PassState& state, const SerializedShaderState& stored,
                          dynamic_array<int32_t>& programPropertyNames);
Velmar::Program* BuildVelmarProgram(const SerializedProgram& stored, int32_t stage, int32_t gpuProgramID,
                                    dynamic_array<int32_t>& programPropertyNames, ShaderBuildContext& context);
// One variant, or null when the device cannot use it (see the messages in the .cpp).
Velmar::SubProgram* CreateSubProgram(const SerializedSubProgram& record, dynamic_array<int32_t>& programPropertyNames,
                                     ShaderBuildContext& context);
