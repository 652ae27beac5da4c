#include "Runtime/Player/ScreenCapture.h"

#include <cstdio>
#include <vector>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
struct CaptureWrite
{
    std::string path;
    std::vector<uint8_t> rgb;
    int32_t width = 0;
    int32_t height = 0;
};

bool s_Pending = false;
std::string s_PendingPath;
bool s_SuperSizeWarned = false;
Thread s_Writer;
CaptureWrite s_Write;

void AppendToFile(void* output, const void* bytes, size_t size)
{
    std::vector<uint8_t>& file = *static_cast<std::vector<uint8_t>*>(output);
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    file.insert(file.end(), data, data + size);
}

void* WriteCapture(void* userData)
{
    CaptureWrite& write = *static_cast<CaptureWrite*>(userData);
    std::vector<uint8_t> file;
    bool stored =
        WritePNG(write.rgb.data(), write.width, write.height, write.width * 3, kTexFormatRGB24, &file, &AppendToFile);
    if (stored)
    {
        FILE* out = std::fopen(write.path.c_str(), "wb");
        stored = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
        if (out != nullptr && std::fclose(out) != 0)
            stored = false;
        if (!stored)
            std::remove(write.path.c_str());
    }
    if (!stored)
        LogErrorMessage("Failed to store screen shot (" + write.path + ")");
    return nullptr;
}
} // namespace

void RequestScreenCapture(const std::string& path, int32_t superSize)
{
    if (path.empty())
        return;
    if (superSize >= 2 && !s_SuperSizeWarned)
    {
        s_SuperSizeWarned = true;
        LogWarningMessage("Screen captures larger than the screen are not supported yet; capturing at size 1");
    }
    s_Pending = true;
    s_PendingPath = path;
}

bool HasPendingScreenCapture()
{
    return s_Pending;
}

void TakePendingScreenCapture(GfxDevice& device)
{
    if (!s_Pending)
        return;
    s_Pending = false;
    RenderSurfaceBase* back = device.GetBackBufferColorSurface();
    if (back == nullptr || back->width <= 0 || back->height <= 0)
    {
        LogErrorMessage("Failed to store screen shot (" + s_PendingPath + "): no main display");
        return;
    }
    RenderTargetSetup setup = {};
    setup.color[0] = back;
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(setup);
    const int32_t width = back->width, height = back->height;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    if (!device.CaptureScreenshot(0, 0, width, height, rgba.data()))
    {
        LogErrorMessage("Failed to store screen shot (" + s_PendingPath + ")");
        return;
    }
    // The previous file must be complete before its record is reused.
    WaitForScreenCaptureWrites();
    s_Write.path = s_PendingPath;
    s_Write.width = width;
    s_Write.height = height;
    s_Write.rgb.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
    {
        s_Write.rgb[i * 3 + 0] = rgba[i * 4 + 0];
        s_Write.rgb[i * 3 + 1] = rgba[i * 4 + 1];
        s_Write.rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    s_Writer.SetName("ScreenCaptureWriter");
    s_Writer.Run(&WriteCapture, &s_Write);
}

void WaitForScreenCaptureWrites()
{
    // Joins a finished writer too (its handle must go before the thread runs again).
    s_Writer.WaitForExit(false);
}

void ShutdownScreenCapture()
{
    s_Pending = false;
    s_PendingPath.clear();
    WaitForScreenCaptureWrites();
}

void QuellinRequestScreenCapture(const char* path, int32_t superSize)
{
    RequestScreenCapture(path != nullptr ? path : "", superSize);
}
