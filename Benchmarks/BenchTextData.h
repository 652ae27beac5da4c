#pragma once
// Repeatable text-like data for the compression and archive benchmarks: LZ4 packs it to
// roughly a third, so both programs measure decoding on the same kind of input.

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<char> MakeTextLikeData(size_t size)
{
    static const char* const kWords[] = {"fleet ",   "harbour ", "destroyer ", "convoy ",
                                         "torpedo ", "radar ",   "sonar ",     "\n"};
    std::vector<char> data;
    data.reserve(size);
    uint32_t state = 12345;
    while (data.size() < size)
    {
        state = state * 1664525u + 1013904223u;
        for (const char* c = kWords[(state >> 24) % 8]; *c && data.size() < size; ++c)
            data.push_back(*c);
        if ((state & 7) == 0 && data.size() < size)
            data.push_back(static_cast<char>(state >> 8));
    }
    return data;
}
