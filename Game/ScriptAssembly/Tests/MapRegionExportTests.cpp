// End to end: a region marked on the map, snapped to tiles, fetched from the procedural tile
// source, recoloured by the viewer's compositor in frames stepped on the virtual clock, and
// written as JPEG files that libjpeg-turbo decodes. Bounded: at most 5000 frames per export before
// the encoding, then a millisecond of real time a frame for at most two minutes (under a second for
// both exports on a free machine).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/ScriptAssembly/Tests/Support/JpegTestImages.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using namespace Game::ScriptAssembly;
namespace fs = std::filesystem;
using JpegTest::RgbImage;

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Color kRoadLow(0, 0, 0, 1);
const Color kRoadHigh(0.3f, 0.3f, 0.3f, 1);

size_t RoadPixels(const std::vector<uint8_t>& rgb)
{
    size_t count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        count += rgb[i] <= 76 && rgb[i + 1] <= 76 && rgb[i + 2] <= 76; // 0.3 * 255
    return count;
}

class MapRegionExport : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / "quellin_map_region_export";
        fs::remove_all(folder);
        fs::create_directories(folder);
        world.Start(false);
    }
    void TearDown() override
    {
        for (Ref<GameObject>& o : objects)
            QuellinEngine::Object::DestroyImmediate(o);
        world.Stop();
        fs::remove_all(folder);
    }
    VirtualFrameWorld world;
    scriptrt::vector<Ref<GameObject>> objects;
    fs::path folder;
};

TEST_F(MapRegionExport, ExportsASnappedRegionWithoutItsRoadsAtTwoQualities)
{
    Ref<GameObject> holder = GameObject::New("Map viewer"_s);
    objects.push_back(holder);
    Ref<MapViewer> map = holder->AddComponent<MapViewer>();
    Ref<ColorLayerCompositor> compositor = map->exportSettings->compositor;
    // Roads and labels are filled from outside; the land is recoloured to a sandy tone.
    Ref<GradientRecord> fill = GradientRecord::New();
    fill->rangeLow = kRoadLow;
    fill->rangeHigh = kRoadHigh;
    fill->blendMode = 9;
    fill->colorLow = Color(0, 0, 0, 1);
    compositor->layers->Add(fill);
    Ref<GradientRecord> land = GradientRecord::New();
    land->rangeLow = Color(0.4f, 0.48f, 0.28f, 1);
    land->rangeHigh = Color(0.62f, 0.68f, 0.42f, 1);
    land->blendMode = 2;
    land->opacity = 0.8f;
    land->colorLow = Color(0.8f, 0.7f, 0.5f, 1);
    land->colorHigh = Color(0.95f, 0.85f, 0.6f, 1);
    compositor->layers->Add(land);

    const double zoom = 15;
    const double x0 = 4000.0 * 256 + 37.4, y0 = 2700.0 * 256 + 101.2;
    std::vector<uint8_t> files[2];
    RgbImage results[2];
    const float qualities[2] = {100, 75};
    for (int run = 0; run < 2; ++run)
    {
        Ref<MapRegion> region = MapRegion::New("Coast"_s, int32_t(qualities[run]));
        region->upperLeft = map->PixelToLatLong(MapPixel::New(x0, y0), zoom);
        region->lowerRight = map->PixelToLatLong(MapPixel::New(x0 + 3.3 * 256, y0 + 1.8 * 256), zoom);
        Ref<MapRegionExporter> exporter = holder->AddComponent<MapRegionExporter>();
        exporter->map = map;
        exporter->region = region;
        exporter->tiles = ProceduralMapTiles::New();
        exporter->folder = System::String::FromUTF8(folder.string());
        exporter->zoom = int32_t(zoom);
        exporter->quality = qualities[run];
        exporter->timeSliced = false;
        exporter->Begin();
        ASSERT_EQ(exporter->imageWidth, 768);
        ASSERT_EQ(exporter->imageHeight, 512);
        int frames = 0;
        // The encoder works on its own thread in real time while the frames step the virtual
        // clock: frames during the encoding wait a millisecond of real time each, for at most two
        // minutes of it (a loaded machine under the collector stress takes seconds, not frames).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!exporter->finished &&
               (exporter->state == 2 ? std::chrono::steady_clock::now() < giveUp : frames < 5000))
        {
            if (exporter->state == 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            world.Frame();
            ++frames;
        }
        ASSERT_TRUE(exporter->finished) << "after " << frames << " frames, " << exporter->frames << " steps, state "
                                        << exporter->state;
        ASSERT_EQ(exporter->state, 3);
        // One frame per tile and pass (6 tiles, 3 passes), then the encoding frames.
        EXPECT_GE(exporter->frames, 18);

        const std::string name = "Coast" + std::to_string(int(qualities[run]));
        const std::vector<uint8_t> source = ReadFile(folder / (name + ".source.raw"));
        ASSERT_EQ(source.size(), 768u * 512 * 3);
        EXPECT_GT(RoadPixels(source), 1000u); // the region does hold roads and labels
        results[run] = RgbImage{768, 512, ReadFile(folder / (name + ".raw"))};
        ASSERT_EQ(results[run].rgb.size(), 768u * 512 * 3);
        EXPECT_EQ(RoadPixels(results[run].rgb), 0u);
        EXPECT_FALSE(fs::exists(folder / (name + ".pass0.raw")));
        files[run] = ReadFile(folder / (name + ".jpg"));
        ASSERT_FALSE(files[run].empty());
    }
    EXPECT_EQ(results[0].rgb, results[1].rgb); // the same recolouring both times

    RgbImage best, smaller;
    ASSERT_TRUE(JpegTest::Decode(files[0].data(), files[0].size(), best));
    ASSERT_TRUE(JpegTest::Decode(files[1].data(), files[1].size(), smaller));
    EXPECT_EQ(best.width, 768);
    EXPECT_EQ(best.height, 512);
    EXPECT_EQ(smaller.width, 768);
    EXPECT_EQ(smaller.height, 512);
    EXPECT_LE(JpegTest::MaxChannelDifference(best, results[0]), 4);
    EXPECT_LE(JpegTest::MeanAbsoluteDifference(best, results[0]), 0.75);
    EXPECT_GE(JpegTest::Psnr(smaller, results[1]), 30.0);
    EXPECT_LT(files[1].size(), files[0].size());
}
} // namespace
