// The online menus' word filters, each against the plain work it stands for:
// - MaskedWordList.Censor (the masking of CensorService and ChatWordFilter) of a 200-character
//   chat line against a 100-word list, against the same 100 case-insensitive Regex objects
//   compiled once by hand, each replacing its matches with a mask text made beforehand.
// Both sides mask the same words; a check before the first measurement compares their texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/DataBinding/MaskedWordList.h"
#include "scriptrt/Regex.h"
#include "scriptrt/String.h"

namespace
{
using Game::MaskedWordList;
using scriptrt::Ref;
using System::String;
using System::Text::RegularExpressions::Regex;
using System::Text::RegularExpressions::RegexOptions;

void EnsureEngine()
{
    StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
}

// 100 made-up lower-case words of 4 to 9 letters, all different.
const std::vector<std::string>& ListedWords()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        const char* syllables[] = {"gr", "ok", "mar", "ti", "zel", "pu", "vos", "ka", "ne", "dro"};
        for (int i = 0; i < 100; ++i)
        {
            std::string w = std::string(syllables[i % 10]) + syllables[(i / 10) % 10] + "x";
            w += std::string(size_t(i % 4), char('a' + i % 7));
            out.push_back(w);
        }
        return out;
    }();
    return words;
}

// A 200-character line of mixed-case prose holding four of the listed words.
Ref<String> ChatLine()
{
    const std::vector<std::string>& w = ListedWords();
    std::string line = "Fair winds to the " + w[3] + " fleet, we meet at the Narrows at dawn; bring the " + w[41] +
                       " and the " + w[77] + ", Captain, and keep your " + w[90] + " guns dry";
    while (line.size() < 200)
        line += " and steady";
    line.resize(200);
    return String::FromUTF8(line);
}

Ref<MaskedWordList::Words> WordArray()
{
    const std::vector<std::string>& w = ListedWords();
    Ref<MaskedWordList::Words> out = MaskedWordList::Words::New(int32_t(w.size()));
    for (size_t i = 0; i < w.size(); ++i)
        (*out)[int32_t(i)] = String::FromUTF8(w[i]);
    return out;
}

// Script arrays, not std::vectors: the collector sees only its own heap and the statics.
struct Plain
{
    Ref<MaskedWordList::Patterns> patterns;
    Ref<MaskedWordList::Words> masks;
};

Plain& PlainFilter()
{
    static Plain plain = [] {
        Plain p;
        Ref<MaskedWordList::Words> words = WordArray();
        p.patterns = MaskedWordList::Patterns::New(words->get_Length());
        p.masks = MaskedWordList::Words::New(words->get_Length());
        for (int32_t i = 0; i < words->get_Length(); ++i)
        {
            (*p.patterns)[i] = Regex::New((*words)[i], RegexOptions::IgnoreCase);
            (*p.masks)[i] = MaskedWordList::Mask((*words)[i]);
        }
        return p;
    }();
    return plain;
}

Ref<String> PlainCensor(Plain& plain, Ref<String> text)
{
    for (int32_t i = 0; i < plain.patterns->get_Length(); ++i)
        text = (*plain.patterns)[i]->Replace(text, (*plain.masks)[i]);
    return text;
}

void CheckSameResult(Ref<MaskedWordList> list, Ref<String> line)
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    std::string masked = list->Censor(line)->ToUTF8();
    if (masked != PlainCensor(PlainFilter(), line)->ToUTF8() || masked == line->ToUTF8())
    {
        std::fprintf(stderr, "The two censors disagree or mask nothing: %s\n", masked.c_str());
        std::abort();
    }
}

void BM_MaskedWordListCensor200Of100(benchmark::State& state)
{
    EnsureEngine();
    static Ref<MaskedWordList> list = MaskedWordList::Make(WordArray());
    Ref<String> line = ChatLine();
    CheckSameResult(list, line);
    for (auto _ : state)
        benchmark::DoNotOptimize(list->Censor(line).object());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaskedWordListCensor200Of100);

void BM_PlainRegexCensor200Of100(benchmark::State& state)
{
    EnsureEngine();
    Plain& plain = PlainFilter();
    Ref<String> line = ChatLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainCensor(plain, line).object());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainRegexCensor200Of100);
} // namespace
