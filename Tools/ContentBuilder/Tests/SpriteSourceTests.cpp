// Sprites in the art settings and sprite renderers in scene sources: an atlas of four sprites is
// cut by the builder, stored beside its texture and named "@asset:art/<texture>#<sprite>"; the
// player loads them with their UVs computed and a camera flattens the renderer into a node that
// holds the sprite's geometry. A sprite sheet source packs its sprites' visible pixels into an
// atlas of its own. Bad sprite lists and sheets name the settings file and the sprite.
// (The engine is started for this program by the builder's first test file.)
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// 32 x 32, rows bottom first (the writer turns them): the bottom-left quadrant opaque, the bottom-right a 4 x 4 dot in
// its middle, the top half half-transparent.
std::string AtlasPng()
{
    const int32_t side = 32;
    std::vector<uint8_t> pixels(size_t(side * side * 4));
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
        {
            uint8_t alpha = 128;
            if (y < 16)
                alpha = x < 16 ? 255 : (x >= 22 && x < 26 && y >= 6 && y < 10 ? 255 : 0);
            uint8_t* p = &pixels[size_t(y * side + x) * 4];
            p[0] = uint8_t(x * 8);
            p[1] = uint8_t(y * 8);
            p[2] = 200;
            p[3] = alpha;
        }
    std::string file;
    WritePNG(pixels.data(), side, side, side * 4, kTexFormatRGBA32, &file,
             [](void* out, const void* bytes, size_t size) {
                 static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
             });
    return file;
}

const char* const kAtlasSettings = R"({"readable": true, "mipMaps": false, "sprites": [
  {"name": "hull", "rect": [0, 0, 16, 16], "pivot": [0.5, 0], "pixelsPerUnit": 16, "meshType": "FullRect",
   "border": [2, 3, 4, 5]},
  {"name": "dot", "rect": [16, 0, 16, 16], "pixelsPerUnit": 16, "meshType": "Tight"},
  {"name": "sky", "rect": [0, 16, 16, 16]},
  {"name": "cloud", "rect": [16, 16, 16, 16], "pivot": [0, 1]}]})";

int32_t ScreenWidth = 64, ScreenHeight = 64;

class SpriteSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-sprite-sources-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = ScreenWidth;
            h = ScreenHeight;
        };
        SetCameraHooks(hooks);
    }
    void TearDown() override
    {
        SetCameraHooks(CameraHooks());
        UnloadBuiltData(mapped);
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        fs::remove_all(folder);
    }
    fs::path Sources(const std::string& scene, const std::string& settings = kAtlasSettings)
    {
        const fs::path copy = folder / "Content";
        WriteMinimalContent(copy);
        WriteText(copy / "art" / "atlas.png", AtlasPng());
        WriteText(copy / "art" / "atlas.json", settings);
        WriteText(copy / "scenes" / "Boot.json", scene);
        return copy;
    }
    void LoadData(const fs::path& data) { ASSERT_EQ(LoadBuiltData(data, mapped), ""); }
    static GameObject* Named(const char* name) { return FindGameObjectNamed(name); }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> mapped;
};
} // namespace

TEST_F(SpriteSources, AnAtlasOfFourSpritesIsCutStoredAndDrawnByItsRenderers)
{
    const fs::path sources = Sources(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -10], "components": [{"class": "Camera", "field of view": 60}]},
  {"name": "Hull", "position": [0, 0, 0], "components": [
     {"class": "SpriteRenderer", "m_Sprite": "@asset:art/atlas#hull", "m_FlipX": true,
      "m_Color": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}]},
  {"name": "Dot", "position": [0, 0, -40], "components": [
     {"class": "SpriteRenderer", "m_Sprite": "@asset:art/atlas#dot"}]}
]})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line : {": SpriteRenderer (class 212", ": Sprite (class 213"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;

    LoadData(data);
    GameObject* hull = Named("Hull");
    GameObject* eye = Named("Eye");
    ASSERT_TRUE(hull != nullptr && eye != nullptr);
    SpriteRenderer* renderer = hull->QueryComponent<SpriteRenderer>();
    ASSERT_NE(nullptr, renderer);
    EXPECT_TRUE(renderer->GetFlipX());
    EXPECT_EQ(0.25f, renderer->GetColor().b);
    Sprite* sprite = renderer->GetCachedSprite();
    ASSERT_NE(nullptr, sprite);
    EXPECT_STREQ("hull", sprite->GetName());
    EXPECT_EQ(16, sprite->GetPixelsToUnits());
    EXPECT_EQ(5, sprite->GetBorder().w);
    Texture2D* texture = sprite->GetRenderData().texture.Resolve();
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("atlas", texture->GetName());
    // Stored positions, UVs computed on load: the quad covers the texture's bottom-left quarter.
    const SharedSpriteRenderData& geometry = sprite->GetRenderData().GetSharedData();
    ASSERT_EQ(4u, geometry.vertices.size());
    for (const SpriteVertex& v : geometry.vertices)
    {
        EXPECT_NEAR((v.pos.x + 0.5f) * 0.5f, v.uv.x, 1e-5f);
        EXPECT_NEAR(v.pos.y * 0.5f, v.uv.y, 1e-5f);
    }
    EXPECT_FALSE(sprite->GetRenderData().rebuild);
    Sprite* dot = Named("Dot")->QueryComponent<SpriteRenderer>()->GetCachedSprite();
    ASSERT_NE(nullptr, dot);
    // The tight mesh keeps near the 4 x 4 dot (grown by a pixel or two), far inside its 16 x 16 cell.
    for (const SpriteVertex& v : dot->GetRenderData().GetSharedData().vertices)
        EXPECT_LT(std::abs(v.pos.x), 5.0f / 16) << v.pos.x;

    // The camera sees the hull (the dot is behind it) and flattens it into a node of its geometry.
    Camera* camera = eye->QueryComponent<Camera>();
    CullResults results;
    Camera::CullForRender(*camera, results, 0);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodes(results, 0, queue);
    ASSERT_EQ(1u, queue.GetNodeCount());
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(renderer, node.renderer);
    const auto* captured = static_cast<const SpriteRenderNodeData*>(node.kindData);
    ASSERT_NE(nullptr, captured);
    EXPECT_EQ(&geometry, captured->shared);
    EXPECT_EQ(1, captured->flipX);
    // Flipped on x around the pivot at the bottom centre: centred on x 0, up one half unit.
    EXPECT_NEAR(0.0f, node.rendererData.m_WorldAABB.GetCenter().x, 1e-5f);
    EXPECT_NEAR(0.5f, node.rendererData.m_WorldAABB.GetCenter().y, 1e-5f);
}

TEST_F(SpriteSources, BadSpriteListsNameTheFileAndTheSprite)
{
    struct Case
    {
        const char* settings;
        const char* message;
    };
    const Case cases[] = {
        {R"({"sprites": [{"name": "wide", "rect": [20, 0, 16, 16]}]})",
         "sprite \"wide\": the rectangle (20, 0, 16, 16) does not lie inside the 32 x 32 texture"},
        {R"({"sprites": [{"name": "tiny", "rect": [0, 0, 8, 8], "pixelsPerUnit": -4}]})",
         "sprite \"tiny\": pixels per unit must be positive (-4)"},
        {R"({"sprites": [{"rect": [0, 0, 8, 8]}]})", "sprites[0]: a sprite needs a \"name\""},
        {R"({"sprites": [{"name": "a", "rect": [0, 0, 8]}]})", "bad value for sprite setting \"rect\""},
        {R"({"sprites": [{"name": "a", "rect": [0, 0, 8, 8], "tint": 1}]})", "unknown sprite setting \"tint\""},
        {R"({"sprites": [{"name": "a", "rect": [0, 0, 8, 8]}, {"name": "a", "rect": [8, 0, 8, 8]}]})",
         "the sprite \"a\" is listed twice"},
    };
    for (const Case& c : cases)
    {
        const fs::path sources = Sources(R"({"objects": []})", c.settings);
        const std::string error = BuildContentFolder(sources.string(), (folder / "Data").string());
        EXPECT_NE(error.find("atlas.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        fs::remove_all(folder / "Content");
    }
}

TEST_F(SpriteSources, AReferenceToAMissingSpriteNamesTheMember)
{
    const fs::path sources = Sources(R"({"objects": [{"name": "Tile", "components": [
        {"class": "SpriteRenderer", "m_Sprite": "@asset:art/atlas#nope"}]}]})");
    const std::string error = BuildContentFolder(sources.string(), (folder / "Data").string());
    EXPECT_NE(error.find("components[0].m_Sprite"), std::string::npos) << error;
}

namespace
{
// A sheet source beside the atlas image: its sprites are packed into a texture of the source's name.
std::string SheetSource(const std::string& sprites, const std::string& more = "")
{
    return R"({"sheet": "atlas.png", "padding": 1, "readable": true, "mipMaps": false)" + more + R"(, "sprites": [)" +
           sprites + "]}";
}
} // namespace

TEST_F(SpriteSources, ASpriteSheetIsPackedIntoAnAtlasOfTheSpritesVisiblePixels)
{
    const fs::path sources = Sources(R"({"objects": [
  {"name": "Dot", "components": [{"class": "SpriteRenderer", "m_Sprite": "@asset:art/ships#dot"}]},
  {"name": "Hull", "components": [{"class": "SpriteRenderer", "m_Sprite": "@asset:art/ships#hull"}]}]})");
    fs::remove(sources / "art" / "atlas.json");
    WriteText(sources / "art" / "ships.json",
              SheetSource(R"({"name": "dot", "rect": [16, 0, 16, 16], "pixelsPerUnit": 16},
                             {"name": "hull", "rect": [0, 0, 16, 16], "pivot": [0.5, 0], "pixelsPerUnit": 16})"));
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    // The 16 x 16 hull and the dot's 4 x 4 pixels, a pixel apart, fit 32 x 32; the sheet itself is
    // no texture of the build.
    EXPECT_NE(listing.find("texture ships: format 4 32x32"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("texture atlas:"), std::string::npos) << listing;

    LoadData(data);
    struct Expected
    {
        const char* object;
        Rectf rect, textureRect;
        Vector2f offset;
    };
    const Expected expected[] = {
        {"Hull", Rectf(0, 0, 16, 16), Rectf(1, 1, 16, 16), Vector2f(0, 0)},
        {"Dot", Rectf(16, 0, 16, 16), Rectf(18, 1, 4, 4), Vector2f(6, 6)},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.object);
        Sprite* sprite = Named(e.object)->QueryComponent<SpriteRenderer>()->GetCachedSprite();
        ASSERT_NE(nullptr, sprite);
        EXPECT_TRUE(sprite->IsPacked());
        EXPECT_FALSE(sprite->IsTightlyPacked());
        SpriteRenderData& rd = sprite->GetRenderData();
        EXPECT_EQ(e.rect, sprite->GetRect());
        EXPECT_EQ(e.textureRect, rd.textureRect);
        EXPECT_EQ(e.offset, rd.textureRectOffset);
        EXPECT_EQ(Vector4f(e.offset.x, e.offset.y, 16 - e.offset.x - e.textureRect.width,
                           16 - e.offset.y - e.textureRect.height),
                  sprite->GetPadding());
        Texture2D* atlas = rd.texture.Resolve();
        ASSERT_NE(nullptr, atlas);
        EXPECT_STREQ("ships", atlas->GetName());
        // The quad covers the packed pixels where they lay in the sprite's rectangle, and its UVs
        // address them in the atlas.
        const SharedSpriteRenderData& geometry = rd.GetSharedData();
        ASSERT_EQ(4u, geometry.vertices.size());
        const Vector2f pivot(sprite->GetPivot().x * 16, sprite->GetPivot().y * 16);
        for (const SpriteVertex& v : geometry.vertices)
        {
            const float x = v.pos.x * 16 + pivot.x, y = v.pos.y * 16 + pivot.y;
            EXPECT_TRUE(x == e.offset.x || x == e.offset.x + e.textureRect.width) << x;
            EXPECT_TRUE(y == e.offset.y || y == e.offset.y + e.textureRect.height) << y;
            EXPECT_NEAR((x - e.offset.x + e.textureRect.x) / 32, v.uv.x, 1e-6f);
            EXPECT_NEAR((y - e.offset.y + e.textureRect.y) / 32, v.uv.y, 1e-6f);
        }
        // The bounds stay those of the whole rectangle.
        EXPECT_NEAR(0.5f, sprite->GetBounds(Vector2f(0, 0), false, false).GetExtent().x, 1e-6f);
        // The atlas holds the sheet's pixels at the packed place: the sheet's (x, y) is (x * 8, y * 8, 200).
        std::vector<ColorRGBA32> pixels(32 * 32);
        ASSERT_TRUE(atlas->GetPixels32(0, pixels.data(), int32_t(pixels.size())));
        const ColorRGBA32 corner = pixels[size_t(e.textureRect.y) * 32 + size_t(e.textureRect.x)];
        EXPECT_EQ(uint8_t((e.rect.x + e.offset.x) * 8), corner.r);
        EXPECT_EQ(uint8_t((e.rect.y + e.offset.y) * 8), corner.g);
        EXPECT_EQ(255, corner.a);
        EXPECT_EQ(0, pixels[size_t(e.textureRect.y) * 32 + size_t(e.textureRect.x) - 1].a) << "padding";
    }
}

TEST_F(SpriteSources, BadSpriteSheetsNameTheSourceAndTheSprite)
{
    struct Case
    {
        std::string source;
        const char* message;
    };
    const Case cases[] = {
        {SheetSource(R"({"name": "empty", "rect": [16, 0, 4, 4]})"),
         "sprite \"empty\": the sprite has no visible pixel to pack"},
        {SheetSource(R"({"name": "half", "rect": [0, 0, 7.5, 8]})"),
         "sprite \"half\": the rectangle (0, 0, 7.5, 8) is not of whole pixels inside the 32 x 32 sheet"},
        {SheetSource(R"({"name": "wide", "rect": [20, 0, 16, 16]})"),
         "sprite \"wide\": the rectangle (20, 0, 16, 16) is not of whole pixels inside the 32 x 32 sheet"},
        {SheetSource(R"({"name": "a", "rect": [0, 0, 8, 8], "pixelsPerUnit": 0})"),
         "sprite \"a\": pixels per unit must be positive (0)"},
        {SheetSource(""), "a sprite sheet lists its sprites under \"sprites\""},
        {R"({"sheet": "atlas.png", "padding": 17, "sprites": [{"name": "a", "rect": [0, 0, 8, 8]}]})",
         "\"padding\" must be a whole number of pixels from 0 to 16"},
        {SheetSource(R"({"name": "a", "rect": [0, 0, 8, 8]})", R"(, "streamed": true)"),
         "sprite atlases are not streamed"},
        {R"({"sheet": "missing.png", "sprites": [{"name": "a", "rect": [0, 0, 8, 8]}]})",
         "art/missing.png: "}, // the builder shortens the rest of the line
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const fs::path sources = Sources(R"({"objects": []})");
        fs::remove(sources / "art" / "atlas.json");
        WriteText(sources / "art" / "ships.json", c.source);
        const std::string error = BuildContentFolder(sources.string(), (folder / "Data").string());
        EXPECT_NE(error.find("ships.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        fs::remove_all(folder / "Content");
    }
}
