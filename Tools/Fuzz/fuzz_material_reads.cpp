// libFuzzer target: stored materials and ScriptMapper records. Arbitrary bytes are read into a
// fresh Material (either byte order) and awoken, which parses its keyword text and builds its
// sheet against the default shader; or read into a ScriptMapper (with or without the preload
// filter) whose lookups then run. Both must refuse the data or keep what they can: out-of-range
// queues, duplicate or oversized property lists and garbage keyword texts never crash.
//
// Input: one option byte (bit 0: a ScriptMapper rather than a Material, bit 1: swapped byte order,
// bit 2: the preload filter of ScriptMapper reads), then the record.

#include <cstdint>
#include <vector>

#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{

template<bool kSwap>
bool ReadWithFlags(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, bytes.size(), flags, object.GetMemoryLabel());
    object.VirtualRedirectTransfer(transfer);
    return !transfer.GetCachedReader().IsOutOfBounds();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    if (size < 1)
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const bool swapped = (data[0] & 2) != 0;
    if ((data[0] & 1) != 0)
    {
        ScriptMapper* mapper = NewObject<ScriptMapper>();
        const uint32_t flags = (data[0] & 4) != 0 ? uint32_t(kTransferSkipUnpreloadedShaders) : 0u;
        if (swapped ? ReadWithFlags<true>(*mapper, bytes, flags) : ReadWithFlags<false>(*mapper, bytes, flags))
        {
            mapper->FindShader("Diffuse");
            mapper->FindShader("Standard");
        }
        Object::Destroy(mapper);
        return 0;
    }
    Material* material = NewObject<Material>();
    if (ReadBytes(*material, bytes, swapped))
    {
        material->AwakeAfterLoad(0);
        material->GetActualRenderQueue();
        material->GetTag("RenderType", false, "");
        material->ComputeContentCRC();
        WriteBytes(*material);
    }
    Object::Destroy(material);
    return 0;
}
