#include "Runtime/Core/Utilities/UnicodeConversion.h"

namespace
{
// Continuation bytes that follow a lead byte: 0 for ASCII and for stray continuation
// bytes (which the legality check then refuses), up to 5 for the old 6-byte forms.
int TrailingBytes(uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Whether the first `count` bytes of a `length`-byte sequence (count <= length) begin
// well-formed UTF-8 of 1 to 4 bytes (Unicode's table 3-7): with count == length the whole
// sequence is well-formed; with fewer bytes, some continuation completes it.
bool IsLegalStart(const uint8_t* s, int count, int length)
{
    if (length > 4)
        return false;
    for (int i = 1; i < count; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return false;
    const uint8_t lead = s[0];
    if (length == 1)
        return lead < 0x80;
    if (length == 2)
        return lead >= 0xC2; // C0 and C1 are overlong
    if (lead > 0xF4)
        return false; // above U+10FFFF whatever follows
    if (count < 2)
        return true;
    const uint8_t second = s[1];
    switch (lead)
    {
        case 0xE0: return second >= 0xA0; // overlong
        case 0xED: return second <= 0x9F; // surrogates
        case 0xF0: return second >= 0x90; // overlong
        case 0xF4: return second <= 0x8F; // above U+10FFFF
        default: return true;
    }
}
}

bool ConvertUTF8ToUTF16(const char* bytes, int32_t length, char16_t* output, int32_t* outUnitCount)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes);
    int32_t position = 0;
    int32_t written = 0;
    while (position < length)
    {
        const int sequenceLength = TrailingBytes(source[position]) + 1;
        const int available = sequenceLength < length - position ? sequenceLength : length - position;
        // A byte that cannot continue the sequence makes it invalid even when the input ends
        // soon after: only a well-formed start whose bytes run out is cut off.
        if (!IsLegalStart(source + position, available, sequenceLength))
        {
            *outUnitCount = 0;
            return false;
        }
        if (available < sequenceLength)
            break; // cut off by the end of the input

        uint32_t value = sequenceLength == 1 ? source[position] : source[position] & (0x7F >> sequenceLength);
        for (int i = 1; i < sequenceLength; ++i)
            value = (value << 6) | (source[position + i] & 0x3F);
        position += sequenceLength;

        if (value > 0xFFFF)
        {
            value -= 0x10000;
            output[written++] = static_cast<char16_t>(0xD800 + (value >> 10));
            output[written++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        }
        else
            output[written++] = static_cast<char16_t>(value);
    }
    *outUnitCount = written;
    return true;
}

bool ConvertUTF16ToUTF8(const char16_t* units, int32_t count, char* output, int32_t capacity, int32_t* outLength)
{
    int32_t position = 0;
    int32_t written = 0;
    while (position < count)
    {
        uint32_t value = units[position];
        int consumed = 1;
        if (value >= 0xD800 && value <= 0xDBFF && position + 1 < count && units[position + 1] >= 0xDC00 &&
            units[position + 1] <= 0xDFFF)
        {
            value = 0x10000 + ((value - 0xD800) << 10) + (units[position + 1] - 0xDC00);
            consumed = 2;
        }

        const int size = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
        if (size > capacity - written)
            break;
        char* out = output + written;
        switch (size)
        {
            case 1: out[0] = static_cast<char>(value); break;
            case 2:
                out[0] = static_cast<char>(0xC0 | (value >> 6));
                out[1] = static_cast<char>(0x80 | (value & 0x3F));
                break;
            case 3:
                out[0] = static_cast<char>(0xE0 | (value >> 12));
                out[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
                out[2] = static_cast<char>(0x80 | (value & 0x3F));
                break;
            default:
                out[0] = static_cast<char>(0xF0 | (value >> 18));
                out[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
                out[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
                out[3] = static_cast<char>(0x80 | (value & 0x3F));
                break;
        }
        written += size;
        position += consumed;
    }
    *outLength = written;
    return true;
}
