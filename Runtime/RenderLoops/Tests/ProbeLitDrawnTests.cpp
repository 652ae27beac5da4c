// Renderers lit by the scene's baked light probes, drawn end to end on the OpenGL ES device: the
// probe set is a source the content builder stores, the scene's lightmap settings name it, and the
// render loops hand each probe-lit renderer the SH of its place among the probes.
#include <algorithm>
#include <sstream>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"
#include "Runtime/RenderLoops/Tests/DrawnScene.h"

namespace
{
using namespace DrawnSceneSupport;

struct Probe
{
    float position[3];
    float colour[3]; // the constant SH term of each channel
};

// One tetrahedron over four probes: the walk's matrix maps (point - probe 3) to the weights of
// probes 0-2, so it is the inverse of the matrix whose columns are probe i - probe 3.
std::string OneCellProbeSet(const Probe (&probes)[4])
{
    double m[3][3];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[r][c] = double(probes[c].position[r]) - double(probes[3].position[r]);
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    double inv[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Cofactor of (c, r) over the determinant.
            const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
            inv[r][c] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    std::ostringstream text;
    text.precision(9);
    text << R"({"m_Positions": [)";
    for (int i = 0; i < 4; ++i)
        text << (i ? ", " : "") << R"({"x": )" << probes[i].position[0] << R"(, "y": )" << probes[i].position[1]
             << R"(, "z": )" << probes[i].position[2] << "}";
    text << R"(], "m_BakedCoefficients": [)";
    for (int i = 0; i < 4; ++i)
        text << (i ? ", " : "") << R"({"sh[ 0]": )" << probes[i].colour[0] << R"(, "sh[ 9]": )" << probes[i].colour[1]
             << R"(, "sh[18]": )" << probes[i].colour[2] << "}";
    text << R"(], "m_Tetrahedra": [{"indices[0]": 0, "indices[1]": 1, "indices[2]": 2, "indices[3]": 3,
      "neighbors[0]": -1, "neighbors[1]": -1, "neighbors[2]": -1, "neighbors[3]": -1)";
    // Row i of the inverse gives weight i: stored as matrix[i], matrix[i + 3], matrix[i + 6].
    for (int k = 0; k < 9; ++k)
        text << R"(, "matrix[)" << k << R"(]": )" << inv[k % 3][k / 3];
    text << R"(}], "m_HullRays": [{"x": 1, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}, {"x": 0, "y": 0, "z": 1},
      {"x": -1, "y": -1, "z": -1}]})";
    return text.str();
}

// The three cubes' centres on the 64 x 64 target (the row spans about +-0.58 of the half-width),
// the outer two checked for their probes' red and blue.
struct CubeRow
{
    const uint8_t *left, *middle, *right;
};

std::string Rgb(const uint8_t* p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

CubeRow RowOf(const std::vector<uint8_t>& frame)
{
    const auto at = [&](int x) { return &frame[size_t(((kHeight / 2) * kWidth + x) * 4)]; };
    const CubeRow row{at(kWidth / 2 - 18), at(kWidth / 2), at(kWidth / 2 + 18)};
    EXPECT_GT(int(row.left[0]), int(row.left[2]) + 40) << "the left cube is red: " << Rgb(row.left);
    EXPECT_GT(int(row.left[0]), 60) << Rgb(row.left);
    EXPECT_GT(int(row.right[2]), int(row.right[0]) + 40) << "the right cube is blue: " << Rgb(row.right);
    return row;
}

// A scene's start: black ambient, the probe set "Row", the camera on `path` and a sun shining
// towards it; the objects follow.
std::string ProbeSceneStart(int32_t path)
{
    return std::string(R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0, "g": 0, "b": 0, "a": 1}},
              "LightmapSettings": {"m_LightProbes": "@asset:lightprobes/Row"}},
 "objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_RenderingPath": )") +
           std::to_string(path) + R"(, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Sun", "rotation": [0, 180, 0],
   "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 1, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}]},)";
}

// Three cubes of one lit material in a row before the camera: the outer two are lit by the probes
// (a red probe on the left, a blue one on the right, two black ones behind), the middle one is not
// and takes the black ambient light. The sun shines towards the camera, onto none of the faces it
// sees, so what those faces show is their SH alone.
std::string ProbeLitScene(int32_t path)
{
    return ProbeSceneStart(path) + R"(
  {"name": "Left", "position": [-1, 0, 0], "scale": [0.5, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_LightProbeUsage": 1}]},
  {"name": "Middle", "position": [0, 0, 0], "scale": [0.5, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_LightProbeUsage": 0}]},
  {"name": "Right", "position": [1, 0, 0], "scale": [0.5, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_LightProbeUsage": 1}]}
]})";
}

class ProbeLitDrawn : public DrawnScene, public testing::WithParamInterface<int32_t>
{
protected:
    void TearDown() override
    {
        ReleaseDeferredShadingMaterials();
        DrawnScene::TearDown();
    }
};

// Each probe-lit cube shows the colour of the probes nearest it, on every rendering path: the
// deferred and light pre-pass loops draw a run of objects of one material under one application of
// the pass, so each object's SH has to reach the device program for its own draw.
TEST_P(ProbeLitDrawn, EachProbeLitRendererTakesTheColourOfItsProbes)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const Probe probes[4] = {
        {{-3, -1, -1}, {1.5f, 0, 0}}, {{3, -1, -1}, {0, 0, 1.5f}}, {{0, 3, -1}, {0, 0, 0}}, {{0, 0, 3}, {0, 0, 0}}};
    WriteText(folder / "Content" / "lightprobes" / "Row.json", OneCellProbeSet(probes));
    const int32_t path = GetParam();
    if (!LoadOnPath(ProbeLitScene(path), path))
    {
        ASSERT_FALSE(HasFatalFailure());
        GTEST_SKIP() << "the device keeps no path " << path;
    }
    const std::vector<uint8_t> frame = Frame();
    const CubeRow row = RowOf(frame);
    const uint8_t *left = row.left, *middle = row.middle, *right = row.right;
    EXPECT_GT(int(right[2]), 60) << Rgb(right);
    EXPECT_LT(left[1] + right[1], 12) << "no probe holds green";
    EXPECT_LT(middle[0] + middle[1] + middle[2], 12) << "the middle cube takes the black ambient: " << Rgb(middle);
    // Mirrored places take mirrored light.
    EXPECT_NEAR(left[0], right[2], 4);
}

// A long bar across one probe cell whose left edge holds red probes and whose right edge blue ones,
// with a light probe proxy volume of 8 probes along it: drawn through the volume it shades from
// red to blue along its length; lit by one interpolation at its centre instead it is one colour.
TEST_P(ProbeLitDrawn, AProxyVolumeShadesABarFromItsRedEndToItsBlueEnd)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const Probe probes[4] = {
        {{-4, -4, 0}, {1.5f, 0, 0}}, {{-4, 4, 0}, {1.5f, 0, 0}}, {{4, 0, -4}, {0, 0, 1.5f}}, {{4, 0, 4}, {0, 0, 1.5f}}};
    WriteText(folder / "Content" / "lightprobes" / "Row.json", OneCellProbeSet(probes));
    const int32_t path = GetParam();
    const std::string scene = ProbeSceneStart(path) + R"(
  {"name": "Bar", "scale": [3, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_LightProbeUsage": 2},
                  {"class": "LightProbeProxyVolume", "m_RefreshMode": 1, "m_ResolutionMode": 1,
                   "m_ResolutionX": 8, "m_ResolutionY": 1, "m_ResolutionZ": 1}]}
]})";
    if (!LoadOnPath(scene, path))
    {
        ASSERT_FALSE(HasFatalFailure());
        GTEST_SKIP() << "the device keeps no path " << path;
    }
    const int y = kHeight / 2;
    const int xs[3] = {kWidth / 2 - 24, kWidth / 2, kWidth / 2 + 24};
    const std::vector<uint8_t> volume = Frame();
    const uint8_t *left = At(volume, xs[0], y), *middle = At(volume, xs[1], y), *right = At(volume, xs[2], y);
    EXPECT_GT(int(left[0]), int(middle[0]) + 20) << "red fades towards the middle";
    EXPECT_GT(int(middle[0]), int(right[0]) + 20);
    EXPECT_GT(int(right[2]), int(middle[2]) + 20) << "blue grows towards the right";
    EXPECT_GT(int(middle[2]), int(left[2]) + 20);
    EXPECT_GT(int(left[0]), int(left[2]) + 40);
    EXPECT_GT(int(right[2]), int(right[0]) + 40);

    // The same bar lit once per object: the centre's blend everywhere.
    Named("Bar")->QueryComponent<MeshRenderer>()->SetLightProbeUsage(1);
    const std::vector<uint8_t> flat = Frame();
    for (const int x : xs)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(At(flat, xs[1], y)[c], At(flat, x, y)[c], 2) << "x " << x << " channel " << c;
    EXPECT_NEAR(At(flat, xs[1], y)[0], At(flat, xs[1], y)[2], 4) << "halfway between red and blue";
    EXPECT_GT(At(flat, xs[1], y)[0], 40);
}

// A forward camera with no real-time light to draw draws the lit shader's vertex-lit sub-shader:
// its probe-lit cubes still take their probes' light, and the cube that is not probe-lit the
// scene's ambient light (here a grey one), as the per-pixel path draws them. With the sun on but no
// pixel light allowed the forward sub-shader draws them, the sun as the main light: the same
// picture again (the sun shines onto none of the faces the camera sees).
struct VertexLitCase
{
    const char* name;
    bool sun;
    int32_t pixelLights;
};

class ProbeLitVertexLit : public DrawnScene, public testing::WithParamInterface<VertexLitCase>
{
protected:
    void TearDown() override
    {
        if (QualitySetting* level = CurrentLevel(); level != nullptr && keptPixelLights >= 0)
            level->pixelLightCount = keptPixelLights;
        DrawnScene::TearDown();
    }
    // The level the loops read, changed in place.
    static QualitySetting* CurrentLevel()
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        if (quality == nullptr || quality->m_QualitySettings.empty())
            return nullptr;
        const int index = std::clamp(quality->GetCurrentIndex(), 0, quality->GetLevelCount() - 1);
        return &quality->m_QualitySettings[size_t(index)];
    }
    int32_t keptPixelLights = -1;
};

TEST_P(ProbeLitVertexLit, VertexLitRenderersTakeTheirProbesOrTheAmbientLight)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const VertexLitCase& c = GetParam();
    const Probe probes[4] = {
        {{-3, -1, -1}, {1.5f, 0, 0}}, {{3, -1, -1}, {0, 0, 1.5f}}, {{0, 3, -1}, {0, 0, 0}}, {{0, 0, 3}, {0, 0, 0}}};
    WriteText(folder / "Content" / "lightprobes" / "Row.json", OneCellProbeSet(probes));
    std::string scene = ProbeLitScene(1);
    const std::string black = R"("m_AmbientSkyColor": {"r": 0, "g": 0, "b": 0, "a": 1})";
    scene.replace(scene.find(black), black.size(), R"("m_AmbientSkyColor": {"r": 0.4, "g": 0.4, "b": 0.4, "a": 1})");
    BuildAndLoad(scene);
    ASSERT_FALSE(HasFatalFailure());
    QualitySetting* level = CurrentLevel();
    ASSERT_NE(nullptr, level);
    keptPixelLights = level->pixelLightCount;
    level->pixelLightCount = 4;
    const std::vector<uint8_t> perPixel = Frame();

    Named("Sun")->QueryComponent<Light>()->SetEnabled(c.sun);
    level->pixelLightCount = c.pixelLights;
    const std::vector<uint8_t> frame = Frame();
    const CubeRow row = RowOf(frame);
    const uint8_t *left = row.left, *middle = row.middle, *right = row.right;
    EXPECT_LT(left[1] + right[1], 12) << "the probes replace the grey ambient: " << Rgb(left) << " " << Rgb(right);
    EXPECT_NEAR(left[0], right[2], 4) << "mirrored places take mirrored light";
    EXPECT_GT(int(middle[1]), 20) << "the middle cube takes the grey ambient: " << Rgb(middle);
    const int y = kHeight / 2;
    for (const int x : {kWidth / 2 - 18, kWidth / 2, kWidth / 2 + 18})
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(At(perPixel, x, y)[channel], At(frame, x, y)[channel], 3)
                << "x " << x << " channel " << channel << ": per pixel " << Rgb(At(perPixel, x, y)) << ", per vertex "
                << Rgb(At(frame, x, y));
}

// The bar of ProbeLitDrawn's proxy volume drawn vertex-lit: the vertices at its red end take the
// volume's red, those at its blue end its blue, and the faces shade between them; lit once per
// object instead it is one colour.
TEST_P(ProbeLitVertexLit, AProxyVolumeShadesABarFromItsRedEndToItsBlueEnd)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const VertexLitCase& c = GetParam();
    const Probe probes[4] = {
        {{-4, -4, 0}, {1.5f, 0, 0}}, {{-4, 4, 0}, {1.5f, 0, 0}}, {{4, 0, -4}, {0, 0, 1.5f}}, {{4, 0, 4}, {0, 0, 1.5f}}};
    WriteText(folder / "Content" / "lightprobes" / "Row.json", OneCellProbeSet(probes));
    const std::string scene = ProbeSceneStart(1) + R"(
  {"name": "Bar", "scale": [3, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_LightProbeUsage": 2},
                  {"class": "LightProbeProxyVolume", "m_RefreshMode": 1, "m_ResolutionMode": 1,
                   "m_ResolutionX": 8, "m_ResolutionY": 1, "m_ResolutionZ": 1}]}
]})";
    BuildAndLoad(scene);
    ASSERT_FALSE(HasFatalFailure());
    QualitySetting* level = CurrentLevel();
    ASSERT_NE(nullptr, level);
    keptPixelLights = level->pixelLightCount;
    Named("Sun")->QueryComponent<Light>()->SetEnabled(c.sun);
    level->pixelLightCount = c.pixelLights;
    const int y = kHeight / 2;
    const int xs[3] = {kWidth / 2 - 24, kWidth / 2, kWidth / 2 + 24};
    const std::vector<uint8_t> volume = Frame();
    const uint8_t *left = At(volume, xs[0], y), *middle = At(volume, xs[1], y), *right = At(volume, xs[2], y);
    EXPECT_GT(int(left[0]), int(middle[0]) + 20) << "red fades towards the middle: " << Rgb(left) << " " << Rgb(middle);
    EXPECT_GT(int(middle[0]), int(right[0]) + 20);
    EXPECT_GT(int(right[2]), int(middle[2]) + 20) << "blue grows towards the right: " << Rgb(right);
    EXPECT_GT(int(middle[2]), int(left[2]) + 20);
    EXPECT_GT(int(left[0]), int(left[2]) + 40);
    EXPECT_GT(int(right[2]), int(right[0]) + 40);

    Named("Bar")->QueryComponent<MeshRenderer>()->SetLightProbeUsage(1);
    const std::vector<uint8_t> flat = Frame();
    for (const int x : xs)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(At(flat, xs[1], y)[channel], At(flat, x, y)[channel], 2) << "x " << x << " channel " << channel;
}

INSTANTIATE_TEST_SUITE_P(Cameras, ProbeLitVertexLit,
                         testing::Values(VertexLitCase{"NoRealtimeLight", false, 4},
                                         VertexLitCase{"NoPixelLight", true, 0}),
                         [](const testing::TestParamInfo<VertexLitCase>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Paths, ProbeLitDrawn, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return info.param == 1   ? std::string("Forward")
                                    : info.param == 2 ? std::string("PrePass")
                                                      : std::string("Deferred");
                         });
// The ambient and probe light as the project's colour space shows it. The SH hold linear light in
// both: a gamma project lights in gamma space, so its surfaces must show the flat ambient "sky"
// of 0.4 as 102 of 255, not the 34 of its linear value; a linear project writes its linear light
// into an sRGB back buffer, which encodes it to the same bytes. Three white cubes before the
// camera, none lit by a light: one lit by four equal probes, one by the flat ambient, one by the
// same probes through a proxy volume.
struct AmbientCase
{
    const char* name;
    int32_t path;
    bool vertexLit; // a forward camera with no real-time light draws the vertex-lit sub-shader
    bool linear;
};

class AmbientLightDrawn : public DrawnScene, public testing::WithParamInterface<AmbientCase>
{
protected:
    void TearDown() override
    {
        ReleaseDeferredShadingMaterials();
        DrawnScene::TearDown();
    }
};

TEST_P(AmbientLightDrawn, TheAmbientAndTheProbesLightShowAsAuthoredInEitherColourSpace)
{
    const AmbientCase& c = GetParam();
    srgbBackBuffer = c.linear;
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const float probeLight[3] = {0.2f, 0.05f, 0.6f}; // linear, as probes are baked
    Probe probes[4] = {{{-3, -1, -1}, {}}, {{3, -1, -1}, {}}, {{0, 3, -1}, {}}, {{0, 0, 3}, {}}};
    for (Probe& probe : probes)
        std::copy(probeLight, probeLight + 3, probe.colour);
    WriteText(folder / "Content" / "lightprobes" / "Row.json", OneCellProbeSet(probes));
    std::string scene = ProbeSceneStart(c.path) + R"(
  {"name": "Probed", "position": [-1, 0, 0], "scale": [0.5, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_LightProbeUsage": 1}]},
  {"name": "Ambient", "position": [0, 0, 0], "scale": [0.5, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_LightProbeUsage": 0}]},
  {"name": "Volume", "position": [1, 0, 0], "scale": [0.5, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_LightProbeUsage": 2},
                  {"class": "LightProbeProxyVolume", "m_RefreshMode": 1, "m_ResolutionMode": 1,
                   "m_ResolutionX": 4, "m_ResolutionY": 1, "m_ResolutionZ": 1}]}
]})";
    const std::string black = R"("m_AmbientSkyColor": {"r": 0, "g": 0, "b": 0, "a": 1})";
    scene.replace(scene.find(black), black.size(), R"("m_AmbientSkyColor": {"r": 0.4, "g": 0.4, "b": 0.4, "a": 1})");
    if (!LoadOnPath(scene, c.path))
    {
        ASSERT_FALSE(HasFatalFailure());
        GTEST_SKIP() << "the device keeps no path " << c.path;
    }
    GetPlayerSettings()->m_ActiveColorSpace = c.linear ? 1 : 0;
    if (c.vertexLit)
        Named("Sun")->QueryComponent<Light>()->SetEnabled(false);
    const std::vector<uint8_t> frame = Frame();

    const auto byte = [](float linear) { return int(std::lround(255.0f * LinearToGammaSpace(linear))); };
    const int y = kHeight / 2;
    const struct
    {
        const char* name;
        int x;
        int expected[3];
    } surfaces[] = {
        {"the probe-lit cube", kWidth / 2 - 18, {byte(probeLight[0]), byte(probeLight[1]), byte(probeLight[2])}},
        {"the ambient-lit cube", kWidth / 2, {102, 102, 102}},
        {"the cube in the proxy volume",
         kWidth / 2 + 18,
         {byte(probeLight[0]), byte(probeLight[1]), byte(probeLight[2])}},
    };
    for (const auto& surface : surfaces)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(surface.expected[channel], At(frame, surface.x, y)[channel], 2)
                << surface.name << ", channel " << channel << ": " << Rgb(At(frame, surface.x, y));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AmbientLightDrawn,
    testing::Values(AmbientCase{"ForwardGamma", 1, false, false}, AmbientCase{"ForwardLinear", 1, false, true},
                    AmbientCase{"VertexLitGamma", 1, true, false}, AmbientCase{"VertexLitLinear", 1, true, true},
                    AmbientCase{"PrePassGamma", 2, false, false}, AmbientCase{"PrePassLinear", 2, false, true},
                    AmbientCase{"DeferredGamma", 3, false, false}, AmbientCase{"DeferredLinear", 3, false, true}),
    [](const testing::TestParamInfo<AmbientCase>& info) { return std::string(info.param.name); });
} // namespace
