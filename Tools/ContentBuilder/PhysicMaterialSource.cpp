#include "Tools/ContentBuilder/PhysicMaterialSource.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace fs = std::filesystem;

namespace
{
std::string CollectMaterials(const fs::path& folder, const char* prefix, const RTTI* type,
                             std::vector<PhysicMaterialAsset>& out, const char* kind = "a material")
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
        PhysicMaterialAsset asset;
        asset.where = CutForMessage(source.string());
        asset.name = prefix + fs::relative(source, folder, ec).replace_extension().generic_string();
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
            return asset.where + ": m_Name: " + kind + " is named after its file";
        asset.material = static_cast<NamedObject*>(Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault));
        out.push_back(asset);
        const std::string error = FillObjectFromJson(*asset.material, document.GetDocument(), asset.where, 0);
        if (!error.empty())
            return error;
        asset.material->SetName(source.stem().string().c_str());
    }
    return std::string();
}
} // namespace

std::string CollectLightProbeSets(const fs::path& folder, std::vector<PhysicMaterialAsset>& out)
{
    return CollectMaterials(folder, "lightprobes/", TypeOf<LightProbes>(), out, "a light probe set");
}

std::string CollectPhysicMaterials(const fs::path& folder, std::vector<PhysicMaterialAsset>& out)
{
    return CollectMaterials(folder, "physics/", TypeOf<PhysicMaterial>(), out);
}

std::string CollectPhysicsMaterials2D(const fs::path& folder, std::vector<PhysicMaterialAsset>& out)
{
    return CollectMaterials(folder, "physics2d/", TypeOf<PhysicsMaterial2D>(), out);
}

bool ResolveAssetReferenceText(const std::function<Object*(const std::string&)>& find, const std::string& text,
                               const std::string& className, Object*& found, std::string& reason)
{
    static const std::string kAsset = "@asset:";
    found = nullptr;
    if (text.compare(0, kAsset.size(), kAsset) != 0)
    {
        reason = "the reference " + QuoteForMessage(text) +
                 " is not of a kind this member takes (\"@asset:physics/<name>\", \"@asset:physics2d/<name>\", "
                 "\"@asset:art/<path>\")";
        return false;
    }
    const std::string name = text.substr(kAsset.size());
    Object* asset = find(name);
    if (asset == nullptr)
    {
        reason = "no asset " + QuoteForMessage(name) +
                 " (materials are named \"@asset:physics/<name>\", 2D materials \"@asset:physics2d/<name>\", art "
                 "\"@asset:art/<path>\")";
        return false;
    }
    const int32_t classID = TypeManager::Get().ClassNameToClassID(className.c_str());
    const RTTI* wanted = classID >= 0 ? TypeManager::Get().ClassIDToRTTI(classID) : nullptr;
    if (wanted != nullptr && !RTTI::IsDerivedFrom(asset->GetType(), wanted))
    {
        reason = "the asset " + QuoteForMessage(name) + " is a " + asset->GetType()->className + ", not a " + className;
        return false;
    }
    found = asset;
    return true;
}

namespace
{
std::string BuildPhysicMaterials(ContentBuild& build)
{
    std::vector<PhysicMaterialAsset> materials;
    std::string error = CollectPhysicMaterials(build.source / "physics", materials);
    if (error.empty())
        error = CollectPhysicsMaterials2D(build.source / "physics2d", materials);
    // Light probe sets, which scenes' lightmap settings name, go with them as "lightprobes/<path>".
    if (error.empty())
        error = CollectLightProbeSets(build.source / "lightprobes", materials);
    for (const PhysicMaterialAsset& material : materials)
        build.Own(material.material);
    if (!error.empty())
        return error;
    for (const PhysicMaterialAsset& material : materials)
        build.AddAsset(material.name, *material.material);
    return std::string();
}
} // namespace

ContentKind PhysicMaterialSourceKind()
{
    return {"physics",
            "physics/**/*.json, physics2d/**/*.json, lightprobes/**/*.json",
            "PhysicMaterial, PhysicsMaterial2D and LightProbes in sharedassets0.assets as physics/<path>, "
            "physics2d/<path>, lightprobes/<path>",
            "every member is a stored field of the class, of its kind",
            "each material or probe set with its fields",
            {},
            &BuildPhysicMaterials};
}
