#pragma once
// ImageDecoder: reads one PNG or JPEG image from a byte stream into texture pixels. Open reads
// the header (width and height); Decode writes the whole image in the asked format. Rows are
// written bottom row first with flipRows (file row 0 lands in the last destination row), which
// is how textures store them. Any failure sets the error for good: width and height become 0
// and Decode does nothing.
//
//     MemoryImageReader reader(bytes, size);
//     PngDecoder decoder;
//     decoder.Open(&reader, &MemoryImageReader::Read);
//     if (!decoder.HasError() && decoder.GetWidth() <= maxWidth) ...
//         decoder.Decode(pixels, decoder.GetWidth() * 4, true, kTexFormatRGBA32);
//
// Headers claiming more than kMaxDecodedImageSide pixels a side are refused before anything is
// allocated. The libraries' error exits stay inside the decoder. One thread at a time.

#include <cstddef>
#include <cstdint>

// Delivers up to `bytes` bytes into `destination`; answers how many came.
typedef size_t (*ImageReadFunction)(void* userData, void* destination, size_t bytes);

enum
{
    kMaxDecodedImageSide = 16384,
};

// The stream over bytes in memory that the texture loader uses.
struct MemoryImageReader
{
    MemoryImageReader(const void* bytes, size_t size) : data(static_cast<const uint8_t*>(bytes)), remaining(size) {}
    // Copies min(n, remaining) bytes and advances.
    static size_t Read(void* reader, void* destination, size_t bytes);

    const uint8_t* data;
    size_t remaining;
};

class ImageDecoder
{
public:
    ImageDecoder() = default;
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the stream and reads the header.
    void Open(void* userData, ImageReadFunction read);
    virtual void ReadHeader() = 0;
    // Decodes the whole image into destination rows of rowBytes bytes (at least width x bytes per
    // pixel of the format, height rows). A format the decoder does not write sets the error.
    virtual void Decode(void* destination, int32_t rowBytes, bool flipRows, int32_t textureFormat) = 0;

    bool HasError() const { return m_Error; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }

protected:
    void SetError()
    {
        m_Error = true;
        m_Width = 0;
        m_Height = 0;
    }
    size_t ReadStream(void* destination, size_t bytes) { return m_Read ? m_Read(m_UserData, destination, bytes) : 0; }
    // The header's sides are usable: non-zero and at most kMaxDecodedImageSide.
    static bool AcceptableSize(uint32_t width, uint32_t height);
    // The row of file row `index` in the destination.
    uint8_t* DestinationRow(void* destination, int32_t rowBytes, bool flipRows, uint32_t index) const;
    // The destination can take the image: rows of at least width x bytesPerPixel bytes and a
    // total size that does not overflow.
    bool DestinationFits(const void* destination, int32_t rowBytes, int32_t bytesPerPixel) const;

    bool m_Error = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    void* m_UserData = nullptr;
    ImageReadFunction m_Read = nullptr;
};
