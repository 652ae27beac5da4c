// The builder's materials step: shaders and materials into the first scene's shared file, the
// ScriptMapper listing every shader, the broken-source texts, and the player's view after loading.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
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

std::string RedPng()
{
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = 255;
        pixels[i + 3] = 255;
    }
    std::string file;
    WritePNG(pixels.data(), 4, 4, 16, kTexFormatRGBA32, &file, [](void* out, const void* bytes, size_t size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    });
    return file;
}

const char* const kHull = R"({
  "m_Shader": "@asset:shaders/Unlit",
  "m_ShaderKeywords": "TINT_INVERT",
  "m_CustomRenderQueue": 2450,
  "stringTagMap": {"Kind": "Ship"},
  "m_SavedProperties": {
    "m_TexEnvs": {"_MainTex": {"m_Texture": "@asset:art/hull", "m_Scale": [2, 2], "m_Offset": [0.5, 0]}},
    "m_Colors": {"_Color": [0, 0.5, 1, 1]}
  }
})";

class MaterialSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-material-sources-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        sources = folder / "Content";
        fs::create_directories(folder);
        // The built-in shaders (which every build with shaders takes) and the Unlit shader the
        // materials name.
        WriteMinimalContent(sources, {"shaders/builtin", "shaders/quellin/Unlit.velmar"});
        WriteText(sources / "art" / "hull.png", RedPng());
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
    }
    void TearDown() override
    {
        UnloadBuiltData(mapped);
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        fs::remove_all(folder);
    }
    void LoadData(const fs::path& data)
    {
        const std::string file = (data / "globalgamemanagers").string();
        ASSERT_EQ(LoadGlobalManagersWithoutGraphics(file.c_str()), "");
        GetRuntimeSceneManager()->ActivateFirstScene();
        for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
        {
            GetPathNamePersistentManager()->SetPathRemap(name, (data / name).string());
            mapped.push_back(name);
        }
        ASSERT_EQ(
            LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets",
                                           (1u << ManagerContext::kTagManager) | (1u << ManagerContext::kScriptMapper)),
            "");
    }

    Object* environmentCode = nullptr;
    fs::path folder;
    fs::path sources;
    std::vector<std::string> mapped;
};

TEST_F(MaterialSources, MaterialsAndTheShaderMapBuildAndLoad)
{
    WriteText(sources / "materials" / "ships" / "Hull.json", kHull);
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line : {": Material (class 21", ": ScriptMapper (class 94", "\"Quellin/Unlit\"",
                             "m_ShaderKeywords = \"TINT_INVERT\"", "m_CustomRenderQueue = 2450"})
        EXPECT_NE(listing.find(line), std::string::npos) << line;

    LoadData(data);
    ScriptMapper* mapper = GetScriptMapper();
    ASSERT_NE(mapper, nullptr);
    Shader* unlit = mapper->FindShader("Quellin/Unlit");
    ASSERT_NE(unlit, nullptr);
    EXPECT_NE(mapper->FindShader("Hidden/Internal-Colored"), nullptr);
    // The materials of the shared file, by the local identifiers the listing gives.
    Material* hull = nullptr;
    const size_t file = listing.find("sharedassets0.assets:");
    for (size_t at = listing.find(": Material (class 21", file); at != std::string::npos;
         at = listing.find(": Material (class 21", at + 1))
    {
        const size_t start = listing.rfind("object ", at) + 7;
        const int64_t localID = std::stoll(listing.substr(start, at - start));
        const int32_t id = GetPathNamePersistentManager()->InstanceIDForPathAndLocalID("sharedassets0.assets", localID);
        if (auto* material = dynamic_cast<Material*>(PPtr<Object>(id).Resolve());
            material != nullptr && std::string(material->GetName()) == "Hull")
            hull = material;
    }
    ASSERT_NE(hull, nullptr);
    EXPECT_STREQ(hull->GetName(), "Hull");
    EXPECT_EQ(hull->GetShaderPPtr().GetInstanceID(), unlit->GetInstanceID());
    EXPECT_EQ(hull->GetCustomRenderQueue(), 2450);
    EXPECT_EQ(hull->GetTag("Kind", false, ""), "Ship");
    EXPECT_EQ(hull->GetColor(FastPropertyName("_Color")).b, 1.0f);
    Object* texture = hull->GetTexture(FastPropertyName("_MainTex"));
    ASSERT_NE(dynamic_cast<Texture2D*>(texture), nullptr);
    EXPECT_EQ(hull->GetTextureScaleAndOffset(FastPropertyName("_MainTex")).z, 0.5f);
}

TEST_F(MaterialSources, BrokenMaterialsNameTheFileAndMember)
{
    struct Case
    {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"m_Shader": "@asset:shaders/Nope"})", "Bad.json: m_Shader: expected \"@asset:shaders/<name>\""},
        {R"({"m_Shader": "@asset:shaders/Unlit", "m_SavedProperties": {"m_Floats": {"_Gloss": 1}}})",
         "Bad.json: m_SavedProperties.m_Floats._Gloss: the shader Quellin/Unlit declares no such property"},
        {R"({"m_Shader": "@asset:shaders/Unlit",
             "m_SavedProperties": {"m_TexEnvs": {"_MainTex": {"m_Texture": "@asset:art/missing"}}}})",
         "Bad.json: m_SavedProperties.m_TexEnvs._MainTex.m_Texture: expected \"@asset:art/<name>\""},
        {R"({"m_Shader": "@asset:shaders/Unlit", "m_Colour": 1})", "Bad.json: m_Colour: not a stored field"},
        {R"({"m_Shader": "@asset:shaders/Unlit", "m_SavedProperties": {"m_Colors": {"_Color": [1, 2]}}})",
         "Bad.json: m_SavedProperties.m_Colors._Color: expected four numbers"},
    };
    for (const Case& c : cases)
    {
        WriteText(sources / "materials" / "Bad.json", c.source);
        const std::string error = BuildContentFolder(sources.string(), (folder / "Data").string());
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
} // namespace
