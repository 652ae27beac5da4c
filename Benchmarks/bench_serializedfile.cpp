// Opening a serialized file on disk and reading every object: a ~50 MB file of 200,000 small
// named objects (a 240-character name each), read through the file cacher (7168-byte blocks)
// into one object, against reading the whole file into memory with read(). Goal: at least
// 200 MB/s for the direct read.

#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// A concrete named object: its name is read from the data.
class BenchNamedObject : public NamedObject
{
    QUELLIN_OBJECT_CLASS(BenchNamedObject, NamedObject)
public:
    BenchNamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(BenchNamedObject, 360, "")

namespace
{
constexpr size_t kObjects = 200000;

struct Fixture
{
    std::string path;
    size_t size = 0;

    Fixture()
    {
        // The file is opened through the engine's file system and read by the read thread.
        EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
        options.fileSystem = true;
        options.asyncReadManager = true;
        options.classRegistrations = {&RegisterClass_EditorExtension, &RegisterClass_NamedObject,
                                      &RegisterClass_BenchNamedObject};
        StartBenchEngine(options);
        Object* named = Object::Produce(TypeOf<BenchNamedObject>(), 0, kMemBaseObject, kCreateObjectDefault);
        named->SetName(std::string(240, 'n').c_str());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToMemory(*named, bytes, kReadWriteFromSerializedFile);
        Object::Destroy(named);
        SerializedFileWriter writer;
        for (size_t i = 0; i < kObjects; ++i)
            writer.AddRawObject(0, TypeOf<BenchNamedObject>()->persistentTypeID, bytes.data(), bytes.size());
        char name[] = "/tmp/bench_serializedfileXXXXXX";
        const int fd = mkstemp(name);
        close(fd);
        path = name;
        writer.WriteToFile(path.c_str());
        FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        size = static_cast<size_t>(std::ftell(file));
        std::fclose(file);
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_OpenAndReadAllObjects(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    Object* target = Object::Produce(TypeOf<BenchNamedObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    for (auto _ : state)
    {
        SerializedFile* file = SerializedFile::Create();
        ResourceImage* images[3] = {};
        if (file->Open(fixture.path.c_str(), images, 7168, 0, 0, -1) != 0)
        {
            state.SkipWithError("open failed");
            file->Release();
            break;
        }
        for (const ObjectEntry& entry : file->GetObjects())
            ReadSerializedObject(*file, entry.pathID, 1, true, nullptr, nullptr, *target);
        file->Release();
    }
    Object::Destroy(target);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.size));
}

void BM_ReadFileIntoMemory(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(fixture.size);
    for (auto _ : state)
    {
        const int fd = open(fixture.path.c_str(), O_RDONLY);
        size_t done = 0;
        while (done < fixture.size)
        {
            const ssize_t n = read(fd, buffer.data() + done, fixture.size - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.size));
}
}

BENCHMARK(BM_OpenAndReadAllObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond);
