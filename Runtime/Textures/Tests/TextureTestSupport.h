#pragma once
// What the texture tests share: a plain two-dimensional texture class, and a device that records
// the sampler settings and uploads it receives, installed as the main and the real device.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Textures/Texture.h"

class TestTexture : public Texture
{
    QUELLIN_OBJECT_CLASS(TestTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    TestTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

    int32_t GetDataWidth() const override { return width; }
    int32_t GetDataHeight() const override { return height; }
    int32_t GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override { ++unloads; }
    void UploadToGfxDevice() override { ++uploads; }
    bool ExtractImage(ImageReference*, int32_t) const override { return false; }
    bool CanReload() const override { return canReload; }
    void ApplySettings() override
    {
        ++applied;
        Texture::ApplySettings();
    }

    int32_t width = 64;
    int32_t height = 64;
    // What the global settings did to it.
    int unloads = 0;
    int uploads = 0;
    int applied = 0;
    bool canReload = true;
};

class RecordingTextureDevice : public TestGfxDevice
{
public:
    struct Params
    {
        TextureID texture;
        int32_t dimension, filter, wrap, aniso;
        float mipBias;
        bool hasMips;
        int32_t colorSpace;
        int32_t depthCompareMode;
    };
    struct Upload
    {
        TextureID texture;
        std::vector<uint8_t> bytes;
        int32_t width, height, format, mipCount;
    };

    void SetTextureParams(TextureID texture, int32_t dimension, int32_t filter, int32_t wrap, int32_t aniso,
                          float mipBias, bool hasMips, int32_t colorSpace, int32_t depthCompareMode) override
    {
        params.push_back({texture, dimension, filter, wrap, aniso, mipBias, hasMips, colorSpace, depthCompareMode});
    }
    void UploadTexture2D(TextureID texture, int32_t, const uint8_t* data, uint32_t size, int32_t width, int32_t height,
                         int32_t format, int32_t mipCount, uint32_t, int32_t) override
    {
        uploads.push_back({texture, std::vector<uint8_t>(data, data + size), width, height, format, mipCount});
    }

    std::vector<Params> params;
    std::vector<Upload> uploads;
};

// Installs a recording device as the main and real device for one test.
class TextureDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
    }
    void TearDown() override
    {
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        SetActiveColorSpaceIsLinearFunction(nullptr);
    }

    RecordingTextureDevice device;
};

void RegisterTextureTestClasses();
