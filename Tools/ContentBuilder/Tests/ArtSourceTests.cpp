// The builder's art step: images with their settings become textures in the data, which load in
// the player with the source's pixels (a PNG exactly, its ASTC twin within the codec's error),
// are named by script fields ("@asset:art/<name>") and found by the resource manager; streamed
// images go into the companion file; rebuilds give the same bytes; bad art names the file and
// leaves the output alone.
// (The engine is started for this program by the builder's first test file.)
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Texture2D.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace ArtFixture
{
// A behaviour naming two textures, as a flag board names its pictures.
class Board : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Board, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::Texture2D> plain;
    scriptrt::Ref<QuellinEngine::Texture2D> astc;
};
} // namespace ArtFixture
SCRIPT_REFLECT(ArtFixture::Board, "ArtFixture", SCRIPT_FIELD(plain), SCRIPT_FIELD(astc));

namespace
{
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream stream;
    stream << file.rdbuf();
    return stream.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// The 4x4 picture, rows bottom first as textures keep them: every pixel different, on one line
// of colour space as a block's two end points describe it.
ColorRGBA32 Source(int32_t x, int32_t y)
{
    const int32_t t = y * 4 + x;
    return ColorRGBA32(uint8_t(t * 17), uint8_t(255 - t * 17), uint8_t(64 + t * 8), uint8_t(255 - t * 4));
}

std::string MakePng(int32_t side = 4)
{
    std::vector<uint8_t> pixels(size_t(side * side * 4));
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
        {
            const ColorRGBA32 c = Source(x % 4, y % 4);
            uint8_t* p = &pixels[size_t(y * side + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    std::string file;
    WritePNG(pixels.data(), side, side, side * 4, kTexFormatRGBA32, &file,
             [](void* out, const void* bytes, size_t size) {
                 static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
             });
    return file;
}

class ArtSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-art-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        UnloadData();
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        fs::remove_all(folder);
    }

    // The fewest sources a build takes, a boot scene whose board names the two textures, the 4x4 PNG as
    // "art/flags/plain" and "art/flags/astc" (ASTC 4x4, readable both, so the player keeps the
    // pixels), and a streamed copy under the resources.
    fs::path Sources()
    {
        const fs::path copy = folder / "Content";
        WriteMinimalContent(copy);
        WriteBytes(copy / "scenes" / "Boot.json", R"({"objects": [{"name": "Board", "components": [
  {"script": "ArtFixture.Board", "fields": {"plain": "@asset:art/flags/plain", "astc": "@asset:art/flags/astc"}}]}]})");
        const std::string png = MakePng();
        WriteBytes(copy / "art" / "flags" / "plain.png", png);
        WriteBytes(copy / "art" / "flags" / "plain.json", R"({"readable": true, "mipMaps": false, "filter": "Point"})");
        WriteBytes(copy / "art" / "flags" / "astc.png", png);
        WriteBytes(copy / "art" / "flags" / "astc.json", R"({"format": "ASTC_RGBA_4x4", "readable": true})");
        WriteBytes(copy / "resources" / "Charts" / "Harbour.png", png);
        WriteBytes(copy / "resources" / "Charts" / "Harbour.json", R"({"streamed": true, "mipMaps": false})");
        // A cubemap of six listed faces, which are no textures of their own.
        for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
            WriteBytes(copy / "art" / "sky" / (std::string(face) + ".png"), png);
        WriteBytes(copy / "art" / "sky.json", R"({"faces": ["sky/px.png", "sky/nx.png", "sky/py.png", "sky/ny.png",
  "sky/pz.png", "sky/nz.png"], "readable": true, "wrap": "Clamp"})");
        return copy;
    }

    void LoadData(const fs::path& data)
    {
        const std::string file = (data / "globalgamemanagers").string();
        for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets", "resources.assets"})
        {
            GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
            m_Mapped.push_back(name);
        }
        ASSERT_EQ(LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                                 (1u << ManagerContext::kTagManager) |
                                                     (1u << ManagerContext::kResourceManager)),
                  "");
        ASSERT_NE(LoadFirstScene(), nullptr);
    }

    void UnloadData()
    {
        UnloadBuiltData(m_Mapped);
        m_Mapped.clear();
    }

    static ArtFixture::Board* BoardOf(const char* name)
    {
        dynamic_array<Object*> all(kMemTempAlloc);
        FindObjectsOfType(TypeOf<GameObject>(), all, true);
        for (Object* object : all)
            if (std::string(object->GetName()) == name)
            {
                auto* board = static_cast<GameObject*>(object);
                for (int32_t c = 0; c < board->GetComponentCount(); ++c)
                    if (auto* behaviour = dynamic_cast<CodeBehaviour*>(&board->GetComponentAtIndex(c)))
                        return reinterpret_cast<ArtFixture::Board*>(behaviour->GetCachedScriptObject());
            }
        return nullptr;
    }

    // Runs "quellin-content --dump folder"; the listing.
    std::string Dump(const fs::path& data)
    {
        const fs::path listing = folder / "dump.txt";
        const std::string command = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" --dump \"" + data.string() +
                                    "\" > \"" + listing.string() + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadAll(listing);
    }

    Object* environmentCode = nullptr;
    fs::path folder;
    std::vector<std::string> m_Mapped;
};

// The largest channel difference between a level-0 read and the source picture.
int WorstDifference(Texture2D& texture)
{
    std::vector<ColorRGBA32> colors(16);
    if (!texture.GetPixels32(0, colors.data(), 16))
        return 1000;
    int worst = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            const ColorRGBA32 got = colors[size_t(y * 4 + x)];
            const ColorRGBA32 want = Source(x, y);
            worst = std::max({worst, std::abs(int(got.r) - int(want.r)), std::abs(int(got.g) - int(want.g)),
                              std::abs(int(got.b) - int(want.b)), std::abs(int(got.a) - int(want.a))});
        }
    return worst;
}

TEST_F(ArtSources, ThePngAndItsAstcTwinLoadInThePlayerWithTheSourcePixels)
{
    const fs::path sources = Sources();
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    LoadData(folder / "Data");
    ArtFixture::Board* board = BoardOf("Board");
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->plain, nullptr);
    ASSERT_NE(board->astc, nullptr);
    auto* plain = dynamic_cast<Texture2D*>(static_cast<Object*>(board->plain->GetCachedPtr()));
    auto* astc = dynamic_cast<Texture2D*>(static_cast<Object*>(board->astc->GetCachedPtr()));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(astc, nullptr);

    EXPECT_STREQ(plain->GetName(), "plain");
    EXPECT_EQ(plain->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(plain->GetDataWidth(), 4);
    EXPECT_EQ(plain->GetTextureData()->GetMipCount(), 1);
    EXPECT_EQ(plain->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(WorstDifference(*plain), 0);

    // ASTC read back through the software decoder: the codec's error at medium quality.
    EXPECT_EQ(astc->GetTextureFormat(), 54);
    EXPECT_EQ(astc->GetTextureData()->GetMipCount(), 3);
    EXPECT_LE(WorstDifference(*astc), 8);
}

TEST_F(ArtSources, ResourceArtIsFoundByItsPathAndStreamedImagesGoIntoTheCompanionFile)
{
    const fs::path sources = Sources();
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    ASSERT_TRUE(fs::exists(folder / "Data" / "resources.assets.resS"));
    // Only the streamed texture's image is in the companion file: 4x4 RGBA32, one level.
    EXPECT_EQ(fs::file_size(folder / "Data" / "resources.assets.resS"), 64u);
    EXPECT_FALSE(fs::exists(folder / "Data" / "sharedassets0.assets.resS"));

    LoadData(folder / "Data");
    // The player's current directory is its data folder, where the companion file is found by name.
    const std::string previous(GetFileSystem()->SetCurrentDirectory((folder / "Data").string().c_str()).c_str());
    LogRecorder log;
    Object* found = Resources::FindResource(*GetResourceManager(), "charts/harbour", TypeOf<Texture2D>());
    GetFileSystem()->SetCurrentDirectory(previous.c_str());
    ASSERT_NE(found, nullptr);
    auto* texture = static_cast<Texture2D*>(found);
    const StreamingInfo& stream = texture->GetStreamData();
    EXPECT_EQ(std::string(stream.path.c_str()), "resources.assets.resS");
    EXPECT_EQ(stream.offset, 0u);
    EXPECT_EQ(stream.size, 64u);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    // Read and uploaded while loading: no error, nothing left queued, no copy kept.
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << (log.lines.empty() ? "" : log.lines[0].message);
    EXPECT_EQ(GetAsyncUploadManager().GetQueuedCount(), 0);
    EXPECT_EQ(texture->GetTextureData(), nullptr);

    const std::string listing = Dump(folder / "Data");
    EXPECT_NE(listing.find("    texture plain: format 4 4x4, 1 mips, image "), std::string::npos) << listing;
    EXPECT_NE(listing.find("    texture astc: format 54 4x4, 3 mips, image "), std::string::npos) << listing;
    EXPECT_NE(listing.find("    texture Harbour: format 4 4x4, 1 mips, image "), std::string::npos) << listing;
    EXPECT_NE(listing.find("streamed from resources.assets.resS"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    texture sky: format 4 4x4, 3 mips, image "), std::string::npos) << listing;
    EXPECT_EQ(listing.find("    texture px:"), std::string::npos) << "a face is no texture of its own";
    EXPECT_EQ(listing.find("resources.assets.resS: "), std::string::npos) << "the companion file is no serialized file";
}

TEST_F(ArtSources, AResourceImagesSpritesAreFoundUnderItsPathAfterTheTexture)
{
    const fs::path sources = Sources();
    WriteBytes(sources / "resources" / "Icons" / "Kinds.png", MakePng());
    WriteBytes(sources / "resources" / "Icons" / "Kinds.json",
               R"({"sprites": [{"name": "first", "rect": [0, 0, 2, 2]}, {"name": "second", "rect": [2, 2, 2, 2]}]})");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    LoadData(folder / "Data");

    ResourceManager& resources = *GetResourceManager();
    Object* texture = Resources::FindResource(resources, "icons/kinds", TypeOf<Texture2D>());
    ASSERT_NE(texture, nullptr);
    // A load of any object gets the texture, listed first; a sprite load the first sprite, its
    // texture loaded with it.
    EXPECT_EQ(Resources::FindResource(resources, "icons/kinds", TypeOf<Object>()), texture);
    auto* sprite = dynamic_cast<Sprite*>(Resources::FindResource(resources, "icons/kinds", TypeOf<Sprite>()));
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->GetName(), "first");
    EXPECT_EQ(static_cast<Object*>(sprite->GetRenderData().texture), texture);
    std::vector<Object*> sprites;
    Resources::FindAllResources(resources, "icons/kinds", TypeOf<Sprite>(), sprites);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_STREQ(sprites[1]->GetName(), "second");
}

TEST_F(ArtSources, RebuildsGiveTheSameBytes)
{
    const fs::path sources = Sources();
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "One").string()), "");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Two").string()), "");
    for (const char* name : {"sharedassets0.assets", "resources.assets", "resources.assets.resS", "level0"})
        EXPECT_TRUE(ReadAll(folder / "One" / name) == ReadAll(folder / "Two" / name)) << name;
}

TEST_F(ArtSources, BadArtNamesTheFileAndLeavesTheOutputAsItWas)
{
    const fs::path sources = Sources();
    const fs::path out = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), out.string()), "");
    const std::string before = ReadAll(out / "sharedassets0.assets");

    struct Case
    {
        const char* file;
        std::string bytes;
        const char* message; // what the error holds after the file's name
    };
    const Case cases[] = {
        {"art/flags/plain.png", "not an image", "art/flags/plain.png: not a readable PNG or JPEG image"},
        {"art/flags/plain.json", R"({"sharpness": 3})", "art/flags/plain.json: unknown texture setting \"sharpness\""},
        {"art/flags/plain.json", R"({"format": "DXT9"})", "art/flags/plain.json: bad value for texture setting"},
        {"art/flags/plain.json", "[1, 2]", "art/flags/plain.json: texture settings must be one JSON object"},
        {"art/sky/nz.png", MakePng(8), "art/sky/nz.png: cubemap faces must be square and all of one size"},
        {"art/sky.json", R"({"faces": ["sky/px.png"]})", "art/sky.json: \"faces\" must list six image files"},
        {"scenes/Boot.json",
         R"({"objects": [{"name": "Board", "components": [{"script": "ArtFixture.Board", "fields": {"plain": "@asset:art/flags/missing"}}]}]})",
         "no asset \"art/flags/missing\""},
    };
    for (const Case& c : cases)
    {
        const fs::path broken = folder / "Broken";
        fs::remove_all(broken);
        fs::copy(sources, broken, fs::copy_options::recursive);
        WriteBytes(broken / c.file, c.bytes);
        const std::string error = BuildContentFolder(broken.string(), out.string());
        EXPECT_NE(error.find(c.message), std::string::npos) << c.file << ": " << error;
        EXPECT_EQ(ReadAll(out / "sharedassets0.assets"), before) << c.file;
        EXPECT_FALSE(fs::exists(folder / "Data.building")) << c.file;
    }
}
} // namespace
