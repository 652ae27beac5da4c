#pragma once
// JpegDecoder: JPEG images through libjpeg (library interface 62, the jpeglib calls with the
// extended colour spaces) into RGB24, RGBA32, ARGB32, BGR24 or BGRA32 pixels. A stream that ends
// early is completed with an end-of-image marker, so the library finishes the image with its own
// warning instead of failing; the library prints its messages through its standard output.
//
//     JpegDecoder decoder;
//     decoder.Open(&reader, &MemoryImageReader::Read);
//     decoder.Decode(pixels, width * 3, true, kTexFormatRGB24);

#include "Runtime/Textures/Codecs/ImageDecoder.h"

struct jpeg_decompress_struct;
struct JpegErrorManager;

// A progressive file passes over the whole image once per scan; real encoders write a dozen, so
// a file of more is refused (as the library's own tools do) rather than decoded for seconds.
constexpr int32_t kMaxJpegScans = 500;

class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder() = default;
    ~JpegDecoder() override;

    void ReadHeader() override;
    void Decode(void* destination, int32_t rowBytes, bool flipRows, int32_t textureFormat) override;

    // Warnings the library reported while decoding (a truncated stream gives at least one).
    int32_t GetWarningCount() const { return m_WarningCount; }

    // The source manager's refill: up to 65536 bytes from the stream, followed by an end-of-image
    // marker when fewer came.
    size_t FillBuffer(uint8_t* buffer, size_t capacity);
    // The progress monitor's refusal once a file passes kMaxJpegScans.
    void RefuseScans(int32_t scans);

private:
    void Fail();
    void FreeStructures();

    jpeg_decompress_struct* m_Info = nullptr;
    JpegErrorManager* m_ErrorManager = nullptr;
    int32_t m_WarningCount = 0;
};
