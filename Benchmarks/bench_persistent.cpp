// Loading a serialized file through the persistent manager: a file of 100,000 small objects
// (a value and a reference each) read into the load queue and integrated (registered and
// awoken in kind order), as at start-up. Goal: at least 500,000 objects per second.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

class BenchLoadObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(BenchLoadObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    BenchLoadObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Value = 0;
    PPtr<Object> m_Next;
};

IMPLEMENT_OBJECT_CLASS(BenchLoadObject, 362, "")

template<class TransferFunction>
void BenchLoadObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Next);
}

IMPLEMENT_OBJECT_SERIALIZE(BenchLoadObject)

namespace
{
constexpr int64_t kObjects = 100000;

struct Fixture
{
    std::string path;

    Fixture()
    {
        EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
        options.fileSystem = true;
        options.asyncReadManager = true;
        options.classRegistrations = {&RegisterClass_EditorExtension, &RegisterClass_BenchLoadObject};
        StartBenchEngine(options);
        SerializedFileWriter writer;
        for (int64_t local = 1; local <= kObjects; ++local)
        {
            // Each object refers to the next one in the same file (file identifier 0).
            uint8_t bytes[16];
            const int32_t value = static_cast<int32_t>(local);
            const int32_t fileID = 0;
            const int64_t next = local < kObjects ? local + 1 : 0;
            std::memcpy(bytes, &value, 4);
            std::memcpy(bytes + 4, &fileID, 4);
            std::memcpy(bytes + 8, &next, 8);
            writer.AddRawObject(local, 362, bytes, sizeof(bytes));
        }
        char name[] = "/tmp/bench_persistentXXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        path = name;
        writer.WriteToFile(path.c_str());
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_LoadFileAndIntegrate(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        std::unique_ptr<PathNamePersistentManager> manager = std::make_unique<PathNamePersistentManager>();
        SetPersistentManager(manager.get());
        if (manager->LoadFileForStartup(fixture.path.c_str()) != 0)
        {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        // Without a manager installed, destroying the objects does not touch the tables.
        SetPersistentManager(nullptr);
        manager.reset();
        for (int64_t i = 1; i <= kObjects; ++i)
            Object::Destroy(Object::IDToPointer(static_cast<int32_t>(2 * i)));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
}

BENCHMARK(BM_LoadFileAndIntegrate)->Unit(benchmark::kMillisecond);
