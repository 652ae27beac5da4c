#pragma once
// For tests of screenshot requests: presents a frame of a chosen size on a test device (the present
// hook takes the pending capture), waits for the file, and reads the PNG's size back.
#include <cstdint>
#include <fstream>
#include <string>

#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Player/ScreenCapture.h"

namespace ScreenshotTesting
{
struct PngSize
{
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PngSize& other) const { return width == other.width && height == other.height; }
};

// Presents a `width` x `height` back buffer: any pending capture is taken and written.
inline void PresentFrame(int32_t width, int32_t height)
{
    TestGfxDeviceOn<GfxDevice> device;
    // The back end's own record, of the full size the device copies from it.
    RenderSurfaceBase* color = device.AllocRenderSurface(true, nullptr);
    color->width = width;
    color->height = height;
    color->backBuffer = 1;
    device.SetBackBufferColorDepthSurface(color, nullptr);
    device.DeallocRenderSurface(color);
    CaptureScreenshotIfRequested(device);
    WaitForScreenshotWriter();
}

// The size in a PNG file's header; zero when the file is missing or not a PNG.
inline PngSize ReadPngSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P' || header[2] != 'N' ||
        header[3] != 'G')
        return {};
    auto word = [&](int at) {
        return int32_t(uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
                       uint32_t(header[at + 3]));
    };
    return {word(16), word(20)};
}
} // namespace ScreenshotTesting
