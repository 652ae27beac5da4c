#include "Tools/ContentBuilder/FlareSource.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <rapidjson/document.h>

#include "Runtime/Camera/Flares/Flare.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"

namespace fs = std::filesystem;

std::string CollectFlares(const fs::path& folder, const std::function<Object*(const std::string&)>& findTexture,
                          std::vector<FlareAsset>& out)
{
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
    for (const fs::path& source : sources)
    {
        FlareAsset asset;
        asset.where = CutForMessage(source.string());
        asset.name = "flares/" + fs::relative(source, folder, ec).replace_extension().generic_string();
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
            return asset.where + ": m_Name: a flare is named after its file";
        asset.flare = static_cast<Flare*>(Object::Produce(TypeOf<Flare>(), 0, kMemBaseObject, kCreateObjectDefault));
        asset.flare->ResetToDefaults();
        out.push_back(asset);
        AssetReferenceScope textures(
            [&](const std::string& reference, const std::string& className, int32_t& instanceID, std::string& reason) {
                Object* found = nullptr;
                const bool ok = ResolveAssetReferenceText(findTexture, reference, className, found, reason);
                instanceID = found != nullptr ? found->GetInstanceID() : 0;
                if (!ok)
                    reason += " (a flare's sheet is an image of the build: \"@asset:art/<path>\")";
                return ok;
            });
        if (std::string error =
                FillObjectFromJson(*asset.flare, document.GetDocument(), asset.where, kSerializedFileReaderOptions);
            !error.empty())
            return error;
        asset.flare->SetName(source.stem().string().c_str());
        asset.flare->CheckConsistency();
    }
    return std::string();
}

namespace
{
std::string BuildFlares(ContentBuild& build)
{
    std::vector<FlareAsset> flares;
    const std::string error = CollectFlares(
        build.source / "flares", [&](const std::string& name) { return build.FindTexture(name); }, flares);
    for (const FlareAsset& flare : flares)
        build.Own(flare.flare);
    if (!error.empty())
        return error;
    for (const FlareAsset& flare : flares)
        build.AddAsset(flare.name, *flare.flare);
    return std::string();
}
} // namespace

ContentKind FlareSourceKind()
{
    return {"flares",
            "flares/**/*.json",
            "Flare in sharedassets0.assets as flares/<path>",
            "every member is a stored field; the sheet is an image of the build",
            "each flare with its elements",
            {"art"},
            &BuildFlares};
}
