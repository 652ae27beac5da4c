// libFuzzer target: serialized files. Opens arbitrary bytes as a serialized file and reads every
// object it lists into a test object. Whatever the input, the reader must refuse it or read it
// without touching memory outside the input or allocating beyond its size.
//
// Input: one option byte (bit 0: built-in resource file), then the file.

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"

// A concrete named object: its name is read from the data.
class FuzzNamedObject : public NamedObject
{
    QUELLIN_OBJECT_CLASS(FuzzNamedObject, NamedObject)
public:
    FuzzNamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(FuzzNamedObject, 360, "")

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        // Start the manager as the player does: the reader's labels then reach the default
        // allocators (system-heap blocks the sanitizer sees one by one), not the fallback pools.
        SetPrintfRedirect(&Quiet);
        EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
        options.memoryManager = true;
        options.persistentManager = true;   // with the built-in conversions of stored fields
        options.classRegistrations = {&RegisterClass_EditorExtension, &RegisterClass_NamedObject,
                                      &RegisterClass_FuzzNamedObject};
        return StartEngine(options);
    }();
    (void)started;
    if (size < 1)
        return 0;
    const uint32_t options = (data[0] & 1) ? kBuiltinResourceFile : 0;
    // The file on an 8-byte boundary, as a stream would hold it.
    std::vector<uint64_t> aligned((size - 1 + 7) / 8 + 1);
    std::memcpy(aligned.data(), data + 1, size - 1);
    MemoryCacheReader source(aligned.data(), size - 1);
    SerializedFile* file = SerializedFile::Create();
    if (file->Open(source, nullptr, options, 0, -1) == 0)
    {
        for (const ObjectEntry& entry : file->GetObjects())
        {
            int32_t classID, label;
            ScriptTypeReference script;
            file->GetObjectInfo(entry.pathID, classID, script, label);
            // A named object reads a string: counts and ranges come from the input.
            Object* object = Object::Produce(TypeOf<FuzzNamedObject>(), 0, kMemBaseObject, kCreateObjectDefault);
            ReadSerializedObject(*file, entry.pathID, 1, false, nullptr, nullptr, *object);
            Object::Destroy(object);
        }
        dynamic_array<int64_t> ids(kMemTempAlloc);
        file->GetAllLocalIDs(ids);
    }
    file->Release();
    return 0;
}
