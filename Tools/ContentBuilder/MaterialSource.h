#pragma once
// The builder's materials step. Every Content/shaders/**/<name>.velmar becomes a Shader asset
// named "shaders/<name>" (the ScriptMapper lists each under its declared name), and every
// Content/materials/**/<name>.json a Material named after its file, filled through its stored
// fields:
//
//     {
//       "m_Shader": "@asset:shaders/Unlit",
//       "m_ShaderKeywords": "_EMISSION FOG_ON",
//       "m_CustomRenderQueue": 2450,
//       "stringTagMap": {"RenderType": "Opaque"},
//       "m_SavedProperties": {
//         "m_TexEnvs": {"_MainTex": {"m_Texture": "@asset:art/hull", "m_Scale": [1, 1], "m_Offset": [0, 0]}},
//         "m_Floats": {"_Glossiness": 0.5},
//         "m_Colors": {"_Color": [1, 0.5, 0.25, 1]}
//       }
//     }
//
// Every saved name must be a property the shader declares and every texture an image of the
// build, else the build fails naming the file and the member.
//
//     std::vector<ShaderAsset> shaders;
//     std::string error = CollectShaderAssets("Content/shaders", shaders);
//     std::vector<MaterialAsset> materials;
//     error = CollectMaterials("Content/materials", shaders, findTexture, materials);
//
// Assets made before an error stay in `out` for the caller to destroy.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Material;
class Object;
class Shader;
struct CompiledShader;

struct ShaderAsset
{
    std::string name;     // "shaders/" + file name without extension
    std::string declared; // the name the shader declares ("Quellin/Unlit")
    std::vector<std::string> properties;
    Shader* shader = nullptr;
    // The compiled form the shader's write stores (its program blob); kept as long as the asset.
    std::shared_ptr<const CompiledShader> compiled;
};

struct MaterialAsset
{
    std::string name;  // "materials/" + path without extension
    std::string where; // the source file, as messages name it
    Material* material = nullptr;
    // A procedural material's textures, by texture property.
    std::vector<std::pair<std::string, Object*>> textures;
};

// No folder: no shaders, no error.
std::string CollectShaderAssets(const std::filesystem::path& folder, std::vector<ShaderAsset>& out);
// `findTexture` gives the texture of a reference name ("art/hull"), null when the build has none.
std::string CollectMaterials(const std::filesystem::path& folder, const std::vector<ShaderAsset>& shaders,
                             const std::function<Object*(const std::string&)>& findTexture,
                             std::vector<MaterialAsset>& out,
                             const std::function<Object*(const std::string&)>& findPackage = {});

// The source kind "materials": Content/shaders and Content/materials into the shared assets.
struct ContentKind;
ContentKind MaterialSourceKind();
