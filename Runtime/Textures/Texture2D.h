#pragma once
// Texture2D (class 28): one or more two-dimensional images of one size, each with an optional
// mip chain, kept as a CPU copy (SharedTextureData) and uploaded to the device. A texture that is
// not readable drops its CPU copy after the upload. Sizes the device cannot take (a width or
// height that is not a multiple of the format's block width, non-power-of-two sizes on devices
// with restricted support) are uploaded scaled to the power-of-two size, with the padded image
// beside it under a second identifier (GetUnscaledTextureID); usage mode 6 uploads the padded
// image alone.
//
//     Texture2D* texture = CreateTexture2D(64, 64, kTexFormatRGBA32, true);
//     texture->SetPixels(0, 0, 64, 64, count, colors, 0, 0);
//     texture->Apply(true, false);                    // mip levels rebuilt, uploaded
//     std::vector<uint8_t> png;
//     texture->EncodeToPNG(png);
//
// Main thread only, except reading from files on a loading thread.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Textures/Texture.h"

class ImageReference;
struct AsyncUploadRequest;

enum : uint32_t
{
    kTextureCreateMipMaps = 1u << 0,
    kTextureCreateNoFill = 1u << 2,
    kTextureCreateKeepDeviceTextures = 1u << 3,
    kTextureCreateNativeTexture = 1u << 4,
};

enum : uint32_t
{
    kReadPixelsFlipY = 1u << 0,
    kReadPixelsRebuildMips = 1u << 8,
};

enum : uint32_t
{
    kTextureUploadReadable = 17,
    kTextureUploadPlain = 1,
};

class Texture2D : public Texture
{
    QUELLIN_OBJECT_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    Texture2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture2D() override;

    // Object operations.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;

    // Texture operations.
    void ApplySettings() override;
    // The padded full-size texture while it is on the device; otherwise the texture itself (the
    // second identifier then names no device texture).
    TextureID GetUnscaledTextureID() const override { return m_IsUnscaledUploaded ? m_UnscaledTexID : m_TexID; }
    int32_t GetDeviceWidth() const override { return m_DeviceWidth; }
    int32_t GetDeviceHeight() const override { return m_DeviceHeight; }
    void GetUnscaledTexelSize(float& x, float& y) const override;
    bool SupportsNonPowerOfTwoUpload() const override;
    bool CanReload() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return 1; }
    int32_t GetDimension() const override { return m_TextureDimension; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* destination, int32_t blitMode) const override;
    bool ExtractImage(ImageReference* destination, int32_t blitMode, bool pickBestLevel, int32_t image) const;

    void AfterDataRead() override;
    void AwakeAfterLoadThreaded() override;
    virtual void UploadTextureData();
    // Fills the image and conversion part of an upload request for the streamed images.
    virtual void PrepareAsyncUpload(AsyncUploadRequest& request);
    // The queued request and its generation while an asynchronous upload is pending.
    AsyncUploadRequest* GetAsyncUploadRequest(uint32_t& generation) const
    {
        generation = m_PendingGeneration;
        return m_PendingRequest;
    }
    int32_t GetStoredFormat() const { return m_Format; }
    // The format of the data when there is some, else the stored one (-1 read as ARGB32).
    int32_t GetTextureFormat() const;
    virtual bool InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                             int32_t mipCount, intptr_t nativeTexture);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    void UnshareTextureData();
    bool GetWriteImageReference(ImageReference* image, int32_t imageIndex, int32_t mipLevel);
    int32_t CountDataMipmaps() const;
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    bool Resize(int32_t width, int32_t height, int32_t format, bool mipMaps);
    void Compress(bool highQuality);
    void ReleaseTextureData();
    // Keeps the sizes and format without the bytes: how a texture whose image lives in a streamed
    // file is stored.
    void DropImageBytes();
    void DestroyDeviceTextures();

    bool IsReadable() const { return m_IsReadable != 0; }
    void SetIsReadable(bool readable) { m_IsReadable = readable ? 1 : 0; }
    bool IsUnreloadable() const { return m_IsUnreloadable != 0; }
    bool IsUploaded() const { return m_IsUploaded != 0; }
    bool IsUnscaledUploaded() const { return m_IsUnscaledUploaded != 0; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(const StreamingInfo& info) { m_StreamData = info; }

    // Pixel access (level 0 unless a mip is given; image 0 for a plain texture, the face of a cubemap).
    bool CheckPixelAccess() const;
    void SetPixel(int32_t image, int32_t x, int32_t y, const ColorRGBAf& color);
    ColorRGBAf GetPixel(int32_t image, int32_t x, int32_t y) const;
    ColorRGBAf GetPixelBilinear(int32_t image, float u, float v) const;
    bool GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBAf* colors,
                   int32_t image) const;
    bool GetPixelsForMip(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBA32* colors,
                         int32_t image) const;
    void SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colorCount, const ColorRGBAf* colors,
                   int32_t mip, int32_t image);
    bool GetPixels32(int32_t mip, ColorRGBA32* colors, int32_t colorCount) const;
    void SetAllPixels32(int32_t mip, const ColorRGBA32* colors, int32_t colorCount);
    // PNG or JPEG bytes; anything else leaves the 8x8 fallback picture and answers false.
    bool LoadImage(const uint8_t* bytes, size_t length, bool compress, bool markNonReadable);
    bool EncodeToPNG(std::vector<uint8_t>& output);
    // Copies a rectangle of the active render target (pixels from its bottom left) into level 0
    // of the image at (destX, destY), clipped to the texture. Flags: kReadPixelsFlipY turns the
    // written rectangle upside down, kReadPixelsRebuildMips rebuilds the mip chain from it. The
    // device texture is not updated: Apply does that.
    void ReadPixels(int32_t image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY,
                    uint32_t flags);

    // The size one side gets on the device.
    static int32_t GetDeviceTextureSize(int32_t size, bool mipMaps, int32_t format);

protected:
    void InitTextureInternal(int32_t width, int32_t height, int32_t format, int32_t imageSize, uint32_t flags,
                             int32_t imageCount, int32_t mipCount);
    bool IsBlockAligned() const;
    void LogTextureError(const std::string& message) const;

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Format = -1;
    int32_t m_DeviceWidth = 0;
    int32_t m_DeviceHeight = 0;
    uint32_t m_CreationFlags = 0;
    uint8_t m_PowerOfTwo = 1;
    uint8_t m_IsUploaded = 0;
    uint8_t m_IsUnscaledUploaded = 0;
    uint8_t m_IsReadable = 1;
    uint8_t m_IsUnreloadable = 0;
    TextureID m_UnscaledTexID = 0;
    StreamingInfo m_StreamData;
    AsyncUploadRequest* m_PendingRequest = nullptr;
    uint32_t m_PendingGeneration = 0;
};

// The pending upload of a two-dimensional texture or cubemap (null for any other object or none).
AsyncUploadRequest* GetPendingTextureUpload(Object* object, uint32_t& generation);
// The loader's view of those uploads (the load operations' upload hooks): an object just read
// answers true, with its request and a fence, while its upload runs; only textures answer. The
// fence passes once the upload completed, or at once without a device (nothing would advance
// it; the texture finishes its own upload when it integrates).
bool QueryPendingTextureUploadFence(Object* object, void** outRecord, uint64_t* outFence);
bool HasTextureUploadFencePassed(void* record, uint64_t fence);

// Formats ReadPixels writes: RGB24, RGBA32, ARGB32, ARGBFloat, RGBAHalf and RGBAFloat, and
// Alpha8 on OpenGL ES and Metal devices (they read single channels back).
bool IsReadPixelsFormatSupported(int32_t format);

// A new texture made the way scripts make one: an instance identifier, defaults, InitTexture
// (full mip chain with mipMaps) and the after-load step. Null (nothing left behind) when the
// arguments are refused.
Texture2D* CreateTexture2D(int32_t width, int32_t height, int32_t format, bool mipMaps, bool linear = false,
                           intptr_t nativeTexture = 0);

// A new, empty texture made from code: allocated with `label` (16-byte aligned), given an instance
// identifier, reset to its defaults and woken with `awakeMode`. The caller initialises its size.
// Null when the memory cannot be had.
Texture2D* CreateTexture2DObject(int32_t awakeMode, MemLabelIdentifier label);

void RegisterClass_Texture2D();
