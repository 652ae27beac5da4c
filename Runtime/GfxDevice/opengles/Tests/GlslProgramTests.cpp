// GLSL programs on Mesa: building through the factory, reflection into the parameter layout at
// ES 3.0 and ES 2.0, vertex inputs, failures and bad texts, and a program applied from a value
// buffer and drawn.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
const char kDrawnProgram[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
out highp vec2 uv;
void main() { uv = _glesVertex.xy * 0.5 + 0.5; gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
#version 300 es
uniform vec4 _Color;
uniform sampler2D _MainTex;
in highp vec2 uv;
out vec4 fragColor;
void main() { fragColor = _Color * texture(_MainTex, uv); }
#endif
)";

const char kReflectedProgram[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 _glesVertex;
in highp vec4 in_POSITION0;
uniform float _Float;
uniform vec4 _Vecs[3];
uniform vec4 hlslcc_mtx4x4_Object[4];
uniform vec4 hlslcc_mtx4x4_Bones[8];
layout(std140) uniform Props { vec4 _InBlock; float _BlockFloat; };
void main()
{
    vec4 p = _glesVertex + in_POSITION0 * _Float + _Vecs[0] + _Vecs[2] + _InBlock * _BlockFloat;
    gl_Position = hlslcc_mtx4x4_Object[0] * p.x + hlslcc_mtx4x4_Object[3] + hlslcc_mtx4x4_Bones[7];
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform sampler2D _Tex;
uniform sampler2D _Many[2];
out vec4 c;
void main() { c = texture(_Tex, vec2(0.5)) + texture(_Many[1], vec2(0.5)); }
#endif
)";

const char kEs2Program[] = R"(#ifdef VERTEX
attribute vec4 _glesVertex;
uniform float _Float;
uniform vec4 _Vecs[2];
uniform vec4 hlslcc_mtx4x4_Object[4];
void main() { gl_Position = hlslcc_mtx4x4_Object[1] * _glesVertex.x * _Float + _Vecs[1]; }
#endif
#ifdef FRAGMENT
uniform sampler2D _Tex;
void main() { gl_FragColor = texture2D(_Tex, vec2(0.5)); }
#endif
)";

const GpuProgramParameters::ValueParameter* FindValue(const GpuProgramParameters::ValueParameterArray& list,
                                                      const char* name)
{
    for (const GpuProgramParameters::ValueParameter& param : list)
        if (param.name == FastPropertyName(name))
            return &param;
    return nullptr;
}

// Counts uniform uploads on the real driver.
PFNGLUNIFORM4FVPROC s_RealUniform4fv = nullptr;
PFNGLUNIFORMMATRIX4FVPROC s_RealUniformMatrix4fv = nullptr;
PFNGLGETACTIVEUNIFORMPROC s_RealGetActiveUniform = nullptr;
int s_Uniform4fvCalls = 0;
int s_UniformMatrix4fvCalls = 0;

void GL_APIENTRY CountUniform4fv(GLint location, GLsizei count, const GLfloat* value)
{
    ++s_Uniform4fvCalls;
    s_RealUniform4fv(location, count, value);
}

void GL_APIENTRY CountUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    ++s_UniformMatrix4fvCalls;
    s_RealUniformMatrix4fv(location, count, transpose, value);
}

// Reports array uniforms without their "[0]", as some drivers do.
void GL_APIENTRY GetActiveUniformWithoutIndex(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length,
                                              GLint* size, GLenum* type, GLchar* name)
{
    s_RealGetActiveUniform(program, index, bufSize, length, size, type, name);
    const size_t n = std::strlen(name);
    if (*size > 1 && n > 3 && std::strcmp(name + n - 3, "[0]") == 0)
    {
        name[n - 3] = 0;
        *length = GLsizei(n - 3);
    }
}

// Binds the value buffer's textures on the GL layer (identifiers are GL names here).
class BindingDevice : public TestGfxDevice
{
public:
    GlesApi* api = nullptr;
    void SetTextures(int32_t, int32_t count, const GfxTextureBinding* textures) override
    {
        for (int32_t i = 0; i < count; ++i)
            api->BindTexture(textures[i].unit, textures[i].texture, kTexDim2D);
    }
};

class GlslProgramTest : public MesaGlesTest
{
protected:
    void SetUp() override
    {
        MesaGlesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetCurrentGlesApi(api.get());
        RegisterGpuProgramCreatorsGLES();
        device.api = api.get();
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
    }
    void TearDown() override
    {
        UnregisterGpuProgramCreatorsGLES();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        SetCurrentGlesApi(nullptr);
        MesaGlesTest::TearDown();
    }

    GpuProgram* Create(const void* text, uint32_t size)
    {
        output.Release();
        output.shaderName = "Test/Program";
        return CreateGpuProgram(GetGlesCaps().programTypes[0], text, size, output);
    }
    GpuProgram* Create(const char* text) { return Create(text, uint32_t(std::strlen(text) + 1)); }

    BindingDevice device;
    CreateGpuProgramOutput output;
};
} // namespace

TEST_F(GlslProgramTest, ReflectionAtEs3)
{
    ASSERT_GT(GetGlesCaps().programTypeCount, 0);
    dynamic_array<int32_t> used;
    output.usedNames = &used;
    std::unique_ptr<GpuProgram> program(Create(kReflectedProgram));
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    EXPECT_EQ(6, program->m_Stage);
    ASSERT_NE(nullptr, output.parameters);
    const GpuProgramParameters& layout = *output.parameters;

    const auto& values = layout.GetValueParams();
    const GpuProgramParameters::ValueParameter* f = FindValue(values, "_Float");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(1, f->columns);
    EXPECT_EQ(0, f->arraySize);
    const GpuProgramParameters::ValueParameter* vecs = FindValue(values, "_Vecs");
    ASSERT_NE(nullptr, vecs);
    EXPECT_EQ(3, vecs->arraySize);
    EXPECT_EQ(4, vecs->columns);
    const GpuProgramParameters::ValueParameter* object = FindValue(values, "_Object");
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(0, object->arraySize);
    EXPECT_EQ(GpuProgramParameters::kValueIsMatrix | GpuProgramParameters::kValueMatrixAsVectors, object->flags);
    EXPECT_EQ(4, object->rows);
    const GpuProgramParameters::ValueParameter* bones = FindValue(values, "_Bones");
    ASSERT_NE(nullptr, bones);
    EXPECT_EQ(2, bones->arraySize);
    EXPECT_EQ(4u, values.size());
    EXPECT_EQ(1, layout.GetFloatCount());
    EXPECT_EQ(1, layout.GetVectorCount());
    EXPECT_EQ(2, layout.GetMatrixCount());

    ASSERT_EQ(1u, layout.GetConstantBuffers().size());
    const GpuProgramParameters::ConstantBuffer& block = layout.GetConstantBuffers()[0];
    EXPECT_EQ(FastPropertyName("Props"), block.name);
    EXPECT_EQ(32, block.size);
    EXPECT_EQ(0, block.kind);
    const GpuProgramParameters::ValueParameter* inBlock = FindValue(block.values, "_InBlock");
    ASSERT_NE(nullptr, inBlock);
    EXPECT_EQ(0, inBlock->index); // byte offset in the block
    const GpuProgramParameters::ValueParameter* blockFloat = FindValue(block.values, "_BlockFloat");
    ASSERT_NE(nullptr, blockFloat);
    EXPECT_EQ(16, blockFloat->index);

    const auto& textures = layout.GetTextureParams();
    ASSERT_EQ(2u, textures.size());
    EXPECT_EQ(kTexDim2D, textures[0].dimension);
    EXPECT_NE(textures[0].index, textures[1].index);
    for (const auto& texture : textures)
        EXPECT_TRUE(texture.name == FastPropertyName("_Tex") || texture.name == FastPropertyName("_Many"));

    // Both position names are bound (locations 0 and 1) and only channel 0 is set.
    ASSERT_NE(nullptr, output.outputInteger);
    EXPECT_EQ(1, *output.outputInteger);
    const uint32_t name = program->AsGlslProgram()->GetGLName();
    EXPECT_EQ(0, api->gl.glGetAttribLocation(name, "_glesVertex"));
    EXPECT_EQ(1, api->gl.glGetAttribLocation(name, "in_POSITION0"));
    EXPECT_EQ(8u, used.size()); // _Float _Vecs _Object _Bones _InBlock _BlockFloat _Tex _Many
}

// Mesa reads the version override once per process: the true ES 2 context lives in a child run
// of this program (the child test below does nothing unless this test started it).
TEST_F(GlslProgramTest, ReflectionAtTrueEs2)
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    std::string filter = "--gtest_filter=GlslProgramES2Child.*";
    char* argv[] = {self, filter.data(), nullptr};
    std::vector<std::string> environment = {"MESA_GLES_VERSION_OVERRIDE=2.0", "QUELLIN_GLSL_ES2_CHILD=1"};
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, self, nullptr, nullptr, argv, envp.data()));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the ES 2 program checks failed in the child run";
}

TEST(GlslProgramES2Child, ReflectionOfAGlsl100Program)
{
    if (getenv("QUELLIN_GLSL_ES2_CHILD") == nullptr)
        GTEST_SKIP() << "runs only in the child started by ReflectionAtTrueEs2";
    ResetGlesCaps();
    std::shared_ptr<plat::GLContext> es2 = plat::GLContext::create(2);
    ASSERT_NE(nullptr, es2);
    ASSERT_TRUE(plat::GLContext::setCurrentContext(es2.get()));
    {
        GlesApi api;
        api.Init(kGlesLevelES3);
        api.InitCachedState();
        ASSERT_EQ(kGlesLevelES2, GetGlesCaps().level);
        ASSERT_FALSE(GetGlesCaps().hasUniformBuffer);
        SetCurrentGlesApi(&api);
        RegisterGpuProgramCreatorsGLES();
        TestGfxDevice device(kGfxRendererOpenGLES20);
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        {
            CreateGpuProgramOutput output;
            output.shaderName = "Test/ES2";
            const int32_t type = GetGlesCaps().programTypes[0];
            EXPECT_EQ(0, CheckGpuProgramUsable(type));
            std::unique_ptr<GpuProgram> program(
                CreateGpuProgram(type, kEs2Program, uint32_t(sizeof(kEs2Program)), output));
            ASSERT_NE(nullptr, program);
            ASSERT_TRUE(program->IsSupported());
            const GpuProgramParameters& layout = *output.parameters;
            ASSERT_NE(nullptr, FindValue(layout.GetValueParams(), "_Float"));
            const auto* vecs = FindValue(layout.GetValueParams(), "_Vecs");
            ASSERT_NE(nullptr, vecs);
            EXPECT_EQ(2, vecs->arraySize);
            const auto* object = FindValue(layout.GetValueParams(), "_Object");
            ASSERT_NE(nullptr, object);
            EXPECT_EQ(0, object->arraySize);
            EXPECT_EQ(GpuProgramParameters::kValueIsMatrix | GpuProgramParameters::kValueMatrixAsVectors,
                      object->flags);
            EXPECT_TRUE(layout.GetConstantBuffers().empty());
            ASSERT_EQ(1u, layout.GetTextureParams().size());
            EXPECT_EQ(1, *output.outputInteger);
        }
        UnregisterGpuProgramCreatorsGLES();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        SetCurrentGlesApi(nullptr);
        ReleaseBufferManagerGLES();
    }
    plat::GLContext::setCurrentContext(nullptr);
}

TEST_F(GlslProgramTest, ArrayWithoutZeroIndexIsSkippedWithTheWarning)
{
    s_RealGetActiveUniform = api->gl.glGetActiveUniform;
    api->gl.glGetActiveUniform = &GetActiveUniformWithoutIndex;
    LogCapture log;
    std::unique_ptr<GpuProgram> program(Create(kReflectedProgram));
    api->gl.glGetActiveUniform = s_RealGetActiveUniform;
    ASSERT_NE(nullptr, program);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(nullptr, FindValue(output.parameters->GetValueParams(), "_Vecs"));
    EXPECT_NE(nullptr, FindValue(output.parameters->GetValueParams(), "_Float"));
    bool warned = false;
    for (const auto& entry : log.callbacks)
        warned = warned || entry.message == "GLSL: unsupported array parameter '_Vecs'";
    EXPECT_TRUE(warned);
}

TEST_F(GlslProgramTest, MoreTexturesThanUnitsIsUnsupported)
{
    std::string text = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nvoid main() { gl_Position = "
                       "_glesVertex; }\n#endif\n#ifdef FRAGMENT\n#version 300 es\n";
    std::string sum = "vec4(0.0)";
    for (int i = 0; i < 17; ++i)
    {
        text += "uniform sampler2D _T" + std::to_string(i) + ";\n";
        sum += " + texture(_T" + std::to_string(i) + ", vec2(0.5))";
    }
    text += "out vec4 c;\nvoid main() { c = " + sum + "; }\n#endif\n";
    GetGraphicsCaps().maxTexImageUnits = 16;
    LogCapture log;
    std::unique_ptr<GpuProgram> program(Create(text.c_str()));
    ASSERT_NE(nullptr, program);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(17u, output.parameters->GetTextureParams().size());
    EXPECT_NE(std::string::npos,
              log.Console().find("Warning: Shader 'Test/Program' exceeds the number of texture image units, marking "
                                 "as unsupported.\n"));
}

TEST_F(GlslProgramTest, CompileAndLinkFailuresLeaveAnUnsupportedProgram)
{
    const char* broken[] = {
        "#ifdef VERTEX\n#version 300 es\nvoid main() { gl_Position = nope; }\n#endif\n#ifdef FRAGMENT\n#version 300 "
        "es\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
        // Links fail: the fragment stage reads a varying the vertex stage does not write.
        "#ifdef VERTEX\n#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\n#version "
        "300 es\nin vec4 missing;\nout vec4 c;\nvoid main() { c = missing; }\n#endif\n",
    };
    for (const char* text : broken)
    {
        LogCapture log;
        std::unique_ptr<GpuProgram> program(Create(text));
        ASSERT_NE(nullptr, program);
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(0u, program->AsGlslProgram()->GetGLName());
        EXPECT_NE(std::string::npos,
                  log.Console().find("Note: Creation of internal variant of shader 'Test/Program' failed.\n"));
        // The compile or link report comes first, the note last.
        ASSERT_GE(log.prints.size(), 2u);
        EXPECT_EQ("Note: Creation of internal variant of shader 'Test/Program' failed.\n", log.prints.back().text);
    }
    // The caller can ask again.
    std::unique_ptr<GpuProgram> again(Create(kDrawnProgram));
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(again->IsSupported());
}

TEST_F(GlslProgramTest, BadTextsGiveOneMessageAndNoRead)
{
    // Not terminated within its size: the bytes after it are unreadable.
    const std::string drawn = kDrawnProgram;
    std::vector<char> exact(drawn.begin(), drawn.end());
    std::vector<char> huge(kMaxGlslSourceSize + 1, ' ');
    std::memcpy(huge.data(), drawn.data(), drawn.size());
    struct Case
    {
        const void* text;
        uint32_t size;
        bool supported;
    };
    const Case cases[] = {
        {nullptr, 100, false},
        {kDrawnProgram, 0, false},
        {"void main() {}", 15, false},
        {huge.data(), uint32_t(huge.size()), false},
        {exact.data(), uint32_t(exact.size()), true},
        {kDrawnProgram, 9, false}, // cut inside the first section
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        LogCapture log;
        std::unique_ptr<GpuProgram> program(Create(c.text, c.size));
        ASSERT_NE(nullptr, program);
        EXPECT_EQ(c.supported, program->IsSupported());
        if (!c.supported)
        {
            ASSERT_EQ(1u, log.prints.size()) << log.Console();
            EXPECT_EQ("Note: Creation of internal variant of shader 'Test/Program' failed.\n", log.prints[0].text);
        }
    }
}

TEST_F(GlslProgramTest, AppliedFromAValueBufferAndDrawn)
{
    std::unique_ptr<GpuProgram> program(Create(kDrawnProgram));
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters& layout = *output.parameters;
    auto& gl = api->gl;

    // A 2x2 texture and a 4x4 target.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    api->BindTexture(0, texture, kTexDim2D);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLuint target = 0;
    gl.glGenTextures(1, &target);
    api->BindTexture(1, target, kTexDim2D);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    api->BindTexture(1, 0, kTexDim2D);
    GlesFramebuffer framebuffer = api->CreateFramebuffer();
    api->BindFramebuffer(0, framebuffer);
    api->BindFramebuffer(1, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
    gl.glViewport(0, 0, 4, 4);
    api->Disable(kGlesCapCullFace);
    api->Disable(kGlesCapDepthTest);

    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(1, 1, 0, 1), 0);
    sheet.SetTextureID(FastPropertyName("_MainTex"), texture, kTexDim2D, 0);
    dynamic_array<uint8_t> buffer;
    layout.WriteAllValues(&sheet, nullptr, buffer, 0, nullptr, nullptr);
    GlslApplyContext context;
    context.api = api.get();
    context.device = &device;
    program->AsGlslProgram()->ApplyGpuProgram(layout, buffer.data(), context);

    const float quad[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    GLuint vbo = 0;
    gl.glGenBuffers(1, &vbo);
    api->BindBuffer(vbo, kGlesBufferArray);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    uint8_t pixels[64] = {};
    gl.glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl.glDisableVertexAttribArray(0);
    EXPECT_TRUE(api->CheckErrors("draw", __FILE__, __LINE__));

    // Each texel covers 2x2 pixels; blue is masked off by the colour.
    const uint8_t texelColor[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 255}, {255, 255, 0, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const uint8_t* expected = texelColor[(y / 2) * 2 + x / 2];
            const uint8_t* actual = pixels + (y * 4 + x) * 4;
            EXPECT_EQ(0, std::memcmp(expected, actual, 4))
                << int(actual[0]) << " " << int(actual[1]) << " " << int(actual[2]) << " " << int(actual[3]);
        }

    api->BindFramebuffer(0, GlesFramebuffer{0, framebuffer.context});
    api->BindFramebuffer(1, GlesFramebuffer{0, framebuffer.context});
    api->DeleteFramebuffer(framebuffer, GlesFramebuffer{0, framebuffer.context});
    api->DeleteBuffer(vbo);
    api->DeleteTexture(texture);
    api->DeleteTexture(target);
}

TEST_F(GlslProgramTest, UnchangedVectorsAreNotUploadedAgainButMatricesAre)
{
    const char* text = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nuniform vec4 _V;\nuniform mat4 _M;\n"
                       "void main() { gl_Position = _M * _glesVertex + _V; }\n#endif\n#ifdef FRAGMENT\n#version 300 "
                       "es\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    std::unique_ptr<GpuProgram> program(Create(text));
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(FastPropertyName("_V"), Vector4f(1, 2, 3, 4), 0);
    dynamic_array<uint8_t> buffer;
    output.parameters->WriteAllValues(&sheet, nullptr, buffer, 0, nullptr, nullptr);

    s_RealUniform4fv = api->gl.glUniform4fv;
    s_RealUniformMatrix4fv = api->gl.glUniformMatrix4fv;
    api->gl.glUniform4fv = &CountUniform4fv;
    api->gl.glUniformMatrix4fv = &CountUniformMatrix4fv;
    s_Uniform4fvCalls = s_UniformMatrix4fvCalls = 0;
    GlslApplyContext context;
    context.api = api.get();
    program->AsGlslProgram()->ApplyGpuProgram(*output.parameters, buffer.data(), context);
    program->AsGlslProgram()->ApplyGpuProgram(*output.parameters, buffer.data(), context);
    api->gl.glUniform4fv = s_RealUniform4fv;
    api->gl.glUniformMatrix4fv = s_RealUniformMatrix4fv;
    EXPECT_EQ(1, s_Uniform4fvCalls);
    EXPECT_EQ(2, s_UniformMatrix4fvCalls);
    GLint value[4] = {};
    api->gl.glGetUniformiv(program->AsGlslProgram()->GetGLName(),
                           api->gl.glGetUniformLocation(program->AsGlslProgram()->GetGLName(), "_V"), value);
    EXPECT_EQ(3, value[2]);
}

TEST_F(GlslProgramTest, ConstantBufferValuesReachTheBlock)
{
    std::unique_ptr<GpuProgram> program(Create(kReflectedProgram));
    ASSERT_NE(nullptr, program);
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(FastPropertyName("_InBlock"), Vector4f(1, 2, 3, 4), 0);
    sheet.SetFloat(FastPropertyName("_BlockFloat"), 0, 5.0f);
    dynamic_array<uint8_t> buffer;
    output.parameters->WriteAllValues(&sheet, nullptr, buffer, 0, nullptr, nullptr);
    ConstantBuffersGLES constantBuffers;
    const GpuProgramParameters::ConstantBuffer& block = output.parameters->GetConstantBuffers()[0];
    constantBuffers.Update(uint32_t(block.name.index), uint32_t(block.size), nullptr);
    GlslApplyContext context;
    context.api = api.get();
    context.constantBuffers = &constantBuffers;
    program->AsGlslProgram()->ApplyGpuProgram(*output.parameters, buffer.data(), context);
    const int32_t index = constantBuffers.Find(uint32_t(block.name.index), block.bindIndex, uint32_t(block.size));
    ASSERT_GE(index, 0);
    float words[8];
    std::memcpy(words, constantBuffers.GetEntry(index).data, 32);
    EXPECT_EQ(2.0f, words[1]);
    EXPECT_EQ(5.0f, words[4]);
    constantBuffers.Clear();
}

TEST_F(GlslProgramTest, VertexInputsStopAtTheAttributeLimitButTheProgramStillLinks)
{
    GetGlesCaps().maxVertexAttribs = 1;
    const char* text = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nin vec4 _glesColor;\nout vec4 c;\n"
                       "void main() { c = _glesColor; gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                       "#version 300 es\nin vec4 c;\nout vec4 o;\nvoid main() { o = c; }\n#endif\n";
    LogCapture log;
    std::unique_ptr<GpuProgram> program(Create(text));
    ASSERT_NE(nullptr, program);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(1, *output.outputInteger); // position bound, colour refused
    bool reported = false;
    for (const auto& entry : log.callbacks)
        reported = reported || entry.message == "Shader uses too many vertex attributes for this platform (max is 1)";
    EXPECT_TRUE(reported);
}

TEST_F(GlslProgramTest, VertexTexturesWithoutSupportFailTheBuild)
{
    GetGlesCaps().hasVertexTextures = 0;
    const char* text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform sampler2D _Height;\nvoid main() { "
                       "gl_Position = _glesVertex + texture2D(_Height, vec2(0.5)); }\n#endif\n#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    LogCapture log;
    std::unique_ptr<GpuProgram> program(Create(text));
    ASSERT_NE(nullptr, program);
    EXPECT_FALSE(program->IsSupported());
    bool reported = false;
    for (const auto& entry : log.callbacks)
        reported = reported || entry.message == "GLES20: vprog textures are used, but not supported.\n";
    EXPECT_TRUE(reported);
}

TEST_F(GlslProgramTest, GeometryStageRecordsItsInputTopology)
{
    if (!GetGlesCaps().hasGeometryShader)
        GTEST_SKIP() << "no geometry shaders on this context";
    const char* text = "#ifdef VERTEX\n#version 320 es\nin vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; "
                       "}\n#endif\n#ifdef GEOMETRY\n#version 320 es\nlayout(points) in;\nlayout(points, max_vertices = "
                       "1) out;\nvoid main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n#endif\n"
                       "#ifdef FRAGMENT\n#version 320 es\nout highp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    std::unique_ptr<GpuProgram> program(Create(text));
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    EXPECT_TRUE(program->AsGlslProgram()->HasStage(2));
    EXPECT_FALSE(program->AsGlslProgram()->HasStage(3));
    EXPECT_EQ(5, program->AsGlslProgram()->GetGeometryInputTopology());

    GetGlesCaps().hasGeometryShader = false;
    std::unique_ptr<GpuProgram> refused(Create(text));
    ASSERT_NE(nullptr, refused);
    EXPECT_FALSE(refused->IsSupported());
}

TEST_F(FakeGlesTest, GlslTypesFollowTheCapabilityList)
{
    TestGfxDevice device(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    RegisterGpuProgramCreatorsGLES();
    GlesCaps& gles = GetGlesCaps();
    gles.programTypes[0] = 4;
    gles.programTypeCount = 1;
    EXPECT_EQ(0, CheckGpuProgramUsable(4));
    EXPECT_EQ(1, CheckGpuProgramUsable(5));
    CreateGpuProgramOutput output;
    EXPECT_EQ(nullptr, CreateGpuProgram(5, "x", 1, output));
    gles.programTypeCount = 0;
    for (int32_t type = 2; type <= 8; ++type)
        EXPECT_EQ(1, CheckGpuProgramUsable(type));
    UnregisterGpuProgramCreatorsGLES();
    gles.programTypeCount = 1;
    EXPECT_EQ(1, CheckGpuProgramUsable(4));
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}

TEST_F(GlslProgramTest, IntegerUniformsGetTruncatedValues)
{
    const char* text = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nuniform int _I;\nuniform uint _U;\n"
                       "void main() { gl_Position = _glesVertex * float(_I) * float(_U); }\n#endif\n#ifdef FRAGMENT\n"
                       "#version 300 es\nout highp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    std::unique_ptr<GpuProgram> program(Create(text));
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(FastPropertyName("_I"), 0, -3.7f);
    sheet.SetFloat(FastPropertyName("_U"), 0, 7.9f);
    dynamic_array<uint8_t> buffer;
    output.parameters->WriteAllValues(&sheet, nullptr, buffer, 0, nullptr, nullptr);
    GlslApplyContext context;
    context.api = api.get();
    program->AsGlslProgram()->ApplyGpuProgram(*output.parameters, buffer.data(), context);
    EXPECT_TRUE(api->CheckErrors("integer uniforms", __FILE__, __LINE__));
    const uint32_t name = program->AsGlslProgram()->GetGLName();
    GLint value = 0;
    api->gl.glGetUniformiv(name, api->gl.glGetUniformLocation(name, "_I"), &value);
    EXPECT_EQ(-3, value);
    api->gl.glGetUniformiv(name, api->gl.glGetUniformLocation(name, "_U"), &value);
    EXPECT_EQ(7, value);
}
