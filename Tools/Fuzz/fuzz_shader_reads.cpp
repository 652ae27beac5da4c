// libFuzzer target: stored shaders and their program blobs. Arbitrary bytes are either read into a
// fresh Shader (either byte order) and built, or parsed as one program-blob entry; both must
// refuse the data or keep what they can, never touching memory outside the input.
//
// Input: one option byte (bit 0: a blob entry rather than a Shader, bit 1: swapped byte order),
// then the record.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) != 0)
    {
        std::unique_ptr<SerializedSubProgram> record(ParseBlobEntry(bytes.data(), bytes.data() + bytes.size()));
        return 0;
    }
    Shader* shader = NewObject<Shader>();
    if (ReadBytes(*shader, bytes, (data[0] & 2) != 0))
    {
        shader->AfterDataRead();
        shader->AwakeAfterLoad(0);
    }
    Object::Destroy(shader);
    return 0;
}
