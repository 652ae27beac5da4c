// GlesApi's state cache, draws, clears and error checks, counted on the recording fake.
#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"
#include "Tests/Support/LogRecorder.h"

TEST_F(FakeGlesTest, FirstBindAfterResetCallsGLTheSecondDoesNot)
{
    StartCaching();
    api.BindBuffer(0, kGlesBufferArray);
    EXPECT_EQ(1u, fake.Count("glBindBuffer"));
    api.BindBuffer(0, kGlesBufferArray);
    EXPECT_EQ(1u, fake.Count("glBindBuffer"));
    api.BindBuffer(9, kGlesBufferArray);
    EXPECT_EQ(2u, fake.Count("glBindBuffer"));
}

TEST_F(FakeGlesTest, WithoutCachingEverySetterCalls)
{
    api.Enable(kGlesCapBlend);
    api.Enable(kGlesCapBlend);
    api.UseProgram(3, false);
    api.UseProgram(3, false);
    EXPECT_EQ(2u, fake.Count("glEnable"));
    EXPECT_EQ(2u, fake.Count("glUseProgram"));
    StartCaching();
    api.Enable(kGlesCapBlend);
    api.Enable(kGlesCapBlend);
    api.Disable(kGlesCapBlend);
    api.Disable(kGlesCapBlend);
    EXPECT_EQ(1u, fake.Count("glEnable"));
    EXPECT_EQ(1u, fake.Count("glDisable"));
    EXPECT_EQ(double(GL_BLEND), fake.CallsOf("glEnable")[0].args[0]);
}

TEST_F(FakeGlesTest, UnchangedProgramKeepsItsTessellationFlag)
{
    StartCaching();
    api.UseProgram(7, false);
    api.UseProgram(7, true);
    EXPECT_EQ(1u, fake.Count("glUseProgram"));
    api.DrawArrays(0, 0, 3, 1);
    EXPECT_EQ(double(GL_TRIANGLES), fake.CallsOf("glDrawArrays")[0].args[0]);
    api.UseProgram(8, true);
    api.DrawArrays(0, 0, 3, 1);
    EXPECT_EQ(double(GL_PATCHES), fake.CallsOf("glDrawArrays")[1].args[0]);
}

TEST_F(FakeGlesTest, CullModeOutOfRangeIsRecordedAndCallsNothing)
{
    StartCaching();
    api.SetCullMode(3);
    EXPECT_TRUE(fake.calls.empty());
    api.SetCullMode(0);
    ASSERT_EQ(1u, fake.Count("glDisable"));
    EXPECT_EQ(double(GL_CULL_FACE), fake.CallsOf("glDisable")[0].args[0]);
    api.SetCullMode(1);
    EXPECT_EQ((std::vector<std::string>{"glDisable", "glCullFace", "glEnable"}), fake.Names());
    EXPECT_EQ(double(GL_FRONT), fake.CallsOf("glCullFace")[0].args[0]);
}

TEST_F(FakeGlesTest, ForeignVertexArrayIsBoundAsAnInvalidName)
{
    StartCaching();
    ASSERT_TRUE(api.SetCurrentContextHandle(100));
    api.BindVertexArray(5, 200);
    ASSERT_EQ(1u, fake.Count("glBindVertexArray"));
    EXPECT_EQ(double(0xFFFFFFFFu), fake.CallsOf("glBindVertexArray")[0].args[0]);
    api.BindVertexArray(5, 100);
    EXPECT_EQ(5.0, fake.CallsOf("glBindVertexArray")[1].args[0]);
    api.BindVertexArray(5, 100);
    EXPECT_EQ(2u, fake.Count("glBindVertexArray"));
    EXPECT_FALSE(api.IsVertexArray(5, 200));
    EXPECT_TRUE(api.IsVertexArray(5, 100));
    const GlesVertexArray made = api.CreateVertexArray();
    EXPECT_EQ(100u, made.context);
}

TEST_F(FakeGlesTest, BaseVertexIsDroppedWithoutSupport)
{
    StartCaching();
    api.DrawElements(0, 16, 6, 7, 1);
    EXPECT_EQ(0u, fake.Count("glDrawElementsBaseVertex"));
    ASSERT_EQ(1u, fake.Count("glDrawElements"));
    EXPECT_EQ(double(GL_UNSIGNED_SHORT), fake.CallsOf("glDrawElements")[0].args[2]);
    EXPECT_EQ(16.0, fake.CallsOf("glDrawElements")[0].args[3]);

    GetGlesCaps().hasBaseVertex = true;
    api.DrawElements(0, 16, 6, 7, 1);
    ASSERT_EQ(1u, fake.Count("glDrawElementsBaseVertex"));
    EXPECT_EQ(7.0, fake.CallsOf("glDrawElementsBaseVertex")[0].args[4]);
    api.DrawElements(0, 16, 6, 7, 3);
    EXPECT_EQ(1u, fake.Count("glDrawElementsInstancedBaseVertex"));
    api.DrawElements(0, 16, 6, 0, 3);
    EXPECT_EQ(1u, fake.Count("glDrawElementsInstanced"));
    api.DrawArrays(1, 2, 4, 2);
    EXPECT_EQ(1u, fake.Count("glDrawArraysInstanced"));
}

TEST_F(FakeGlesTest, ElevenErrorsThenTheExceedsLine)
{
    LogRecorder log;
    testing::internal::CaptureStdout();
    fake.repeatError = GL_INVALID_OPERATION;
    EXPECT_FALSE(api.CheckErrors("Draw", "file.cpp", 12));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(11u, log.Count("Draw: GL_INVALID_OPERATION: Operation illegal in current state"));
    EXPECT_NE(std::string::npos, console.find("GLES: error count exceeds 10, stop reporting errors"));
    EXPECT_EQ(11u, fake.Count("glGetError"));
}

TEST_F(FakeGlesTest, ErrorTextsAndTheirCount)
{
    LogRecorder log;
    struct Case
    {
        unsigned error;
        const char* text;
    };
    const Case cases[] = {
        {GL_INVALID_ENUM, "GL_INVALID_ENUM: enum argument out of range"},
        {GL_INVALID_VALUE, "GL_INVALID_VALUE: Numeric argument out of range"},
        {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow"},
        {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow"},
        {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY: Not enough memory left to execute command"},
        {GL_INVALID_FRAMEBUFFER_OPERATION,
         "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command"},
        {0x1234, "Unknown error"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        fake.errors = {c.error};
        EXPECT_FALSE(api.CheckErrors(nullptr, "f.cpp", 1));
        ASSERT_EQ(1u, log.lines.size());
        EXPECT_EQ(c.text, log.lines[0].message);
    }
    log.Clear();
    EXPECT_TRUE(api.CheckErrors("fine", "f.cpp", 1));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FakeGlesTest, ClearWithoutFlagsCallsNothing)
{
    StartCaching();
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    api.Clear(0, color, true, 1.0f, 0);
    EXPECT_TRUE(fake.calls.empty());
    api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, color, true, 0.5f, 3);
    EXPECT_EQ((std::vector<std::string>{"glColorMask", "glClearColor", "glClearDepthf", "glClear", "glColorMask"}),
              fake.Names());
    EXPECT_EQ(0.25, fake.CallsOf("glClearColor")[0].args[0]);
}

TEST_F(FakeGlesTest, StencilStateIsComparedWhateverTheCachingFlag)
{
    const GlesStencilState state = {1, 0xF0, 0x0F, 3, 1, 2, 6, 8, 0, 0, 0};
    api.BindStencilState(&state, 4);
    EXPECT_EQ(2u, fake.Count("glStencilFuncSeparate"));
    api.BindStencilState(&state, 4);
    EXPECT_EQ(2u, fake.Count("glStencilFuncSeparate"));
    const std::vector<double> front = fake.CallsOf("glStencilFuncSeparate")[0].args;
    EXPECT_EQ(double(GL_FRONT), front[0]);
    EXPECT_EQ(double(GL_EQUAL), front[1]);
    EXPECT_EQ(4.0, front[2]);
    EXPECT_EQ(240.0, front[3]);
    EXPECT_EQ(double(GL_INCR_WRAP), fake.CallsOf("glStencilOpSeparate")[0].args[3]);
    EXPECT_EQ(15.0, fake.CallsOf("glStencilMask")[0].args[0]);
}

TEST_F(FakeGlesTest, VertexAttributesAreCachedByEntry)
{
    StartCaching();
    int offset = 0;
    api.VertexAttribPointer(2, 11, 1, 4, 2, 16, &offset);
    EXPECT_EQ((std::vector<std::string>{"glEnableVertexAttribArray", "glBindBuffer", "glVertexAttribPointer"}),
              fake.Names());
    EXPECT_EQ(double(GL_TRUE), fake.CallsOf("glVertexAttribPointer")[0].args[3]);
    api.VertexAttribPointer(2, 11, 1, 4, 2, 16, &offset);
    EXPECT_EQ(3u, fake.calls.size());
    api.VertexAttribPointer(2, 11, 2, 1, 4, 16, &offset);
    EXPECT_EQ(1u, fake.Count("glVertexAttribIPointer"));
    EXPECT_EQ(double(GL_UNSIGNED_INT), fake.CallsOf("glVertexAttribIPointer")[0].args[2]);
    api.DisableVertexAttribArray(2);
    api.DisableVertexAttribArray(2);
    EXPECT_EQ(1u, fake.Count("glDisableVertexAttribArray"));
}

TEST_F(FakeGlesTest, MaliBuffersBindThroughTheTransferTarget)
{
    StartCaching();
    GetGlesCaps().isMaliES = true;
    EXPECT_EQ(uint32_t(GL_COPY_WRITE_BUFFER), api.BindBuffer(4, kGlesBufferArray));
    EXPECT_EQ(4u, api.GetBufferBinding(kGlesBufferCopyWrite));
}

TEST_F(FakeGlesTest, ResetBringsGLToKnownValues)
{
    api.InitCachedState();
    EXPECT_TRUE(api.IsCaching());
    EXPECT_EQ(8u, fake.Count("glBindSampler"));
    EXPECT_EQ(64u, fake.Count("glBindBufferBase"));
    EXPECT_EQ(0, api.GetActiveTextureUnit());
    EXPECT_EQ(1u, fake.Count("glUseProgram"));
    EXPECT_EQ(15u, fake.Count("glDisableVertexAttribArray"));
    // Units are reset from the last to the first, so unit 0 ends active.
    const std::vector<FakeGl::Call> active = fake.CallsOf("glActiveTexture");
    ASSERT_EQ(8u, active.size());
    EXPECT_EQ(double(GL_TEXTURE0 + 7), active.front().args[0]);
    EXPECT_EQ(double(GL_TEXTURE0), active.back().args[0]);
    EXPECT_EQ(3u, fake.Count("glPixelStorei"));
}
