#pragma once
// Fixtures of the procedural-material tests: a package of one graph built in code with the kit's
// test helpers, its archive, materials and textures made as loading makes them, a device that
// records texture uploads and deletions, and a procedural system for each test.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Kits/ProceduralTextures/Tests/ProcTexTestKit.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/TextureFormat.h"

class UploadRecordingDevice : public TestGfxDevice
{
public:
    struct Upload
    {
        TextureID texture;
        std::vector<uint8_t> bytes;
        int32_t width, height, format, mips;
    };
    void UploadTexture2D(TextureID texture, int32_t, const uint8_t* data, uint32_t size, int32_t width, int32_t height,
                         int32_t format, int32_t mips, uint32_t, int32_t) override
    {
        uploads.push_back({texture, std::vector<uint8_t>(data, data + size), width, height, format, mips});
    }
    void DeleteTexture(TextureID texture) override { deletes.push_back(texture); }

    std::vector<Upload> uploads;
    std::vector<TextureID> deletes;
};

class TestClock : public GameClock
{
public:
    double GetFixedTime() const override { return time; }
    double GetFrameTime() const override { return time; }
    double GetCurTime() const override { return time; }
    int32_t GetFrameCount() const override { return 0; }
    double time = 0.0;
};

// One graph "Plank": "contrast" (float 0-2, clamped), "count" (integer 0-5), "pattern" (an
// enumeration of 2, 4, 6), two outputs: "rough" (noise through levels, read from contrast)
// and "tiles" (an inverted checker, read from count).
struct PlankPackage
{
    proctex::Package package;
    uint32_t rough = 0, tiles = 0;
    uint32_t sizeInput = 0, contrast = 0, count = 0, pattern = 0;
};

PlankPackage MakePlankPackage(int32_t log2Size = 5);

class ProceduralTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    SubstanceArchive* MakeArchive(const proctex::Package& package);
    // A material of graph 0 of the archive's package as loading makes it: its textures (one per
    // listed output, RAW unless formats say otherwise) are made and awoken first, then the
    // material is awoken.
    ProceduralMaterial* MakeMaterial(SubstanceArchive* archive, const proctex::Package& package,
                                     int32_t loadingBehavior, std::vector<uint32_t> outputs = {}, uint32_t flags = 0,
                                     bool awake = true);
    ProceduralTexture* TextureOf(ProceduralMaterial& material, size_t index);
    // Steps the system until nothing is left to do.
    void Finish() { system->WaitForAllSubstances(); }
    void Destroy(Object* object);

    UploadRecordingDevice device;
    SavedGfxDevices saved;
    TestClock clock;
    SubstanceSystem* system = nullptr;
    std::vector<int32_t> made;
    int32_t savedMaxTextureSize = 0;
};
