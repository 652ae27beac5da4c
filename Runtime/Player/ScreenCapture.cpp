#include "Runtime/Player/ScreenCapture.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Texture.h"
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
int32_t s_PendingSuperSize = 1;
// A super-sized image's side at most: the PNG writer and the readers take 16384.
constexpr int64_t kMaxCaptureSide = 16384;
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

// Reads the back buffer's (0, 0, width, height) as RGBA rows, bottom row first.
bool ReadBackBuffer(GfxDevice& device, int32_t width, int32_t height, uint8_t* rgba)
{
    RenderTargetSetup setup = {};
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(setup);
    return device.CaptureScreenshot(0, 0, width, height, rgba);
}

Camera* CameraWithID(int32_t id)
{
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->IsDerivedFrom<Camera>() ? static_cast<Camera*>(object) : nullptr;
}

// What a super-sized capture changes, kept to be put back whatever happens to the tiles.
struct SuperSizeState
{
    struct SavedCamera
    {
        int32_t id;
        Rectf viewport;
        bool ownProjection;
        Matrix4x4f projection;
    };
    struct SavedTexture
    {
        int32_t id;
        float bias;
    };
    std::vector<SavedCamera> cameras;
    std::vector<SavedTexture> textures;
    int32_t anisoMin = 1, anisoMax = 16;
    bool sRGBWrite = false;

    // Remembers the on-screen cameras, every texture's bias and the anisotropy limits; sharpens
    // the two-dimensional mip-mapped textures for samples n times denser.
    void Take(GfxDevice& device, int32_t n)
    {
        sRGBWrite = device.GetSRGBWrite();
        if (RenderManager* manager = GetRenderManagerPtr())
            for (int32_t id : manager->GetOnscreenCameras())
                if (Camera* camera = CameraWithID(id))
                    cameras.push_back({id, camera->GetNormalizedViewportRect(), camera->HasOwnProjection(),
                                       camera->GetProjectionMatrix()});
        Texture::GetGlobalAnisoLimits(anisoMin, anisoMax);
        // The limits first, so that the settings applied below take them.
        Texture::SetGlobalAnisoLimits(16, 16);
        const float sharpen = 1.0f + std::log2(float(n));
        dynamic_array<Object*> all(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Texture>(), all, false);
        for (Object* object : all)
        {
            Texture& texture = *static_cast<Texture*>(object);
            const float bias = texture.GetSettings().m_MipBias;
            textures.push_back({texture.GetInstanceID(), bias});
            if (texture.HasMipMap() && texture.GetDimension() == kTexDim2D)
                texture.GetSettings().m_MipBias = bias - sharpen;
            texture.ApplySettings();
        }
    }

    // Each camera's projection (its own, or the one it was given) moved by the sample's sub-pixel
    // offset: sample (i, l) of n x n.
    void OffsetCameras(int32_t i, int32_t l, int32_t n)
    {
        for (const SavedCamera& saved : cameras)
        {
            Camera* camera = CameraWithID(saved.id);
            if (camera == nullptr)
                continue;
            Matrix4x4f projection = saved.projection;
            if (saved.ownProjection)
            {
                camera->ResetProjectionMatrix();
                projection = camera->GetProjectionMatrix();
            }
            const Rectf viewport = camera->GetScreenViewportRect();
            if (viewport.width <= 0.0f || viewport.height <= 0.0f)
                continue;
            const float dx = (float(i) / float(n) - 0.5f) / (0.5f * viewport.width);
            const float dy = (float(l) / float(n) - 0.5f) / (0.5f * viewport.height);
            if (camera->GetOrthographic())
            {
                projection.Get(0, 3) -= dx;
                projection.Get(1, 3) -= dy;
            }
            else
            {
                projection.Get(0, 2) += dx;
                projection.Get(1, 2) += dy;
            }
            camera->SetProjectionMatrix(projection);
        }
    }

    void Restore(GfxDevice& device)
    {
        Texture::SetGlobalAnisoLimits(anisoMin, anisoMax);
        for (const SavedTexture& saved : textures)
        {
            Object* object = Object::IDToPointer(saved.id);
            if (object == nullptr || !object->IsDerivedFrom<Texture>())
                continue;
            Texture& texture = *static_cast<Texture*>(object);
            texture.GetSettings().m_MipBias = saved.bias;
            texture.ApplySettings();
        }
        for (const SavedCamera& saved : cameras)
        {
            Camera* camera = CameraWithID(saved.id);
            if (camera == nullptr)
                continue;
            camera->SetNormalizedViewportRect(saved.viewport);
            if (saved.ownProjection)
                camera->ResetProjectionMatrix();
            else
                camera->SetProjectionMatrix(saved.projection);
        }
        device.SetSRGBWrite(sRGBWrite);
    }
};

// Renders display 0 n x n times, each with the cameras moved by a sub-pixel offset, and weaves
// the tiles into `rgba` (n * width by n * height, bottom row first): tile (i, l) pixel (x, y)
// becomes pixel (x * n + i, y * n + l). False, with everything put back, when a tile cannot be
// read: an image with holes is no capture.
bool CaptureSuperSized(GfxDevice& device, int32_t n, int32_t width, int32_t height, std::vector<uint8_t>& rgba)
{
    // The cameras draw through the main device (a client of `device` when rendering is threaded).
    GfxDevice& render = IsGfxDevice() ? GetGfxDevice() : device;
    const bool insideFrame = render.IsInsideFrame();
    SuperSizeState state;
    state.Take(render, n);
    std::vector<uint8_t> tile(size_t(width) * size_t(height) * 4);
    rgba.assign(size_t(width) * size_t(height) * size_t(n) * size_t(n) * 4, 0);
    const size_t finalWidth = size_t(width) * size_t(n);
    bool read = true;
    for (int32_t l = 0; l < n && read; ++l)
        for (int32_t i = 0; i < n && read; ++i)
        {
            state.OffsetCameras(i, l, n);
            InvokeCanvasRenderCallbacks();
            InvokeCaptureRenderHooks();
            if (RenderManager* cameras = GetRenderManagerPtr())
                cameras->RenderCameras(0, nullptr);
            render.SetSRGBWrite(false);
            InvokeCaptureRenderHookAfter(0);
            render.SetSRGBWrite(state.sRGBWrite);
            InvokeCaptureRenderHookBefore(0);
            render.EndAllGeometryJobs();
            read = ReadBackBuffer(device, width, height, tile.data());
            if (!read)
                break;
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                {
                    const uint8_t* from = &tile[(size_t(y) * size_t(width) + size_t(x)) * 4];
                    uint8_t* to =
                        &rgba[((size_t(y) * size_t(n) + size_t(l)) * finalWidth + size_t(x) * size_t(n) + size_t(i)) *
                              4];
                    to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = from[3];
                }
        }
    state.Restore(render);
    // The cameras' renders began a frame of their own when the frame had already ended.
    if (!insideFrame && render.IsInsideFrame())
        render.EndFrame();
    return read;
}
} // namespace

// Hands an RGBA picture (bottom row first) to the writer thread as an RGB PNG.
static void StartCaptureWrite(const std::string& path, int32_t width, int32_t height, const uint8_t* rgba)
{
    // The previous file must be complete before its record is reused.
    WaitForScreenshotWriter();
    s_Write.path = path;
    s_Write.width = width;
    s_Write.height = height;
    s_Write.rgb.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, count = size_t(width) * size_t(height); i < count; ++i)
    {
        s_Write.rgb[i * 3 + 0] = rgba[i * 4 + 0];
        s_Write.rgb[i * 3 + 1] = rgba[i * 4 + 1];
        s_Write.rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    s_Writer.SetName("ScreenCaptureWriter");
    s_Writer.Run(&WriteCapture, &s_Write);
}

void RequestScreenCapture(const std::string& path, int32_t superSize)
{
    if (path.empty())
        return;
    s_Pending = true;
    s_PendingPath = path;
    s_PendingSuperSize = superSize;
}

bool IsScreenCaptureRequested()
{
    return s_Pending;
}

void CaptureScreenshotIfRequested(GfxDevice& device)
{
    if (!s_Pending)
        return;
    s_Pending = false;
    const int32_t n = s_PendingSuperSize < 2 ? 1 : s_PendingSuperSize;
    RenderSurfaceBase* back = device.GetBackBufferColorSurface();
    if (back == nullptr || back->width <= 0 || back->height <= 0)
    {
        LogErrorMessage("Failed to capture screen shot (" + s_PendingPath + "): no main display");
        return;
    }
    const int32_t width = back->width, height = back->height;
    if (n > 1 && (int64_t(width) * n > kMaxCaptureSide || int64_t(height) * n > kMaxCaptureSide))
    {
        LogErrorMessage("Failed to capture screen shot (" + s_PendingPath + "): " + std::to_string(width) + " x " +
                        std::to_string(height) + " at size " + std::to_string(n) + " is too large");
        return;
    }
    const bool superSized = n > 1;
    // The samples re-render the cameras, which only the main thread may do (a threaded device
    // presents on its own thread).
    if (superSized && !Thread::CurrentThreadIsMainThread())
    {
        LogErrorMessage("Failed to capture screen shot (" + s_PendingPath +
                        "): a super-sized capture needs the device on the main thread");
        return;
    }
    std::vector<uint8_t> rgba;
    bool captured = false;
    if (superSized)
        captured = CaptureSuperSized(device, n, width, height, rgba);
    else
    {
        rgba.resize(size_t(width) * size_t(height) * 4);
        captured = ReadBackBuffer(device, width, height, rgba.data());
    }
    if (!captured)
    {
        LogErrorMessage("Failed to capture screen shot (" + s_PendingPath + ")");
        return;
    }
    StartCaptureWrite(s_PendingPath, superSized ? width * n : width, superSized ? height * n : height, rgba.data());
}

void WaitForScreenshotWriter()
{
    // Joins a finished writer too (its handle must go before the thread runs again).
    s_Writer.WaitForExit(false);
}

void ShutdownScreenCapture()
{
    s_Pending = false;
    s_PendingPath.clear();
    WaitForScreenshotWriter();
}

void QuellinRequestScreenCapture(const char* path, int32_t superSize)
{
    RequestScreenCapture(path != nullptr ? path : "", superSize);
}

bool QuellinWriteScreenCapture(const char* path, int32_t width, int32_t height, const uint8_t* rgba)
{
    if (path == nullptr || *path == 0 || rgba == nullptr || width <= 0 || height <= 0 || width > kMaxCaptureSide ||
        height > kMaxCaptureSide)
        return false;
    StartCaptureWrite(path, width, height, rgba);
    return true;
}
