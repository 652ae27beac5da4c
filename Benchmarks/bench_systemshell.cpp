// The platform kit's preferences against plain references, in the same run:
// - saving 1,000 changed keys (user defaults: snapshot under the lock, the kit's own XML writer,
//   temporary file, flush to disk, rename, folder flush) against libplist's own XML
//   serialisation of the same dictionary plus a plain file write; a third row adds the
//   flush and rename to the reference, to show what durability itself costs;
// - a PlayerPrefs::GetInt hit in a 1,000-key store (key mapping, lock, three domains, type
//   check) against an std::unordered_map<std::string, int64_t> lookup of the same key text.
#include <benchmark/benchmark.h>

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "Runtime/Player/PlayerPrefs.h"

namespace
{
constexpr int kKeys = 1000;

std::string TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/quellin-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

std::vector<std::string> Keys()
{
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back("Profile.Slot" + std::to_string(i % 10) + ".Setting" + std::to_string(i));
    return keys;
}

void BM_UserDefaultsSave1000ChangedKeys(benchmark::State& state)
{
    const std::string folder = TempFolder();
    plat::UserDefaults defaults(folder + "/Library/Preferences/com.quellin.bench.plist", {"bench"}, {"en"});
    const std::vector<std::string> keys = Keys();
    int64_t round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++round;
        for (int i = 0; i < kKeys; ++i)
            defaults.setInteger(keys[i], round * kKeys + i);
        state.ResumeTiming();
        if (!defaults.synchronize())
            state.SkipWithError("save failed");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_UserDefaultsSave1000ChangedKeys)->Unit(benchmark::kMicrosecond);

plist_t MakeDictionary(const std::vector<std::string>& keys, int64_t round)
{
    plist_t dictionary = plist_new_dict();
    for (int i = 0; i < kKeys; ++i)
        plist_dict_set_item(dictionary, keys[i].c_str(), plist_new_uint(static_cast<uint64_t>(round * kKeys + i)));
    return dictionary;
}

void ReferenceSave(benchmark::State& state, bool durable)
{
    const std::string folder = TempFolder();
    const std::string path = folder + "/reference.plist";
    const std::vector<std::string> keys = Keys();
    plist_t dictionary = MakeDictionary(keys, 1);
    for (auto _ : state)
    {
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(dictionary, &xml, &length);
        const std::string target = durable ? path + ".tmp" : path;
        const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || write(fd, xml, length) != static_cast<ssize_t>(length))
            state.SkipWithError("write failed");
        if (durable)
            fsync(fd);
        close(fd);
        if (durable)
        {
            rename(target.c_str(), path.c_str());
            const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            fsync(dir);
            close(dir);
        }
        plist_to_xml_free(xml);
    }
    plist_free(dictionary);
    std::filesystem::remove_all(folder);
}

void BM_LibplistXmlPlusPlainWrite1000Keys(benchmark::State& state)
{
    ReferenceSave(state, false);
}
BENCHMARK(BM_LibplistXmlPlusPlainWrite1000Keys)->Unit(benchmark::kMicrosecond);

void BM_LibplistXmlPlusDurableWrite1000Keys(benchmark::State& state)
{
    ReferenceSave(state, true);
}
BENCHMARK(BM_LibplistXmlPlusDurableWrite1000Keys)->Unit(benchmark::kMicrosecond);

void BM_PlayerPrefsGetIntHit1000Keys(benchmark::State& state)
{
    const std::string folder = TempFolder();
    plat::Container::setFolder(folder.c_str());
    plat::ProcessInfo::setArguments({"bench"});
    plat::UserDefaults::resetStandardUserDefaults();
    const std::vector<std::string> keys = Keys();
    for (int i = 0; i < kKeys; ++i)
        PlayerPrefs::SetInt(keys[i].c_str(), i);
    const char* key = keys[kKeys / 2].c_str();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerPrefs::GetInt(key, -1));
    plat::UserDefaults::resetStandardUserDefaults();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlayerPrefsGetIntHit1000Keys);

void BM_UnorderedMapLookup1000Keys(benchmark::State& state)
{
    std::unordered_map<std::string, int64_t> map;
    const std::vector<std::string> keys = Keys();
    for (int i = 0; i < kKeys; ++i)
        map.emplace(keys[i], i);
    const std::string& key = keys[kKeys / 2];
    for (auto _ : state)
    {
        auto found = map.find(key);
        benchmark::DoNotOptimize(found != map.end() ? found->second : -1);
    }
}
BENCHMARK(BM_UnorderedMapLookup1000Keys);
} // namespace
