// A terrain's request to the lighting meta pass drawn on the OpenGL ES device (Mesa, surfaceless):
// a built terrain of two layers laid by height draws its base map flat into the albedo target,
// and the texture placement its base-map material had before the request is put back.
#include "Runtime/RenderLoops/Tests/DrawnScene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/GI/EnlightenAlbedoRendering.h"
#include "Runtime/GI/EnlightenMetaPass.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
using namespace DrawnSceneSupport;

// An 8 x 8 PNG of one colour.
std::string SolidPng(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 64; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    std::string file;
    EXPECT_TRUE(
        WritePNG(pixels.data(), 8, 8, 32, kTexFormatRGBA32, &file, [](void* out, const void* bytes, size_t size) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        }));
    return file;
}

class EnlightenMetaPassDrawn : public DrawnScene
{
};

// Heights by seeded noise, low ground red and high ground blue with a soft blend between: a base
// map with two colours and the shades between them, so a misplaced or flipped quad shows.
TEST_F(EnlightenMetaPassDrawn, ATerrainRequestDrawsTheBaseMapIntoTheTargetAndPutsThePlacementBack)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    extraSources = {{"art/low.png", SolidPng(200, 40, 30)},
                    {"art/low.json", R"({"readable": true, "wrap": "Repeat"})"},
                    {"art/high.png", SolidPng(30, 60, 210)},
                    {"art/high.json", R"({"readable": true, "wrap": "Repeat"})"},
                    {"terrains/Field.json", R"({"resolution": 33, "size": [64, 20, 64],
 "heights": {"noise": {"seed": 3, "octaves": 2, "frequency": 0.04, "persistence": 0.5, "lacunarity": 2,
                       "base": 0.1, "amplitude": 0.8}},
 "alphamapResolution": 16, "baseMapResolution": 16,
 "splats": [{"texture": "@asset:art/low", "tileSize": [8, 8]}, {"texture": "@asset:art/high", "tileSize": [8, 8]}],
 "alphamaps": {"rules": [{"height": [0, 0.45], "blend": 0.1}, {"height": [0.45, 1], "blend": 0.1}]}})"}};
    BuildAndLoad(R"({
 "objects": [
  {"name": "Eye", "position": [32, 60, -20], "rotation": [50, 0, 0],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Field", "components": [{"class": "Terrain", "m_TerrainData": "@asset:terrains/Field", "m_MaterialType": 1}]}
]})");
    if (HasFatalFailure())
        return;
    // One frame culls the terrain, which makes its splat and base-map materials.
    Frame();
    GameObject* field = Named("Field");
    ASSERT_NE(nullptr, field);
    Terrain* terrain = field->QueryComponent<Terrain>();
    ASSERT_NE(nullptr, terrain);
    ITerrainManager* terrains = GetTerrainManagerInterface();
    ASSERT_NE(nullptr, terrains);
    ::Material* material = terrains->GetBasemapMaterial(*terrain);
    ASSERT_NE(nullptr, material);
    const FastPropertyName mainTex(terrains->GetBasemapTextureProperty());
    Object* mapObject = material->GetTexture(mainTex);
    Texture2D* basemap = mapObject != nullptr ? dynamic_cast<Texture2D*>(mapObject) : nullptr;
    ASSERT_NE(nullptr, basemap);
    ASSERT_EQ(16, basemap->GetDataWidth());

    // The albedo channel of a 64 x 64 system: the quad over the whole target, the base map's
    // placement (two tiles, shifted) overridden by the request's scale and offset of the whole map.
    material->SetTextureScaleAndOffset(mainTex, Vector2f(2, 2), Vector2f(0.5f, 0.5f));
    const MetaRenderRequest request = {terrain->GetInstanceID(), Vector4f(1, 1, 0, 0), Vector2f(1, 1), Vector2f(0, 0)};
    std::vector<uint8_t> rgba(64 * 64 * 4);
    ASSERT_TRUE(RenderMetaChannel(0, 64, 64, &request, 1, kMetaOutputAlbedo, rgba.data()));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), material->GetTextureScaleAndOffset(mainTex));

    // Every texel is covered and carries the base map's colour filtered at its place: bilinear
    // between the base map's 16 x 16 texel centres, clamped at its edges, rows from the bottom as
    // the target's v runs. The software rasterizer's filter strays from the exact blend by up to
    // 16 of 255 where the layers meet, so each pixel must lie within its four texels' range (3 of
    // 255 either side, the render scenes' pixel tolerance) and the mean difference stay small: a
    // shifted, flipped or stretched base map breaks both.
    const auto texel = [&](int32_t x, int32_t y) {
        return basemap->GetPixel(0, std::clamp(x, 0, 15), std::clamp(y, 0, 15));
    };
    int32_t worst = 0, outside = 0, covered = 0, reddish = 0, bluish = 0;
    double total = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            const uint8_t* p = &rgba[size_t((y * 64 + x) * 4)];
            covered += p[3] == 255 ? 1 : 0;
            const float fx = (float(x) + 0.5f) / 4.0f - 0.5f, fy = (float(y) + 0.5f) / 4.0f - 0.5f;
            const int32_t x0 = int32_t(std::floor(fx)), y0 = int32_t(std::floor(fy));
            const float ax = fx - float(x0), ay = fy - float(y0);
            const ColorRGBAf c00 = texel(x0, y0), c10 = texel(x0 + 1, y0), c01 = texel(x0, y0 + 1),
                             c11 = texel(x0 + 1, y0 + 1);
            const float e[3] = {(1 - ay) * ((1 - ax) * c00.r + ax * c10.r) + ay * ((1 - ax) * c01.r + ax * c11.r),
                                (1 - ay) * ((1 - ax) * c00.g + ax * c10.g) + ay * ((1 - ax) * c01.g + ax * c11.g),
                                (1 - ay) * ((1 - ax) * c00.b + ax * c10.b) + ay * ((1 - ax) * c01.b + ax * c11.b)};
            const ColorRGBAf corners[4] = {c00, c10, c01, c11};
            for (int c = 0; c < 3; ++c)
            {
                const int32_t difference = std::abs(int32_t(p[c]) - int32_t(std::lround(e[c] * 255.0f)));
                worst = std::max(worst, difference);
                total += difference;
                float lo = 1, hi = 0;
                for (const ColorRGBAf& k : corners)
                {
                    const float v = c == 0 ? k.r : c == 1 ? k.g : k.b;
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                if (float(p[c]) < lo * 255.0f - 3.5f || float(p[c]) > hi * 255.0f + 3.5f)
                    ++outside;
            }
            reddish += p[0] > 150 && p[2] < 80 ? 1 : 0;
            bluish += p[2] > 150 && p[0] < 80 ? 1 : 0;
        }
    EXPECT_EQ(64 * 64, covered);
    EXPECT_EQ(0, outside) << "channels outside their four texels' range";
    EXPECT_LE(total / (64 * 64 * 3), 1.5) << "mean channel difference from the base map";
    EXPECT_LE(worst, 40) << "largest channel difference from the base map";
    // Both layers show: the comparison is not against a map of one colour.
    EXPECT_GT(reddish, 200);
    EXPECT_GT(bluish, 200);
}
} // namespace
