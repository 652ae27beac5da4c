// The GUI's drawing on the OpenGL ES device (Mesa, surfaceless): styles drawn with the project's
// GUI shaders into a render texture through the clip stack's projection and clip texture, read
// back.
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
using namespace blittests;

class GUIOnDevice : public BlitDeviceTest
{
protected:
    void SetUp() override
    {
        BlitDeviceTest::SetUp();
        if (device == nullptr)
            return;
        ForgetGUIResources();
        const fs::path builtin = fs::path(QUELLIN_CONTENT_SOURCES) / "shaders" / "builtin";
        for (const char* name : {"Internal-GUITextureClip", "Internal-GUITextureClipText", "Internal-GUITextureBlit"})
        {
            Shader* shader = LoadShader(ReadFile(builtin / (std::string(name) + ".velmar")), name);
            mapper->AddShader(shader, (std::string("Hidden/") + name).c_str());
            shaders.push_back(shader);
        }
        target = Target();
        Fill(target, kBlack, kBlack);
        red = Solid(ColorRGBAf(1, 0, 0, 1));
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        for (Shader* shader : shaders)
            DestroyMaterialsOf(shader);
        ForgetGUIResources();
        for (Shader* shader : shaders)
            Object::Destroy(shader);
        BlitDeviceTest::TearDown();
    }
    // A repaint pass of its own: the clip stack begun on the target, `draw` run, the pass ended.
    template<class F>
    std::vector<uint8_t> Repaint(F draw)
    {
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        GUISharedState shared;
        GUIState state(0, &shared);
        state.GetEvent().type = InputEvent::kRepaint;
        state.GetEvent().mousePosition = Vector2f(-100, -100);
        state.BeginOnGUI(list);
        GUIClipState::BeginOnGUI(state.m_Clip, state.GetEvent());
        draw(state);
        GUIClipState::EndOnGUI(state.m_Clip, state.GetEvent());
        state.EndOnGUI();
        return Read(target);
    }
    // Whether the pixel at GUI position (x, y) (y down from the top) is red.
    static bool RedAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = At(pixels, x, kSize - 1 - y);
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    }

    std::vector<Shader*> shaders;
    RenderTexture* target = nullptr;
    Texture2D* red = nullptr;
    IDList list;
};

TEST_F(GUIOnDevice, ABackgroundLandsAtItsRectangleFromTheTopLeft)
{
    GUIStyle style;
    style.GetState(GUIStyle::kNormal).m_Background = PPtr<Object>(red->GetInstanceID());
    const std::vector<uint8_t> pixels = Repaint(
        [&](GUIState& state) { style.Draw(state, Rectf(2, 1, 6, 4), GUIContent(), false, false, false, false); });
    EXPECT_TRUE(RedAt(pixels, 2, 1));
    EXPECT_TRUE(RedAt(pixels, 7, 4));
    EXPECT_FALSE(RedAt(pixels, 1, 1));
    EXPECT_FALSE(RedAt(pixels, 8, 4));
    EXPECT_FALSE(RedAt(pixels, 2, 0));
    EXPECT_FALSE(RedAt(pixels, 2, 5));
}

TEST_F(GUIOnDevice, AGroupCutsWhatItsChildrenDraw)
{
    GUIStyle style;
    style.GetState(GUIStyle::kNormal).m_Background = PPtr<Object>(red->GetInstanceID());
    const std::vector<uint8_t> pixels = Repaint([&](GUIState& state) {
        GUIClip::Push(state.m_Clip, state.GetEvent(), Rectf(4, 4, 6, 6), Vector2f(0, 0), Vector2f(0, 0), false);
        // Local (2, 2) is (6, 6) on the target; the group ends at 10.
        style.Draw(state, Rectf(2, 2, 12, 12), GUIContent(), false, false, false, false);
        GUIClip::Pop(state.m_Clip, state.GetEvent());
    });
    EXPECT_TRUE(RedAt(pixels, 6, 6));
    EXPECT_TRUE(RedAt(pixels, 9, 9));
    EXPECT_FALSE(RedAt(pixels, 5, 6));
    EXPECT_FALSE(RedAt(pixels, 10, 9));
    EXPECT_FALSE(RedAt(pixels, 9, 10));
}
} // namespace
