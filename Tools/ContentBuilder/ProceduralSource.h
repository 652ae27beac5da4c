#pragma once
// The procedural sources: Content/procedural/**/<package>.json (the procedural-texture kit's
// package text) become SubstanceArchive assets "procedural/<package>"; a material source naming
// one ("m_SubstancePackage": "@asset:procedural/<package>") becomes a ProceduralMaterial with one
// ProceduralTexture per output it lists. Members of such a source (beside the material's own):
//
//     "m_SubstancePackage": "@asset:procedural/surfaces",
//     "m_PrototypeName": "Planks",            // the graph; the file's stem when absent
//     "m_LoadingBehavior": 1,                  // 0-5; 2 and 3 store pixels computed here
//     "m_Size": 8,                             // log2 of the outputs' side ("$outputsize")
//     "m_AnimationUpdateRate": 42,             // milliseconds between "$time" updates
//     "m_Inputs": {"wear": 0.4, "tint": [1, 0.5, 0.2]},
//     "m_Outputs": {"_MainTex": {"output": "diffuse", "Format": 1, "alphaSource": "height",
//                                "normalMap": false}}
//
// Input types stored (SubstanceInput::type): 0-3 float with 1-4 components, 4 colour (RGB),
// 5 colour (RGBA), 6 boolean, 7 enumeration, 8 image, 9-12 integer with 1-4 components.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/ContentBuilder/ContentKind.h"

class Object;
class ProceduralMaterial;
class ProceduralTexture;

ContentKind ProceduralSourceKind();

// Whether a material source describes a procedural material, and whether a member is one of the
// procedural members above.
bool IsProceduralMaterialSource(const rapidjson::Value& document);
bool IsProceduralMember(const std::string& key);

// Fills a procedural material from its source: inputs from the package's graph, the listed
// outputs' textures (named "<material>/<property>"), the texture properties naming them, the
// hash and, for loading behaviours 2 and 3, the pixels computed now. Errors name file and member.
std::string FillProceduralMaterial(const rapidjson::Value& document, const std::string& where,
                                   const std::function<Object*(const std::string&)>& findAsset,
                                   ProceduralMaterial& material,
                                   std::vector<std::pair<std::string, ProceduralTexture*>>& textures);
