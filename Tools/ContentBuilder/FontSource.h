#pragma once
// The builder's fonts step: every Content/fonts/**/<name>.json becomes a dynamic Font named
// "fonts/<name>" that holds the installed font file of its family (found through the platform's
// font query, never by a fixed path), with a "GUI/Text Shader" material and a 256 x 256 Alpha8
// glyph texture of its own:
//
//     {
//       "family": "Liberation Sans",       // required: an installed family
//       "bold": false, "italic": false,    // the style of the face to embed
//       "fontSize": 16,                    // the font's own size in pixels
//       "renderingMode": 0,                // 0 smooth unhinted, 1 smooth hinted, 2 hinted mono
//       "names": ["Arial"],                // face names glyphs are looked for under, first preferred
//       "fallbacks": ["fonts/Symbols"]     // other fonts of the build searched for missing faces
//     }
//
// Content/fonts/builtin/Arial.json is the engine's built-in font: it goes into the default
// resources (material 10100, font 10102, texture 10103, drawn with the built-in Font.shader at
// 10101) instead of the shared assets.
//
//     std::vector<FontAsset> fonts;
//     std::string error = CollectFonts("Content/fonts", textShader, fonts);
//     error = AddDefaultFont("Content", writer);       // writer of "quellin default resources"
//
// Assets made before an error stay in `out` for the caller to destroy.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Kits/SystemShell/UIKit/SystemFonts.h"

class Material;
class SerializedFileWriter;
class Shader;
class Texture2D;
namespace TextRendering
{
class Font;
}

struct FontAsset
{
    std::string name;  // "fonts/" + path without extension
    std::string where; // the source file, as messages name it
    TextRendering::Font* font = nullptr;
    Material* material = nullptr;
    Texture2D* texture = nullptr;
};

// The installed font of a family and style; FindSystemFont unless a test installs another.
using FontFileQuery = std::function<SystemFontInfo(const char* family, bool bold, bool italic)>;
void SetFontFileQuery(FontFileQuery query);

// One source's text into a font asset (its name and where already set); `shader` draws its
// material. Fallbacks are left to the caller (they name other fonts).
std::string MakeFontAsset(const std::string& text, Shader* shader, FontAsset& asset,
                          std::vector<std::string>* fallbacks = nullptr);
// Every source below `folder` but those of "builtin", in path order, fallbacks resolved among
// them. No folder: no fonts, no error.
std::string CollectFonts(const std::filesystem::path& folder, Shader* shader, std::vector<FontAsset>& out);
// Content/fonts/builtin/Arial.json into the default resources; nothing without that source.
std::string AddDefaultFont(const std::string& sourceFolder, SerializedFileWriter& writer);
// The three objects of a font asset.
void DestroyFontAsset(FontAsset& asset);

// The source kinds "fonts" (Content/fonts into the shared assets, before the prefabs and scenes
// that name them) and "builtin-font" (the built-in font into the default resources, after the kind
// that makes that file).
struct ContentKind;
ContentKind FontSourceKind();
ContentKind DefaultFontSourceKind();
