#pragma once
// The ship prefabs' mounts against the ship table: a ship prefab (under "prefabs/ships/", its root
// named as a row of "tables/ships.csv") whose hull lists another number of turret mounts than the
// row's mount classes would leave weapons without a mount, or mounts without a weapon, in every
// battle. The builder refuses such a source before it writes anything.
#include <filesystem>
#include <string>

// "<file>: objects[0].components[i].fields.turretMounts: <reason>" naming the prefab, the member and
// the ship table's row; empty when every ship prefab agrees, or when there is no ship table.
std::string CheckShipPrefabMounts(const std::filesystem::path& sourceFolder);
