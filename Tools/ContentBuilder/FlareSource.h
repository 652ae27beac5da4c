#pragma once
// The builder's flares step: every Content/flares/**/<name>.json becomes a Flare asset named
// "flares/<name>" (lights name it: "m_Flare": "@asset:flares/Sun"), filled through its stored
// fields; the sprite sheet is an image of the build:
//
//     {
//       "m_FlareTexture": "@asset:art/flares/sheet",
//       "m_TextureLayout": 1,
//       "m_UseFog": false,
//       "m_Elements": [{"m_ImageIndex": 0, "m_Position": 0, "m_Size": 20,
//                       "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1},
//                       "m_UseLightColor": true, "m_Rotate": false, "m_Zoom": true, "m_Fade": true}]
//     }
//
// A source without "m_Elements" keeps the reset flare's one element.
//
//     std::vector<FlareAsset> flares;
//     std::string error = CollectFlares("Content/flares", findTexture, flares);
//
// Flares made before an error stay in `out` for the caller to destroy.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Flare;
class Object;

struct FlareAsset
{
    std::string name;  // "flares/" + path without extension
    std::string where; // the source file, as messages name it
    Flare* flare = nullptr;
};

// No folder: no flares, no error. Sources are read in path order. `findTexture` gives the texture
// of an asset name ("art/flares/sheet"), null when there is none.
std::string CollectFlares(const std::filesystem::path& folder,
                          const std::function<Object*(const std::string&)>& findTexture, std::vector<FlareAsset>& out);

// The source kind "flares": Content/flares into the shared assets.
struct ContentKind;
ContentKind FlareSourceKind();
