// GlesApi: framebuffer handles, their binding cache, blits, completeness and renderbuffers.
#include <vector>

#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

TEST_F(FakeGlesTest, WindowFramebufferOfAnotherContextBindsZero)
{
    StartCaching();
    ASSERT_TRUE(api.SetCurrentContextHandle(100));
    api.BindFramebuffer(0, GlesFramebuffer{6, 100});
    api.BindFramebuffer(0, GlesFramebuffer{0, 200});
    api.BindFramebuffer(0, GlesFramebuffer{6, 200});
    const std::vector<FakeGl::Call> binds = fake.CallsOf("glBindFramebuffer");
    ASSERT_EQ(3u, binds.size());
    EXPECT_EQ(6.0, binds[0].args[1]);
    EXPECT_EQ(0.0, binds[1].args[1]);
    EXPECT_EQ(double(0xFFFFFFFFu), binds[2].args[1]);
    EXPECT_EQ(double(GL_DRAW_FRAMEBUFFER), binds[0].args[0]);
}

TEST_F(FakeGlesTest, WithoutSeparateTargetsTheDrawBindAlsoFillsTheReadCache)
{
    GetGlesCaps().hasReadDrawFramebuffers = false;
    api.translate.Init(GetGraphicsCaps(), GetGlesCaps(), kGlesLevelES3);
    StartCaching();
    const GlesFramebuffer framebuffer = {4, api.GetCurrentContextHandle()};
    api.BindFramebuffer(0, framebuffer);
    api.BindFramebuffer(1, framebuffer);
    ASSERT_EQ(1u, fake.Count("glBindFramebuffer"));
    EXPECT_EQ(double(GL_FRAMEBUFFER), fake.CallsOf("glBindFramebuffer")[0].args[0]);
    EXPECT_TRUE(api.GetFramebufferBinding(1) == framebuffer);
}

TEST_F(FakeGlesTest, DeletingTheBoundFramebufferWithItselfAsFallbackBindsTheWindow)
{
    StartCaching();
    GlesFramebuffer framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    fake.Clear();
    api.DeleteFramebuffer(framebuffer, framebuffer);
    EXPECT_EQ((std::vector<std::string>{"glBindFramebuffer", "glDeleteFramebuffers"}), fake.Names());
    EXPECT_EQ(0.0, fake.CallsOf("glBindFramebuffer")[0].args[1]);
    EXPECT_TRUE(framebuffer == kGlesNullFramebuffer);
    // The null handle and the window framebuffer are never deleted.
    fake.Clear();
    api.DeleteFramebuffer(framebuffer, kGlesNullFramebuffer);
    GlesFramebuffer window = {0, 5};
    api.DeleteFramebuffer(window, kGlesNullFramebuffer);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(FakeGlesTest, ForeignFramebufferIsNotDeletedHere)
{
    StartCaching();
    ASSERT_TRUE(api.SetCurrentContextHandle(100));
    GlesFramebuffer foreign = {9, 200};
    api.DeleteFramebuffer(foreign, kGlesNullFramebuffer);
    ASSERT_EQ(1u, fake.Count("glDeleteFramebuffers"));
    EXPECT_TRUE(foreign == kGlesNullFramebuffer);
}

TEST_F(FakeGlesTest, ScaledMultisampleBlitGoesThroughTheStagingFramebuffer)
{
    StartCaching();
    const uint64_t context = api.GetCurrentContextHandle();
    const GlesFramebuffer source = {1, context}, destination = {2, context}, staging = {3, context};
    fake.integers[GL_SAMPLES] = 4;
    api.BlitFramebuffer(source, 3, destination, staging, {0, 0, 100, 100}, {0, 0, 50, 50}, 0);
    std::vector<FakeGl::Call> blits = fake.CallsOf("glBlitFramebuffer");
    ASSERT_EQ(2u, blits.size());
    EXPECT_EQ(100.0, blits[0].args[6]);
    EXPECT_EQ(double(GL_NEAREST), blits[0].args[9]);
    EXPECT_EQ(50.0, blits[1].args[6]);
    EXPECT_EQ(double(GL_LINEAR), blits[1].args[9]);
    EXPECT_EQ(2u, fake.Count("glReadBuffer"));
    EXPECT_EQ(double(GL_COLOR_ATTACHMENT0), fake.CallsOf("glReadBuffer")[0].args[0]);

    fake.Clear();
    GetGlesCaps().hasBlitScaled = true;
    api.BlitFramebuffer(source, 1, destination, staging, {0, 0, 100, 100}, {0, 0, 50, 50}, 3);
    blits = fake.CallsOf("glBlitFramebuffer");
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ(double(GLES_GL_SCALED_RESOLVE_FASTEST), blits[0].args[9]);
    EXPECT_EQ(double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT), blits[0].args[8]);
    EXPECT_EQ(0u, fake.Count("glReadBuffer"));
    // The bindings are as they were.
    EXPECT_EQ(0u, api.GetFramebufferBinding(0).name);
    EXPECT_EQ(0u, api.GetFramebufferBinding(1).name);
}

TEST_F(FakeGlesTest, IncompleteFramebufferIsDescribed)
{
    StartCaching();
    fake.framebufferStatus = GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
    const GlesFramebuffer framebuffer = api.CreateFramebuffer();
    EXPECT_FALSE(api.CheckFramebufferStatus(framebuffer, 1));
    EXPECT_EQ("Framebuffer fail: INCOMPLETE_ATTACHMENT\nDetailed description:\n"
              "GL_COLOR_ATTACHMENT0 Type:GL_TEXTURE Value:7\n",
              api.LastFramebufferFailure());
    EXPECT_EQ(0u, api.GetFramebufferBinding(0).name);
    fake.framebufferStatus = 0x1234;
    EXPECT_FALSE(api.CheckFramebufferStatus(framebuffer, 1));
    EXPECT_EQ(0u, api.LastFramebufferFailure().find("Framebuffer fail: unknown error\n"));
}

TEST_F(FakeGlesTest, RenderbufferStorageByTheSampleCount)
{
    uint32_t single = api.CreateRenderbuffer(1, 3, 64, 32);
    uint32_t multi = api.CreateRenderbuffer(4, 3, 64, 32);
    EXPECT_EQ(1u, fake.Count("glRenderbufferStorage"));
    ASSERT_EQ(1u, fake.Count("glRenderbufferStorageMultisample"));
    EXPECT_EQ(double(GL_RGBA8), fake.CallsOf("glRenderbufferStorageMultisample")[0].args[2]);
    api.DeleteRenderbuffer(single);
    api.DeleteRenderbuffer(multi);
    api.DeleteRenderbuffer(multi);
    EXPECT_EQ(2u, fake.Count("glDeleteRenderbuffers"));
    EXPECT_EQ(kGlesNoObject, multi);
}

TEST_F(MesaGlesTest, MultisampledClearBlittedSmallerThroughStagingKeepsItsColour)
{
    GlesApi& gl = *api;
    ASSERT_TRUE(GetGraphicsCaps().hasMultiSample);
    ASSERT_FALSE(GetGlesCaps().hasBlitScaled);
    uint32_t msaa = gl.CreateRenderbuffer(4, 3, 100, 100);
    GlesFramebuffer source = gl.CreateFramebuffer();
    gl.BindFramebuffer(0, source);
    gl.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa);
    ASSERT_TRUE(gl.CheckFramebufferStatus(source, 1)) << gl.LastFramebufferFailure();
    EXPECT_EQ(4, gl.GetInteger(GL_SAMPLES));

    uint32_t stagingColor = gl.CreateRenderbuffer(1, 3, 100, 100);
    GlesFramebuffer staging = gl.CreateFramebuffer();
    gl.BindFramebuffer(0, staging);
    gl.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, stagingColor);

    uint32_t small = gl.CreateRenderbuffer(1, 3, 50, 50);
    GlesFramebuffer destination = gl.CreateFramebuffer();
    gl.BindFramebuffer(0, destination);
    gl.gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, small);

    gl.BindFramebuffer(0, source);
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    gl.Clear(GL_COLOR_BUFFER_BIT, color, false, 1.0f, 0);
    gl.BindFramebuffer(0, GlesFramebuffer{0, gl.GetCurrentContextHandle()});

    gl.BlitFramebuffer(source, 3, destination, staging, {0, 0, 100, 100}, {0, 0, 50, 50}, 0);
    ASSERT_TRUE(gl.CheckErrors("blit", __FILE__, __LINE__));

    gl.BindFramebuffer(1, destination);
    std::vector<uint8_t> pixels(50 * 50 * 4, 0);
    gl.gl.glReadPixels(0, 0, 50, 50, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        const bool same = pixels[i] == 255 && (pixels[i + 1] == 127 || pixels[i + 1] == 128) &&
                          (pixels[i + 2] == 63 || pixels[i + 2] == 64) && pixels[i + 3] == 255;
        wrong += same ? 0 : 1;
    }
    EXPECT_EQ(0u, wrong) << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]);
    gl.BindFramebuffer(1, GlesFramebuffer{0, gl.GetCurrentContextHandle()});

    for (GlesFramebuffer* framebuffer : {&source, &staging, &destination})
        gl.DeleteFramebuffer(*framebuffer, kGlesNullFramebuffer);
    for (uint32_t* renderbuffer : {&msaa, &stagingColor, &small})
        gl.DeleteRenderbuffer(*renderbuffer);
    EXPECT_TRUE(gl.CheckErrors("cleanup", __FILE__, __LINE__));
}

TEST_F(MesaGlesTest, IncompleteFramebufferAnswersFalseWithItsDescription)
{
    GlesFramebuffer empty = api->CreateFramebuffer();
    EXPECT_FALSE(api->CheckFramebufferStatus(empty, 1));
    EXPECT_EQ("Framebuffer fail: INCOMPLETE_MISSING_ATTACHMENT\nDetailed description:\n",
              api->LastFramebufferFailure());

    uint32_t texture = api->CreateTexture(2, 3, 1, 8, 8, 1);
    uint32_t depth = api->CreateRenderbuffer(1, 30, 16, 16);
    GlesFramebuffer mismatched = api->CreateFramebuffer();
    api->BindFramebuffer(0, mismatched);
    api->gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    api->gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    api->BindFramebuffer(0, GlesFramebuffer{0, api->GetCurrentContextHandle()});
    // Mesa accepts attachments of different sizes on ES 3: complete, the common area is used.
    const bool complete = api->CheckFramebufferStatus(mismatched, 1);
    if (!complete)
    {
        EXPECT_NE(std::string::npos, api->LastFramebufferFailure().find("GL_COLOR_ATTACHMENT0 Type:GL_TEXTURE"));
    }
    api->DeleteFramebuffer(empty, kGlesNullFramebuffer);
    api->DeleteFramebuffer(mismatched, kGlesNullFramebuffer);
    api->DeleteTexture(texture);
    api->DeleteRenderbuffer(depth);
    EXPECT_TRUE(api->CheckErrors("cleanup", __FILE__, __LINE__));
}
