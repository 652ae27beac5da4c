#include "Tools/ContentBuilder/FontSource.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuellinPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace fs = std::filesystem;

namespace
{
FontFileQuery& Query()
{
    static FontFileQuery query = &FindSystemFont;
    return query;
}

constexpr int64_t kDefaultMaterialID = 10100;
constexpr int64_t kDefaultShaderID = 10101;
constexpr int64_t kDefaultFontID = 10102;
constexpr int64_t kDefaultTextureID = 10103;

std::string ReadStringArray(const JsonValue& document, const char* member, const std::string& where,
                            std::vector<std::string>& out)
{
    auto found = document.FindMember(member);
    if (found == document.MemberEnd())
        return std::string();
    if (!found->value.IsArray())
        return where + ": " + member + ": must be an array of texts";
    for (auto item = found->value.Begin(); item != found->value.End(); ++item)
    {
        if (!item->IsString() || item->GetStringLength() == 0)
            return where + ": " + member + ": every entry must be a non-empty text";
        out.emplace_back(item->GetString(), item->GetStringLength());
    }
    return std::string();
}
} // namespace

void SetFontFileQuery(FontFileQuery query)
{
    Query() = query ? std::move(query) : FontFileQuery(&FindSystemFont);
}

std::string MakeFontAsset(const std::string& text, Shader* shader, FontAsset& asset,
                          std::vector<std::string>* fallbacks)
{
    const std::string& where = asset.where;
    JsonReadTransfer reader(text.data(), text.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
    if (reader.GetParseError() != 0)
        return where + ": offset " + std::to_string(reader.GetParseErrorOffset()) + ": " +
               GetJsonParseErrorText(reader.GetParseError());
    const JsonValue& document = reader.GetDocument();
    if (!document.IsObject())
        return where + ": the source must be one JSON object";
    static const char* const kMembers[] = {"family",        "bold",  "italic",   "fontSize",
                                           "renderingMode", "names", "fallbacks"};
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        const std::string name(member->name.GetString(), member->name.GetStringLength());
        if (std::find(std::begin(kMembers), std::end(kMembers), name) == std::end(kMembers))
            return where + ": " + name +
                   ": no such member (family, bold, italic, fontSize, renderingMode, names, "
                   "fallbacks)";
    }
    auto family = document.FindMember("family");
    if (family == document.MemberEnd() || !family->value.IsString() || family->value.GetStringLength() == 0)
        return where + ": family: required, the name of an installed font family";
    const std::string familyName(family->value.GetString(), family->value.GetStringLength());
    auto flag = [&](const char* name, bool& out) -> std::string {
        auto found = document.FindMember(name);
        if (found == document.MemberEnd())
            return std::string();
        if (!found->value.IsBool())
            return where + ": " + name + ": must be true or false";
        out = found->value.GetBool();
        return std::string();
    };
    auto integer = [&](const char* name, int32_t low, int32_t high, int32_t& out) -> std::string {
        auto found = document.FindMember(name);
        if (found == document.MemberEnd())
            return std::string();
        if (!found->value.IsInt() || found->value.GetInt() < low || found->value.GetInt() > high)
            return where + ": " + name + ": must be a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
        out = found->value.GetInt();
        return std::string();
    };
    bool bold = false, italic = false;
    int32_t size = 16, mode = 0;
    std::vector<std::string> names, fallbackNames;
    for (std::string error : {flag("bold", bold), flag("italic", italic), integer("fontSize", 1, 500, size),
                              integer("renderingMode", 0, 3, mode), ReadStringArray(document, "names", where, names),
                              ReadStringArray(document, "fallbacks", where, fallbackNames)})
        if (!error.empty())
            return error;

    const SystemFontInfo info = Query()(familyName.c_str(), bold, italic);
    if (info.path.empty())
        return where + ": family: no installed font family " + QuoteForMessage(familyName.c_str());
    std::string bytes;
    if (!ReadFile(info.path, bytes) || bytes.empty())
        return where + ": family: the font file " + CutForMessage(info.path) + " cannot be read";
    float ascent = 0, descent = 0, lineSpacing = 0;
    if (!TextRendering::MeasureFontFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), size, ascent,
                                        descent, lineSpacing))
        return where + ": family: the font file " + CutForMessage(info.path) + " is not a font FreeType can open";

    asset.texture = CreateTexture2DObject(kAwakeFromLoadDefault, kMemBaseObject);
    if (asset.texture == nullptr || !asset.texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1, 0))
        return where + ": the glyph texture cannot be made";
    asset.texture->SetName("Font Texture");
    // Stored as the materials step stores one: the shader named, the saved texture and colour.
    asset.material =
        static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    asset.material->SetName("Font Material");
    asset.material->SetShaderPPtr(PPtr<Shader>(shader));
    QuellinPropertySheet& saved = asset.material->GetSavedProperties();
    saved.GetOrAddTexEnv(FastPropertyName("_MainTex")).m_Texture = PPtr<Object>(asset.texture->GetInstanceID());
    saved.GetOrAddColor(FastPropertyName("_Color")) = ColorRGBAf(1, 1, 1, 1);

    auto* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    asset.font = font;
    font->ResetToDefaults();
    TextRendering::FontContents& c = font->GetContents();
    c.m_ConvertCase = TextRendering::kFontConvertCaseDynamic;
    c.m_FontRenderingMode = mode;
    c.m_FontNames = names.empty() ? std::vector<std::string>{info.family} : names;
    c.m_FontData.assign(reinterpret_cast<const uint8_t*>(bytes.data()),
                        reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
    c.m_Ascent = ascent;
    c.m_Descent = descent;
    font->SetFontSize(size);
    font->SetLineSpacing(lineSpacing);
    font->SetMaterial(asset.material->GetInstanceID());
    font->SetTexture(asset.texture->GetInstanceID());
    font->SetName(fs::path(asset.name).filename().string().c_str());
    if (fallbacks != nullptr)
        *fallbacks = fallbackNames;
    else if (!fallbackNames.empty())
        return where + ": fallbacks: the built-in font has no fallbacks";
    return std::string();
}

std::string CollectFonts(const fs::path& folder, Shader* shader, std::vector<FontAsset>& out)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it.depth() == 0 && it->path().filename() == "builtin" && it->is_directory(ec))
        {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    }
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    std::vector<std::vector<std::string>> fallbacks;
    for (const fs::path& source : sources)
    {
        FontAsset asset;
        asset.where = CutForMessage(source.string());
        asset.name = "fonts/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        std::string text;
        if (!ReadFile(source, text))
            return asset.where + ": cannot be read";
        fallbacks.emplace_back();
        const std::string error = MakeFontAsset(text, shader, asset, &fallbacks.back());
        out.push_back(asset);
        if (!error.empty())
            return error;
    }
    for (size_t i = 0; i < out.size(); ++i)
        for (const std::string& name : fallbacks[i])
        {
            auto found = std::find_if(out.begin(), out.end(), [&](const FontAsset& f) { return f.name == name; });
            if (found == out.end() || found->font == out[i].font)
                return out[i].where + ": fallbacks: no other font " + QuoteForMessage(name.c_str()) +
                       " (fonts are named \"fonts/<path>\")";
            out[i].font->GetContents().m_FallbackFonts.push_back(PPtr<TextRendering::Font>(found->font));
        }
    return std::string();
}

std::string AddDefaultFont(const std::string& sourceFolder, SerializedFileWriter& writer)
{
    const fs::path source = fs::path(sourceFolder) / "fonts" / "builtin" / "Arial.json";
    const fs::path shaderSource = fs::path(sourceFolder) / "shaders" / "builtin" / "Font.velmar";
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return std::string();
    std::string text, shaderText;
    if (!ReadFile(source, text))
        return CutForMessage(source.string()) + ": cannot be read";
    if (!ReadFile(shaderSource, shaderText))
        return CutForMessage(shaderSource.string()) + ": cannot be read (the built-in font's shader)";
    // The material names the built-in shader at its place in the same file.
    CompiledShader compiled;
    if (std::string error = CompileVelmar(shaderText, CutForMessage(shaderSource.string()), compiled); !error.empty())
        return error;
    Shader* shader = MakeShaderAsset(compiled);
    FontAsset asset;
    asset.where = CutForMessage(source.string());
    asset.name = "fonts/Arial";
    std::string error = MakeFontAsset(text, shader, asset);
    if (error.empty())
    {
        const std::map<int32_t, int64_t> local = {{shader->GetInstanceID(), kDefaultShaderID},
                                                  {asset.material->GetInstanceID(), kDefaultMaterialID},
                                                  {asset.font->GetInstanceID(), kDefaultFontID},
                                                  {asset.texture->GetInstanceID(), kDefaultTextureID}};
        error = AddWithLocalReferences(*asset.material, kDefaultMaterialID, local, writer);
        if (error.empty())
            error = AddWithLocalReferences(*asset.font, kDefaultFontID, local, writer);
        if (error.empty())
            writer.AddObject(*asset.texture, kDefaultTextureID);
        if (!error.empty())
            error = asset.where + ": " + error;
    }
    DestroyFontAsset(asset);
    Object::Destroy(shader);
    return error;
}

void DestroyFontAsset(FontAsset& asset)
{
    for (Object* object :
         {static_cast<Object*>(asset.font), static_cast<Object*>(asset.material), static_cast<Object*>(asset.texture)})
        if (object != nullptr)
            Object::Destroy(object);
    asset.font = nullptr;
    asset.material = nullptr;
    asset.texture = nullptr;
}

namespace
{
std::string BuildFonts(ContentBuild& build)
{
    std::vector<FontAsset> fonts;
    Shader* textShader = dynamic_cast<Shader*>(build.FindAsset("shaders/Font"));
    const std::string error = CollectFonts(build.source / "fonts", textShader, fonts);
    for (const FontAsset& font : fonts)
        for (Object* object :
             {static_cast<Object*>(font.font), static_cast<Object*>(font.material), static_cast<Object*>(font.texture)})
            if (object != nullptr)
                build.Own(object);
    if (!error.empty())
        return error;
    if (!fonts.empty() && !build.HasScenes())
        return fonts.front().where + ": fonts are stored with the first scene, and the build lists none";
    for (const FontAsset& font : fonts)
    {
        build.AddAsset(font.name + "#Texture", *font.texture);
        build.AddAsset(font.name + "#Material", *font.material);
        build.AddAsset(font.name, *font.font);
    }
    return std::string();
}

// The built-in font joins the default resources when the build makes that file.
std::string BuildDefaultFont(ContentBuild& build)
{
    for (auto& [writer, name] : build.ownFiles)
        if (name == "quellin default resources")
            return AddDefaultFont(build.sourceFolder, *writer);
    return std::string();
}
} // namespace

ContentKind FontSourceKind()
{
    return {"fonts",
            "fonts/**/*.json but fonts/builtin/",
            "Font in sharedassets0.assets as fonts/<path>, with its Material (fonts/<path>#Material) and Texture2D "
            "(fonts/<path>#Texture)",
            "every member is known; the family is installed; fallbacks name fonts of the build",
            "each font with its names, metrics and embedded file",
            {"materials"},
            &BuildFonts};
}

ContentKind DefaultFontSourceKind()
{
    return {"builtin-font",
            "fonts/builtin/Arial.json, shaders/builtin/Font.velmar",
            "quellin default resources: the built-in font \"Arial.ttf\" (10102), its material (10100, drawn "
            "with Font.shader at 10101) and its glyph texture (10103)",
            "as for fonts; the built-in font has no fallbacks",
            "the three rows with their fields",
            {"builtin"},
            &BuildDefaultFont};
}
