// GlesApi: shader compile and program link checks, on the fake and on Mesa.
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Tests/Support/LogRecorder.h"

TEST_F(FakeGlesTest, FailedCompileWithoutLogReportsAndPrintsNoSource)
{
    LogRecorder log;
    fake.shaderSource = "void main() {}";
    uint32_t shader = api.CreateShader(4, "void main() {}");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.CheckShader(shader));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, log.Count(kLogTypeError, "GLSL compilation failed, no infolog provided"));
    EXPECT_EQ(std::string::npos, console.find("void main"));
    EXPECT_EQ(kGlesNoObject, shader);
    EXPECT_EQ(1u, fake.Count("glDeleteShader"));
}

TEST_F(FakeGlesTest, FailedCompilePrintsSourceStageAndLog)
{
    LogRecorder log;
    fake.shaderValues[GL_INFO_LOG_LENGTH] = 20;
    fake.shaderValues[GL_SHADER_SOURCE_LENGTH] = 15;
    fake.shaderValues[GL_SHADER_TYPE] = GL_FRAGMENT_SHADER;
    fake.shaderLog = "0:1: syntax error";
    fake.shaderSource = "void main() {}";
    uint32_t shader = api.CreateShader(4, "void main() {}");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.CheckShader(shader));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ("-------- Shader compilation failed\nvoid main() {}\n-------- failed compiling:\n"
              "fragment evaluation shader\n0:1: syntax error\n",
              console);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FakeGlesTest, FailedCompileWithLogButNoSourcePrintsOnlyTheLog)
{
    fake.shaderValues[GL_INFO_LOG_LENGTH] = 20;
    fake.shaderLog = "0:1: syntax error";
    uint32_t shader = api.CreateShader(0, "x");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.CheckShader(shader));
    EXPECT_EQ("0:1: syntax error\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0u, fake.Count("glGetShaderSource"));
}

TEST_F(FakeGlesTest, NullOrEmptyShaderTextMakesNoObject)
{
    LogRecorder log;
    for (const char* text : {static_cast<const char*>(nullptr), ""})
    {
        uint32_t shader = api.CreateShader(0, text);
        EXPECT_EQ(0u, shader);
        EXPECT_FALSE(api.CheckShader(shader));
    }
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(2u, log.Count(kLogTypeError, "GLSL compilation failed, no infolog provided"));
}

TEST_F(FakeGlesTest, GoodShaderIsKept)
{
    fake.shaderValues[GL_COMPILE_STATUS] = 1;
    uint32_t shader = api.CreateShader(0, "void main() {}");
    EXPECT_TRUE(api.CheckShader(shader));
    EXPECT_NE(kGlesNoObject, shader);
    EXPECT_EQ(double(GL_VERTEX_SHADER), fake.CallsOf("glCreateShader")[0].args[0]);
}

TEST_F(FakeGlesTest, FailedLinkOfTheCurrentProgramLeavesTheCacheAtZero)
{
    LogRecorder log;
    StartCaching();
    uint32_t program = api.CreateGraphicsProgram(3, 0, 0, 0, 4);
    EXPECT_EQ(2u, fake.Count("glAttachShader"));
    api.UseProgram(program, false);
    fake.programValues[GL_INFO_LOG_LENGTH] = 12;
    fake.programLog = "bad varying";
    EXPECT_FALSE(api.CheckProgram(program));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "-------- GLSL link error: bad varying\n\n"));
    EXPECT_EQ(kGlesNoObject, program);
    EXPECT_EQ(0u, api.GetCurrentProgram());
    fake.Clear();
    api.UseProgram(9, false);
    EXPECT_EQ(1u, fake.Count("glUseProgram"));

    log.Clear();
    fake.programValues.clear();
    uint32_t silent = api.CreateProgram();
    EXPECT_FALSE(api.CheckProgram(silent));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "-------- GLSL link failed, no info log provided."));
}

TEST_F(FakeGlesTest, DeletingNoObjectDoesNothing)
{
    for (uint32_t name : {0u, uint32_t(kGlesNoObject)})
    {
        uint32_t shader = name, program = name;
        api.DeleteShader(shader);
        api.DeleteProgram(program);
    }
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(MesaGlesTest, BrokenFragmentTextFailsWithTheDriversLog)
{
    LogRecorder log;
    uint32_t shader = api->CreateShader(4, "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                                           "void main() { c = undefined_thing; }\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api->CheckShader(shader));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, console.find("-------- Shader compilation failed"));
    EXPECT_NE(std::string::npos, console.find("undefined_thing"));
    EXPECT_NE(std::string::npos, console.find("fragment evaluation shader"));
    EXPECT_NE(std::string::npos, console.find("error"));
    EXPECT_EQ(kGlesNoObject, shader);
    EXPECT_TRUE(api->CheckErrors("after a failed compile", __FILE__, __LINE__));
}

TEST_F(MesaGlesTest, GoodProgramLinksAndIsUsed)
{
    uint32_t vertex = api->CreateShader(0, "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n");
    uint32_t fragment = api->CreateShader(4, "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                                             "void main() { c = vec4(1.0); }\n");
    ASSERT_TRUE(api->CheckShader(vertex));
    ASSERT_TRUE(api->CheckShader(fragment));
    uint32_t program = api->CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    api->LinkProgram(program);
    ASSERT_TRUE(api->CheckProgram(program));
    api->UseProgram(program, false);
    EXPECT_EQ(int32_t(program), api->GetInteger(GL_CURRENT_PROGRAM));
    api->DeleteProgram(program);
    EXPECT_EQ(0, api->GetInteger(GL_CURRENT_PROGRAM));
    api->DeleteShader(vertex);
    api->DeleteShader(fragment);
    EXPECT_TRUE(api->CheckErrors("program", __FILE__, __LINE__));
}
