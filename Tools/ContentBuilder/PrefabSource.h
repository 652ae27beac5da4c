#pragma once
// The source kind "prefabs": Content/prefabs/**/*.json and Content/resources/**/*.json, each one
// prefab in the scene form with one root (see SceneBuilder.h), named by its path there without
// extension. Prefabs are stored in "sharedassets0.assets", where scenes and other prefabs name
// them ("@prefab:ships/destroyer"); resource prefabs in "resources.assets", which the resource
// manager indexes under their lower-case paths ("@resource:fleets/groupa"). Ship prefabs' turret
// mounts must agree with the ship table (ShipPrefabSource.h).

struct ContentKind;
ContentKind PrefabSourceKind();
