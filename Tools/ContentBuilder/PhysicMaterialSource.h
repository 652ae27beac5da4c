#pragma once
// The builder's physics step: every Content/physics/**/*.json becomes a PhysicMaterial named
// after its file, its members the material's stored fields:
//
//     {"dynamicFriction": 0.05, "staticFriction": 0.1, "bounciness": 0.9, "bounceCombine": 3}
//
// Colliders' "m_Material" and the physics manager's "m_DefaultMaterial" name one as
// "@asset:physics/<path without extension>". The fields are read through the class's own type
// tree, so a member no field reads gives "<file>: <member path>: <reason>".
//
//     std::vector<PhysicMaterialAsset> materials;
//     std::string error = CollectPhysicMaterials("Content/physics", materials);
//     error = CollectPhysicsMaterials2D("Content/physics2d", materials);   // {"friction": 0.1}
//
// Materials made before an error stay in `out` for the caller to destroy.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class NamedObject;
class Object;

struct PhysicMaterialAsset
{
    std::string name;                // the reference name: "physics/" (2D: "physics2d/") + path without extension
    std::string where;               // the source file, as messages name it
    NamedObject* material = nullptr; // a PhysicMaterial, or a PhysicsMaterial2D
};

// No folder: no materials, no error. Sources are read in path order.
std::string CollectPhysicMaterials(const std::filesystem::path& folder, std::vector<PhysicMaterialAsset>& out);
// The same for Content/physics2d: PhysicsMaterial2D assets named "physics2d/<path>", appended.
std::string CollectPhysicsMaterials2D(const std::filesystem::path& folder, std::vector<PhysicMaterialAsset>& out);
// Content/lightprobes/**/<name>.json: LightProbes named "lightprobes/<name>", filled through their
// stored fields ("m_Positions", "m_BakedCoefficients", "m_Tetrahedra", "m_HullRays", "m_ProbeSets",
// hashes as 32 hex digits); a scene's lightmap settings name one ("m_LightProbes").
std::string CollectLightProbeSets(const std::filesystem::path& folder, std::vector<PhysicMaterialAsset>& out);

// Resolves the text of a reference member ("@asset:physics/ice") against the build's assets by
// name. `className`: the class the member holds ("PhysicMaterial"); an asset of another class is
// refused. On failure `reason` says why, naming the forms the builder resolves.
// `find` gives the asset of a name ("physics/ice"), null when there is none.
bool ResolveAssetReferenceText(const std::function<Object*(const std::string&)>& find, const std::string& text,
                               const std::string& className, Object*& found, std::string& reason);

// The source kind "physics": Content/physics, physics2d and lightprobes into the shared assets.
struct ContentKind;
ContentKind PhysicMaterialSourceKind();
