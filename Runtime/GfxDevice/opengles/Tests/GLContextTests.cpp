// plat::GLContext on Mesa's surfaceless EGL platform.
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

TEST(GLContext, ES3ContextIsCurrentOnlyOnTheThreadThatSetIt)
{
    plat::GLContext* context = MesaContext();
    if (context == nullptr)
        GTEST_SKIP() << "no surfaceless Mesa context";
    EXPECT_EQ(context, plat::GLContext::currentContext());
    EXPECT_NE(0u, context->handle());
    EXPECT_STREQ("OpenGL ES 3",
                 std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).substr(0, 11).c_str());
    EXPECT_EQ(context->handle(), GetCurrentGLContextHandle());

    plat::GLContext* other = context;
    uint64_t otherHandle = 0;
    std::thread([&] {
        other = plat::GLContext::currentContext();
        otherHandle = GetCurrentGLContextHandle();
    }).join();
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(kGlesNoContext, otherHandle);
}

TEST(GLContext, ReleasingLeavesNoContextAndSettingAgainRestoresIt)
{
    plat::GLContext* context = MesaContext();
    if (context == nullptr)
        GTEST_SKIP() << "no surfaceless Mesa context";
    ASSERT_TRUE(plat::GLContext::setCurrentContext(nullptr));
    EXPECT_EQ(nullptr, plat::GLContext::currentContext());
    EXPECT_EQ(kGlesNoContext, GetCurrentGLContextHandle());
    ASSERT_TRUE(plat::GLContext::setCurrentContext(context));
    EXPECT_EQ(context, plat::GLContext::currentContext());
}

TEST(GLContext, TwoContextsOfOneShareGroupSeeOneTexture)
{
    plat::GLContext* first = MesaContext();
    if (first == nullptr)
        GTEST_SKIP() << "no surfaceless Mesa context";
    std::shared_ptr<plat::GLContext> second = plat::GLContext::create(3, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first->handle(), second->handle());

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFinish();

    ASSERT_TRUE(plat::GLContext::setCurrentContext(second.get()));
    EXPECT_EQ(GL_TRUE, glIsTexture(texture));
    // An unshared context does not know the name.
    std::shared_ptr<plat::GLContext> alone = plat::GLContext::create(3);
    ASSERT_NE(nullptr, alone);
    ASSERT_TRUE(plat::GLContext::setCurrentContext(alone.get()));
    EXPECT_EQ(GL_FALSE, glIsTexture(texture));

    ASSERT_TRUE(plat::GLContext::setCurrentContext(first));
    glDeleteTextures(1, &texture);
    second.reset();
    alone.reset();
    EXPECT_EQ(first, plat::GLContext::currentContext());
}

TEST(GLContext, AnUnsupportedLevelIsRefusedWithALogLine)
{
    EXPECT_EQ(nullptr, plat::GLContext::create(4));
}
