#pragma once
// The builder's render-texture step: every Content/art/**/<name>.rendertexture.json becomes a
// RenderTexture named <name>, its members the texture's stored fields:
//
//     {"m_Width": 512, "m_Height": 256, "m_ColorFormat": 2, "m_DepthFormat": 1,
//      "m_AntiAliasing": 4, "m_MipMap": false}
//
// Scenes and prefabs name one as "@asset:art/<path without .rendertexture.json>". Only the
// description is stored: the player makes the surfaces when the texture is first used. Values the
// player would refuse (a size outside 1..8192, anti-aliasing other than 1, 2, 4 or 8, a format or
// depth format out of range) give "<file>: <member>: <reason>".
//
//     std::vector<RenderTextureAsset> targets;
//     std::string error = CollectRenderTextures("Content/art", "art/", targets);
//
// Textures made before an error stay in `out` for the caller to destroy.

#include <filesystem>
#include <string>
#include <vector>

class RenderTexture;

struct RenderTextureAsset
{
    std::string name;  // the reference name: `prefix` + path without ".rendertexture.json"
    std::string where; // the source file, as messages name it
    RenderTexture* texture = nullptr;
};

// Whether `file` is a render-texture source.
bool IsRenderTextureSource(const std::filesystem::path& file);
// No folder: no textures, no error. Sources are read in path order.
std::string CollectRenderTextures(const std::filesystem::path& folder, const std::string& prefix,
                                  std::vector<RenderTextureAsset>& out);

// The source kind "rendertextures": the render textures described in Content/art.
struct ContentKind;
ContentKind RenderTextureSourceKind();
