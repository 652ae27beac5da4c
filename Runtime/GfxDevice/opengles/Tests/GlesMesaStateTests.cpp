// After the reset the state cache and Mesa agree; cached setters keep them agreeing.
#include <cstring>

#include "Runtime/GfxDevice/opengles/Tests/GlesTestSupport.h"

TEST_F(MesaGlesTest, ResetLeavesGLAtTheCachedValues)
{
    GlesApi& gl = *api;
    EXPECT_EQ(GL_TRUE, gl.gl.glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(gl.IsEnabled(kGlesCapDepthTest));
    EXPECT_EQ(GL_FALSE, gl.gl.glIsEnabled(GL_BLEND));
    EXPECT_EQ(GL_FALSE, gl.gl.glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(GL_TRUE, gl.gl.glIsEnabled(GL_DITHER));
    EXPECT_EQ(GL_TRUE, gl.gl.glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GL_BACK, gl.GetInteger(GL_CULL_FACE_MODE));
    EXPECT_EQ(GL_CW, gl.GetInteger(GL_FRONT_FACE));
    EXPECT_EQ(GL_ALWAYS, gl.GetInteger(GL_DEPTH_FUNC));
    EXPECT_EQ(0, gl.GetInteger(GL_DEPTH_WRITEMASK));
    EXPECT_EQ(0, gl.GetInteger(GL_CURRENT_PROGRAM));
    EXPECT_EQ(GL_TEXTURE0, gl.GetInteger(GL_ACTIVE_TEXTURE));
    EXPECT_EQ(1, gl.GetInteger(GL_UNPACK_ALIGNMENT));
    EXPECT_EQ(255, gl.GetInteger(GL_STENCIL_WRITEMASK));

    // Cached setters change GL once and then only the cache is asked.
    gl.Enable(kGlesCapBlend);
    gl.SetCullMode(1);
    uint32_t buffer = gl.CreateBuffer(kGlesBufferArray, 16, nullptr, GL_STATIC_DRAW);
    EXPECT_EQ(GL_TRUE, gl.gl.glIsEnabled(GL_BLEND));
    EXPECT_EQ(GL_FRONT, gl.GetInteger(GL_CULL_FACE_MODE));
    EXPECT_EQ(int32_t(buffer), gl.GetInteger(GL_ARRAY_BUFFER_BINDING));
    gl.DeleteBuffer(buffer);
    EXPECT_EQ(0, gl.GetInteger(GL_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(0u, gl.GetBufferBinding(kGlesBufferArray));
    gl.Disable(kGlesCapBlend);
    gl.SetCullMode(2);
    EXPECT_TRUE(gl.CheckErrors("state", __FILE__, __LINE__));
}

TEST_F(MesaGlesTest, ExtensionsOfTheRealDriver)
{
    EXPECT_TRUE(api->HasExtension("GL_KHR_debug"));
    EXPECT_FALSE(api->HasExtension("GL_KHR_deb"));
    EXPECT_FALSE(api->HasExtension("GL_IMG_texture_compression_pvrtc"));
    const EngineString list = api->GetExtensionString();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(' ', list.c_str()[0]);
    EXPECT_NE(nullptr, std::strstr(list.c_str(), " GL_KHR_debug"));
    EXPECT_STREQ("Mesa/X.org", api->GetDriverString(0).c_str());
}
