#include "Tools/ContentBuilder/RenderTextureSource.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace fs = std::filesystem;

namespace
{
constexpr char kSuffix[] = ".rendertexture.json";
constexpr int32_t kLargestSide = 8192;

std::string StemOf(const fs::path& file)
{
    const std::string name = file.filename().string();
    return name.substr(0, name.size() - (sizeof(kSuffix) - 1));
}

// What the player would refuse, named by member.
std::string CheckDescription(const RenderTexture& texture)
{
    if (texture.GetWidth() < 1 || texture.GetWidth() > kLargestSide)
        return "m_Width: " + std::to_string(texture.GetWidth()) + " is not between 1 and 8192";
    if (texture.GetHeight() < 1 || texture.GetHeight() > kLargestSide)
        return "m_Height: " + std::to_string(texture.GetHeight()) + " is not between 1 and 8192";
    const int32_t samples = texture.GetAntiAliasing();
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
        return "m_AntiAliasing: " + std::to_string(samples) + " is not 1, 2, 4 or 8";
    if (texture.GetColorFormat() < 0 || texture.GetColorFormat() > kRTFormatLast)
        return "m_ColorFormat: " + std::to_string(texture.GetColorFormat()) + " is not a render-texture format (0-22)";
    if (texture.GetDepthFormat() < 0 || texture.GetDepthFormat() > kDepthFormat24)
        return "m_DepthFormat: " + std::to_string(texture.GetDepthFormat()) + " is not 0 (none), 1 (16) or 2 (24)";
    return std::string();
}
} // namespace

bool IsRenderTextureSource(const fs::path& file)
{
    const std::string name = file.filename().string();
    return name.size() > sizeof(kSuffix) - 1 && name[0] != '.' &&
           name.compare(name.size() - (sizeof(kSuffix) - 1), std::string::npos, kSuffix) == 0;
}

std::string CollectRenderTextures(const fs::path& folder, const std::string& prefix,
                                  std::vector<RenderTextureAsset>& out)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsRenderTextureSource(it->path()))
            sources.push_back(it->path());
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
    {
        RenderTextureAsset asset;
        asset.where = CutForMessage(source.string());
        const fs::path relative = fs::relative(source, folder, ec);
        asset.name = prefix + (relative.parent_path() / StemOf(source)).generic_string();
        std::ifstream in(source, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            return asset.where + ": cannot be read";
        JsonReadTransfer document(text.data(), text.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
        if (document.GetParseError() != 0)
            return asset.where + ": offset " + std::to_string(document.GetParseErrorOffset()) + ": " +
                   GetJsonParseErrorText(document.GetParseError());
        if (!document.GetDocument().IsObject())
            return asset.where + ": the source must be one JSON object";
        if (document.GetDocument().HasMember("m_Name"))
            return asset.where + ": m_Name: a render texture is named after its file";
        asset.texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        out.push_back(asset);
        std::string error = FillObjectFromJson(*asset.texture, document.GetDocument(), asset.where, 0);
        if (!error.empty())
            return error;
        error = CheckDescription(*asset.texture);
        if (!error.empty())
            return asset.where + ": " + error;
        asset.texture->SetName(StemOf(source).c_str());
    }
    return std::string();
}

namespace
{
std::string BuildRenderTextures(ContentBuild& build)
{
    std::vector<RenderTextureAsset> targets;
    const std::string error = CollectRenderTextures(build.source / "art", "art/", targets);
    for (const RenderTextureAsset& target : targets)
    {
        build.Own(target.texture);
        if (build.FindAsset(target.name) != nullptr)
            return target.where + ": the asset " + target.name + " is also made from an image";
        build.AddAsset(target.name, *target.texture);
    }
    return error;
}
} // namespace

ContentKind RenderTextureSourceKind()
{
    return {"rendertextures",
            "art/**/*.rendertexture.json",
            "RenderTexture in sharedassets0.assets as art/<path>",
            "sizes 1..8192, anti-aliasing 1, 2, 4 or 8, formats in range; no image of the same name",
            "each render texture's description",
            {"art"},
            &BuildRenderTextures};
}
