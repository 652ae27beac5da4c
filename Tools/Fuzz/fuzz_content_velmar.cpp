// libFuzzer target: the content builder's Velmar shader sources (Content/shaders/**.velmar):
// properties, sub-shaders, passes and their states, variant lines, program texts, use-passes and
// fallbacks. A source is compiled (every variant through glslang) into a shader asset, or refused
// with a message naming the file and line.
//
// Input: the source's text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Shaders/Shader.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CompiledShader compiled;
    const std::string error = CompileVelmar(text, "shaders/Fuzzed.velmar", compiled);
    if (!error.empty())
    {
        if (error.rfind("shaders/Fuzzed.velmar", 0) != 0)
            std::abort();
        return 0;
    }
    Shader* shader = MakeShaderAsset(compiled);
    if (shader == nullptr)
        std::abort();
    Object::Destroy(shader);
    return 0;
}
