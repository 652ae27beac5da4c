// Fuzzes JsonReadTransfer: any bytes, parsed in place and as a plain copy, read into a record with
// a field of every JSON form. Whatever was read is written again, and that text must parse and
// read back to the same text (a value the writer cannot give back exactly is a finding).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtrJsonTraits.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

namespace
{
struct FuzzInner
{
    DECLARE_SERIALIZE(FuzzInner)
    int8_t s8 = 0;
    uint8_t flag = 0;
    uint16_t u16 = 0;
    int64_t hex = 0;
    std::vector<EngineString> names;
    std::vector<PPtr<Object>> references;
};

template<class TransferFunction>
void FuzzInner::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TRANSFER(s8);
    transfer.Transfer(flag, "flag", kTreatIntegerValueAsBoolean);
    TRANSFER(u16);
    transfer.Transfer(hex, "hex", kHex64Flag);
    TRANSFER(names);
    TRANSFER(references);
}

struct FuzzRecord
{
    DECLARE_SERIALIZE(FuzzRecord)
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    char c = 0;
    EngineString text;
    std::string standardText;
    dynamic_array<int32_t> ints;
    dynamic_array<float> floats;
    dynamic_array<uint8_t> bytes;
    dynamic_array<Vector3f> vectors;
    dynamic_array<BitField> masks;
    std::vector<std::vector<double>> nested;
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    Rectf rect = Rectf(0, 0, 0, 0);
    Matrix4x4f matrix = Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    AABB bounds;
    ColorRGBA32 colour = ColorRGBA32(0, 0, 0, 0);
    BitField mask = BitField(0);
    AnimationCurve curve;
    Gradient gradient;
    PPtr<Object> reference;
    FuzzInner inner;
    std::vector<FuzzInner> inners;
};

template<class TransferFunction>
void FuzzRecord::Transfer(TransferFunction& transfer)
{
    TRANSFER(i32);
    TRANSFER(u32);
    TRANSFER(i64);
    TRANSFER(u64);
    TRANSFER(f);
    TRANSFER(d);
    TRANSFER(b);
    TRANSFER(c);
    TRANSFER(text);
    TRANSFER(standardText);
    TRANSFER(ints);
    TRANSFER(floats);
    transfer.Transfer(bytes, "bytes", kTreatIntegerValueAsBoolean);
    TRANSFER(vectors);
    TRANSFER(masks);
    TRANSFER(nested);
    TRANSFER(rotation);
    TRANSFER(rect);
    TRANSFER(matrix);
    TRANSFER(bounds);
    TRANSFER(colour);
    TRANSFER(mask);
    TRANSFER(curve);
    TRANSFER(gradient);
    TRANSFER(reference);
    TRANSFER(inner);
    TRANSFER(inners);
}

std::string Write(FuzzRecord& record, bool pretty)
{
    JsonWriteTransfer transfer(0);
    JsonSerializeTraits<FuzzRecord>::Transfer(record, transfer);
    std::string text;
    transfer.OutputToString(text, pretty);
    return text;
}

void CheckRoundTrip(FuzzRecord& record, bool pretty)
{
    std::string first = Write(record, pretty);
    EngineString error;
    JsonReadTransfer* transfer = CreateJsonReadTransfer(first.data(), error, 0);
    if (!transfer)
        std::abort(); // the writer produced text that does not parse
    FuzzRecord again;
    JsonSerializeTraits<FuzzRecord>::Transfer(again, *transfer);
    DestroyJsonReadTransfer(transfer);
    if (Write(again, pretty) != Write(record, pretty))
        std::abort(); // a value did not survive its own text
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t options = size > 0 && (data[0] & 1) ? 2u : 0u;

    std::vector<char> text(data, data + size);
    text.push_back('\0');
    EngineString error;
    if (JsonReadTransfer* transfer = CreateJsonReadTransfer(text.data(), error, options))
    {
        FuzzRecord record;
        JsonSerializeTraits<FuzzRecord>::Transfer(record, *transfer);
        DestroyJsonReadTransfer(transfer);
        CheckRoundTrip(record, (size & 1) != 0);
    }

    JsonReadTransfer copy(reinterpret_cast<const char*>(data), size, options, kMemDefault);
    FuzzRecord record;
    JsonSerializeTraits<FuzzRecord>::Transfer(record, copy);
    return 0;
}
