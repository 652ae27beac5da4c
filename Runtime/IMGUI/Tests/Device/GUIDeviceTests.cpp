// The GUI's drawing on the OpenGL ES device (Mesa, surfaceless): styles drawn with the project's
// GUI shaders into a render texture through the clip stack's projection and clip texture, read
// back.
#include <cmath>
#include <utility>
#include <vector>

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

// The GUI matrix turning by `degrees` and scaling by `scale` about `pivot` (target pixels).
Matrix4x4f AboutPivot(float degrees, float scale, const Vector2f& pivot)
{
    const float radians = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(radians) * scale, s = std::sin(radians) * scale;
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = c;
    m.Get(0, 1) = -s;
    m.Get(1, 0) = s;
    m.Get(1, 1) = c;
    m.Get(0, 3) = pivot.x - (c * pivot.x - s * pivot.y);
    m.Get(1, 3) = pivot.y - (s * pivot.x + c * pivot.y);
    return m;
}

struct MatrixInGroupCase
{
    const char* name;
    Matrix4x4f groupMatrix; // the GUI matrix when the group is pushed
    Matrix4x4f drawMatrix;  // the GUI matrix while its child draws
    Rectf group;            // pushed in the group matrix's space
    Rectf child;            // local to the group, drawn under the draw matrix
    std::vector<std::pair<int, int>> red, black;
};

// A group cuts what its children draw at the edges it shows on the target, whatever GUI matrix
// they draw under: turned and scaled content inside a group pushed under another matrix is cut
// as identity-matrix content is.
TEST_F(GUIOnDevice, AGroupCutsChildrenDrawnUnderAnotherMatrixAtItsEdgesOnTheTarget)
{
    const Matrix4x4f identity = Matrix4x4f::identity;
    const std::vector<MatrixInGroupCase> cases = {
        // Group 2..10 on the target; the child, twice the size about the group's corner, would
        // reach 14.
        {"scaled",
         identity,
         AboutPivot(0, 2, Vector2f(2, 2)),
         Rectf(2, 2, 8, 8),
         Rectf(0, 0, 6, 6),
         {{2, 2}, {9, 9}},
         {{10, 9}, {9, 10}, {12, 12}, {1, 5}}},
        // Group x 4..12, y 4..8; the child fills it and turns a quarter about its middle (8, 6):
        // x 6..10, y 2..10 before the cut.
        {"turned",
         identity,
         AboutPivot(90, 1, Vector2f(8, 6)),
         Rectf(4, 4, 8, 4),
         Rectf(0, 0, 8, 4),
         {{8, 4}, {8, 7}, {6, 5}, {9, 6}},
         {{8, 3}, {8, 8}, {8, 9}, {5, 5}, {10, 6}}},
        // Pushed under a scale and drawn under it: the group's own space, cut at 2 + 2 * 4 = 10.
        {"the group's own matrix",
         AboutPivot(0, 2, Vector2f(0, 0)),
         AboutPivot(0, 2, Vector2f(0, 0)),
         Rectf(1, 1, 4, 4),
         Rectf(0, 0, 6, 6),
         {{2, 2}, {9, 9}},
         {{10, 9}, {9, 10}, {1, 1}}},
        // Pushed under a scale (target 2..10), drawn under no matrix from (1, 1) (the group's
        // corner before the scale) to 13: the group's edges on the target cut it.
        {"scaled group, plain child",
         AboutPivot(0, 2, Vector2f(0, 0)),
         identity,
         Rectf(1, 1, 4, 4),
         Rectf(0, 0, 12, 12),
         {{2, 2}, {9, 9}},
         {{1, 1}, {10, 9}, {9, 10}, {12, 12}}},
    };
    GUIStyle style;
    style.GetState(GUIStyle::kNormal).m_Background = PPtr<Object>(red->GetInstanceID());
    for (const MatrixInGroupCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fill(target, kBlack, kBlack);
        const std::vector<uint8_t> pixels = Repaint([&](GUIState& state) {
            GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), c.groupMatrix);
            GUIClip::Push(state.m_Clip, state.GetEvent(), c.group, Vector2f(0, 0), Vector2f(0, 0), false);
            GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), c.drawMatrix);
            style.Draw(state, c.child, GUIContent(), false, false, false, false);
            GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), c.groupMatrix);
            GUIClip::Pop(state.m_Clip, state.GetEvent());
        });
        for (const auto& [x, y] : c.red)
            EXPECT_TRUE(RedAt(pixels, x, y)) << x << ", " << y;
        for (const auto& [x, y] : c.black)
            EXPECT_FALSE(RedAt(pixels, x, y)) << x << ", " << y;
    }
}

// A style drawn under a GUI matrix other than the group's, from local coordinates below the
// group's local rectangle (10 .. 14 against 0 .. 8) that show inside it once halved (5 .. 7 on
// the target): drawn there, not skipped as out of sight.
TEST_F(GUIOnDevice, AStyleOutsideTheGroupsLocalRectangleDrawsWhereAnotherMatrixShowsIt)
{
    GUIStyle style;
    style.GetState(GUIStyle::kNormal).m_Background = PPtr<Object>(red->GetInstanceID());
    const std::vector<uint8_t> pixels = Repaint([&](GUIState& state) {
        GUIClip::Push(state.m_Clip, state.GetEvent(), Rectf(0, 0, 8, 8), Vector2f(0, 0), Vector2f(0, 0), false);
        GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), AboutPivot(0, 0.5f, Vector2f(0, 0)));
        style.Draw(state, Rectf(10, 10, 4, 4), GUIContent(), false, false, false, false);
        GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), Matrix4x4f::identity);
        GUIClip::Pop(state.m_Clip, state.GetEvent());
    });
    EXPECT_TRUE(RedAt(pixels, 5, 5));
    EXPECT_TRUE(RedAt(pixels, 6, 6));
    EXPECT_FALSE(RedAt(pixels, 4, 4));
    EXPECT_FALSE(RedAt(pixels, 7, 7));
}
} // namespace
