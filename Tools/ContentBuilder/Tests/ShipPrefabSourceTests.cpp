// The ship prefabs' turret mounts against the ship table: the repository's prefabs agree, and a
// prefab or table row that disagrees is named with its file, its member and the table's row.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Tools/ContentBuilder/ShipPrefabSource.h"

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

const char* const kTable = "Name,Tier,MountClasses,MountAngles\n"
                           "Destroyer,1,\"2,1,0,1\",\"0,180,0,90\"\n"
                           "Torpedo boat,1,\"1,1,1\",\"0,180,0\"\n"
                           "Transport,1,0,0\n"
                           "Raft,1,,\n";

// A ship prefab whose root `name` carries the hull third, after its collider and body.
std::string ShipPrefab(const std::string& name, const std::string& mounts)
{
    return R"({"objects": [{"name": ")" + name +
           R"(", "components": [{"class": "CapsuleCollider"}, {"class": "Rigidbody"},
             {"script": "Game.ShipHull", "fields": {"maxExplosions": 2, "turretMounts": )" +
           mounts + R"(}}]}]})";
}

std::string Mounts(int count)
{
    std::string list = "[";
    for (int i = 0; i < count; ++i)
        list += std::string(i ? ", " : "") + "\"@prefab:ships/s:/S/Model/Mount" + std::to_string(i) + "#Transform\"";
    return list + "]";
}

class ShipPrefabMounts : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-shipprefabs-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        WriteText(folder / "tables" / "ships.csv", kTable);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(ShipPrefabMounts, TheRepositorysShipPrefabsAgreeWithTheShipTable)
{
    EXPECT_EQ(CheckShipPrefabMounts(QUELLIN_CONTENT_SOURCES), "");
}

TEST_F(ShipPrefabMounts, AgreeingPrefabsAndPrefabsWithoutMountsPass)
{
    WriteText(folder / "prefabs" / "ships" / "destroyer.json", ShipPrefab("Destroyer", Mounts(4)));
    WriteText(folder / "prefabs" / "ships" / "boat.json", ShipPrefab("Torpedo boat", Mounts(3)));
    WriteText(folder / "prefabs" / "ships" / "transport.json", ShipPrefab("Transport", Mounts(1)));
    WriteText(folder / "prefabs" / "ships" / "raft.json", ShipPrefab("Raft", "[]"));
    // Not a hull: a decoration, and a prefab the prefab builder itself refuses.
    WriteText(folder / "prefabs" / "ships" / "decoration.json", R"({"objects": [{"name": "Deck"}]})");
    WriteText(folder / "prefabs" / "ships" / "broken.json", R"({"objects": [)");
    EXPECT_EQ(CheckShipPrefabMounts(folder), "");
    // Without a ship table there is nothing to hold the prefabs to.
    fs::remove(folder / "tables" / "ships.csv");
    WriteText(folder / "prefabs" / "ships" / "destroyer.json", ShipPrefab("Destroyer", Mounts(9)));
    EXPECT_EQ(CheckShipPrefabMounts(folder), "");
}

TEST_F(ShipPrefabMounts, ADisagreeingPrefabIsNamedWithItsMemberAndTheTablesRow)
{
    struct Case
    {
        const char* what;
        std::string prefab;
        std::string message;
    };
    const std::string member = "destroyer.json: objects[0].components[2].fields.turretMounts: ";
    const Case cases[] = {
        {"one mount short", ShipPrefab("Destroyer", Mounts(3)),
         member + "lists 3, but the ship table (" + (folder / "tables" / "ships.csv").string() +
             ") gives \"Destroyer\" 4 mounts (MountClasses)"},
        {"one mount over", ShipPrefab("Destroyer", Mounts(5)), member + "lists 5, but the ship table ("},
        {"mounts on a ship without any", ShipPrefab("Raft", Mounts(1)), "gives \"Raft\" 0 mounts (MountClasses)"},
        {"a ship the table lacks", ShipPrefab("Frigate", Mounts(4)),
         member + "the root \"Frigate\" names no ship of the ship table"},
        {"a name differing in case only", ShipPrefab("destroyer", Mounts(4)), "the root \"destroyer\" names no ship"},
        {"mounts that are no list", ShipPrefab("Destroyer", "\"Mount0\""), member + "expected a list of the mounts"},
    };
    for (const Case& bad : cases)
    {
        SCOPED_TRACE(bad.what);
        WriteText(folder / "prefabs" / "ships" / "destroyer.json", bad.prefab);
        const std::string failed = CheckShipPrefabMounts(folder);
        EXPECT_NE(failed.find(bad.message), std::string::npos) << failed;
    }
}

TEST_F(ShipPrefabMounts, ATableRowChangedUnderAnAgreeingPrefabIsRefused)
{
    WriteText(folder / "prefabs" / "ships" / "destroyer.json", ShipPrefab("Destroyer", Mounts(4)));
    WriteText(folder / "tables" / "ships.csv", "Name,MountClasses\nDestroyer,\"2,1,0\"\n");
    EXPECT_NE(CheckShipPrefabMounts(folder).find("lists 4, but the ship table"), std::string::npos);
    WriteText(folder / "tables" / "ships.csv", "Name,Classes\nDestroyer,\"2,1,0,1\"\n");
    EXPECT_NE(CheckShipPrefabMounts(folder).find("expected the columns \"Name\" and \"MountClasses\""),
              std::string::npos);
}
} // namespace
