#include "Game/ScriptAssembly/JpegEncoder.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

#include "Game/ScriptAssembly/ByteBuffer.h"
#include "Game/ScriptAssembly/PixelGrid.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::JpegEncoder, "Game.ScriptAssembly", SCRIPT_FIELD(zigZag), SCRIPT_FIELD(lumaQuant),
               SCRIPT_FIELD(chromaQuant), SCRIPT_FIELD(lumaDivisors), SCRIPT_FIELD(chromaDivisors),
               SCRIPT_FIELD(lumaDcTable), SCRIPT_FIELD(chromaDcTable), SCRIPT_FIELD(lumaAcTable),
               SCRIPT_FIELD(chromaAcTable), SCRIPT_FIELD(lumaDcCounts), SCRIPT_FIELD(lumaDcValues),
               SCRIPT_FIELD(lumaAcCounts), SCRIPT_FIELD(lumaAcValues), SCRIPT_FIELD(chromaDcCounts),
               SCRIPT_FIELD(chromaDcValues), SCRIPT_FIELD(chromaAcCounts), SCRIPT_FIELD(chromaAcValues),
               SCRIPT_FIELD(magnitudeCodes), SCRIPT_FIELD(categories), SCRIPT_FIELD(bitBuffer),
               SCRIPT_FIELD(bitPosition), SCRIPT_FIELD(output), SCRIPT_FIELD(block), SCRIPT_FIELD(yBlock),
               SCRIPT_FIELD(uBlock), SCRIPT_FIELD(vBlock), SCRIPT_FIELD(done), SCRIPT_FIELD(image),
               SCRIPT_FIELD(scaleFactor), SCRIPT_FIELD(thread),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<QuellinEngine::Texture2D>, float)), SCRIPT_METHOD(GetBytes),
               SCRIPT_METHOD(Join), SCRIPT_METHOD(Run), SCRIPT_METHOD(WriteBits), SCRIPT_METHOD(WriteByte),
               SCRIPT_METHOD(WriteWord));

namespace Game::ScriptAssembly
{
namespace
{
// ---- The tables of ITU-T T.81 Annex K --------------------------------------------------------------

// Block index (row * 8 + column) to position in the zigzag sequence.
constexpr int32_t kZigZag[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
                                 41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
                                 46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// Base quantizers by block index (Table K.1 and K.2).
constexpr int32_t kLumaBase[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                   14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                   18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                   49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int32_t kChromaBase[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Huffman tables (K.3 to K.6): code counts per length 1..16 in elements 1..16, then the symbols.
constexpr int32_t kLumaDcCounts[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int32_t kChromaDcCounts[17] = {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr int32_t kLumaAcCounts[17] = {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr int32_t kLumaAcValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr int32_t kChromaAcCounts[17] = {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr int32_t kChromaAcValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Scale factors of the scaled DCT of Arai, Agui and Nakajima: 1 and cos(k pi / 16) * sqrt(2).
constexpr double kAan[8] = {1.0, 1.387039845, 1.306562965, 1.175875602, 1.0, 0.785694958, 0.541196100, 0.275899379};

constexpr int32_t kMagnitudeOffset = 32767;

// Nearest integer, halves to even: the processor's conversion in its default rounding mode, which
// the engine never changes (a library call otherwise, on every coefficient).
int32_t RoundHalfEven(float v)
{
    return _mm_cvtss_si32(_mm_set_ss(v));
}

Ref<Array<int32_t>> CopyTable(const int32_t* values, int32_t count)
{
    Ref<Array<int32_t>> table = Array<int32_t>::New(count);
    std::memcpy(table->data(), values, sizeof(int32_t) * size_t(count));
    return table;
}

// One pass of the scaled forward DCT over eight values `stride` apart.
void ForwardDct8(float* d, int32_t stride)
{
    const float tmp0 = d[0] + d[7 * stride];
    const float tmp7 = d[0] - d[7 * stride];
    const float tmp1 = d[stride] + d[6 * stride];
    const float tmp6 = d[stride] - d[6 * stride];
    const float tmp2 = d[2 * stride] + d[5 * stride];
    const float tmp5 = d[2 * stride] - d[5 * stride];
    const float tmp3 = d[3 * stride] + d[4 * stride];
    const float tmp4 = d[3 * stride] - d[4 * stride];

    float tmp10 = tmp0 + tmp3;
    const float tmp13 = tmp0 - tmp3;
    float tmp11 = tmp1 + tmp2;
    float tmp12 = tmp1 - tmp2;
    d[0] = tmp10 + tmp11;
    d[4 * stride] = tmp10 - tmp11;
    const float z1 = (tmp12 + tmp13) * 0.707106781f;
    d[2 * stride] = tmp13 + z1;
    d[6 * stride] = tmp13 - z1;

    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;
    const float z5 = (tmp10 - tmp12) * 0.382683433f;
    const float z2 = 0.541196100f * tmp10 + z5;
    const float z4 = 1.306562965f * tmp12 + z5;
    const float z3 = tmp11 * 0.707106781f;
    const float z11 = tmp7 + z3;
    const float z13 = tmp7 - z3;
    d[5 * stride] = z13 + z2;
    d[3 * stride] = z13 - z2;
    d[stride] = z11 + z4;
    d[7 * stride] = z11 - z4;
}
} // namespace

void JpegEncoder::ctor(Ref<Texture2D> texture, float quality)
{
    zigZag = CopyTable(kZigZag, 64);
    lumaQuant = Array<int32_t>::New(64);
    chromaQuant = Array<int32_t>::New(64);
    lumaDivisors = Array<float>::New(64);
    chromaDivisors = Array<float>::New(64);
    lumaDcTable = Array<JpegBitCode>::New(256);
    chromaDcTable = Array<JpegBitCode>::New(256);
    lumaAcTable = Array<JpegBitCode>::New(256);
    chromaAcTable = Array<JpegBitCode>::New(256);
    lumaDcCounts = CopyTable(kLumaDcCounts, 17);
    lumaDcValues = CopyTable(kDcValues, 12);
    lumaAcCounts = CopyTable(kLumaAcCounts, 17);
    lumaAcValues = CopyTable(kLumaAcValues, 162);
    chromaDcCounts = CopyTable(kChromaDcCounts, 17);
    chromaDcValues = CopyTable(kDcValues, 12);
    chromaAcCounts = CopyTable(kChromaAcCounts, 17);
    chromaAcValues = CopyTable(kChromaAcValues, 162);
    magnitudeCodes = Array<JpegBitCode>::New(65535);
    categories = Array<int32_t>::New(65535);
    block = Array<int32_t>::New(64);
    yBlock = Array<float>::New(64);
    uBlock = Array<float>::New(64);
    vBlock = Array<float>::New(64);
    image = PixelGrid::New(texture);

    float q = quality > 0 ? quality : 1;
    if (q > 100)
        q = 100;
    scaleFactor = q < 50 ? int32_t(5000 / q) : int32_t(200 - q * 2);

    thread = System::Threading::Thread::New(scriptrt::Bind<&JpegEncoder::Run>(this));
    thread->Start();
}

Ref<Array<uint8_t>> JpegEncoder::GetBytes()
{
    if (!std::atomic_ref<bool>(done).load(std::memory_order_acquire))
    {
        QuellinEngine::Debug::LogError("JPEG encoder: the image is not encoded yet; poll until it is done"_s);
        return nullptr;
    }
    return output->GetBytes();
}

void JpegEncoder::Join()
{
    if (thread)
        thread->Join();
}

void JpegEncoder::Run()
{
    std::atomic_ref<bool>(done).store(false, std::memory_order_relaxed);
    System::Threading::Thread::Sleep(5);
    BuildHuffmanTable(lumaDcTable, lumaDcCounts, lumaDcValues);
    BuildHuffmanTable(lumaAcTable, lumaAcCounts, lumaAcValues);
    BuildHuffmanTable(chromaDcTable, chromaDcCounts, chromaDcValues);
    BuildHuffmanTable(chromaAcTable, chromaAcCounts, chromaAcValues);
    BuildMagnitudeTables();
    BuildQuantTables();
    Encode();
    image = nullptr;
    std::atomic_ref<bool>(done).store(true, std::memory_order_release);
}

void JpegEncoder::BuildHuffmanTable(Ref<Array<JpegBitCode>> table, Ref<Array<int32_t>> counts,
                                    Ref<Array<int32_t>> values)
{
    int32_t code = 0;
    int32_t position = 0;
    for (int32_t k = 1; k <= 16; ++k)
    {
        for (int32_t i = 0; i < (*counts)[k]; ++i)
        {
            (*table)[(*values)[position]] = JpegBitCode{k, code};
            ++position;
            ++code;
        }
        code *= 2;
    }
}

void JpegEncoder::BuildMagnitudeTables()
{
    int32_t lower = 1;
    int32_t upper = 2;
    for (int32_t c = 1; c <= 15; ++c)
    {
        for (int32_t v = lower; v < upper; ++v)
        {
            (*categories)[kMagnitudeOffset + v] = c;
            (*magnitudeCodes)[kMagnitudeOffset + v] = JpegBitCode{c, v};
        }
        for (int32_t v = -(upper - 1); v <= -lower; ++v)
        {
            (*categories)[kMagnitudeOffset + v] = c;
            (*magnitudeCodes)[kMagnitudeOffset + v] = JpegBitCode{c, upper - 1 + v};
        }
        lower *= 2;
        upper *= 2;
    }
}

void JpegEncoder::BuildQuantTables()
{
    auto build = [this](const int32_t* base, Ref<Array<int32_t>> table, Ref<Array<float>> divisors) {
        for (int32_t i = 0; i < 64; ++i)
        {
            int32_t t = (base[i] * scaleFactor + 50) / 100;
            if (t < 1)
                t = 1;
            else if (t > 255)
                t = 255;
            (*table)[(*zigZag)[i]] = t;
        }
        for (int32_t r = 0; r < 8; ++r)
            for (int32_t c = 0; c < 8; ++c)
            {
                const int32_t i = r * 8 + c;
                (*divisors)[i] = float(1.0 / (double((*table)[(*zigZag)[i]]) * kAan[r] * kAan[c] * 8.0));
            }
    };
    build(kLumaBase, lumaQuant, lumaDivisors);
    build(kChromaBase, chromaQuant, chromaDivisors);
}

void JpegEncoder::WriteBits(JpegBitCode code)
{
    // Bits go into the byte being assembled from its high end down, as many at a time as fit.
    int32_t remaining = code.length;
    while (remaining > 0)
    {
        const int32_t room = bitPosition + 1;
        const int32_t take = remaining < room ? remaining : room;
        remaining -= take;
        const int32_t bits = (code.value >> remaining) & ((1 << take) - 1);
        bitBuffer |= bits << (room - take);
        bitPosition -= take;
        if (bitPosition < 0)
        {
            WriteByte(uint8_t(bitBuffer));
            if (bitBuffer == 0xFF)
                WriteByte(0);
            bitBuffer = 0;
            bitPosition = 7;
        }
    }
}

void JpegEncoder::WriteByte(uint8_t value)
{
    output->WriteByte(value);
}

void JpegEncoder::WriteWord(uint16_t value)
{
    WriteByte(uint8_t(value >> 8));
    WriteByte(uint8_t(value & 0xFF));
}

void JpegEncoder::WriteHeaders()
{
    static constexpr uint8_t kApp0[18] = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                          0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    WriteWord(0xFFD8);
    for (uint8_t b : kApp0)
        WriteByte(b);

    WriteWord(0xFFDB);
    WriteWord(0x0084);
    WriteByte(0);
    for (int32_t i = 0; i < 64; ++i)
        WriteByte(uint8_t((*lumaQuant)[i]));
    WriteByte(1);
    for (int32_t i = 0; i < 64; ++i)
        WriteByte(uint8_t((*chromaQuant)[i]));

    WriteWord(0xFFC0);
    WriteWord(0x0011);
    WriteByte(8);
    WriteWord(uint16_t(image->height));
    WriteWord(uint16_t(image->width));
    WriteByte(3);
    static constexpr uint8_t kComponents[9] = {0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
    for (uint8_t b : kComponents)
        WriteByte(b);

    WriteWord(0xFFC4);
    WriteWord(0x01A2);
    auto table = [this](uint8_t id, Ref<Array<int32_t>> counts, Ref<Array<int32_t>> values) {
        WriteByte(id);
        for (int32_t k = 1; k <= 16; ++k)
            WriteByte(uint8_t((*counts)[k]));
        for (int32_t i = 0; i < values->get_Length(); ++i)
            WriteByte(uint8_t((*values)[i]));
    };
    table(0x00, lumaDcCounts, lumaDcValues);
    table(0x10, lumaAcCounts, lumaAcValues);
    table(0x01, chromaDcCounts, chromaDcValues);
    table(0x11, chromaAcCounts, chromaAcValues);

    static constexpr uint8_t kSos[14] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                                         0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
    for (uint8_t b : kSos)
        WriteByte(b);
}

void JpegEncoder::ConvertBlock(int32_t x0, int32_t y0)
{
    const int32_t height = image->height;
    float* yOut = yBlock->data();
    float* uOut = uBlock->data();
    float* vOut = vBlock->data();
    PixelGrid& grid = *image;
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t k = 0; k < 8; ++k)
        {
            // The texture's rows count from the bottom; the file's from the top.
            const Color c = grid.GetPixel(x0 + k, height - 1 - (y0 + i));
            const float r = c.r * 255;
            const float g = c.g * 255;
            const float b = c.b * 255;
            const int32_t n = i * 8 + k;
            yOut[n] = 0.299f * r + 0.587f * g + 0.114f * b - 128;
            uOut[n] = -0.16874f * r - 0.33126f * g + 0.5f * b;
            vOut[n] = 0.5f * r - 0.41869f * g - 0.08131f * b;
        }
}

int32_t JpegEncoder::EncodeBlock(Ref<Array<float>> data, Ref<Array<float>> divisors, int32_t predictor,
                                 Ref<Array<JpegBitCode>> dcTable, Ref<Array<JpegBitCode>> acTable)
{
    float* d = data->data();
    for (int32_t row = 0; row < 8; ++row)
        ForwardDct8(d + row * 8, 1);
    for (int32_t column = 0; column < 8; ++column)
        ForwardDct8(d + column, 8);
    int32_t* coefficients = block->data();
    const int32_t* order = zigZag->data();
    const float* scale = divisors->data();
    for (int32_t i = 0; i < 64; ++i)
        coefficients[order[i]] = RoundHalfEven(d[i] * scale[i]);

    const JpegBitCode* ac = acTable->data();
    const int32_t* category = categories->data();
    const JpegBitCode* magnitude = magnitudeCodes->data();
    const int32_t dc = coefficients[0];
    const int32_t diff = dc - predictor;
    if (diff == 0)
        WriteBits((*dcTable)[0]);
    else
    {
        WriteBits((*dcTable)[(*categories)[kMagnitudeOffset + diff]]);
        WriteBits((*magnitudeCodes)[kMagnitudeOffset + diff]);
    }

    int32_t last = 0;
    for (int32_t i = 63; i >= 1; --i)
        if (coefficients[i] != 0)
        {
            last = i;
            break;
        }
    if (last == 0)
    {
        WriteBits((*acTable)[0x00]);
        return dc;
    }
    int32_t i = 1;
    while (i <= last)
    {
        int32_t zeros = 0;
        while (coefficients[i] == 0)
        {
            ++zeros;
            ++i;
        }
        for (; zeros >= 16; zeros -= 16)
            WriteBits(ac[0xF0]);
        const int32_t value = coefficients[i];
        WriteBits(ac[zeros * 16 + category[kMagnitudeOffset + value]]);
        WriteBits(magnitude[kMagnitudeOffset + value]);
        ++i;
    }
    if (last != 63)
        WriteBits((*acTable)[0x00]);
    return dc;
}

void JpegEncoder::Encode()
{
    output = ByteBuffer::New();
    bitBuffer = 0;
    bitPosition = 7;
    WriteHeaders();

    bitBuffer = 0;
    bitPosition = 7;
    int32_t yPredictor = 0;
    int32_t uPredictor = 0;
    int32_t vPredictor = 0;
    const int32_t width = image->width;
    const int32_t height = image->height;
    for (int32_t y0 = 0; y0 < height; y0 += 8)
        for (int32_t x0 = 0; x0 < width; x0 += 8)
        {
            ConvertBlock(x0, y0);
            yPredictor = EncodeBlock(yBlock, lumaDivisors, yPredictor, lumaDcTable, lumaAcTable);
            uPredictor = EncodeBlock(uBlock, chromaDivisors, uPredictor, chromaDcTable, chromaAcTable);
            vPredictor = EncodeBlock(vBlock, chromaDivisors, vPredictor, chromaDcTable, chromaAcTable);
            System::Threading::Thread::Sleep(0);
        }
    if (bitPosition >= 0)
        WriteBits(JpegBitCode{bitPosition + 1, (1 << (bitPosition + 1)) - 1});
    WriteWord(0xFFD9);
}
} // namespace Game::ScriptAssembly
