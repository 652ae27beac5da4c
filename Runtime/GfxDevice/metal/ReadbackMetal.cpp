// Reading pixels back from the Metal device: screenshots, image read-back and grabbing the
// current target into a render texture. Reading waits for the GPU, so it ends the frame's command
// buffer early and begins a new one; the passes that follow load what was rendered.
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
RenderSurfaceMetal* Metal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// The texture a colour surface's pixels are read from: the resolved one of a multisampled surface.
mtl::Texture* ReadableTexture(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = Metal(surface);
    if (metal == nullptr)
        return nullptr;
    return metal->secondTexture != nullptr ? metal->secondTexture : metal->texture;
}
} // namespace

int32_t GetReadbackFormatMetal(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
        case mtl::PixelFormatRGBA8Unorm:
        case mtl::PixelFormatRGBA8Unorm_sRGB: return kTexFormatRGBA32;
        case mtl::PixelFormatRGBA16Float: return kTexFormatRGBAHalf;
        case mtl::PixelFormatRGBA32Float: return kTexFormatRGBAFloat;
        default: return kTexFormatBGRA32;
    }
}

void GfxDeviceMetal::KeepRenderedContents()
{
    if (RenderSurfaceMetal* color = Metal(m_Active.color[0]))
        color->pendingLoadAction = 0;
    if (RenderSurfaceMetal* depth = Metal(m_Active.depth))
        depth->pendingLoadAction = 0;
    m_Active.colorLoadAction[0] = 0;
    m_Active.depthLoadAction = 0;
}

bool GfxDeviceMetal::ReadPixels(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width, int32_t height,
                                Image& image)
{
    KeepRenderedContents();
    if (m_RenderEncoder != nullptr || m_ParallelEncoder != nullptr)
        EndRenderEncoding();
    mtl::Texture* source = ReadableTexture(surface);
    m_ConstantRing.EndFrameConstantRing(m_LastCompletedFrame.load());
    CommitCommandBuffer(true);
    if (source == nullptr || width <= 0 || height <= 0)
        return false;
    const int32_t format = GetReadbackFormatMetal(source->pixelFormat());
    // A target whose pixels are not laid out like the read-back format (depth, packed or
    // single-channel formats) cannot be read as one.
    if (uint32_t(GetTextureFormatBytesPerPixel(format)) != mtl::BytesPerPixel(source->pixelFormat()))
    {
        LogErrorMessage("Metal read-back: pixel format " + std::to_string(source->pixelFormat()) +
                        " cannot be read back");
        return false;
    }
    const int32_t surfaceHeight = int32_t(source->height());
    const int32_t top = surfaceHeight - y - height;
    if (x < 0 || y < 0 || top < 0 || x + width > int32_t(source->width()))
    {
        LogErrorMessage("Metal read-back: the region lies outside the " + std::to_string(source->width()) + "x" +
                        std::to_string(surfaceHeight) + " target");
        return false;
    }
    image.ReformatImage(width, height, format, true);
    const size_t rowBytes = size_t(image.GetRowBytes());
    source->getBytes(image.GetImageData(), rowBytes, rowBytes * size_t(height),
                     {{uint32_t(x), uint32_t(top), 0}, {uint32_t(width), uint32_t(height), 1}}, 0, 0);
    return true;
}

bool GfxDeviceMetal::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    ApplyRenderTargets(BackBufferSetup(0));
    Image read;
    const bool ok = ReadPixels(m_BackBufferColor, left, bottom, width, height, read);
    if (ok && rgba32 != nullptr)
    {
        read.FlipImageY();
        const ImageReference destination(width, height, width * 4, kTexFormatRGBA32, rgba32);
        destination.BlitImage(read, false, kImageBlitCopy);
    }
    AcquireCommandBuffer();
    return ok;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                                   int32_t destX, int32_t destY)
{
    Image read;
    const bool ok = ReadPixels(m_Active.color[0], left, bottom, width, height, read);
    if (ok)
    {
        read.FlipImageY();
        image.ClipImage(destX, destY, width, height).BlitImage(read, false, kImageBlitCopy);
    }
    AcquireCommandBuffer();
    m_PassActive = false;
    InvalidateState();
    return ok;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* destinationBase, int32_t x, int32_t y, int32_t width,
                                           int32_t height)
{
    RenderSurfaceMetal* destination = Metal(destinationBase);
    if (m_RenderEncoder == nullptr || destination == nullptr || destination->texture == nullptr || width <= 0 ||
        height <= 0)
        return;
    mtl::Texture* source = ReadableTexture(m_Active.color[0]);
    if (source == nullptr)
        return;
    KeepRenderedContents();
    mtl::Texture* target = destination->texture;
    if (source->pixelFormat() == target->pixelFormat())
    {
        EndRenderEncoding();
        const int32_t top = int32_t(source->height()) - y - height;
        mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder();
        blit->copyFromTexture(source, 0, 0, {uint32_t(std::max(x, 0)), uint32_t(std::max(top, 0)), 0},
                              {uint32_t(width), uint32_t(height), 1}, target, 0, 0, {0, 0, 0});
        blit->endEncoding();
    }
    else
    {
        Image read;
        if (ReadPixels(m_Active.color[0], x, y, width, height, read))
        {
            // Converted into the layout of the destination's own format (RGBA half for a
            // half-float render texture), so the bytes written are what the texture holds.
            const int32_t format = GetReadbackFormatMetal(target->pixelFormat());
            if (uint32_t(GetTextureFormatBytesPerPixel(format)) == mtl::BytesPerPixel(target->pixelFormat()))
            {
                Image converted(width, height, format);
                converted.BlitImage(read, false, kImageBlitCopy);
                const size_t rowBytes = size_t(converted.GetRowBytes());
                target->replaceRegion({{0, 0, 0}, {uint32_t(width), uint32_t(height), 1}}, 0, 0,
                                      converted.GetImageData(), rowBytes, rowBytes * size_t(height));
            }
            else
                LogErrorMessage("Metal grab: pixel format " + std::to_string(target->pixelFormat()) +
                                " cannot be written from the target");
        }
        AcquireCommandBuffer();
    }
    m_PassActive = false;
    InvalidateState();
}
