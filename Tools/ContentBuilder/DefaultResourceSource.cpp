#include "Tools/ContentBuilder/DefaultResourceSource.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/MeshSource.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "Tools/ContentBuilder/TextureArt.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The default spot-light cookie, a soft round falloff, from Content/art/builtin/Soft.png (and its
// settings beside it), stored in the default resources under the name the resource list gives it.
std::string AddDefaultSoftTexture(const std::string& sourceFolder, SerializedFileWriter& writer)
{
    namespace fs = std::filesystem;
    const fs::path image = fs::path(sourceFolder) / "art" / "builtin" / "Soft.png";
    std::error_code ec;
    if (!fs::is_regular_file(image, ec))
        return std::string();
    auto readAll = [](const fs::path& path, std::vector<uint8_t>& out) {
        std::ifstream file(path, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return bool(file) || file.eof();
    };
    std::vector<uint8_t> bytes;
    if (!readAll(image, bytes))
        return CutForMessage(image.string()) + ": cannot be read";
    TextureArtSettings settings;
    const fs::path settingsFile = fs::path(image).replace_extension(".json");
    if (fs::is_regular_file(settingsFile, ec))
    {
        std::vector<uint8_t> text;
        if (!readAll(settingsFile, text))
            return CutForMessage(settingsFile.string()) + ": cannot be read";
        if (std::string error = ParseTextureArtSettings(std::string(text.begin(), text.end()),
                                                        CutForMessage(settingsFile.string()), settings);
            !error.empty())
            return error;
    }
    Texture2D* texture = nullptr;
    if (std::string error = MakeArtTexture(bytes, CutForMessage(image.string()), settings, texture); !error.empty())
        return error;
    texture->SetName("Soft.psd");
    writer.AddObject(*texture, 10001);
    Object::Destroy(texture);
    return std::string();
}

std::string BuildDefaultResourceFile(ContentBuild& build)
{
    auto writer = std::make_unique<SerializedFileWriter>();
    if (std::string failed = BuildDefaultResources(build.sourceFolder, *writer); failed != kNoShaderSources)
    {
        if (!failed.empty())
            return failed;
        if (std::string meshError = AddDefaultMeshes(*writer); !meshError.empty())
            return meshError;
        if (std::string softError = AddDefaultSoftTexture(build.sourceFolder, *writer); !softError.empty())
            return softError;
        build.ownFiles.push_back({std::move(writer), "quellin default resources"});
    }
    return std::string();
}
} // namespace

ContentKind DefaultResourceSourceKind()
{
    return {"builtin",
            "shaders/ (the built-in shaders), art/builtin/Soft.png (+ Soft.json)",
            "quellin default resources: the built-in shaders, the 13 primitive meshes (10200-10213) and the "
            "texture \"Soft.psd\" (10001)",
            "every built-in shader is there and compiles; the cookie image decodes",
            "each row with its fields",
            {},
            &BuildDefaultResourceFile};
}
