#pragma once
// The builder's navigation step: a scene source's "navigation" member becomes the scene's baked
// NavMeshData, made by the tile baker from the scene's own objects:
//
//     "navigation": {
//         "params": {"tileSize": 32, "walkableHeight": 2, "walkableRadius": 0.5,
//                    "walkableClimb": 0.4, "cellSize": 0.25},
//         "maxSlope": 45,
//         "walkable": [{"polygon": [[x, z], ...], "height": 0, "area": 0},   // the sea
//                      {"layer": "Ground"}],                                 // colliders walked on
//         "blocking": ["Islands"]                                            // colliders cut it
//     }
//
// Colliders count as the shape they fill in their object's space: a box collider exactly, a sphere
// or capsule as a mesh of 16-sided rings lying within 2% of its radius inside it. Triggers and colliders whose
// object or component is disabled are left out, as the player leaves them out of physics.
//
//     NavMeshData* data = nullptr;
//     std::string error = BakeSceneNavigation(member, roots, tags, "scenes/Battle.json", data);
//
// On failure the text names the file and member ("<file>: navigation.walkable[1].layer: ...") and
// `out` stays null.

#include <string>
#include <vector>

#include "Runtime/Serialize/Json/JsonTempAllocator.h"

class GameObject;
class NavMeshData;
class TagManager;

// `roots`: the scene's root objects; `tags`: names the layers (null: none are named).
std::string BakeSceneNavigation(const JsonValue& navigation, const std::vector<GameObject*>& roots,
                                const TagManager* tags, const std::string& where, NavMeshData*& out);
