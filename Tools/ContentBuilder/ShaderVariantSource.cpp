#include "Tools/ContentBuilder/ShaderVariantSource.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <set>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"
#include "Tools/ContentBuilder/SceneBuilder.h"

namespace fs = std::filesystem;

namespace
{
// The light modes a variant may name, as the LightMode tag spells them.
const char* const kPassTypeNames[] = {
    "Always",       "Vertex",       "VertexLM",        "VertexLMRGBM", "ForwardBase", "ForwardAdd",    "PrepassBase",
    "PrepassFinal", "ShadowCaster", "ShadowCollector", "Deferred",     "Meta",        "MotionVectors",
};

int32_t PassTypeOf(const rapidjson::Value& value)
{
    if (value.IsInt())
        return value.GetInt() >= 0 && value.GetInt() <= ShaderVariantCollection::kMaxPassType ? value.GetInt() : -1;
    if (!value.IsString())
        return -1;
    for (int32_t i = 0; i <= ShaderVariantCollection::kMaxPassType; ++i)
        if (StringCompareNoCase(value.GetString(), kPassTypeNames[i]) == 0)
            return i;
    return -1;
}

// The pass types the shader's passes serve (a pass without a LightMode tag serves Always).
std::set<int32_t> PassTypesOf(const SerializedShader& shader)
{
    std::set<int32_t> types;
    for (const SerializedSubShader& subShader : shader.m_SubShaders)
        for (const SerializedPass& pass : subShader.m_Passes)
        {
            std::string lightMode;
            for (const auto& [name, value] : pass.m_State.m_Tags.tags)
                if (StringCompareNoCase(ShaderTagMap::GetName(name).c_str(), "LightMode") == 0)
                    lightMode = ShaderTagMap::GetName(value);
            int32_t type = 0;
            for (int32_t i = 0; i <= ShaderVariantCollection::kMaxPassType; ++i)
                if (StringCompareNoCase(lightMode.c_str(), kPassTypeNames[i]) == 0)
                    type = i;
            types.insert(type);
        }
    return types;
}

// Every keyword some variant of the shader's programs is compiled for.
std::set<std::string> KeywordsOf(const SerializedShader& shader)
{
    std::set<std::string> names;
    for (const SerializedSubShader& subShader : shader.m_SubShaders)
        for (const SerializedPass& pass : subShader.m_Passes)
            for (const SerializedProgram& program : pass.programs)
                for (const SerializedSubProgram& variant : program.m_SubPrograms)
                    for (const std::string& name : KeywordSetToSortedNames(variant.keywords))
                        names.insert(name);
    return names;
}
} // namespace

std::string ReadShaderVariantSource(const std::string& text, const std::string& where,
                                    const std::function<Shader*(const std::string&)>& findShader,
                                    ShaderVariantCollection& collection)
{
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
        return where + ": offset " + std::to_string(document.GetErrorOffset()) + ": not JSON";
    if (!document.IsObject() || !document.HasMember("shaders") || !document["shaders"].IsArray())
        return where + ": the source must be one JSON object with a \"shaders\" array";
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
        if (std::string(member->name.GetString()) != "shaders")
            return where + ": " + member->name.GetString() + ": no such member (a collection has \"shaders\")";
    const rapidjson::Value& shaders = document["shaders"];
    for (rapidjson::SizeType i = 0; i < shaders.Size(); ++i)
    {
        const std::string entry = where + ": shaders[" + std::to_string(i) + "]";
        const rapidjson::Value& item = shaders[i];
        if (!item.IsObject() || !item.HasMember("shader") || !item["shader"].IsString() ||
            !item.HasMember("variants") || !item["variants"].IsArray())
            return entry + ": needs \"shader\" (a shader's name) and \"variants\" (an array)";
        const std::string shaderName = item["shader"].GetString();
        Shader* shader = findShader(shaderName);
        if (shader == nullptr || shader->GetParsedForm() == nullptr)
            return entry + ": no shader \"" + shaderName + "\" in the build";
        const std::set<std::string> known = KeywordsOf(*shader->GetParsedForm());
        const std::set<int32_t> passTypes = PassTypesOf(*shader->GetParsedForm());
        const rapidjson::Value& variants = item["variants"];
        for (rapidjson::SizeType v = 0; v < variants.Size(); ++v)
        {
            const std::string at = entry + ".variants[" + std::to_string(v) + "]";
            const rapidjson::Value& variant = variants[v];
            if (!variant.IsObject() || !variant.HasMember("passType"))
                return at + ": needs \"passType\" (a light mode name or 0-12) and \"keywords\"";
            const int32_t passType = PassTypeOf(variant["passType"]);
            if (passType < 0)
                return at + ": passType: not a light mode name or a number 0-12";
            if (passTypes.count(passType) == 0)
                return at + ": passType: \"" + shaderName + "\" has no " + kPassTypeNames[passType] + " pass";
            std::vector<std::string> keywords;
            if (variant.HasMember("keywords"))
            {
                if (!variant["keywords"].IsArray())
                    return at + ": keywords: an array of keyword names";
                for (const rapidjson::Value& keyword : variant["keywords"].GetArray())
                {
                    if (!keyword.IsString())
                        return at + ": keywords: an array of keyword names";
                    if (known.count(keyword.GetString()) == 0)
                        return at + ": keywords: \"" + shaderName + "\" has no variant for \"" + keyword.GetString() +
                               "\"";
                    keywords.push_back(keyword.GetString());
                }
            }
            if (!collection.Add(shader, keywords, passType))
                return at + ": the variant is listed twice";
        }
    }
    return std::string();
}

namespace
{
std::string BuildShaderVariants(ContentBuild& build)
{
    const fs::path folder = build.source / "shadervariants";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    // The build's shaders by declared name (the stored form's; no awake runs in the builder).
    auto findShader = [&](const std::string& name) -> Shader* {
        for (const auto& [reference, asset] : build.prefabs->assets)
        {
            if (asset.second == nullptr || !asset.second->IsDerivedFrom<Shader>())
                continue;
            Shader* shader = static_cast<Shader*>(asset.second);
            if (shader->GetParsedForm() != nullptr && shader->GetParsedForm()->m_Name == name)
                return shader;
        }
        return nullptr;
    };
    for (const fs::path& source : sources)
    {
        const std::string where = CutForMessage(source.string());
        std::string text;
        if (!ReadFile(source, text))
            return where + ": cannot be read";
        ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(
            build.Own(Object::Produce(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateObjectDefault)));
        if (std::string error = ReadShaderVariantSource(text, where, findShader, *collection); !error.empty())
            return error;
        collection->SetName(source.stem().string().c_str());
        if (build.HasScenes())
            build.AddAsset("shadervariants/" + fs::relative(source, folder, ec).replace_extension().generic_string(),
                           *collection);
    }
    return std::string();
}
} // namespace

ContentKind ShaderVariantSourceKind()
{
    return {"shadervariants",
            "shadervariants/**/*.json",
            "ShaderVariantCollection in sharedassets0.assets as shadervariants/<path>",
            "shaders are shaders of the build by declared name; keywords are compiled for in one of the "
            "shader's programs; the shader has a pass of each pass type; no variant twice",
            "each collection with its shaders and variants",
            {"materials"},
            &BuildShaderVariants};
}
