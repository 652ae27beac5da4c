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
// Headers claiming more than kMaxDecodedImageSide pixels a side, or an image whose decoded
// pixels (4 bytes each, the widest the decoders write) pass the decoded-size setting, are
// refused before anything is allocated; GetRefusal says which. The libraries' error exits stay
// inside the decoder. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>

// Delivers up to `bytes` bytes into `destination`; answers how many came.
typedef size_t (*ImageReadFunction)(void* userData, void* destination, size_t bytes);

enum
{
    kMaxDecodedImageSide = 16384,
};

// The decoded size a small file may not talk the player into: far above any texture the game
// ships, far below what a mobile device can spare.
constexpr uint64_t kDefaultMaxDecodedImageBytes = 512ull << 20;
// The decoded-size setting (kDefaultMaxDecodedImageBytes until set); any thread.
void SetMaxDecodedImageBytes(uint64_t bytes);
uint64_t GetMaxDecodedImageBytes();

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
    // Why the decoder refused the image on its own account (its size, its scan count); empty
    // when it did not.
    const std::string& GetRefusal() const { return m_Refusal; }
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
    // The header's sides are usable: non-zero, at most kMaxDecodedImageSide, and the decoded
    // pixels within the decoded-size setting; otherwise the refusal says why.
    bool AcceptableSize(uint32_t width, uint32_t height);
    void Refuse(std::string why) { m_Refusal = std::move(why); }
    // The row of file row `index` in the destination.
    uint8_t* DestinationRow(void* destination, int32_t rowBytes, bool flipRows, uint32_t index) const;
    // The destination can take the image: rows of at least width x bytesPerPixel bytes and a
    // total size that does not overflow.
    bool DestinationFits(const void* destination, int32_t rowBytes, int32_t bytesPerPixel) const;

    bool m_Error = false;
    std::string m_Refusal;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    void* m_UserData = nullptr;
    ImageReadFunction m_Read = nullptr;
};
