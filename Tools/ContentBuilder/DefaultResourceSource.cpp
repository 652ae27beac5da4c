#include "Tools/ContentBuilder/DefaultResourceSource.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/MeshSource.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"
#include "Tools/ContentBuilder/SpriteArt.h"
#include "Tools/ContentBuilder/TextureArt.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// An image of Content/art/builtin (with its settings beside it), stored in the default resources
// at the local identifier and under the name the resource list gives it; a sprite the settings
// list is stored at spriteID under that name too. A missing image adds nothing.
struct BuiltinArt
{
    const char* file;
    const char* storedName;
    int64_t textureID;
    int64_t spriteID; // 0: none
};

// The spot-light cookie, a soft round falloff, and the engine's splash picture (a texture and the
// sprite the splash sequence shows; the headset splash floats the texture).
const BuiltinArt kBuiltinArt[] = {
    {"Soft.png", "Soft.psd", 10001, 0},
    {"QuellinSplash-cube.png", "QuellinSplash-cube.png", 10403, 10404},
};

std::string AddBuiltinArt(const std::string& sourceFolder, const BuiltinArt& art, SerializedFileWriter& writer)
{
    namespace fs = std::filesystem;
    const fs::path image = fs::path(sourceFolder) / "art" / "builtin" / art.file;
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
    if (!settings.sprites.empty() && (art.spriteID == 0 || settings.sprites.size() != 1))
        return CutForMessage(settingsFile.string()) + ": the resource list has " +
               (art.spriteID == 0 ? "no sprite" : "one sprite") + " for this image";
    Texture2D* texture = nullptr;
    if (std::string error = MakeArtTexture(bytes, CutForMessage(image.string()), settings, texture); !error.empty())
        return error;
    texture->SetName(art.storedName);
    std::vector<std::pair<std::string, Sprite*>> sprites;
    std::string error =
        MakeArtSprites(*texture, settings.sprites, CutForMessage(settingsFile.string()), art.storedName, sprites);
    if (error.empty())
    {
        writer.AddObject(*texture, art.textureID);
        for (auto& [name, sprite] : sprites)
        {
            sprite->SetName(art.storedName);
            writer.AddObject(*sprite, art.spriteID);
        }
    }
    for (auto& [name, sprite] : sprites)
        Object::Destroy(sprite);
    Object::Destroy(texture);
    return error;
}

// The built-in scripts of behaviour classes the engine adds by name (the row's name is the
// class's, in the engine's image): the user-authorization dialog's.
struct BuiltinScript
{
    const char* className;
    int64_t localID;
};
const BuiltinScript kBuiltinScripts[] = {
    {"UserAuthorizationDialog", 11999},
};

std::string AddBuiltinScripts(ContentBuild& build, SerializedFileWriter& writer)
{
    for (const BuiltinScript& row : kBuiltinScripts)
    {
        auto* script = static_cast<CodeScript*>(
            build.Own(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault)));
        script->Init(EngineString(), row.className, "QuellinEngine", "QuellinEngine.dll", false);
        script->SetName(row.className);
        // A build without the script runtime (an in-process build of a test without the engine's
        // image) writes the row unchecked; the player names a class it lacks when it adds one.
        const bool canCheck = IsScriptingRuntimeInitialized();
        if (canCheck)
            script->RebindClass();
        if (canCheck && script->GetScriptType() != kScriptTypeBehaviour)
            return std::string("quellin default resources: QuellinEngine.") + row.className +
                   " is not a behaviour script class in QuellinEngine.dll";
        writer.AddObject(*script, row.localID);
    }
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
        for (const BuiltinArt& art : kBuiltinArt)
            if (std::string artError = AddBuiltinArt(build.sourceFolder, art, *writer); !artError.empty())
                return artError;
        if (std::string scriptError = AddBuiltinScripts(build, *writer); !scriptError.empty())
            return scriptError;
        build.ownFiles.emplace_back(std::move(writer), "quellin default resources");
    }
    return std::string();
}
} // namespace

ContentKind DefaultResourceSourceKind()
{
    return {"builtin",
            "shaders/ (the built-in shaders), art/builtin/Soft.png and QuellinSplash-cube.png (+ their .json)",
            "quellin default resources: the built-in shaders, the 13 primitive meshes (10200-10213), the "
            "texture \"Soft.psd\" (10001), the splash picture \"QuellinSplash-cube.png\" (texture 10403, "
            "sprite 10404) and the script of the user-authorization dialog (11999)",
            "every built-in shader is there and compiles; the images decode; a sprite only where the list has one",
            "each row with its fields",
            {},
            &BuildDefaultResourceFile};
}
