#pragma once
// LZ4 block encoder: compression number 2 (the fast encoder, level ignored) or 3 (the
// high-compression encoder, levels 1-12, 9 when out of range). Both give raw LZ4 blocks that
// the LZ4 decoder reads. No stream encoder.

#include "Runtime/Core/Compression/ICompressor.h"

class Lz4Compressor : public ICompressor
{
public:
    explicit Lz4Compressor(int compressionType = 2) : m_CompressionType(compressionType) {}
    int GetCompressionType() const override;
    size_t GetMaxCompressedSize(size_t size) const override;
    // Refuses (false, buffers untouched) a source or destination size above 2147483646;
    // `level` is ignored.
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                  int level) override;

    bool CreateStream(void** state, int level) override;
    void ReleaseStream(void* state) override;
    bool CompressStream(void* state, const void* source, size_t* sourceSize, void* destination, size_t* destinationSize,
                        bool finish) override;

private:
    int m_CompressionType;
};
