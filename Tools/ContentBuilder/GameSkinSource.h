#pragma once
// The source kind "builtin-skin": the immediate-mode GUI's default skin in "quellin default
// resources", from Content/art/builtin/GameSkin/skin.json. Its "images" are recipes the builder
// paints, one per GameSkin texture row of the built-in resource list (11001-11026, named by the
// row's file name without folder and extension: "box", "button hover", ...); its "styles" are the
// twenty styles of the GUISkin stored at 11000 as a script behaviour without a game object, whose
// script (12001, "GUISkin" of QuellinEngine.dll) is stored beside it.
//
//     {"images": {
//        "box": {"shape": "panel", "size": [16, 16], "radius": 4,
//                "fill": [40, 44, 52, 200], "rim": [120, 128, 140, 220]},
//        "toggle on": {"shape": "check", "size": [32, 16], "box": 14,
//                      "fill": [30, 33, 40, 255], "rim": [150, 160, 175, 255], "mark": [255, 255, 255, 255]}},
//      "styles": {
//        "button": {"normal": {"background": "button", "textColor": [255, 255, 255, 255]},
//                   "border": [6, 6, 6, 6], "padding": [6, 6, 3, 3], "margin": [4, 4, 4, 4],
//                   "alignment": "MiddleCenter", "clipping": "Clip"}}}
//
// Shapes: "panel" (a rounded rectangle of `size` pixels: `fill` inside a one-pixel `rim`, corners
// of `radius` with soft edges) and "check" (a `box`-pixel square check box at the left of the
// image, centred in its height, clear elsewhere; with `mark`, a check mark of that colour in it).
// Colours are RGBA bytes 0-255. A style's members: the eight states ("normal", "hover",
// "active", "focused", "onNormal", "onHover", "onActive", "onFocused"; each a "background" image
// name or null and a "textColor"), the offsets "border", "margin", "padding", "overflow" as
// [left, right, top, bottom], "font" (the built-in font by its row name, "Arial.ttf", when the
// content has it; null for the default font), "fontSize", "fontStyle" ("Normal", "Bold", "Italic",
// "BoldAndItalic"), "alignment" (a TextAnchor name, "UpperLeft" ... "LowerRight"), "wordWrap",
// "richText", "clipping" ("Overflow", "Clip"), "imagePosition" ("ImageLeft", "ImageAbove",
// "ImageOnly", "TextOnly"), "contentOffset" [x, y], "fixedWidth", "fixedHeight",
// "stretchWidth", "stretchHeight". What a style leaves out keeps a new style's value (a state's
// text colour black). Unknown members, image names
// and style names are refused, as are images the resource list lacks or recipes it lists but the
// source does not give.

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/ContentBuilder/ContentKind.h"

class SerializedFileWriter;

// The skin of one source's text (`where` names it in messages) into the writer of the default
// resources: the images, the script and the skin at their rows; `builtinFont`: the writer holds the
// built-in font, which styles may name. Returns the error, empty on success.
std::string AddGameSkin(const std::string& text, const std::string& where, bool builtinFont,
                        SerializedFileWriter& writer);

// The RGBA pixels (bottom row first) of one image recipe; `width` and `height` receive its size.
std::string PaintSkinImage(const std::string& recipeJson, const std::string& where, int32_t& width, int32_t& height,
                           std::vector<uint8_t>& pixels);

ContentKind GameSkinSourceKind();
