// The fleet cards' pictures: a unit's prefab drawn from its models in its materials' colours, fitted
// to the picture with transparent space around it; and the build's refusals, each naming its entry.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/ContentBuilder/UnitPictureSource.h"

namespace
{
namespace fs = std::filesystem;

// A unit cube's twelve triangles in one colour, moved by `offset`.
std::vector<PictureTriangle> Cube(float r, float g, float b, float offsetY = 0.0f)
{
    std::vector<PictureTriangle> out;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2)
        {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            float quad[4][3];
            const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (int k = 0; k < 4; ++k)
            {
                quad[k][axis] = 0.5f * float(side);
                quad[k][u] = corners[k][0];
                quad[k][v] = corners[k][1];
                quad[k][1] += offsetY;
            }
            for (int t = 0; t < 2; ++t)
            {
                PictureTriangle tri{};
                const int pick[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (int k = 0; k < 3; ++k)
                    for (int c = 0; c < 3; ++c)
                    {
                        tri.corners[k][c] = quad[pick[t][k]][c];
                        tri.normals[k][c] = c == axis ? float(side) : 0.0f;
                    }
                tri.colour[0] = r, tri.colour[1] = g, tri.colour[2] = b;
                out.push_back(tri);
            }
        }
    return out;
}

const uint8_t* Pixel(const std::vector<uint8_t>& pixels, const UnitPictureView& view, int x, int y)
{
    return &pixels[(size_t(y) * view.width + x) * 4];
}

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

TEST(UnitPictureSource, TheUnitFillsTheMiddleInItsColourWithClearCornersAndASoftOutline)
{
    UnitPictureView view;
    view.width = 64, view.height = 32;
    const std::vector<uint8_t> pixels = PaintUnitPicture(Cube(0.8f, 0.1f, 0.1f), view);
    ASSERT_EQ(pixels.size(), size_t(64) * 32 * 4);
    const uint8_t* middle = Pixel(pixels, view, 32, 16);
    EXPECT_EQ(middle[3], 255) << "the middle is covered";
    EXPECT_GT(middle[0], 2 * middle[1]) << "in the material's red";
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {63, 0}, {0, 31}, {63, 31}})
        EXPECT_EQ(Pixel(pixels, view, x, y)[3], 0) << "corner " << x << ", " << y << " stays transparent";
    // Along the middle row, from the left edge in: clear, then a dark rim, then the red unit.
    int firstSeen = -1;
    for (int x = 0; x < 32 && firstSeen < 0; ++x)
        if (Pixel(pixels, view, x, 16)[3] > 0)
            firstSeen = x;
    ASSERT_GT(firstSeen, 0);
    const uint8_t* rim = Pixel(pixels, view, firstSeen, 16);
    EXPECT_LT(int(rim[0]), int(middle[0])) << "the outline is darker than the unit";
    EXPECT_EQ(pixels, PaintUnitPicture(Cube(0.8f, 0.1f, 0.1f), view)) << "the same on every paint";

    // The lit top reads lighter than the sides when seen from above.
    UnitPictureView above = view;
    above.pitchDegrees = 60;
    const std::vector<uint8_t> tipped = PaintUnitPicture(Cube(0.5f, 0.5f, 0.5f), above);
    int topRow = -1;
    for (int y = 31; y >= 0 && topRow < 0; --y)
        if (Pixel(tipped, above, 32, y)[3] == 255)
            topRow = y;
    ASSERT_GT(topRow, 2);
    EXPECT_GT(int(Pixel(tipped, above, 32, topRow - 1)[0]), int(Pixel(tipped, above, 32, 3)[0]))
        << "the top faces the light";
}

TEST(UnitPictureSource, AWaterlineGivesTheHullItsRedBottom)
{
    UnitPictureView view;
    view.width = 32, view.height = 64;
    view.pitchDegrees = 0;
    std::vector<PictureTriangle> hull = Cube(0.5f, 0.5f, 0.5f, 0.6f); // above the water
    const std::vector<PictureTriangle> below = Cube(0.5f, 0.5f, 0.5f, -0.6f);
    hull.insert(hull.end(), below.begin(), below.end());
    for (bool waterline : {false, true})
    {
        SCOPED_TRACE(waterline ? "with a waterline" : "without");
        view.waterline = waterline;
        const std::vector<uint8_t> pixels = PaintUnitPicture(hull, view);
        const uint8_t* top = Pixel(pixels, view, 16, 44);
        const uint8_t* bottom = Pixel(pixels, view, 16, 20);
        ASSERT_EQ(top[3], 255);
        ASSERT_EQ(bottom[3], 255);
        EXPECT_NEAR(int(top[0]), int(top[2]), 2) << "grey above the water";
        if (waterline)
            EXPECT_GT(int(bottom[0]), int(bottom[2]) + 40) << "red below it";
        else
            EXPECT_NEAR(int(bottom[0]), int(bottom[2]), 2);
    }
}

class UnitPictureSourceRead : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-unitpictures-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        Write(folder / "models" / "box.json", R"({"kind": "box", "size": [4, 1, 10]})");
        Write(folder / "models" / "gun.json", R"({"kind": "box", "size": [1, 1, 1]})");
        Write(
            folder / "materials" / "red.json",
            R"({"m_Shader": "@asset:shaders/Lit", "m_SavedProperties": {"m_Colors": {"_Color": [0.9, 0.1, 0.1, 1]}}})");
        // A boat with two mounts, the second turned to face aft.
        Write(
            folder / "prefabs" / "boat.json",
            R"({"objects": [{"name": "Boat", "children": [{"name": "Look", "position": [0, 1, 0], "components": [)"
            R"({"class": "MeshFilter", "m_Mesh": "@asset:models/box"}, {"class": "MeshRenderer", "m_Materials": ["@asset:materials/red"]}]},)"
            R"({"name": "Mount0", "position": [0, 2, 4]}, {"name": "Mount1", "position": [0, 2, -4], "rotation": [0, 180, 0]}]}]})");
        Write(folder / "prefabs" / "gun.json",
              R"({"objects": [{"name": "Gun", "children": [{"name": "Look", "position": [0, 0.5, 0], "components": [)"
              R"({"class": "MeshFilter", "m_Mesh": "@asset:models/gun"}, {"class": "MeshRenderer"}]}]}]})");
        Write(folder / "prefabs" / "empty.json", R"({"objects": [{"name": "Nothing"}]})");
        // A name that reads as a mount of a number no integer holds: no mount, and no fault.
        Write(folder / "prefabs" / "long.json",
              R"({"objects": [{"name": "Long", "children": [{"name": "Look", "components": [)"
              R"({"class": "MeshFilter", "m_Mesh": "@asset:models/box"}, {"class": "MeshRenderer"}]},)"
              R"({"name": "Mount99999999999999999999"}]}]})");
        Write(folder / "prefabs" / "grey.json",
              R"({"objects": [{"name": "Grey", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:models/box"}, )"
              R"({"class": "MeshRenderer", "m_Materials": ["@asset:materials/missing"]}]}]})");
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Read(const std::string& list, std::vector<UnitPicture>& out)
    {
        Write(folder / "pictures" / "units.json", list);
        return ReadUnitPictures(folder, out);
    }
    fs::path folder;
};

TEST_F(UnitPictureSourceRead, APrefabsModelsAndItsFittedWeaponsStandWhereItsObjectsPutThem)
{
    std::vector<UnitPicture> pictures;
    ASSERT_EQ(Read(R"({"width": 40, "height": 20, "pictures": [
        {"name": "ships/Boat", "prefab": "prefabs/boat", "waterline": true, "mounts": ["prefabs/gun", null]},
        {"name": "ships/Gone", "prefab": "prefabs/gone"},
        {"name": "weapons/Gun", "prefab": "prefabs/gun", "yaw": 40}]})",
                   pictures),
              "");
    ASSERT_EQ(pictures.size(), 2u) << "a unit whose prefab the content lacks gets no picture";
    const UnitPicture& boat = pictures[0];
    EXPECT_EQ(boat.name, "ships/Boat");
    EXPECT_EQ(boat.view.width, 40);
    EXPECT_TRUE(boat.view.waterline);
    ASSERT_EQ(boat.triangles.size(), 24u) << "the hull's box and one gun's";
    float hullTop = -1e9f, gunLowest = 1e9f, gunZ = 0;
    for (size_t i = 0; i < boat.triangles.size(); ++i)
        for (const auto& corner : boat.triangles[i].corners)
            if (i < 12)
                hullTop = std::max(hullTop, corner[1]);
            else
            {
                gunLowest = std::min(gunLowest, corner[1]);
                gunZ += corner[2] / 36.0f;
            }
    EXPECT_FLOAT_EQ(hullTop, 1.5f) << "the look placed 1 up";
    EXPECT_FLOAT_EQ(gunLowest, 2.0f) << "the gun stands on its mount";
    EXPECT_NEAR(gunZ, 4.0f, 1e-4f) << "at the first mount, forward";
    EXPECT_FLOAT_EQ(boat.triangles[0].colour[0], 0.9f) << "in its material's colour";
    EXPECT_FLOAT_EQ(boat.triangles[12].colour[0], 0.6f) << "a renderer without materials is grey";
    EXPECT_EQ(pictures[1].view.yawDegrees, 40.0f);
}

TEST_F(UnitPictureSourceRead, AFaultyEntryIsRefusedNamingIt)
{
    struct Case
    {
        const char* what;
        const char* list;
        const char* message;
    };
    const Case cases[] = {
        {"a prefab with no model", R"({"pictures": [{"name": "ships/Empty", "prefab": "prefabs/empty"}]})",
         "units.json: ships/Empty: its prefab holds no model to draw"},
        {"a missing material", R"({"pictures": [{"name": "ships/Grey", "prefab": "prefabs/grey"}]})",
         "units.json: ships/Grey: "},
        {"an object named past any mount number",
         R"({"pictures": [{"name": "ships/Long", "prefab": "prefabs/long", "mounts": ["prefabs/gun"]}]})",
         "units.json: ships/Long: its prefab has no object Mount0"},
        {"a mount the prefab lacks",
         R"({"pictures": [{"name": "ships/Boat", "prefab": "prefabs/boat", "mounts": [null, null, "prefabs/gun"]}]})",
         "units.json: ships/Boat: its prefab has no object Mount2"},
        {"a weapon prefab that is missing",
         R"({"pictures": [{"name": "ships/Boat", "prefab": "prefabs/boat", "mounts": ["prefabs/none"]}]})",
         "units.json: ships/Boat: "},
        {"a size out of range", R"({"width": 4000, "pictures": []})", "a picture's width and height are 8-1024 pixels"},
        {"an entry without its prefab", R"({"pictures": [{"name": "ships/Boat"}]})",
         "every picture has a \"name\" and a \"prefab\""},
        {"no list of pictures", R"({"width": 40})", "no \"pictures\" list"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<UnitPicture> pictures;
        const std::string error = Read(c.list, pictures);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(UnitPictureSource, EveryShipTypeAndWeaponKindOfTheProjectHasAPictureThatReads)
{
    std::vector<UnitPicture> pictures;
    ASSERT_EQ(ReadUnitPictures(QUELLIN_CONTENT_SOURCES, pictures), "");
    std::vector<std::string> names;
    for (const UnitPicture& picture : pictures)
    {
        names.push_back(picture.name);
        EXPECT_GT(picture.triangles.size(), 12u) << picture.name;
    }
    // The names the fleet cards load: ships/<type name>, weapons/<kind name>.
    for (const char* expected :
         {"ships/Destroyer", "ships/Cruiser", "ships/Battleship", "ships/TorpedoBoat", "ships/Carrier",
          "ships/Submarine", "ships/Transport", "weapons/LightGun", "weapons/HeavyGun", "weapons/SubmarineTorpedoTube",
          "weapons/MineLayer", "weapons/RapidFireLightGun"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}
