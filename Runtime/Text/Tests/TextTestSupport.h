#pragma once
// What the text tests share: a private font configuration over the installed Liberation fonts,
// a settable frame clock, a device that records glyph uploads, and fonts made the way the content
// builder makes them (a dynamic font holding a font file, with its Alpha8 texture).

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Text/Font.h"

class Texture2D;

namespace text_test
{
// The folder of the installed Liberation fonts.
const char* LiberationFolder();
std::vector<uint8_t> ReadFile(const std::string& path);
// "Liberation Sans" regular, bold, italic and bold italic files.
std::string LiberationSansFile(bool bold, bool italic);

class FrameClock : public GameClock
{
public:
    double GetFixedTime() const override { return 0; }
    double GetFrameTime() const override { return 0; }
    double GetCurTime() const override { return 0; }
    int32_t GetFrameCount() const override { return frame; }
    int32_t frame = 1;
};

class GlyphUploadDevice : public TestGfxDevice
{
public:
    struct SubUpload
    {
        TextureID texture;
        int32_t x, y, width, height, format;
        std::vector<uint8_t> bytes;
    };
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t size, int32_t, int32_t x, int32_t y,
                                int32_t width, int32_t height, int32_t format, int32_t) override
    {
        subUploads.push_back({texture, x, y, width, height, format, std::vector<uint8_t>(data, data + size)});
    }
    std::vector<SubUpload> subUploads;
};

// Installs the clock, the device, the private font configuration and a built-in font lookup
// answering `builtin` (null until a test sets it).
class TextTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A dynamic font holding `fontFile` (none when empty), named `names`, with its own texture.
    TextRendering::Font* MakeDynamicFont(int32_t size, const std::string& fontFile, std::vector<std::string> names = {},
                                         int32_t renderingMode = 0);
    // A static font of `size` whose glyphs are the given codes (advance = code / 10).
    TextRendering::Font* MakeStaticFont(int32_t size, const std::vector<int32_t>& codes, int32_t convertCase = 0);
    void Destroy(Object* object);

public:
    static TextRendering::Font* builtin;

protected:
    FrameClock clock;
    GlyphUploadDevice device;
    std::vector<Object*> made;

private:
    int32_t m_SavedMaxTextureSize = 0;
};
} // namespace text_test
