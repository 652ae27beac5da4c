#pragma once
// The builder's shader-variant step: every Content/shadervariants/**/<name>.json becomes a
// ShaderVariantCollection named "shadervariants/<name>" in the shared assets, which the graphics
// settings list to warm up at start-up ("m_PreloadedShaders": ["@asset:shadervariants/Battle"]).
// Shaders are named by their declared name; each variant lists its keywords and its pass type,
// by light-mode name or as 0-12:
//
//     {"shaders": [{"shader": "Quellin/Lit",
//                   "variants": [{"keywords": ["FOG_LINEAR"], "passType": "ForwardBase"},
//                                {"keywords": [], "passType": "ShadowCaster"}]}]}
//
// A shader no kind built, a keyword none of the shader's programs is compiled for, a pass type
// the shader has no pass of and a variant listed twice are refused, naming file and entry.
//
//     std::string error = ReadShaderVariantSource(text, where, findShader, *collection);

#include <functional>
#include <string>

class Shader;
class ShaderVariantCollection;

// Fills `collection` from one source text; the error text, empty on success. `findShader` gives
// the built shader of a declared name, null when there is none.
std::string ReadShaderVariantSource(const std::string& text, const std::string& where,
                                    const std::function<Shader*(const std::string&)>& findShader,
                                    ShaderVariantCollection& collection);

// The source kind "shadervariants": Content/shadervariants into the shared assets.
struct ContentKind;
ContentKind ShaderVariantSourceKind();
