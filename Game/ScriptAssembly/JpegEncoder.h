#pragma once
// JpegEncoder: a texture encoded as a baseline JFIF file (sequential DCT, Huffman coding with the
// standard tables, 4:4:4, no restart markers) in memory, on a thread of its own that the
// constructor starts.
//
//     Ref<JpegEncoder> encoder = JpegEncoder::New(texture, 75.0f);   // copies the pixels, starts
//     ... once per frame: if (encoder->done) bytes = encoder->GetBytes();
//
// The thread touches no engine object (the pixels are copied before it starts) and yields after
// every 8 x 8 block, so a large image encodes in the background of a running game. `done` is set
// with release order after the last byte, and read with acquire order, so the bytes GetBytes
// answers are complete; before that it logs an error and answers null.
#include "Game/ScriptAssembly/JpegBitCode.h"
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"
#include "scriptrt/Threading.h"

namespace Game::ScriptAssembly
{
class ByteBuffer;
class PixelGrid;

class JpegEncoder : public System::Object
{
    SCRIPT_CLASS(JpegEncoder, System::Object);

public:
    Ref<Array<int32_t>> zigZag;
    Ref<Array<int32_t>> lumaQuant;
    Ref<Array<int32_t>> chromaQuant;
    Ref<Array<float>> lumaDivisors;
    Ref<Array<float>> chromaDivisors;
    Ref<Array<JpegBitCode>> lumaDcTable;
    Ref<Array<JpegBitCode>> chromaDcTable;
    Ref<Array<JpegBitCode>> lumaAcTable;
    Ref<Array<JpegBitCode>> chromaAcTable;
    Ref<Array<int32_t>> lumaDcCounts;
    Ref<Array<int32_t>> lumaDcValues;
    Ref<Array<int32_t>> lumaAcCounts;
    Ref<Array<int32_t>> lumaAcValues;
    Ref<Array<int32_t>> chromaDcCounts;
    Ref<Array<int32_t>> chromaDcValues;
    Ref<Array<int32_t>> chromaAcCounts;
    Ref<Array<int32_t>> chromaAcValues;
    Ref<Array<JpegBitCode>> magnitudeCodes;
    Ref<Array<int32_t>> categories;
    int32_t bitBuffer = 0;
    int32_t bitPosition = 7;
    Ref<ByteBuffer> output;
    Ref<Array<int32_t>> block;
    Ref<Array<float>> yBlock;
    Ref<Array<float>> uBlock;
    Ref<Array<float>> vBlock;
    bool done = false;
    Ref<PixelGrid> image;
    int32_t scaleFactor;
    // The encoding thread, kept so an owner can wait for it (Join).
    Ref<System::Threading::Thread> thread;

    // Quality 1..100 (0 and below act as 1).
    void ctor(Ref<Texture2D> texture, float quality);
    Ref<Array<uint8_t>> GetBytes();
    // Waits for the encoding thread to end.
    void Join();

    void Run();
    void WriteBits(JpegBitCode code);
    void WriteByte(uint8_t value);
    void WriteWord(uint16_t value);

private:
    void BuildHuffmanTable(Ref<Array<JpegBitCode>> table, Ref<Array<int32_t>> counts, Ref<Array<int32_t>> values);
    void BuildMagnitudeTables();
    void BuildQuantTables();
    void Encode();
    void WriteHeaders();
    void ConvertBlock(int32_t x0, int32_t y0);
    int32_t EncodeBlock(Ref<Array<float>> data, Ref<Array<float>> divisors, int32_t predictor,
                        Ref<Array<JpegBitCode>> dcTable, Ref<Array<JpegBitCode>> acTable);
};
} // namespace Game::ScriptAssembly
