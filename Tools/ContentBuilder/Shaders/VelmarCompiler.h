#pragma once
// The content builder's Velmar compiler: Content/shaders/**/<name>.velmar (grammar in
// Content/shaders/README.md) into stored Shader assets. Each pass's variant lines expand into
// keyword combinations; every combination's GLSL ES 3.00 text gets its "#define" lines after the
// version header and is compiled and linked (both stages) by glslang, whose reflection must
// find only vertex inputs the OpenGL ES device binds; glslang's answers are kept across runs
// (ShaderCompileCache.h). The variants' texts go, one blob entry
// each, into one LZ4-compressed blob for the OpenGL ES 3 platform; their GLSL ES 1.00
// translations (GlslEs2Translator.h), where ES 2 can express them, into a second blob for the
// OpenGL ES 2 platform.
//
//     std::vector<CompiledShader> shaders;
//     std::string error = CompileShaderFolder("Content/shaders", shaders);  // "<file>:<line>: ..."
//     error = AddDefaultResources(shaders, writer);     // writer of "quellin default resources"
//
// Tools only: the player never links glslang.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

struct CompiledShader
{
    std::string file; // the source, for messages
    std::string stem; // file name without extension
    SerializedShader parsed;
    ShaderPlatformData platform;
    std::vector<std::string> usedShaders; // shaders the use-passes and fallback name
    // The variants without an OpenGL ES 2 program and why: "pass \"FORWARD\" variant [A B]: reason".
    std::vector<std::string> withoutEs2;
    int line = 0; // of the Shader line
};

class ShaderCompileCache;
// One source text. `where` names the file in messages. glslang's answers come from `cache`
// (ShaderCompileCache.h), by default the process's.
std::string CompileVelmar(const std::string& text, const std::string& where, CompiledShader& out,
                          ShaderCompileCache* cache = nullptr);
// Every .velmar below `folder`, in path order; also refuses duplicate names and use-passes of
// shaders that no source declares.
std::string CompileShaderFolder(const std::string& folder, std::vector<CompiledShader>& out,
                                ShaderCompileCache* cache = nullptr);
// A shader asset holding the compiled form (the caller destroys it).
Shader* MakeShaderAsset(const CompiledShader& compiled);
class SerializedFileWriter;
// The built-in shaders of Content/shaders/builtin at their fixed local identifiers of
// "quellin default resources". Missing built-in sources are an error.
std::string AddDefaultResources(const std::vector<CompiledShader>& shaders, SerializedFileWriter& writer);

// What BuildDefaultResources answers for a data set without a "shaders" folder.
extern const char* const kNoShaderSources;
// Compiles `sourceFolder`/shaders and adds the built-in shaders to `writer`; the error text,
// empty on success.
std::string BuildDefaultResources(const std::string& sourceFolder, SerializedFileWriter& writer);
