#pragma once
// SharedTextureData: the CPU copy of a texture's images (every mip level of every image), shared
// copy-on-write between a texture, its clones and uploads in flight. Image i starts at
// i x image size; within an image level m follows levels 0..m-1. Uncompressed formats keep one
// pixel of slack after the last image.
//
//     SharedTextureData* data = new (LabeledNew(sizeof(SharedTextureData), kMemTexture, 16, __FILE__, __LINE__))
//         SharedTextureData(kMemTexture, 64, 64, kTexFormatRGBA32, imageSize, 1, 7, kTextureDataAllocateAndFill);
//     uint8_t* pixels = data->GetData();
//     data->AddRef();                                  // an upload holds it too
//     data->Release(kMemTexture);                      // each holder once
//
// The reference count is atomic; the bytes are changed only by a holder that has made the block
// its own (count 1).

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

enum : uint32_t
{
    kTextureDataNoAllocation = 1,
    kTextureDataAllocate = 256,
    kTextureDataAllocateAndFill = 257, // every byte 0xCD
};

class ImageReference;

class SharedTextureData : public ThreadSharedObject
{
public:
    SharedTextureData(MemLabelIdentifier label, int32_t width, int32_t height, int32_t format, int32_t imageSize,
                      int32_t imageCount, int32_t mipCount, uint32_t allocationFlags);
    ~SharedTextureData() override;

    uint8_t* GetData() { return m_Bytes.data(); }
    const uint8_t* GetData() const { return m_Bytes.data(); }
    size_t GetDataSize() const { return m_Bytes.size(); }
    bool HasData() const { return !m_Bytes.empty(); }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    int32_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetMipCount() const { return m_MipCount; }
    // The bytes of one level of one image; null when out of range or without bytes.
    const uint8_t* GetLevelData(int32_t image, int32_t mipLevel) const;
    // A view of one level of one image; false for block-compressed formats or without bytes.
    bool GetImageReference(ImageReference* image, int32_t imageIndex, int32_t mipLevel) const;
    // Copies one image into a destination of any size and format (decompressing a compressed
    // source first). With pickBestLevel the source level closest to the destination size is
    // used. Blit mode 0 then extends the destination's edges from the source level's size.
    bool ExtractImage(ImageReference* destination, int32_t blitMode, bool pickBestLevel, int32_t imageIndex) const;
    // Fills one level of one image of another block: padded (pad) or scaled (scale).
    void CopyLevelInto(SharedTextureData& destination, int32_t imageIndex, int32_t mipLevel, bool pad,
                       bool scale) const;

private:
    dynamic_array<uint8_t> m_Bytes;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Format;
    int32_t m_ImageSize;
    int32_t m_ImageCount;
    int32_t m_MipCount;
};
