#pragma once
// GLSL program texts: a sub-program arrives as one text whose stages sit in "#ifdef VERTEX",
// "#ifdef FRAGMENT" ... sections around code they share. These routines cut the sections out,
// assemble one complete text per stage, and make the back end's insertions (a default float
// precision for OpenGL ES fragment code, a marker define on Adreno GPUs).
//
//     GlslStageSources stages = AssembleStageSources(text);
//     std::string fragment = CompleteFragmentSource(stages.fragment, level, highp, adreno);
//
// Plain functions without state.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

class GlesApi;
class GpuProgramParameters;

// The bodies of every block opened by "#ifdef <keyword>" + white space, up to its matching
// "#endif" (nested conditionals counted), concatenated. `remainder` (when given) receives the
// source without those blocks. An unclosed block is not taken.
std::string ExtractDefineBlocks(const char* keyword, const std::string& source, std::string* remainder);

// True when the reported uniform name ends with "[0]" (names of 4 or more characters) or the
// array size is above 1.
bool IsArrayUniformName(const char* name, size_t nameLength, int32_t arraySize, bool* endsWithZeroIndex);

struct GlslStageSources
{
    std::string vertex, fragment, geometry, tessControl, tessEvaluation;
    bool hasSections = false; // the text holds at least one stage section
};

// One complete text per stage (shared code in front), trimmed of " \n\t" at both ends.
GlslStageSources AssembleStageSources(const std::string& text);

// The header (white space and whole "#ver"/"#ext" lines) and the rest of a stage text.
void SplitGlslHeader(const std::string& text, std::string& header, std::string& rest);
std::string InsertAdrenoDefine(const std::string& text);
// The fragment text as the driver gets it: a default precision at OpenGL ES levels when the
// text has none, then the Adreno define.
std::string CompleteFragmentSource(const std::string& text, int32_t level, bool highpFragment, bool adreno);
// Completes the fragment text with the current capabilities and creates the shader.
uint32_t CreateFragmentShaderGLES(GlesApi& api, const std::string& text);

// The per-program shadow of uniform values: a start offset (in 32-bit words) per value
// parameter, global list first, then each constant buffer's, and the shadow words, all quiet NaN
// so that the first upload of every value differs.
struct GlslUniformCache
{
    dynamic_array<int32_t> offsets;
    dynamic_array<uint32_t> values;
};
void LayoutUniformCache(GlslUniformCache& cache, const GpuProgramParameters& parameters);
