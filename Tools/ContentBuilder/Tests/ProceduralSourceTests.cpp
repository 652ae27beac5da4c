#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace fs = std::filesystem;

namespace
{
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

const char* const kPackage = R"({"graphs": [
  {"name": "Planks",
   "inputs": [{"name": "wear", "kind": "float", "default": 0.3, "min": 0, "max": 1, "clamp": true},
              {"name": "rows", "kind": "int", "default": 6, "min": 1, "max": 12}],
   "nodes": [{"name": "grain", "type": "noise", "scale": 6, "octaves": 2},
             {"name": "boards", "type": "bricks", "rows": {"input": "rows"}, "columns": 2},
             {"name": "wood", "type": "blend", "mode": "multiply", "background": "grain", "foreground": "boards",
              "opacity": {"input": "wear"}},
             {"name": "bump", "type": "normal", "height": "boards"}],
   "outputs": [{"name": "diffuse", "usage": "diffuse", "node": "wood", "channels": "rgb"},
               {"name": "normal", "usage": "normal", "node": "bump"}]},
  {"name": "Foam",
   "inputs": [{"name": "$time", "kind": "float", "default": 0}],
   "nodes": [{"name": "n", "type": "noise", "offset": [{"input": "$time"}, 0]}],
   "outputs": [{"name": "diffuse", "usage": "diffuse", "node": "n"}]}]})";

const char* const kPlanks = R"({
  "m_Shader": "@asset:shaders/Unlit",
  "m_SubstancePackage": "@asset:procedural/surfaces",
  "m_PrototypeName": "Planks",
  "m_LoadingBehavior": 3,
  "m_Size": 4,
  "m_Inputs": {"wear": 0.5},
  "m_Outputs": {"_MainTex": {"output": "diffuse", "Format": 1}}
})";

class ProceduralSources : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-procedural-sources-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        sources = folder / "Content";
        fs::create_directories(folder);
        // The built-in shaders (which every build with shaders takes) and the Unlit shader the
        // materials name.
        WriteMinimalContent(sources, {"shaders/builtin", "shaders/quellin/Unlit.velmar"});
        WriteText(sources / "procedural" / "surfaces.json", kPackage);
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
    }
    template<class T>
    T* FindShared(const std::string& listing, const char* className, const char* name)
    {
        const std::string tag = std::string(": ") + className + " (class ";
        const size_t file = listing.find("sharedassets0.assets:");
        for (size_t at = listing.find(tag, file); at != std::string::npos; at = listing.find(tag, at + 1))
        {
            const size_t start = listing.rfind("object ", at) + 7;
            const int64_t localID = std::stoll(listing.substr(start, at - start));
            const int32_t id =
                GetPathNamePersistentManager()->InstanceIDForPathAndLocalID("sharedassets0.assets", localID);
            if (auto* object = dynamic_cast<T*>(PPtr<Object>(id).Resolve());
                object != nullptr && std::string(object->GetName()) == name)
                return object;
        }
        return nullptr;
    }

    Object* environmentCode = nullptr;
    fs::path folder;
    fs::path sources;
    std::vector<std::string> mapped;
};

TEST_F(ProceduralSources, APackageAndAProceduralMaterialBuildAndLoad)
{
    WriteText(sources / "materials" / "Planks.json", kPlanks);
    WriteText(sources / "materials" / "Foam.json", R"({"m_Shader": "@asset:shaders/Unlit",
        "m_SubstancePackage": "@asset:procedural/surfaces", "m_PrototypeName": "Foam",
        "m_Outputs": {"_MainTex": {"output": "diffuse"}}})");
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (const char* line : {": SubstanceArchive (class 183", ": ProceduralMaterial (class 184",
                             ": ProceduralTexture (class 185", "m_PrototypeName = \"Planks\""})
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    LoadData(data);

    ProceduralMaterial* planks = FindShared<ProceduralMaterial>(listing, "ProceduralMaterial", "Planks");
    ASSERT_NE(planks, nullptr);
    EXPECT_EQ(planks->GetLoadingBehavior(), kSubstanceLoadBakeAndDiscard);
    EXPECT_EQ(planks->GetWidth(), 4);
    EXPECT_EQ(planks->GetFlags() & kSubstanceAnimated, 0u);
    EXPECT_NE(planks->GetHash().u64[0] | planks->GetHash().u64[1], 0u);
    ASSERT_NE(planks->GetSubstancePackage().Resolve(), nullptr);
    SubstanceInput* wear = planks->FindInput("wear");
    ASSERT_NE(wear, nullptr);
    EXPECT_FLOAT_EQ(wear->value.scalar[0], 0.5f);
    EXPECT_TRUE(wear->flags & kSubstanceInputClamp);
    EXPECT_FLOAT_EQ(wear->maximum, 1.0f);
    EXPECT_EQ(wear->type, 0);
    // "wear" changes the diffuse output only; the size changes every output.
    ASSERT_EQ(planks->GetTextures().size(), 1u);
    ProceduralTexture* diffuse = planks->GetTextures()[0];
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(wear->alteredTexturesUID, (std::set<uint32_t>{diffuse->GetOutputBlock().StoredID()}));
    EXPECT_EQ(planks->FindInput("$outputsize")->alteredTexturesUID.size(), 2u);
    EXPECT_EQ(planks->GetTexture(FastPropertyName("_MainTex")), diffuse);
    // Baked at build time: 16 x 16 pixels, shown from the start.
    EXPECT_EQ(diffuse->GetBakedParameters().width, 16);
    EXPECT_EQ(diffuse->GetOutputBlock().format, 1);

    ProceduralMaterial* foam = FindShared<ProceduralMaterial>(listing, "ProceduralMaterial", "Foam");
    ASSERT_NE(foam, nullptr);
    EXPECT_TRUE(foam->GetFlags() & kSubstanceAnimated);
    EXPECT_EQ(foam->GetLoadingBehavior(), kSubstanceLoadGenerate);
    EXPECT_EQ(foam->GetTextures()[0]->GetBakedParameters().width, 0);
}

TEST_F(ProceduralSources, BadSourcesNameTheFileAndMember)
{
    struct Case
    {
        const char* file;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"materials/Bad.json",
         R"({"m_Shader": "@asset:shaders/Unlit", "m_SubstancePackage": "@asset:procedural/nope",
             "m_Outputs": {"_MainTex": {"output": "diffuse"}}})",
         "Bad.json: m_SubstancePackage: expected \"@asset:procedural/<package>\""},
        {"materials/Bad.json",
         R"({"m_Shader": "@asset:shaders/Unlit", "m_SubstancePackage": "@asset:procedural/surfaces",
             "m_PrototypeName": "Tiles", "m_Outputs": {"_MainTex": {"output": "diffuse"}}})",
         "Bad.json: m_PrototypeName: the package has no graph 'Tiles'"},
        {"materials/Bad.json",
         R"({"m_Shader": "@asset:shaders/Unlit", "m_SubstancePackage": "@asset:procedural/surfaces",
             "m_PrototypeName": "Planks", "m_Outputs": {"_MainTex": {"output": "albedo"}}})",
         "Bad.json: m_Outputs._MainTex.output: graph 'Planks' has no output 'albedo'"},
        {"materials/Bad.json",
         R"({"m_Shader": "@asset:shaders/Unlit", "m_SubstancePackage": "@asset:procedural/surfaces",
             "m_PrototypeName": "Planks", "m_Inputs": {"tear": 1}, "m_Outputs": {"_MainTex": {"output": "diffuse"}}})",
         "Bad.json: m_Inputs.tear: graph 'Planks' has no such input"},
        {"materials/Bad.json",
         R"({"m_Shader": "@asset:shaders/Unlit", "m_SubstancePackage": "@asset:procedural/surfaces",
             "m_PrototypeName": "Planks", "m_LoadingBehavior": 9, "m_Outputs": {"_MainTex": {"output": "diffuse"}}})",
         "Bad.json: m_LoadingBehavior: expected a loading behaviour 0 to 5"},
        {"procedural/broken.json", R"({"graphs": [{"name": "G", "nodes": [{"name": "a", "type": "nose"}]}]})",
         "broken.json"},
    };
    for (const Case& c : cases)
    {
        WriteText(sources / c.file, c.source);
        const std::string error = BuildContentFolder(sources.string(), (folder / "Data").string());
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        fs::remove(sources / c.file);
    }
}
} // namespace
