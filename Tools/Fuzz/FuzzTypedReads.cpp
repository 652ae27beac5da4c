#include "Tools/Fuzz/FuzzTypedReads.h"

#include <cstdarg>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}

// The running tree of each class, made once: building it is not what is fuzzed.
const TypeTree& TreeFor(const RTTI* type, Object& object)
{
    static std::vector<std::pair<const RTTI*, TypeTree>> trees;
    for (const auto& entry : trees)
        if (entry.first == type)
            return entry.second;
    trees.emplace_back(type, TreeOf(object));
    return trees.back().second;
}
} // namespace

void StartTypedReads()
{
    if (IsEngineStarted())
        return;
    SetPrintfRedirect(&Quiet);
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    options.memoryManagerShutdown = false;
    StartEngine(options);
}

void FuzzTypedRead(const RTTI* type, const uint8_t* data, size_t size, void (*use)(Object& object))
{
    StartTypedReads();
    if (size < 1)
        return;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const bool swapped = (data[0] & 1) != 0;
    Object* object = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    if ((data[0] & 2) != 0)
        ReadThroughTree(*object, TreeFor(type, *object), bytes, swapped);
    else
        ReadBytes(*object, bytes, swapped);
    object->CheckConsistency();
    object->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    if (use != nullptr)
        use(*object);
    // What loaded must store again in a form that reads back.
    const std::vector<uint8_t> again = WriteBytes(*object);
    Object* copy = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    ReadBytes(*copy, again, false);
    copy->CheckConsistency();
    copy->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    if (use != nullptr)
        use(*copy);
    Object::Destroy(copy);
    Object::Destroy(object);
}

void FuzzTypedReadOfKind(const FuzzTypedKind* kinds, size_t count, const uint8_t* data, size_t size)
{
    StartTypedReads();
    if (size < 1 || count == 0)
        return;
    const FuzzTypedKind& kind = kinds[data[0] % count];
    FuzzTypedRead(kind.type, data + 1, size - 1, kind.use);
}
