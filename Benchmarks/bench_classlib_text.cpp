// The script runtime's text and numbers against the C++ library: Int32.Parse against
// std::from_chars, Single "R" against std::to_chars, String.Format("{0} {1:F2}") against snprintf,
// and a megabyte of StringBuilder.Append against std::u16string.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scriptrt/GC.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/StringBuilder.h"

namespace
{

using scriptrt::Ref;
using System::String;

void EnsureRuntime()
{
    static const bool ready = [] {
        GC_INIT();
        if (!scriptrt::Initialize())
            return false;
        // A running game's heap: its pages touched and its free lists built. A fresh heap would
        // charge the first-touch page faults of tens of megabytes to whichever benchmark runs
        // first and stops before the first collection.
        for (int i = 0; i < 4000000; ++i)
            benchmark::DoNotOptimize(String::FromUTF8("warm-up text").object());
        GC_gcollect();
        return true;
    }();
    if (!ready)
        abort();
}

// 1024 integers of every length and sign, as text.
const std::vector<std::string>& IntegerTexts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(1);
        std::vector<std::string> out;
        for (int i = 0; i < 1024; ++i)
        {
            const int digits = 1 + i % 10;
            int64_t v = int64_t(random() % 1000000000u) % int64_t(std::pow(10, digits));
            out.push_back(std::to_string(i % 2 ? -v : v));
        }
        return out;
    }();
    return texts;
}

const std::vector<float>& Floats()
{
    static const std::vector<float> values = [] {
        std::mt19937 random(2);
        std::vector<float> out;
        while (out.size() < 1024)
        {
            const uint32_t bits = random();
            float f;
            memcpy(&f, &bits, 4);
            if (std::isfinite(f))
                out.push_back(f);
        }
        return out;
    }();
    return values;
}

void BM_Int32Parse(benchmark::State& state)
{
    EnsureRuntime();
    // In a managed array, where the collector sees the strings.
    Ref<scriptrt::Array<Ref<String>>> texts = scriptrt::Array<Ref<String>>::New(1024);
    for (size_t k = 0; k < 1024; ++k)
        (*texts)[int64_t(k)] = String::FromUTF8(IntegerTexts()[k]);
    size_t i = 0;
    int64_t sum = 0;
    for (auto _ : state)
    {
        sum += scriptrt::ParseInt32((*texts)[int64_t(i++ & 1023)]);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Int32Parse);

void BM_FromChars(benchmark::State& state)
{
    const std::vector<std::string>& texts = IntegerTexts();
    size_t i = 0;
    int64_t sum = 0;
    for (auto _ : state)
    {
        const std::string& t = texts[i++ & 1023];
        int32_t v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        sum += v;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromChars);

void BM_SingleToStringR(benchmark::State& state)
{
    EnsureRuntime();
    const std::vector<float>& values = Floats();
    size_t i = 0;
    for (auto _ : state)
    {
        Ref<String> s = scriptrt::FormatDouble(values[i++ & 1023], u"R", true);
        benchmark::DoNotOptimize(s.object());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingleToStringR);

// The same digits as native text, without the managed string: how much of the above is allocation.
void BM_SingleRNativeText(benchmark::State& state)
{
    const std::vector<float>& values = Floats();
    size_t i = 0;
    for (auto _ : state)
    {
        std::u16string s = scriptrt::FormatNumberText(values[i++ & 1023], u"R", true);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingleRNativeText);

void BM_ToChars(benchmark::State& state)
{
    const std::vector<float>& values = Floats();
    size_t i = 0;
    char buffer[64];
    for (auto _ : state)
    {
        auto r = std::to_chars(buffer, buffer + sizeof buffer, values[i++ & 1023]);
        benchmark::DoNotOptimize(r.ptr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToChars);

void BM_StringFormat(benchmark::State& state)
{
    EnsureRuntime();
    const std::vector<float>& values = Floats();
    Ref<String> format = "{0} {1:F2}"_s;
    size_t i = 0;
    for (auto _ : state)
    {
        Ref<String> s = String::Format(format, int32_t(i), double(values[i & 1023]) * 1e-30);
        ++i;
        benchmark::DoNotOptimize(s.object());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringFormat);

void BM_Snprintf(benchmark::State& state)
{
    const std::vector<float>& values = Floats();
    size_t i = 0;
    char buffer[512];
    for (auto _ : state)
    {
        const int n = snprintf(buffer, sizeof buffer, "%d %.2f", int(i), double(values[i & 1023]) * 1e-30);
        ++i;
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Snprintf);

// A megabyte (2^20 characters) appended in pieces of 1 to 16 characters, then taken as a string.
void BM_StringBuilderAppend(benchmark::State& state)
{
    EnsureRuntime();
    Ref<String> pieces[16];
    for (int i = 0; i < 16; ++i)
        pieces[i] = String::FromUTF16(std::u16string(size_t(i + 1), char16_t(u'a' + i)));
    for (auto _ : state)
    {
        Ref<System::Text::StringBuilder> b = System::Text::StringBuilder::New();
        int64_t length = 0;
        for (int i = 0; length < (1 << 20); ++i)
        {
            if (i & 1)
            {
                b->Append(char16_t(u'a' + (i & 15)));
                length += 1;
            }
            else
            {
                b->Append(pieces[i & 15]);
                length += (i & 15) + 1;
            }
        }
        Ref<String> s = b->ToString();
        benchmark::DoNotOptimize(s.object());
    }
    state.SetBytesProcessed(state.iterations() * (2 << 20));
}
BENCHMARK(BM_StringBuilderAppend)->Unit(benchmark::kMicrosecond);

void BM_U16StringAppend(benchmark::State& state)
{
    // Megabyte buffers stay in the C heap (no mmap and page faults on every growth), as the
    // collected heap's pages stay with the builder: both sides in their steady state.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    std::u16string pieces[16];
    for (int i = 0; i < 16; ++i)
        pieces[i] = std::u16string(size_t(i + 1), char16_t(u'a' + i));
    for (auto _ : state)
    {
        std::u16string b;
        int64_t length = 0;
        for (int i = 0; length < (1 << 20); ++i)
        {
            if (i & 1)
            {
                b += char16_t(u'a' + (i & 15));
                length += 1;
            }
            else
            {
                b += pieces[i & 15];
                length += (i & 15) + 1;
            }
        }
        std::u16string s = b;
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * (2 << 20));
}
BENCHMARK(BM_U16StringAppend)->Unit(benchmark::kMicrosecond);

} // namespace
