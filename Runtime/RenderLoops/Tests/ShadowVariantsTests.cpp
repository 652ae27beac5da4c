// The shadow keywords pick the receivers' shader variants, each doing its keyword's work: the map a
// light's receivers read (SHADOWS_DEPTH a spot light's view, SHADOWS_CUBE a point light's cube map
// of distances, which the casters' SHADOWS_CUBE variant writes), its filter (SHADOWS_SOFT), and,
// in the screen-space mask, the cascade choice (SHADOWS_SPLIT_SPHERES by sphere, none with
// SHADOWS_SINGLE_CASCADE). Drawn on the OpenGL ES device (Mesa, surfaceless) with the project's
// shaders.
#include "Runtime/RenderLoops/Tests/DrawnScene.h"

#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/Codecs/WritePNG.h"

namespace
{
using namespace DrawnSceneSupport;

class ShadowVariantsDrawn : public DrawnScene
{
protected:
    // The cube between a light at (0.8, 0, -1.5) and the floor; `light` is the light's
    // components' inner text.
    static std::string LightCubeAndFloor(int32_t path, const std::string& light)
    {
        std::string scene = kSunCubeAndFloor;
        const std::string sun = R"({"name": "Sun", "rotation": [0, -30, 0],
   "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 0.8, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1},
                   "m_Shadows": {"m_Type": 1, "m_Strength": 1}}]},)";
        const size_t at = scene.find(sun);
        if (at == std::string::npos)
            return std::string();
        scene.replace(at, sun.size(),
                      R"({"name": "Lamp", "position": [0.8, 0, -1.5], "components": [{"class": "Light", )" + light +
                          "}]},");
        const std::string camera = R"("class": "Camera", )";
        scene.insert(scene.find(camera) + camera.size(), R"("m_RenderingPath": )" + std::to_string(path) + ", ");
        return scene;
    }
    // Green of a floor point.
    int GreenAt(const std::vector<uint8_t>& frame, const Vector3f& world)
    {
        const Vector3f p = Named("Eye")->QueryComponent<Camera>()->WorldToScreenPoint(world);
        return At(frame, int(p.x), int(p.y))[1];
    }
};

const char* const kSpot = R"("m_Type": 0, "m_Range": 20, "m_SpotAngle": 90, "m_Intensity": 0.5,
    "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Shadows": {"m_Type": 1, "m_Strength": 1})";
const char* const kPoint = R"("m_Type": 2, "m_Range": 20, "m_Intensity": 0.5,
    "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Shadows": {"m_Type": 1, "m_Strength": 1})";

struct LightOnPath
{
    const char* name;
    const char* light;
    int32_t path;
};
class ShadowVariantsOnPath : public ShadowVariantsDrawn, public testing::WithParamInterface<LightOnPath>
{
};

// A spot light's receivers read its single view (SHADOWS_DEPTH), a point light's the faces of its
// map (SHADOWS_CUBE), on every path: the floor beside the cube, seen past its edge, is dark with
// shadows and lit without. The variant without a map keyword does no lookup.
TEST_P(ShadowVariantsOnPath, EachLightKindsReceiversReadItsMap)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const LightOnPath& c = GetParam();
    const std::string scene = LightCubeAndFloor(c.path, c.light);
    ASSERT_FALSE(scene.empty());
    if (!LoadOnPath(scene, c.path))
    {
        ASSERT_FALSE(HasFatalFailure());
        GTEST_SKIP() << "the device keeps no path " << c.path;
    }
    GetQualitySettingsPtr()->SetShadowDistance(20.0f);
    // The cube's shadow on the floor reaches 1.75 above its middle; from the camera the cube hides
    // the lower 1.0 of it.
    const Vector3f inShadow(0.8f, 1.4f, 2.0f);
    const std::vector<uint8_t> shadowed = Frame();
    Named("Lamp")->QueryComponent<Light>()->SetShadowType(0);
    const std::vector<uint8_t> unshadowed = Frame();
    const int dark = GreenAt(shadowed, inShadow), lit = GreenAt(unshadowed, inShadow);
    EXPECT_GT(lit, 80);
    EXPECT_LT(dark, lit / 2) << "shadowed " << dark << ", unshadowed " << lit;
}

INSTANTIATE_TEST_SUITE_P(Lights, ShadowVariantsOnPath,
                         testing::Values(LightOnPath{"SpotForward", kSpot, 1}, LightOnPath{"PointForward", kPoint, 1},
                                         LightOnPath{"SpotPrePass", kSpot, 2}, LightOnPath{"PointPrePass", kPoint, 2},
                                         LightOnPath{"SpotDeferred", kSpot, 3},
                                         LightOnPath{"PointDeferred", kPoint, 3}),
                         [](const testing::TestParamInfo<LightOnPath>& info) { return std::string(info.param.name); });

// A soft light's receivers filter its map with 3 x 3 taps (SHADOWS_SOFT): along a column across
// the edge of the cube's shadow, more floor pixels lie part way between shadowed and lit than one
// filtered tap would leave, and the hard light, which reads one texel of its low-resolution map
// per pixel, leaves almost none.
TEST_F(ShadowVariantsDrawn, SoftShadowsFilterTheEdgeHardOnesKeepItSharp)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(LightCubeAndFloor(1, R"("m_Type": 0, "m_Range": 20, "m_SpotAngle": 90, "m_Intensity": 0.5,
    "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Shadows": {"m_Type": 1, "m_Strength": 1, "m_Resolution": 0})"));
    if (HasFatalFailure())
        return;
    GetQualitySettingsPtr()->SetShadowDistance(20.0f);
    ASSERT_GT(GetQualitySettingsPtr()->GetCurrent().shadows, 1) << "the quality level allows soft shadows";
    Light* lamp = Named("Lamp")->QueryComponent<Light>();
    lamp->SetShadowType(0);
    const std::vector<uint8_t> unshadowed = Frame();
    // The column above the cube, from its shadow out to the lit floor across the shadow's edge
    // (1.75 above the cube's middle).
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const Vector3f from = camera->WorldToScreenPoint(Vector3f(0.8f, 1.2f, 2));
    const Vector3f to = camera->WorldToScreenPoint(Vector3f(0.8f, 2.5f, 2));
    const int x = int(from.x), y0 = std::min(int(from.y), int(to.y)), y1 = std::max(int(from.y), int(to.y));
    ASSERT_TRUE(y0 >= 0 && y1 < kHeight);
    int partial[3] = {0, 0, 0};
    for (int32_t type : {1, 2})
    {
        lamp->SetShadowType(type);
        const std::vector<uint8_t> shadowed = Frame();
        for (int y = y0; y <= y1; ++y)
        {
            const float ratio = float(At(shadowed, x, y)[1]) / std::max(1.0f, float(At(unshadowed, x, y)[1]));
            partial[type] += ratio > 0.45f && ratio < 0.85f ? 1 : 0;
        }
    }
    // The hard light's map is read without filtering; one filtered tap of the soft light's spreads
    // the edge over about 3 pixels here, its 3 x 3 taps over about 7.
    EXPECT_LE(partial[1], 2);
    EXPECT_GE(partial[2], 5) << "soft " << partial[2] << ", hard " << partial[1];
}

// The shadow map a light event after the map sees as its target, with its size.
RenderTexture* s_SeenMap = nullptr;
void RememberActiveShadowMap(int32_t)
{
    s_SeenMap = RenderTexture::GetActive(0);
    if (s_SeenMap == nullptr)
        return;
    ShaderTextureInfo info;
    s_SeenMap->GetShaderTextureInfo(info);
    GlobalShaderState& state = *GetGlobalShaderState();
    state.properties.SetTexture(FastPropertyName("_ProbeShadowMap"), &info);
    state.properties.SetVector(FastPropertyName("_ProbeShadowMapSize"),
                               Vector4f(float(s_SeenMap->GetWidth()), float(s_SeenMap->GetHeight()), 0, 0), 0);
}

// Over everything: each pixel shows one texel of "_ProbeShadowMap", white where its depth is the
// cleared 1: the left and lower 32 pixels the map's first 32 columns and rows, the right and upper
// 32 its last ones.
const char* const kShadowMapProbeShader = R"(Shader "Test/Shadow Map Probe" {
    SubShader {
        Tags { "Queue" = "Transparent" }
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform highp sampler2DShadow _ProbeShadowMap;
uniform highp vec4 _ProbeShadowMapSize;
#ifdef VERTEX
in highp vec4 _glesVertex;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out highp vec4 fragColor;
void main()
{
    vec2 p = floor(gl_FragCoord.xy);
    vec2 texel = mix(p, _ProbeShadowMapSize.xy - 64.0 + p, step(32.0, p));
    float cleared = texture(_ProbeShadowMap, vec3((texel + 0.5) / _ProbeShadowMapSize.xy, 0.999));
    fragColor = vec4(vec3(cleared), 1.0);
}
#endif
ENDGLSL
        }
    }
}
)";

// A directional light's single-cascade map keeps its outer texel ring at the cleared depth, so a
// lookup past the map's edge reads "lit", even under a caster that covers the whole map: the ring
// is white, the texels inside it are not.
TEST_F(ShadowVariantsDrawn, ASingleCascadeMapKeepsItsOuterTexelRingCleared)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    std::string scene = kSunCubeAndFloor;
    const std::string floor = R"({"name": "Floor",)";
    // A caster facing the sun, far wider than its map, and the probe over the camera's view.
    scene.insert(scene.find(floor), R"({"name": "Roof", "position": [0, 0, 1], "rotation": [0, -30, 0],
   "scale": [400, 400, 1], "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Probe", "position": [0, 0, -2], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Probe"]}]},
  )");
    extraSources = {{"shaders/ShadowMapProbe.velmar", kShadowMapProbeShader},
                    {"materials/Probe.json", R"({"m_Shader": "@asset:shaders/ShadowMapProbe"})"}};
    // A map of 256 texels a side, whatever the quality level's resolution.
    const std::string shadows = R"("m_Shadows": {"m_Type": 1, "m_Strength": 1})";
    scene.replace(scene.find(shadows), shadows.size(),
                  R"("m_Shadows": {"m_Type": 1, "m_Strength": 1, "m_CustomResolution": 256})");
    BuildAndLoad(scene);
    if (HasFatalFailure())
        return;
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    RenderingCommandBuffer* after = RenderingCommandBuffer::Create("After shadows");
    after->IssuePluginEvent(&RememberActiveShadowMap, 0);
    const int32_t sun = Named("Sun")->QueryComponent<Light>()->GetInstanceID();
    GetOrCreateLightEvents(sun).Add(kLightEventAfterShadowMap, after);
    s_SeenMap = nullptr;
    const std::vector<uint8_t> probed = Frame();
    after->Release(kMemRenderer);
    ASSERT_NE(nullptr, s_SeenMap) << "the sun's map was drawn";
    ASSERT_GE(s_SeenMap->GetWidth(), 64);
    for (int i = 0; i < kWidth; ++i)
    {
        for (const auto& [x, y] :
             {std::pair{0, i}, std::pair{kWidth - 1, i}, std::pair{i, 0}, std::pair{i, kHeight - 1}})
            EXPECT_EQ(255, At(probed, x, y)[1]) << "ring texel under pixel " << x << ", " << y;
        if (i == 0 || i == kWidth - 1)
            continue;
        for (const auto& [x, y] :
             {std::pair{1, i}, std::pair{kWidth - 2, i}, std::pair{i, 1}, std::pair{i, kHeight - 2}})
            EXPECT_EQ(0, At(probed, x, y)[1]) << "inner texel under pixel " << x << ", " << y;
    }
}
} // namespace

namespace
{
// A world-to-shadow matrix that puts every point near `u`, `v` of the map at depth 0.5 (a
// thousandth of a texture unit per world unit across).
Matrix4x4f NearlyConstantShadowMatrix(float u, float v)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 1e-3f;
    m.Get(1, 1) = 1e-3f;
    m.Get(2, 2) = 0.0f;
    m.Get(0, 3) = u;
    m.Get(1, 3) = v;
    m.Get(2, 3) = 0.5f;
    return m;
}
} // namespace

// The screen-space mask picks each pixel's cascade by its keywords. The map's left tile is
// shadowed everywhere, its right one lit; the view depth of every pixel lies in the second
// cascade's split distances, while the first split sphere holds every point. Close fit reads the
// second tile (lit), SHADOWS_SPLIT_SPHERES (stable fit) the first (shadowed), and
// SHADOWS_SINGLE_CASCADE reads the first without a choice (shadowed).
TEST_F(ShadowVariantsDrawn, TheScreenSpaceMaskPicksItsCascadeByItsKeywords)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    Frame(); // the camera's matrices for the mask
    Camera& camera = *Named("Eye")->QueryComponent<Camera>();
    const SharedLightData& sun = *Named("Sun")->QueryComponent<Light>()->GetSharedLightData();
    GfxDevice& device = GetGfxDevice();
    GlobalShaderState& passContext = *GetGlobalShaderState();
    RenderTexturePool& pool = GetRenderTextureTempManager();
    const float white[4] = {1, 1, 1, 1};
    // Every pixel's surface halfway into the depth range.
    RenderTexture* depth = pool.GetTemporary(kWidth, kHeight, kDepthFormat16, kRTFormatDepth, 0, 1, 0, 1);
    ASSERT_NE(nullptr, depth);
    ASSERT_TRUE(RenderTexture::SetActive(depth, 0, -1, 0, 0));
    device.SetViewport({0, 0, kWidth, kHeight});
    GraphicsHelper::Clear(kGfxClearDepth, white, 0.5f, 0);
    ShaderTextureInfo depthInfo;
    depth->GetShaderTextureInfo(depthInfo);
    passContext.properties.SetTexture(FastPropertyName("_CameraDepthTexture"), &depthInfo);

    struct Case
    {
        const char* name;
        int32_t projection, cascades;
        int expected;
    } cases[] = {
        {"close fit, two cascades: by the view depth", 0, 2, 255},
        {"stable fit, two cascades: by the split spheres", 1, 2, 0},
        {"close fit, one cascade: no choice", 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* map = pool.GetTemporary(64, 32, kDepthFormat16, kRTFormatShadowmap, 0, 1, 0, 1);
        ASSERT_NE(nullptr, map);
        ASSERT_TRUE(RenderTexture::SetActive(map, 0, -1, 0, 0));
        device.SetViewport({0, 0, 64, 32});
        GraphicsHelper::Clear(kGfxClearDepth, white, 1.0f, 0);
        device.SetScissorRect({0, 0, 32, 32});
        GraphicsHelper::Clear(kGfxClearDepth, white, 0.0f, 0);
        device.DisableScissor();

        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        values.matrices[6] = NearlyConstantShadowMatrix(0.25f, 0.5f);
        values.matrices[7] = NearlyConstantShadowMatrix(0.75f, 0.5f);
        const Vector3f eye = camera.GetPosition();
        values.vectors[53] = Vector4f(eye.x, eye.y, eye.z, 1e4f);
        for (int i = 1; i < 4; ++i)
            values.vectors[53 + i] = Vector4f(0, 0, 0, -1);
        values.vectors[52] = Vector4f(1e-3f, 1e4f, 1e4f, 1e4f); // "_LightSplitsFar"
        values.vectors[49] = Vector4f(0, 0, 0, 0);              // full strength, no fade
        values.vectors[50] = Vector4f(0, 0, 0, 0);              // no bias
        values.vectors[34] = Vector4f(0, 0, -1, 0);
        passContext.properties.SetVector(FastPropertyName("_ShadowCascadeLayout"), Vector4f(2, 1, 0, 0), 0);
        SetCascadeKeyword(passContext.keywords, c.cascades);
        RenderTexture* mask = CollectScreenSpaceShadows(camera, sun, map, c.projection, false, passContext);
        ASSERT_NE(nullptr, mask);
        ASSERT_TRUE(RenderTexture::SetActive(mask, 0, -1, 0, 0));
        std::vector<uint8_t> pixels(size_t(mask->GetWidth() * mask->GetHeight() * 4));
        ImageReference image(mask->GetWidth(), mask->GetHeight(), mask->GetWidth() * 4, kTexFormatRGBA32,
                             pixels.data());
        ASSERT_TRUE(device.ReadbackImage(image, 0, 0, mask->GetWidth(), mask->GetHeight(), 0, 0));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        pool.ReleaseTemporary(mask);
        const size_t middle = size_t((mask->GetHeight() / 2 * mask->GetWidth() + mask->GetWidth() / 2) * 4);
        EXPECT_EQ(c.expected, int(pixels[middle]));
        ClearShadowKeywords(passContext.keywords);
    }
    pool.ReleaseTemporary(depth);
}

namespace
{
using namespace DrawnSceneSupport;

// The point light's map as the light event after it sees it: the active target, bound for the
// probe below as "_ProbeShadowCube".
RenderTexture* s_SeenCube = nullptr;
int32_t s_SeenCubeFormat = -1;
void RememberActiveShadowCube(int32_t)
{
    s_SeenCube = RenderTexture::GetActive(0);
    if (s_SeenCube == nullptr)
        return;
    s_SeenCubeFormat = s_SeenCube->GetColorFormat();
    ShaderTextureInfo info;
    s_SeenCube->GetShaderTextureInfo(info);
    GetGlobalShaderState()->properties.SetTexture(FastPropertyName("_ProbeShadowCube"), &info);
}

// A caster for each face of a point light at the origin (+X, -X, +Y, -Y, +Z, -Z), at 2 + face
// units along the face's axis and off it across the face by 0.8 along `across` and 0.4 along `up`,
// so that a face drawn mirrored or swapped with another puts its caster elsewhere. Each is drawn
// by another of the content's caster shaders.
struct CubeFace
{
    Vector3f axis, across, up;
    const char* material;
};
const CubeFace kCubeFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, "White"},    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, "Bumped"},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, "Sea"},      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, "TreeMesh"},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, "WindTree"}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, "White"},
};
Vector3f FaceCasterCenter(int32_t face)
{
    const CubeFace& f = kCubeFaces[face];
    return f.axis * (2.0f + float(face)) + f.across * 0.8f + f.up * 0.4f;
}
// The same point mirrored across the face's axis: no caster lies that way.
Vector3f FaceMirroredCenter(int32_t face)
{
    const CubeFace& f = kCubeFaces[face];
    return f.axis * (2.0f + float(face)) - f.across * 0.8f - f.up * 0.4f;
}

// Over the whole view: 4-pixel columns, one per direction (each face's caster, then its mirror),
// each showing what "_ProbeShadowCube" keeps that way; grey past the twelfth.
std::string CubeProbeShader()
{
    std::ostringstream s;
    s << R"(Shader "Test/Shadow Cube Probe" {
    SubShader {
        Tags { "Queue" = "Transparent" }
        Pass {
            Cull Off
            ZWrite Off
            ZTest Always
            GLSL
#version 300 es
uniform highp mat4 glstate_matrix_mvp;
uniform highp samplerCube _ProbeShadowCube;
#ifdef VERTEX
in highp vec4 _glesVertex;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
out highp vec4 fragColor;
void main()
{
    highp vec3 directions[12];
)";
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t mirrored = 0; mirrored < 2; ++mirrored)
        {
            const Vector3f d = mirrored != 0 ? FaceMirroredCenter(face) : FaceCasterCenter(face);
            s << "    directions[" << face * 2 + mirrored << "] = vec3(" << d.x << ", " << d.y << ", " << d.z << ");\n";
        }
    s << R"(    int i = int(gl_FragCoord.x) / 4;
    if (i >= 12)
    {
        fragColor = vec4(0.5, 0.5, 0.5, 1.0);
        return;
    }
    fragColor = vec4(vec3(texture(_ProbeShadowCube, directions[i]).r), 1.0);
}
#endif
ENDGLSL
        }
    }
}
)";
    return s.str();
}
} // namespace

// Every caster shader of the content draws its distance to a point light, over the light's
// range, into the face of the light's float cube map that looks at it: the probe reads, towards
// each face's caster, the distance of its near side (between its centre's distance less half its
// diagonal and less half its side), and the cleared 1 the mirrored way, for all six faces.
TEST_F(ShadowVariantsDrawn, EachFaceOfAPointLightsCubeKeepsItsCastersDistance)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const float range = 10.0f;
    std::ostringstream scene;
    scene << R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [0, 0, -30],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Lamp", "position": [0, 0, 0],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": )"
          << range << R"(, "m_Intensity": 0.5, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1},
                   "m_Shadows": {"m_Type": 1, "m_Strength": 1, "m_CustomResolution": 256}}]},
  {"name": "Probe", "position": [0, 0, -29], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/CubeProbe"]}]})";
    for (int32_t face = 0; face < 6; ++face)
    {
        const Vector3f c = FaceCasterCenter(face);
        scene << R"(,
  {"name": "Caster)"
              << face << R"(", "position": [)" << c.x << ", " << c.y << ", " << c.z << R"(], "scale": [0.5, 0.5, 0.5],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/)"
              << kCubeFaces[face].material << R"("]}]})";
    }
    scene << "\n]}";
    extraSources = {
        {"shaders/CubeProbe.velmar", CubeProbeShader()},
        {"materials/CubeProbe.json", R"({"m_Shader": "@asset:shaders/CubeProbe"})"},
        {"materials/Bumped.json", R"({"m_Shader": "@asset:shaders/Lit-Bumped"})"},
        {"materials/Sea.json", R"({"m_Shader": "@asset:shaders/Water"})"},
        {"materials/TreeMesh.json", R"({"m_Shader": "@asset:shaders/TreeMesh"})"},
        {"materials/WindTree.json", R"({"m_Shader": "@asset:shaders/WindTree"})"},
    };
    BuildAndLoad(scene.str());
    if (HasFatalFailure())
        return;
    GetQualitySettingsPtr()->SetShadowDistance(50.0f);
    // The tree mesh's instance scale comes from the tree's renderer; here the global value stands in.
    GetGlobalShaderState()->properties.SetVector(FastPropertyName("_TreeInstanceScale"), Vector4f(1, 1, 1, 1), 0);
    RenderingCommandBuffer* after = RenderingCommandBuffer::Create("After the cube");
    after->IssuePluginEvent(&RememberActiveShadowCube, 0);
    const int32_t lamp = Named("Lamp")->QueryComponent<Light>()->GetInstanceID();
    GetOrCreateLightEvents(lamp).Add(kLightEventAfterShadowMap, after);
    s_SeenCube = nullptr;
    Frame(); // the map is made and remembered
    const std::vector<uint8_t> probed = Frame();
    after->Release(kMemRenderer);
    ASSERT_NE(nullptr, s_SeenCube) << "the lamp's map was drawn";
    EXPECT_EQ(kTexDimCube, s_SeenCube->GetDimension());
    EXPECT_EQ(256, s_SeenCube->GetWidth());
    EXPECT_EQ(256, s_SeenCube->GetHeight());
    EXPECT_EQ(int32_t(kRTFormatRFloat), s_SeenCubeFormat) << "one-channel float distances";
    for (int32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(testing::Message() << "face " << face << " (" << kCubeFaces[face].material << ")");
        const float centre = Magnitude(FaceCasterCenter(face));
        // The near side lies between half the side (0.25) and half the diagonal (0.433) closer.
        const int lo = int((centre - 0.433f) / range * 255.0f) - 2, hi = int((centre - 0.25f) / range * 255.0f) + 2;
        const int hit = At(probed, face * 8 + 2, kHeight / 2)[0];
        EXPECT_GE(hit, lo);
        EXPECT_LE(hit, hi);
        EXPECT_EQ(255, int(At(probed, face * 8 + 6, kHeight / 2)[0])) << "mirrored: nothing cast there";
    }
}

namespace
{
// A point light whose map crosses the floor's view at a seam of its cube: from the lamp at
// (0.8, 0.5, 0) the floor (z 2) meets the +Z face inside x > -1.2 and the -X face outside it. A
// bar between them throws its shadow across the seam, below the bar as the camera sees it.
const char* const kSeamLamp = R"("m_Type": 2, "m_Range": 40, "m_Intensity": 1.5,
    "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Shadows": {"m_Type": 1, "m_Strength": 1})";

class ShadowCubeOnPath : public ShadowVariantsDrawn, public testing::WithParamInterface<int32_t>
{
};
} // namespace

// The faces meet without a gap: along the bar's shadow, from well inside the -X face to well
// inside the +Z face, every floor pixel is shadowed.
TEST_P(ShadowCubeOnPath, APointLightsShadowCrossesTheSeamsOfItsCubeWithoutAGap)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const int32_t path = GetParam();
    std::string scene = LightCubeAndFloor(path, kSeamLamp);
    ASSERT_FALSE(scene.empty());
    const std::string lamp = R"("name": "Lamp", "position": [0.8, 0, -1.5])";
    ASSERT_NE(std::string::npos, scene.find(lamp));
    scene.replace(scene.find(lamp), lamp.size(), R"("name": "Lamp", "position": [0.8, 0.5, 0])");
    const std::string cube = R"({"name": "Cube", "position": [0.8, 0, 0],)";
    ASSERT_NE(std::string::npos, scene.find(cube));
    scene.replace(scene.find(cube), cube.size(),
                  R"({"name": "Cube", "position": [-0.3, -0.2, 1], "scale": [1.8, 0.3, 0.3],)");
    if (!LoadOnPath(scene, path))
    {
        ASSERT_FALSE(HasFatalFailure());
        GTEST_SKIP() << "the device keeps no path " << path;
    }
    GetQualitySettingsPtr()->SetShadowDistance(40.0f);
    Light* light = Named("Lamp")->QueryComponent<Light>();
    const std::vector<uint8_t> shadowed = Frame();
    light->SetShadowType(0);
    const std::vector<uint8_t> unshadowed = Frame();
    // The bar's shadow on the floor: 0.5 + (-0.2 - 0.5) x 2 = -0.9 high, from x -3.2 to 0.4.
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const Vector3f from = camera->WorldToScreenPoint(Vector3f(-2.6f, -0.9f, 2));
    const Vector3f seam = camera->WorldToScreenPoint(Vector3f(-1.2f, -0.9f, 2));
    const Vector3f to = camera->WorldToScreenPoint(Vector3f(0.0f, -0.9f, 2));
    const int y = int(from.y);
    ASSERT_TRUE(int(from.x) >= 0 && int(to.x) < kWidth && y >= 0 && y < kHeight);
    ASSERT_LT(int(from.x) + 3, int(seam.x));
    ASSERT_LT(int(seam.x) + 3, int(to.x));
    for (int x = int(from.x); x <= int(to.x); ++x)
    {
        const int dark = At(shadowed, x, y)[1], lit = At(unshadowed, x, y)[1];
        EXPECT_GT(lit, 60) << "x " << x;
        EXPECT_LT(dark, lit / 2) << "x " << x << " (the seam at " << int(seam.x) << ")";
    }
}

// A soft point light's receivers average 3 x 3 directions around each lookup (SHADOWS_SOFT with
// SHADOWS_CUBE): along a column across the edge of the cube's shadow on its coarse map, several
// floor pixels lie part way between shadowed and lit; the hard light's single lookup keeps the
// edge sharp.
TEST_P(ShadowCubeOnPath, SoftPointShadowsFilterTheEdgeHardOnesKeepItSharp)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const int32_t path = GetParam();
    const std::string scene = LightCubeAndFloor(path, R"("m_Type": 2, "m_Range": 20, "m_Intensity": 0.5,
    "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Shadows": {"m_Type": 1, "m_Strength": 1, "m_CustomResolution": 16})");
    ASSERT_FALSE(scene.empty());
    if (!LoadOnPath(scene, path))
    {
        ASSERT_FALSE(HasFatalFailure());
        GTEST_SKIP() << "the device keeps no path " << path;
    }
    GetQualitySettingsPtr()->SetShadowDistance(20.0f);
    ASSERT_GT(GetQualitySettingsPtr()->GetCurrent().shadows, 1) << "the quality level allows soft shadows";
    Light* lamp = Named("Lamp")->QueryComponent<Light>();
    lamp->SetShadowType(0);
    const std::vector<uint8_t> unshadowed = Frame();
    // The column above the cube, from its shadow out to the lit floor across the shadow's edge
    // (1.75 above the cube's middle).
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const Vector3f from = camera->WorldToScreenPoint(Vector3f(0.8f, 1.2f, 2));
    const Vector3f to = camera->WorldToScreenPoint(Vector3f(0.8f, 2.6f, 2));
    const int x = int(from.x), y0 = std::min(int(from.y), int(to.y)), y1 = std::max(int(from.y), int(to.y));
    ASSERT_TRUE(y0 >= 0 && y1 < kHeight);
    int partial[3] = {0, 0, 0}, dark[3] = {0, 0, 0};
    for (int32_t type : {1, 2})
    {
        lamp->SetShadowType(type);
        const std::vector<uint8_t> shadowed = Frame();
        std::ostringstream column;
        for (int y = y0; y <= y1; ++y)
        {
            const float ratio = float(At(shadowed, x, y)[1]) / std::max(1.0f, float(At(unshadowed, x, y)[1]));
            partial[type] += ratio > 0.55f && ratio < 0.9f ? 1 : 0;
            dark[type] += ratio <= 0.55f ? 1 : 0;
            column << " " << ratio;
        }
        SCOPED_TRACE(column.str());
        EXPECT_GE(dark[type], 2) << "the shadow reaches into the column (type " << type << ")";
    }
    EXPECT_LE(partial[1], 2) << "hard";
    EXPECT_GE(partial[2], 4) << "soft " << partial[2] << ", hard " << partial[1];
}

INSTANTIATE_TEST_SUITE_P(Paths, ShadowCubeOnPath, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == 1 ? "Forward" : info.param == 2 ? "PrePass" : "Deferred");
                         });

namespace
{
// An 8 x 8 PNG of one grey.
std::string GreyPng(uint8_t grey)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 64; ++i)
        pixels.insert(pixels.end(), {grey, grey, grey, 255});
    std::string file;
    EXPECT_TRUE(
        WritePNG(pixels.data(), 8, 8, 32, kTexFormatRGBA32, &file, [](void* out, const void* bytes, size_t size) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        }));
    return file;
}
} // namespace

// The terrain reads a point light's cube map in its additive pass too (SHADOWS_CUBE): a cube over a
// flat terrain, lit from beside by a shadowed lamp, throws its shadow onto the ground, which stays
// lit where the cube's shadow does not fall.
TEST_F(ShadowVariantsDrawn, ATerrainsAdditivePassReadsAPointLightsCube)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    extraSources = {{"art/ground.png", GreyPng(230)},
                    {"art/ground.json", R"({"readable": true, "wrap": "Repeat"})"},
                    {"terrains/Field.json", R"({"resolution": 33, "size": [64, 20, 64],
 "heights": {"noise": {"seed": 1, "octaves": 1, "frequency": 0.1, "persistence": 0.5, "lacunarity": 2,
                       "base": 0.1, "amplitude": 0}},
 "alphamapResolution": 16, "baseMapResolution": 16,
 "splats": [{"texture": "@asset:art/ground", "tileSize": [8, 8]}]})"}};
    BuildAndLoad(R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.05, "g": 0.05, "b": 0.05, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [32, 12, 32], "rotation": [90, 0, 0],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Lamp", "position": [29, 7, 32],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 20, "m_Intensity": 3,
                   "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Shadows": {"m_Type": 1, "m_Strength": 1}}]},
  {"name": "Cube", "position": [32, 3.5, 32],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Field", "components": [{"class": "Terrain", "m_TerrainData": "@asset:terrains/Field", "m_MaterialType": 1}]}
]})");
    if (HasFatalFailure())
        return;
    GetQualitySettingsPtr()->SetShadowDistance(40.0f);
    Light* lamp = Named("Lamp")->QueryComponent<Light>();
    Frame(); // the terrain's materials are made as it is first culled
    const std::vector<uint8_t> shadowed = Frame();
    lamp->SetShadowType(0);
    const std::vector<uint8_t> unshadowed = Frame();
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    // The cube's top throws its shadow between x 33.2 and 34.8 on the ground (height 2); the
    // ground under the lamp is lit.
    const Vector3f inShadow = camera->WorldToScreenPoint(Vector3f(34.0f, 2.0f, 32.0f));
    const Vector3f beside = camera->WorldToScreenPoint(Vector3f(28.5f, 2.0f, 32.0f));
    for (const Vector3f& p : {inShadow, beside})
        ASSERT_TRUE(p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight);
    const int dark = At(shadowed, int(inShadow.x), int(inShadow.y))[1];
    const int lit = At(unshadowed, int(inShadow.x), int(inShadow.y))[1];
    EXPECT_GT(lit, 60);
    EXPECT_LT(dark, lit / 2) << "shadowed " << dark << ", unshadowed " << lit;
    const int besideShadowed = At(shadowed, int(beside.x), int(beside.y))[1];
    const int besideLit = At(unshadowed, int(beside.x), int(beside.y))[1];
    EXPECT_GT(besideLit, 30);
    EXPECT_GE(besideShadowed, besideLit - 3) << "no shadow where none falls";
}
