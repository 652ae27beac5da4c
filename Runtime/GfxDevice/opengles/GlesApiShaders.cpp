// GlesApi: shader and program objects, compile and link checks.
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"

namespace
{
const char* const kStageNames[6] = {"vertex shader",
                                    "tessellation control shader",
                                    "tessellation evaluation shader",
                                    "geometry evaluation shader",
                                    "fragment evaluation shader",
                                    "compute evaluation shader"};

bool IsRealObject(uint32_t name)
{
    return name != 0 && name != kGlesNoObject;
}
} // namespace

uint32_t GlesApi::CreateShader(uint32_t stage, const char* source)
{
    // Without a text there is nothing to compile: no GL object is made, and the check of the
    // name 0 reports the failure.
    if (stage > 5 || source == nullptr || source[0] == 0)
        return 0;
    const GLuint shader = gl.glCreateShader(GlesTranslate::GetShaderStage(stage));
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

bool GlesApi::CheckShader(uint32_t& shader)
{
    if (!IsRealObject(shader))
    {
        LogMessage("GLSL compilation failed, no infolog provided", 0, "", 686, kLogModeError, 0);
        return false;
    }
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::vector<char> log(size_t(logLength) + 1, 0);
        gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength >= 1)
        {
            std::vector<char> source(size_t(sourceLength) + 1, 0);
            gl.glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            gl.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            const uint32_t stage = GlesTranslate::FindStageIndex(uint32_t(type));
            PrintConsole("-------- Shader compilation failed\n");
            PrintMessageLines(source.data(), -1);
            PrintConsole("-------- failed compiling:\n");
            PrintMessageLines(stage < 6 ? kStageNames[stage] : "", -1);
        }
        PrintConsole("%s\n", log.data());
    }
    else
    {
        LogMessage("GLSL compilation failed, no infolog provided", 0, "", 686, kLogModeError, 0);
    }
    DeleteShader(shader);
    return false;
}

void GlesApi::DeleteShader(uint32_t& shader)
{
    if (!IsRealObject(shader))
        return;
    gl.glDeleteShader(shader);
    shader = kGlesNoObject;
}

uint32_t GlesApi::CreateProgram()
{
    return gl.glCreateProgram();
}

uint32_t GlesApi::CreateGraphicsProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation,
                                        uint32_t geometry, uint32_t fragment)
{
    const GLuint program = gl.glCreateProgram();
    for (uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
    {
        if (shader != 0)
            gl.glAttachShader(program, shader);
    }
    return program;
}

uint32_t GlesApi::CreateComputeProgram(uint32_t compute)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, compute);
    gl.glLinkProgram(program);
    return program;
}

void GlesApi::LinkProgram(uint32_t program)
{
    gl.glLinkProgram(program);
}

bool GlesApi::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::vector<char> log(size_t(logLength) + 1, 0);
        gl.glGetProgramInfoLog(program, logLength, nullptr, log.data());
        const std::string text = FormatString("-------- GLSL link error: %s\n\n", log.data());
        LogMessage(text.c_str(), 0, "", 746, kLogModeError, 0);
    }
    else
    {
        LogMessage("-------- GLSL link failed, no info log provided.", 0, "", 749, kLogModeError, 0);
    }
    DeleteProgram(program);
    return false;
}

void GlesApi::DeleteProgram(uint32_t& program)
{
    if (!IsRealObject(program))
        return;
    if (m_Program == program)
    {
        m_Program = 0;
        m_ProgramTessellation = 0;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kGlesNoObject;
}
