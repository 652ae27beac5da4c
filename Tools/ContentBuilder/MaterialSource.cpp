#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Tools/ContentBuilder/ProceduralSource.h"
#include "Tools/ContentBuilder/MaterialSource.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <map>
#include <fstream>
#include <iterator>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char kAssetPrefix[] = "@asset:";

std::vector<fs::path> ListSources(const fs::path& folder, const char* extension, std::error_code& ec)
{
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == extension && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    std::sort(sources.begin(), sources.end());
    return sources;
}

bool ReadNumbers(const rapidjson::Value& value, float* out, size_t count)
{
    if (!value.IsArray() || value.Size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        if (!value[rapidjson::SizeType(i)].IsNumber())
            return false;
        out[i] = value[rapidjson::SizeType(i)].GetFloat();
    }
    return true;
}

// "@asset:<kind>/<name>" without the prefix, or "" when the text is not such a reference.
std::string AssetName(const rapidjson::Value& value)
{
    if (!value.IsString())
        return std::string();
    const std::string text(value.GetString(), value.GetStringLength());
    return text.compare(0, sizeof(kAssetPrefix) - 1, kAssetPrefix) == 0 ? text.substr(sizeof(kAssetPrefix) - 1)
                                                                        : std::string();
}

class MaterialReader
{
public:
    MaterialReader(const std::string& where, const ShaderAsset& shader,
                   const std::function<Object*(const std::string&)>& findTexture)
        : m_Where(where), m_Shader(shader), m_FindTexture(findTexture)
    {
    }

    std::string Fill(const rapidjson::Value& document, Material& material)
    {
        for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
        {
            const std::string key(member->name.GetString(), member->name.GetStringLength());
            const rapidjson::Value& value = member->value;
            if (key == "m_Shader" || (IsProceduralMaterialSource(document) && IsProceduralMember(key)))
                continue;
            if (key == "m_ShaderKeywords")
            {
                if (!value.IsString())
                    return Error(key, "expected a text of keyword names separated by spaces");
                material.SetShaderKeywords(
                    ParseShaderKeywords(std::string(value.GetString(), value.GetStringLength())));
            }
            else if (key == "m_CustomRenderQueue")
            {
                if (!value.IsInt())
                    return Error(key, "expected a whole number (a negative one leaves the queue to the shader)");
                material.SetCustomRenderQueue(value.GetInt());
            }
            else if (key == "m_LightmapFlags")
            {
                if (!value.IsUint())
                    return Error(key, "expected a whole number of 0 or more");
                material.SetLightmapFlags(value.GetUint());
            }
            else if (key == "stringTagMap")
            {
                if (!value.IsObject())
                    return Error(key, "expected an object of tag texts");
                for (auto tag = value.MemberBegin(); tag != value.MemberEnd(); ++tag)
                {
                    if (!tag->value.IsString())
                        return Error(key + "." + tag->name.GetString(), "expected a text");
                    material.SetOverrideTag(tag->name.GetString(), tag->value.GetString());
                }
            }
            else if (key == "m_SavedProperties")
            {
                if (std::string error = FillSaved(value, material); !error.empty())
                    return error;
            }
            else
                return Error(key, "not a stored field of a material");
        }
        return std::string();
    }

private:
    std::string Error(const std::string& member, const std::string& reason) const
    {
        return m_Where + ": " + member + ": " + reason;
    }

    bool Declares(const std::string& name) const
    {
        return std::find(m_Shader.properties.begin(), m_Shader.properties.end(), name) != m_Shader.properties.end();
    }

    std::string FillSaved(const rapidjson::Value& saved, Material& material)
    {
        if (!saved.IsObject())
            return Error("m_SavedProperties", "expected an object with m_TexEnvs, m_Floats, m_Colors");
        QuellinPropertySheet& sheet = material.GetSavedProperties();
        for (auto group = saved.MemberBegin(); group != saved.MemberEnd(); ++group)
        {
            const std::string kind(group->name.GetString(), group->name.GetStringLength());
            const std::string path = "m_SavedProperties." + kind;
            if (kind != "m_TexEnvs" && kind != "m_Floats" && kind != "m_Colors")
                return Error(path, "not a saved-property map (m_TexEnvs, m_Floats, m_Colors)");
            if (!group->value.IsObject())
                return Error(path, "expected an object keyed by property name");
            for (auto entry = group->value.MemberBegin(); entry != group->value.MemberEnd(); ++entry)
            {
                const std::string name(entry->name.GetString(), entry->name.GetStringLength());
                const std::string at = path + "." + name;
                if (!Declares(name))
                    return Error(at, "the shader " + m_Shader.declared + " declares no such property");
                const FastPropertyName id(name.c_str());
                if (kind == "m_Floats")
                {
                    if (!entry->value.IsNumber())
                        return Error(at, "expected a number");
                    sheet.m_Floats[id] = entry->value.GetFloat();
                }
                else if (kind == "m_Colors")
                {
                    float c[4];
                    if (!ReadNumbers(entry->value, c, 4))
                        return Error(at, "expected four numbers r, g, b, a");
                    sheet.m_Colors[id] = ColorRGBAf(c[0], c[1], c[2], c[3]);
                }
                else if (std::string error = FillTexEnv(entry->value, at, sheet.m_TexEnvs[id]); !error.empty())
                    return error;
            }
        }
        return std::string();
    }

    std::string FillTexEnv(const rapidjson::Value& value, const std::string& at, QuellinTexEnv& slot)
    {
        if (!value.IsObject())
            return Error(at, "expected an object with m_Texture, m_Scale, m_Offset");
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
        {
            const std::string key(member->name.GetString(), member->name.GetStringLength());
            float pair[2];
            if (key == "m_Texture")
            {
                const std::string name = AssetName(member->value);
                Object* texture = name.empty() ? nullptr : m_FindTexture(name);
                if (texture == nullptr)
                    return Error(at + ".m_Texture", "expected \"@asset:art/<name>\" naming an image of the build");
                slot.m_Texture = PPtr<Object>(texture->GetInstanceID());
            }
            else if ((key == "m_Scale" || key == "m_Offset") && ReadNumbers(member->value, pair, 2))
                (key == "m_Scale" ? slot.m_Scale : slot.m_Offset) = Vector2f(pair[0], pair[1]);
            else
                return Error(at + "." + key, key == "m_Scale" || key == "m_Offset" ? "expected two numbers x, y"
                                                                                   : "not a field of a texture slot");
        }
        return std::string();
    }

    std::string m_Where;
    const ShaderAsset& m_Shader;
    const std::function<Object*(const std::string&)>& m_FindTexture;
};
} // namespace

std::string CollectShaderAssets(const fs::path& folder, std::vector<ShaderAsset>& out)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<CompiledShader> compiled;
    if (std::string error = CompileShaderFolder(folder.string(), compiled); !error.empty())
        return error;
    for (CompiledShader& built : compiled)
    {
        auto kept = std::make_shared<const CompiledShader>(std::move(built));
        const CompiledShader& source = *kept;
        ShaderAsset asset;
        asset.compiled = kept;
        asset.name = "shaders/" + source.stem;
        asset.declared = source.parsed.m_Name;
        for (const SerializedProperty& property : source.parsed.m_PropInfo.m_Props)
            asset.properties.push_back(property.m_Name);
        asset.shader = MakeShaderAsset(source);
        out.push_back(asset);
    }
    return std::string();
}

std::string CollectMaterials(const fs::path& folder, const std::vector<ShaderAsset>& shaders,
                             const std::function<Object*(const std::string&)>& findTexture,
                             std::vector<MaterialAsset>& out,
                             const std::function<Object*(const std::string&)>& findPackage)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    const std::vector<fs::path> sources = ListSources(folder, ".json", ec);
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    for (const fs::path& source : sources)
    {
        MaterialAsset asset;
        asset.where = CutForMessage(source.string());
        asset.name = "materials/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        std::ifstream in(source, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError())
            return asset.where + ": offset " + std::to_string(document.GetErrorOffset()) + ": " +
                   rapidjson::GetParseError_En(document.GetParseError());
        if (!document.IsObject())
            return asset.where + ": the source must be one JSON object";
        auto shaderMember = document.FindMember("m_Shader");
        if (shaderMember == document.MemberEnd())
            return asset.where + ": m_Shader: missing (\"@asset:shaders/<name>\")";
        const std::string shaderName = AssetName(shaderMember->value);
        auto shader = std::find_if(shaders.begin(), shaders.end(),
                                   [&](const ShaderAsset& s) { return !shaderName.empty() && s.name == shaderName; });
        if (shader == shaders.end())
            return asset.where + ": m_Shader: expected \"@asset:shaders/<name>\" naming a shader of the build";
        const bool procedural = IsProceduralMaterialSource(document);
        asset.material = static_cast<Material*>(Object::Produce(
            procedural ? TypeOf<ProceduralMaterial>() : TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        out.push_back(asset);
        asset.material->SetName(source.stem().string().c_str());
        asset.material->SetShaderPPtr(PPtr<Shader>(shader->shader));
        MaterialReader reader(asset.where, *shader, findTexture);
        if (std::string error = reader.Fill(document, *asset.material); !error.empty())
            return error;
        if (procedural)
        {
            std::vector<std::pair<std::string, ProceduralTexture*>> textures;
            const std::string error =
                FillProceduralMaterial(document, asset.where, findPackage ? findPackage : findTexture,
                                       *static_cast<ProceduralMaterial*>(asset.material), textures);
            for (const auto& texture : textures)
                out.back().textures.emplace_back(texture.first, texture.second);
            if (!error.empty())
                return error;
        }
    }
    return std::string();
}

namespace
{
// Shaders that name others (use-passes, a fallback, "Dependency" entries) carry references to the
// stored shaders of those names: loading one loads and builds them first, where a lookup among the
// shaders loaded so far would miss them.
void LinkShaderReferences(const std::vector<ShaderAsset>& shaders)
{
    std::map<std::string, Shader*> byName;
    for (const ShaderAsset& shader : shaders)
        byName[shader.declared] = shader.shader;
    for (const ShaderAsset& shader : shaders)
    {
        std::vector<std::string> names;
        for (const std::string& used : shader.compiled->usedShaders)
            names.push_back(used.substr(used.find(':') + 1));
        for (const SerializedShaderDependency& dependency : shader.compiled->parsed.m_Dependencies)
            names.push_back(dependency.to);
        if (!shader.compiled->parsed.m_FallbackName.empty())
            names.push_back(shader.compiled->parsed.m_FallbackName);
        std::vector<PPtr<Shader>> references;
        for (const std::string& name : names)
        {
            auto found = byName.find(name);
            if (found == byName.end() || found->second == shader.shader)
                continue;
            const PPtr<Shader> reference(found->second);
            if (std::find(references.begin(), references.end(), reference) == references.end())
                references.push_back(reference);
        }
        if (references.empty())
            continue;
        shader.shader->GetDependencies() = references;
        shader.shader->SetBaked(true);
    }
}

std::string BuildShadersAndMaterials(ContentBuild& build)
{
    // Stored when the build has a scene to hold them.
    std::vector<ShaderAsset> shaders;
    std::vector<MaterialAsset> materials;
    std::string error;
    if (build.HasScenes())
        error = CollectShaderAssets(build.source / "shaders", shaders);
    for (const ShaderAsset& shader : shaders)
    {
        build.Own(shader.shader);
        build.keepAlive.push_back(shader.compiled);
    }
    if (error.empty())
        LinkShaderReferences(shaders);
    if (error.empty())
        error = CollectMaterials(
            build.source / "materials", shaders, [&](const std::string& name) { return build.FindTexture(name); },
            materials, [&](const std::string& name) { return build.FindAsset(name); });
    for (const MaterialAsset& material : materials)
    {
        build.Own(material.material);
        for (const auto& texture : material.textures)
            build.Own(texture.second);
    }
    if (!error.empty())
        return error;
    // The ScriptMapper lists every stored shader under its declared name.
    auto* mapper = static_cast<ScriptMapper*>(build.Manager(ManagerContext::kScriptMapper));
    for (const ShaderAsset& shader : shaders)
    {
        build.AddAsset(shader.name, *shader.shader);
        if (mapper != nullptr)
        {
            mapper->AddShader(shader.shader, shader.declared.c_str());
            build.managerAssets[ManagerContext::kScriptMapper].push_back(shader.shader);
        }
    }
    for (const MaterialAsset& material : materials)
    {
        build.AddAsset(material.name, *material.material);
        for (const auto& texture : material.textures)
            build.AddAsset(material.name + "/" + texture.first, *texture.second);
    }
    build.hasShaders = !shaders.empty();
    return std::string();
}
} // namespace

ContentKind MaterialSourceKind()
{
    return {"materials",
            "shaders/**/*.velmar, materials/**/*.json",
            "Shader in sharedassets0.assets as shaders/<name> (listed by the ScriptMapper under its declared "
            "name), Material as materials/<path>",
            "every variant compiles and validates; saved properties are the shader's; textures are images "
            "of the build",
            "each shader's parsed form and program blobs, each material's saved properties",
            {"art", "rendertextures", "textures", "engine", "procedural"},
            &BuildShadersAndMaterials};
}
