#include "Runtime/GI/EnlightenAlbedoRendering.h"

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GI/EnlightenMetaPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/TextureFormat.h"

// ==== Post-processing ============================================================================

void DilateGIImage(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, const GILabelMap& labels)
{
    // A map of another size than the image cannot be matched texel for texel: it is not used.
    const uint32_t* map =
        labels.labels != nullptr && labels.width == width && labels.height == height ? labels.labels : nullptr;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            const uint8_t* p = source + index * 4;
            uint8_t* out = target + index * 4;
            if (p[3] != 0)
            {
                std::memcpy(out, p, 4);
                continue;
            }
            int32_t n = 0;
            float sumAlpha = 0.0f;
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const size_t neighbour = size_t(ny) * size_t(width) + size_t(nx);
                    if (map != nullptr && map[neighbour] != map[index])
                        continue;
                    const uint8_t* q = source + neighbour * 4;
                    if (q[3] == 0)
                        continue;
                    ++n;
                    const float a = float(q[3]) / 255.0f;
                    sumAlpha += a;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += float(q[c]) / 255.0f * a;
                }
            if (n == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(sum[c] / sumAlpha * 255.0f);
            out[3] = uint8_t(sumAlpha / float(n) * 255.0f);
        }
}

void DownsampleGIImage(uint8_t* pixels, int32_t& width, int32_t& height)
{
    const int32_t w = width / 2, h = height / 2;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const uint8_t* a = pixels + (size_t(2 * y) * size_t(width) + size_t(2 * x)) * 4;
            const uint8_t* b = a + 4;
            const uint8_t* c = a + size_t(width) * 4;
            const uint8_t* d = c + 4;
            uint8_t result[4];
            for (int k = 0; k < 4; ++k)
                result[k] = uint8_t((a[k] >> 2) + (b[k] >> 2) + (c[k] >> 2) + (d[k] >> 2));
            // Output (x, y) lies at or before every input it reads from later rows and columns.
            std::memcpy(pixels + (size_t(y) * size_t(w) + size_t(x)) * 4, result, 4);
        }
    width = w;
    height = h;
}

void PostProcessGIImage(const uint8_t* image, int32_t width, int32_t height, int32_t downsampleCount,
                        int32_t dilationPasses, uint8_t* destination, const GILabelMap& labels)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t pixels = size_t(width) * size_t(height);
    // Small images keep both work buffers on the stack.
    constexpr size_t kStackPixels = 124;
    uint8_t stackBuffers[2][kStackPixels * 4];
    std::vector<uint8_t> heapBuffers;
    uint8_t* first = stackBuffers[0];
    uint8_t* second = stackBuffers[1];
    if (pixels > kStackPixels)
    {
        heapBuffers.assign(pixels * 8, 0);
        first = heapBuffers.data();
        second = first + pixels * 4;
    }
    else
    {
        std::memset(stackBuffers, 0, sizeof(stackBuffers));
    }
    std::memcpy(first, image, pixels * 4);
    for (int32_t pass = 0; pass < dilationPasses; ++pass)
    {
        DilateGIImage(first, second, width, height, labels);
        std::swap(first, second);
    }
    for (int32_t i = 0; i < downsampleCount && width >= 2 && height >= 2; ++i)
        DownsampleGIImage(first, width, height);
    std::memcpy(destination, first, size_t(width) * size_t(height) * 4);
}

// ==== Rendering ==================================================================================

bool RenderMetaChannel(int32_t channel, int32_t width, int32_t height, const MetaRenderRequest* records,
                       size_t recordCount, uint32_t metaFlags, uint8_t* rgba)
{
    if (!IsGfxDevice() || width <= 0 || height <= 0)
        return false;
    GfxDevice& device = GetGfxDevice();
    Image image(width, height, kTexFormatARGB32);
    // Emission is written as it is (no sRGB conversion); albedo with the project's default.
    RenderTexturePool& pool = GetRenderTextureTempManager();
    RenderTexture* target = pool.GetTemporary(width, height, 0, 0, 0, channel == 1 ? 1 : 0, 0, 1);
    if (target == nullptr || !image.IsValid())
    {
        if (target != nullptr)
            pool.ReleaseTemporary(target);
        return false;
    }
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    const bool savedSRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(target->GetSRGBReadWrite());
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    const float black[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearAll, black, 1.0f, 0);

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    const int32_t count = int32_t(recordCount);
    RenderMetaPass(metaFlags, records, count, channel);
    // A wireframe pass as well covers triangles thinner than a texel.
    const bool savedWireframe = device.GetWireframe();
    device.SetWireframe(true);
    RenderMetaPass(metaFlags, records, count, channel);
    device.SetWireframe(savedWireframe);

    const bool ok = device.ReadbackImage(image, 0, 0, width, height, 0, 0);

    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetProjectionMatrix(savedProjection);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    pool.ReleaseTemporary(target);
    if (beganFrame)
        device.EndFrame();
    device.SetSRGBWrite(savedSRGBWrite);

    // A, R, G, B to R, G, B, A.
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        uint8_t* out = rgba + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x)
        {
            out[x * 4 + 0] = row[x * 4 + 1];
            out[x * 4 + 1] = row[x * 4 + 2];
            out[x * 4 + 2] = row[x * 4 + 3];
            out[x * 4 + 3] = row[x * 4 + 0];
        }
    }
    return ok;
}

namespace
{
bool RenderAndPostProcess(int32_t channel, int32_t width, int32_t height, const MetaRenderRequest* records,
                          size_t recordCount, uint8_t* destination, int32_t downsampleCount, int32_t dilationPasses,
                          uint32_t metaFlags, const GILabelMap& labels)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    if (!RenderMetaChannel(channel, width, height, records, recordCount, metaFlags, rgba.data()))
        return false;
    PostProcessGIImage(rgba.data(), width, height, downsampleCount, dilationPasses, destination, labels);
    return true;
}
} // namespace

bool RenderAlbedo(int32_t width, int32_t height, const MetaRenderRequest* records, size_t recordCount,
                  uint8_t* destination, int32_t downsampleCount, int32_t dilationPasses, uint32_t metaFlags,
                  const GILabelMap& labels)
{
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        LogErrorMessage("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderAndPostProcess(0, width, height, records, recordCount, destination, downsampleCount, dilationPasses,
                                metaFlags, labels);
}

bool RenderEmission(int32_t width, int32_t height, const MetaRenderRequest* records, size_t recordCount,
                    uint8_t* destination, int32_t downsampleCount, int32_t dilationPasses, uint32_t metaFlags,
                    const GILabelMap& labels)
{
    return RenderAndPostProcess(1, width, height, records, recordCount, destination, downsampleCount, dilationPasses,
                                metaFlags, labels);
}
