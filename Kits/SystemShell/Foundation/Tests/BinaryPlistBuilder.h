#pragma once
// Hand-assembled binary property lists ("bplist00") for tests, including damaged and hostile
// ones the writer would never make (cycles, references past the end, deep or exponential
// nesting).

#include <cstdint>
#include <string>
#include <vector>

namespace plat_test
{
inline void AppendBigEndian(std::string& out, uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string IntegerObject(int64_t value)
{
    std::string out(1, static_cast<char>(0x13));
    AppendBigEndian(out, static_cast<uint64_t>(value), 8);
    return out;
}

inline std::string AsciiObject(const std::string& text)
{
    std::string out;
    if (text.size() < 15)
        out.push_back(static_cast<char>(0x50 | text.size()));
    else
    {
        out.push_back(static_cast<char>(0x5F));
        out.push_back(static_cast<char>(0x13));
        AppendBigEndian(out, text.size(), 8);
    }
    return out + text;
}

// An array (marker 0xA) or, with keys, a dictionary (0xD) of references.
inline std::string ContainerObject(uint8_t kind, const std::vector<uint64_t>& refs, int refSize, size_t count)
{
    std::string out;
    if (count < 15)
        out.push_back(static_cast<char>((kind << 4) | count));
    else
    {
        out.push_back(static_cast<char>((kind << 4) | 0x0F));
        out.push_back(static_cast<char>(0x13));
        AppendBigEndian(out, count, 8);
    }
    for (uint64_t ref : refs)
        AppendBigEndian(out, ref, refSize);
    return out;
}

inline std::string ArrayObject(const std::vector<uint64_t>& refs, int refSize)
{
    return ContainerObject(0xA, refs, refSize, refs.size());
}

// keys then values.
inline std::string DictionaryObject(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& values, int refSize)
{
    std::vector<uint64_t> refs = keys;
    refs.insert(refs.end(), values.begin(), values.end());
    return ContainerObject(0xD, refs, refSize, keys.size());
}

inline std::string BuildBinary(const std::vector<std::string>& objects, uint64_t top, int refSize)
{
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects)
    {
        offsets.push_back(out.size());
        out += object;
    }
    const uint64_t tableOffset = out.size();
    for (uint64_t offset : offsets)
        AppendBigEndian(out, offset, 4);
    out.append(6, '\0');
    out.push_back(4);
    out.push_back(static_cast<char>(refSize));
    AppendBigEndian(out, objects.size(), 8);
    AppendBigEndian(out, top, 8);
    AppendBigEndian(out, tableOffset, 8);
    return out;
}
} // namespace plat_test
