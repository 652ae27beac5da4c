// libFuzzer target: serialized files. Opens arbitrary bytes as a serialized file and reads every
// object it lists: the settings managers and the asset-bundle record as themselves, every other
// class into a named object. Whatever the input, the reader must refuse it or read it
// without touching memory outside the input, allocating beyond a small multiple of its size or
// taking time beyond a multiple of its size.
//
// Input: one option byte (bit 0: built-in resource file), then the file.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Tools/Fuzz/FuzzClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzedReaders();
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
            // The settings and loading records read as themselves; anything else as a named object,
            // which reads a string: counts and ranges come from the input.
            Object* object = ProduceFuzzedObject(classID);
            ReadSerializedObject(*file, entry.pathID, 1, false, nullptr, nullptr, *object);
            FinishFuzzedRead(*object);
            Object::Destroy(object);
        }
        dynamic_array<int64_t> ids(kMemTempAlloc);
        file->GetAllLocalIDs(ids);
    }
    file->Release();
    return 0;
}
