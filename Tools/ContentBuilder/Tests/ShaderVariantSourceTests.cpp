#include "Tools/ContentBuilder/ShaderVariantSource.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
// "Test/Lit": a ForwardBase pass compiled with and without FOG_LINEAR, and a ShadowCaster pass.
struct ShaderFixture
{
    ShaderFixture() : shader(NewObject<Shader>())
    {
        SerializedShader& form = *shader->GetParsedForm();
        form.m_Name = "Test/Lit";
        shader->SetName("Test/Lit");
        form.m_SubShaders.resize(1);
        for (const char* lightMode : {"ForwardBase", "ShadowCaster"})
        {
            SerializedPass pass;
            pass.m_State.m_Tags.Set("LightMode", lightMode);
            SerializedSubProgram plain, fogged;
            fogged.keywords.Enable(ShaderKeywordMap::Create("FOG_LINEAR"));
            pass.programs[2].m_SubPrograms = {plain, fogged};
            form.m_SubShaders[0].m_Passes.push_back(pass);
        }
    }
    ~ShaderFixture() { Object::Destroy(shader); }
    Shader* shader;
};

TEST(ShaderVariantSource, ReadsVariantsAndRefusesWhatTheShaderCannotServe)
{
    ShaderFixture fixture;
    auto find = [&](const std::string& name) { return name == "Test/Lit" ? fixture.shader : nullptr; };
    struct Case
    {
        const char* source;
        const char* error; // "" when the source reads
    } cases[] = {
        {R"({"shaders": [{"shader": "Test/Lit", "variants": [{"keywords": ["FOG_LINEAR"], "passType": "ForwardBase"},
                                                            {"keywords": [], "passType": "shadowcaster"},
                                                            {"passType": 4}]}]})",
         ""},
        {R"({"shaders": [{"shader": "Test/Missing", "variants": []}]})",
         "v.json: shaders[0]: no shader \"Test/Missing\" in the build"},
        {R"({"shaders": [{"shader": "Test/Lit", "variants": [{"keywords": ["FOG_EXP"], "passType": "ForwardBase"}]}]})",
         "v.json: shaders[0].variants[0]: keywords: \"Test/Lit\" has no variant for \"FOG_EXP\""},
        {R"({"shaders": [{"shader": "Test/Lit", "variants": [{"keywords": [], "passType": "Deferred"}]}]})",
         "v.json: shaders[0].variants[0]: passType: \"Test/Lit\" has no Deferred pass"},
        {R"({"shaders": [{"shader": "Test/Lit", "variants": [{"keywords": [], "passType": 13}]}]})",
         "v.json: shaders[0].variants[0]: passType: not a light mode name or a number 0-12"},
        {R"({"shaders": [{"shader": "Test/Lit", "variants": [{"passType": 4}, {"keywords": [], "passType": "ForwardBase"}]}]})",
         "v.json: shaders[0].variants[1]: the variant is listed twice"},
        {R"({"shaders": [{"shader": "Test/Lit", "variants": [{"keywords": "FOG_LINEAR", "passType": 4}]}]})",
         "v.json: shaders[0].variants[0]: keywords: an array of keyword names"},
        {R"({"shaders": [], "warm": true})", "v.json: warm: no such member (a collection has \"shaders\")"},
        {R"([1])", "v.json: the source must be one JSON object with a \"shaders\" array"},
        {R"({"shaders": [)", "v.json: offset"},
    };
    for (const Case& c : cases)
    {
        ShaderVariantCollection* collection = NewObject<ShaderVariantCollection>();
        const std::string error = ReadShaderVariantSource(c.source, "v.json", find, *collection);
        if (*c.error == 0)
        {
            EXPECT_EQ(error, "") << c.source;
            EXPECT_EQ(collection->GetVariantCount(), 3);
            EXPECT_TRUE(collection->Contains(fixture.shader, {"FOG_LINEAR"}, 4));
            EXPECT_TRUE(collection->Contains(fixture.shader, {}, 8));
        }
        else
            EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.source;
        Object::Destroy(collection);
    }
}

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// The game's content with a scene, one collection and graphics settings that preload it.
TEST(ShaderVariantSource, TheGraphicsSettingsPreloadABuiltCollection)
{
    const fs::path folder = fs::temp_directory_path() / ("quellin-shadervariants-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The built-in shaders (which every build with shaders takes) and the Unlit shader the
    // collection names.
    WriteMinimalContent(folder / "Content", {"shaders/builtin", "shaders/quellin/Unlit.velmar"});
    WriteText(folder / "Content" / "scenes" / "Boot.json",
              R"({"objects": [{"name": "Eye", "components": [{"class": "Camera"}]}]})");
    WriteText(
        folder / "Content" / "shadervariants" / "Warm.json",
        R"({"shaders": [{"shader": "Quellin/Unlit", "variants": [{"keywords": ["TINT_INVERT"], "passType": "Always"}]}]})");
    std::string settings;
    {
        std::ifstream in(folder / "Content" / "engine" / "GraphicsSettings.json", std::ios::binary);
        settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t open = settings.find('{');
    ASSERT_NE(open, std::string::npos);
    settings.insert(open + 1, R"("m_PreloadedShaders": ["@asset:shadervariants/Warm"],)");
    WriteText(folder / "Content" / "engine" / "GraphicsSettings.json", settings);
    const std::string build = [&] {
        return BuildContentFolder((folder / "Content").string(), (folder / "Data").string());
    }();
    ASSERT_EQ(build, "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    EXPECT_NE(listing.find(": ShaderVariantCollection (class 200"), std::string::npos) << listing;
    EXPECT_NE(listing.find("variants[0].keywords = \"TINT_INVERT\""), std::string::npos);
    EXPECT_NE(listing.find("m_PreloadedShaders = [{\"m_FileID\": "), std::string::npos); // one entry, resolved

    // A collection naming a shader the build lacks fails the build with its file.
    WriteText(folder / "Content" / "shadervariants" / "Warm.json",
              R"({"shaders": [{"shader": "Quellin/Nothing", "variants": []}]})");
    const std::string refused = BuildContentFolder((folder / "Content").string(), (folder / "Data").string());
    EXPECT_NE(refused.find("Warm.json: shaders[0]: no shader \"Quellin/Nothing\" in the build"), std::string::npos)
        << refused;
    fs::remove_all(folder);
}
} // namespace
