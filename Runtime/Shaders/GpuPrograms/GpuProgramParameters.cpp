#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Writes into output bytes reserved up front (the layout's value buffer size bounds what the
// writers produce); Finish trims the array to what was written.
struct GpuValueWriter
{
    GpuValueWriter(dynamic_array<uint8_t>& output, size_t bound) : output(output), start(output.size())
    {
        output.resize_uninitialized(start + bound);
        cursor = output.data() + start;
    }
    template<typename T>
    void Put(const T& value)
    {
        std::memcpy(cursor, &value, sizeof(T));
        cursor += sizeof(T);
    }
    void PutBytes(const void* bytes, size_t size)
    {
        if (size != 0)
            std::memcpy(cursor, bytes, size);
        cursor += size;
    }
    template<size_t Size>
    void PutFixed(const void* bytes)
    {
        std::memcpy(cursor, bytes, Size);
        cursor += Size;
    }
    void PutZeros(size_t size)
    {
        std::memset(cursor, 0, size);
        cursor += size;
    }
    // Position of the cursor within the output array.
    int32_t Position() const { return int32_t(cursor - output.data()); }
    void Finish() { output.resize_uninitialized(size_t(cursor - output.data())); }

    dynamic_array<uint8_t>& output;
    size_t start;
    uint8_t* cursor;
};

namespace
{
// The six per-draw matrices, in the order of the built-in matrix table.
const char* const kBuiltinMatrixNames[kBuiltinPerDrawMatrixCount] = {
    "glstate_matrix_mvp",    "glstate_matrix_modelview0",           "quellin_ObjectToWorld",
    "quellin_WorldToObject", "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
};

GpuProgramParameters::DefaultTextureFunction* s_DefaultTexture = nullptr;

bool IsBuiltinName(int32_t name)
{
    return name != -1 && (uint32_t(name) & kFastPropertyNameTagMask) != 0;
}

void RecordUsedName(dynamic_array<int32_t>* usedNames, FastPropertyName name)
{
    if (usedNames != nullptr && !IsBuiltinName(name.index))
        AddUsedPropertyName(*usedNames, name.index);
}

ShaderPropertySheet::PropertyType KindOf(const GpuProgramParameters::ValueParameter& p)
{
    if (p.IsMatrix())
        return ShaderPropertySheet::kMatrixType;
    return p.columns == 1 ? ShaderPropertySheet::kFloatType : ShaderPropertySheet::kVectorType;
}

uint32_t ElementSize(ShaderPropertySheet::PropertyType kind)
{
    return kind == ShaderPropertySheet::kMatrixType ? 64u : kind == ShaderPropertySheet::kVectorType ? 16u : 4u;
}

int32_t ArrayCountOf(uint32_t descriptor)
{
    const int32_t count =
        int32_t((descriptor >> ShaderPropertySheet::kArraySizeShift) & ShaderPropertySheet::kArraySizeMask);
    return count == 0 ? 1 : count;
}

struct ValueLookup
{
    const void* data;
    int32_t available;
    int32_t source;
    int32_t index; // within the sheet's group, the built-in number, or -1
};

const float kZeros[16] = {};

ValueLookup LookupValue(FastPropertyName name, ShaderPropertySheet::PropertyType kind, const ShaderPropertySheet* first,
                        const ShaderPropertySheet* second, const BuiltinShaderParamValues* builtins)
{
    PropertyLocation where;
    ValueLookupResult found = {kZeros, 1};
    if (builtins == nullptr && name.index != -1 && (uint32_t(name.index) & kFastPropertyNameTagMask) != 0)
    {
        // Without a device the built-in values are unknown: the default stands in.
        const void* defaultValue = kind == ShaderPropertySheet::kMatrixType
                                       ? static_cast<const void*>(&Matrix4x4f::identity)
                                       : static_cast<const void*>(kZeros);
        return {defaultValue, 1, kValueDefault, -1};
    }
    if (kind == ShaderPropertySheet::kMatrixType)
        found = LookupMatrixValue(first, second, name, where, builtins);
    else if (kind == ShaderPropertySheet::kVectorType)
        found = LookupVectorValue(first, second, name, where, builtins);
    else
        found = LookupFloatValue(first, second, name, where, builtins);
    int32_t index = where.index;
    if (where.source == kPropertySourceMaterial || where.source == kPropertySourceGlobal)
        index -= (where.source == kPropertySourceMaterial ? first : second)->GetRangeBegin(kind);
    return {found.value, found.arraySize, where.source, index};
}

void AddPatch(dynamic_array<DisplayListPatch>& list, int32_t& total, const DisplayListPatch& patch)
{
    list.push_back(patch);
    total += patch.count;
}
} // namespace

// ---- Used names ---------------------------------------------------------------------------

void AddUsedPropertyName(dynamic_array<int32_t>& list, int32_t name)
{
    int32_t* at = std::lower_bound(list.begin(), list.end(), name);
    if (at == list.end() || *at != name)
        list.insert(at, name);
}

// ---- Layout -------------------------------------------------------------------------------

GpuProgramParameters::GpuProgramParameters()
    : m_FloatCount(0)
    , m_VectorCount(0)
    , m_MatrixCount(0)
    , m_ValueBufferSize(0)
    , m_ValueParams(kMemGfxDevice)
    , m_TextureParams(kMemGfxDevice)
    , m_RandomWriteParams(kMemGfxDevice)
    , m_BufferParams(kMemGfxDevice)
    , m_ConstantBuffers(kMemGfxDevice)
{
    for (BuiltinMatrixParam& entry : m_BuiltinMatrices.mat)
        entry = BuiltinMatrixParam{-1, 0, 0, 0, false};
}

GpuProgramParameters::~GpuProgramParameters() = default;

void GpuProgramParameters::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t dataType,
                                          int32_t columns, int32_t constantBuffer, dynamic_array<int32_t>* usedNames)
{
    FastPropertyName property(name);
    ValueParameter record{property, index, arraySize, dataType, 1, uint8_t(columns), 0};
    if (constantBuffer < 0)
        m_ValueParams.push_back(record);
    else
        m_ConstantBuffers[size_t(constantBuffer)].values.push_back(record);
    RecordUsedName(usedNames, property);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t dataType,
                                          int32_t rows, int32_t columns, int32_t constantBuffer,
                                          dynamic_array<int32_t>* usedNames)
{
    AddValueParam(name, index, arraySize, dataType, rows, columns, constantBuffer, kValueIsMatrix, usedNames);
}

void GpuProgramParameters::AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t dataType,
                                         int32_t rows, int32_t columns, int32_t constantBuffer, uint8_t flags,
                                         dynamic_array<int32_t>* usedNames)
{
    FastPropertyName property(name);
    for (int i = 0; i < kBuiltinPerDrawMatrixCount; ++i)
    {
        if (std::strcmp(name, kBuiltinMatrixNames[i]) != 0)
            continue;
        int32_t key = 0;
        if (constantBuffer >= 0)
        {
            const ConstantBuffer& buffer = m_ConstantBuffers[size_t(constantBuffer)];
            key = int32_t(uint32_t(buffer.name.index) | (uint32_t(buffer.size) << 16));
        }
        m_BuiltinMatrices.mat[i] =
            BuiltinMatrixParam{index, int16_t(rows), int16_t(columns), key, (flags & kValueMatrixAsVectors) != 0};
        return;
    }
    ValueParameter record{property, index, arraySize, dataType, uint8_t(rows), uint8_t(columns), flags};
    if (constantBuffer < 0)
        m_ValueParams.push_back(record);
    else
        m_ConstantBuffers[size_t(constantBuffer)].values.push_back(record);
    RecordUsedName(usedNames, property);
}

void GpuProgramParameters::AddTextureParam(const char* name, int32_t index, int32_t sampler, int32_t dimension,
                                           dynamic_array<int32_t>* usedNames)
{
    FastPropertyName property(name);
    m_TextureParams.push_back(TextureParameter{property, index, sampler, dimension});
    RecordUsedName(usedNames, property);
}

void GpuProgramParameters::AddRandomWriteParam(const char* name, int32_t index, int32_t value,
                                               dynamic_array<int32_t>* usedNames)
{
    FastPropertyName property(name);
    m_RandomWriteParams.push_back(RandomWriteParameter{property, index, value});
    RecordUsedName(usedNames, property);
}

void GpuProgramParameters::AddBufferParam(const char* name, int32_t index, dynamic_array<int32_t>* usedNames,
                                          int32_t extra0, int32_t extra1)
{
    FastPropertyName property(name);
    m_BufferParams.push_back(BufferParameter{property, index, extra0, extra1});
    RecordUsedName(usedNames, property);
}

GpuProgramParameters::ConstantBuffer& GpuProgramParameters::AddConstantBuffer(const char* name, int32_t size,
                                                                              int32_t bindIndex, int32_t kind)
{
    ConstantBuffer buffer;
    buffer.name.Init(name);
    buffer.values.set_memory_label(kMemGfxDevice);
    buffer.size = size;
    buffer.bindIndex = bindIndex;
    buffer.kind = kind;
    m_ConstantBuffers.push_back(std::move(buffer));
    return m_ConstantBuffers.back();
}

void GpuProgramParameters::SortValueParams(ValueParameterArray& list, int32_t& floats, int32_t& vectors,
                                           int32_t& matrices)
{
    if (list.size() > 1)
        std::sort(list.begin(), list.end(), [](const ValueParameter& a, const ValueParameter& b) {
            if (a.rows != b.rows)
                return a.rows < b.rows;
            if (a.columns != b.columns)
                return a.columns < b.columns;
            return (a.flags & kValueIsMatrix) < (b.flags & kValueIsMatrix);
        });
    size_t i = 0;
    while (i < list.size() && list[i].columns == 1 && !list[i].IsMatrix())
        ++i;
    floats = int32_t(i);
    while (i < list.size() && !list[i].IsMatrix())
        ++i;
    vectors = int32_t(i) - floats;
    matrices = int32_t(list.size()) - floats - vectors;
}

int32_t GpuProgramParameters::ComputeValueBlockSize(const ValueParameterArray& list, int32_t floats, int32_t vectors,
                                                    int32_t matrices)
{
    int32_t size = 4;
    for (int32_t i = 0; i < floats + vectors + matrices && size_t(i) < list.size(); ++i)
    {
        const int32_t element = i < floats ? 4 : i < floats + vectors ? 16 : 64;
        size += element * std::max(list[size_t(i)].arraySize, 1) + 4;
    }
    return size;
}

void GpuProgramParameters::FinishLayout()
{
    SortValueParams(m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount);
    int32_t size = ComputeValueBlockSize(m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount);
    for (ConstantBuffer& buffer : m_ConstantBuffers)
    {
        SortValueParams(buffer.values, buffer.floatCount, buffer.vectorCount, buffer.matrixCount);
        size += ComputeValueBlockSize(buffer.values, buffer.floatCount, buffer.vectorCount, buffer.matrixCount);
    }
    m_ValueBufferSize = size + 12 * int32_t(m_TextureParams.size()) + 20 * int32_t(m_BufferParams.size()) + 8;
}

size_t GpuProgramParameters::WriteBound() const
{
    if (m_ValueBufferSize != 0)
        return size_t(m_ValueBufferSize);
    // A layout not finished yet: the same sum, parameter by parameter.
    const auto blockSize = [](const ValueParameterArray& list) {
        size_t size = 4;
        for (const ValueParameter& param : list)
            size += size_t(param.IsMatrix()     ? 64
                           : param.columns == 1 ? 4
                                                : 16) *
                        size_t(std::max(param.arraySize, 1)) +
                    4;
        return size;
    };
    size_t size = blockSize(m_ValueParams);
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
        size += blockSize(buffer.values);
    return size + 12 * m_TextureParams.size() + 20 * m_BufferParams.size() + 8;
}

void GpuProgramParameters::SetDefaultTextureFunction(DefaultTextureFunction* function)
{
    s_DefaultTexture = function;
}

TextureID GpuProgramParameters::GetDefaultTexture(int32_t dimension)
{
    return s_DefaultTexture != nullptr ? s_DefaultTexture(dimension) : TextureID(0);
}

// ---- Writing every value ------------------------------------------------------------------

void GpuProgramParameters::WriteValueBlock(const ValueParameterArray& list, const ShaderPropertySheet* first,
                                           const ShaderPropertySheet* second, const BuiltinShaderParamValues* builtins,
                                           GpuValueWriter& output, int32_t streamOffset,
                                           GpuProgramPatchContext* patches) const
{
    for (size_t p = 0; p < list.size(); ++p)
    {
        const ValueParameter& param = list[p];
        const ShaderPropertySheet::PropertyType kind = KindOf(param);
        const uint32_t elementSize = ElementSize(kind);
        const int32_t count = std::max(param.arraySize, 1);
        const ValueLookup value = LookupValue(param.name, kind, first, second, builtins);
        output.Put((uint32_t(count) << 16) | (uint32_t(p) & 0xFFFF));
        const int32_t valueOffset = output.Position();
        const int32_t copied = std::min(count, value.available);
        if (count == 1 && copied == 1)
        {
            // The common single value: a copy of known size.
            if (elementSize == 16)
                output.PutFixed<16>(value.data);
            else if (elementSize == 64)
                output.PutFixed<64>(value.data);
            else
                output.PutFixed<4>(value.data);
        }
        else
        {
            output.PutBytes(value.data, size_t(copied) * elementSize);
            output.PutZeros(size_t(count - copied) * elementSize);
        }
        if (patches != nullptr && (value.source == kValueFromSecondSheet || value.source == kValueFromBuiltins ||
                                   value.source == kValueDefault))
        {
            const DisplayListPatch patch{value.index, param.name.index, streamOffset + valueOffset, 0, count, 0};
            if (kind == ShaderPropertySheet::kFloatType)
                AddPatch(patches->floats, patches->floatTotal, patch);
            else if (kind == ShaderPropertySheet::kVectorType)
                AddPatch(patches->vectors, patches->vectorTotal, patch);
            else
                AddPatch(patches->matrices, patches->matrixTotal, patch);
        }
    }
    output.Put(uint32_t(kValueBlockEnd));
}

void GpuProgramParameters::WriteAllValues(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                          dynamic_array<uint8_t>& bytes, int32_t streamOffset,
                                          GpuProgramPatchContext* patches, bool* outFallback) const
{
    GpuValueWriter output(bytes, WriteBound());
    GfxDevice* device = GetGfxDevicePointer();
    const BuiltinShaderParamValues* builtins = device != nullptr ? &device->GetBuiltinParamValues() : nullptr;

    WriteValueBlock(m_ValueParams, first, second, builtins, output, streamOffset, patches);
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
    {
        if (buffer.kind != kConstantBufferOrdinary)
            output.Put(uint32_t(kValueBlockEnd));
        else
            WriteValueBlock(buffer.values, first, second, builtins, output, streamOffset, patches);
    }

    // Textures.
    uint8_t* const countAt = output.cursor;
    output.Put(uint32_t(0));
    uint32_t written = 0;
    for (const TextureParameter& param : m_TextureParams)
    {
        PropertyLocation where;
        const ShaderPropertySheet::TextureRecord record =
            LookupTextureValue(first, second, param.name, param.dimension, where, builtins);
        const int32_t source = where.source;
        int32_t sourceIndex = -1;
        int32_t patchName = param.name.index;
        if (source == kValueFromFirstSheet || source == kValueFromSecondSheet)
        {
            const ShaderPropertySheet* sheet = source == kValueFromFirstSheet ? first : second;
            sourceIndex = int32_t(sheet->GetDescriptor(where.index) & ShaderPropertySheet::kOffsetMask);
        }
        else if (source == kValueFromBuiltins)
        {
            sourceIndex = where.index;
            patchName = int32_t(uint32_t(where.index) | kBuiltinTextureNameTag);
        }
        TextureID texture = TextureID(record.textureID);
        if (texture == 0)
            texture = GetDefaultTexture(record.dimension);
        const int32_t bindingAt = output.Position();
        const GfxTextureBinding binding{param.index, param.sampler, texture};
        output.Put(binding);
        ++written;
        if (patches != nullptr)
        {
            if (source == kValueFromSecondSheet || source == kValueFromBuiltins)
            {
                patches->textures.push_back(
                    DisplayListPatch{sourceIndex, patchName, streamOffset + bindingAt, param.index, 1, param.sampler});
                patches->texturePatchCount += 1;
            }
        }
        if (source == kValueDefault && outFallback != nullptr)
            *outFallback = true;
    }
    if (written != 0)
        std::memcpy(countAt, &written, 4);

    // Buffers.
    for (size_t j = 0; j < m_BufferParams.size(); ++j)
    {
        const BufferParameter& param = m_BufferParams[j];
        PropertyLocation where;
        const uint32_t handle = LookupBufferValue(first, second, param.name, where);
        const int32_t source = where.source == kPropertySourceNoName ? int32_t(kValueDefault) : where.source;
        int32_t sourceIndex = -1;
        if (source == kValueFromFirstSheet || source == kValueFromSecondSheet)
            sourceIndex = int32_t((source == kValueFromFirstSheet ? first : second)->GetDescriptor(where.index) &
                                  ShaderPropertySheet::kOffsetMask);
        output.Put(uint32_t(j));
        const int32_t valueAt = output.Position();
        output.Put(handle);
        if (patches != nullptr && (source == kValueFromSecondSheet || source == kValueDefault))
        {
            patches->buffers.push_back(DisplayListPatch{source == kValueDefault ? -1 : sourceIndex, param.name.index,
                                                        streamOffset + valueAt, 0, 1, 0});
            patches->bufferPatchCount += 1;
        }
    }
    output.Put(uint32_t(kBufferBlockEnd));
    output.Finish();
}

// ---- Writing one sheet --------------------------------------------------------------------

void GpuProgramParameters::WriteSheetValueBlock(const ValueParameterArray& list, const ShaderPropertySheet& sheet,
                                                GpuValueWriter& output)
{
    for (size_t p = 0; p < list.size(); ++p)
    {
        const ValueParameter& param = list[p];
        const ShaderPropertySheet::PropertyType kind = KindOf(param);
        const int32_t index = sheet.FindProperty(param.name, kind);
        if (index < 0)
            continue;
        const uint32_t descriptor = sheet.GetDescriptor(index);
        const int32_t n = std::min(ArrayCountOf(descriptor), std::max(param.arraySize, 1));
        output.Put((uint32_t(n) << 16) | (uint32_t(p) & 0xFFFF));
        output.PutBytes(sheet.GetValueBuffer() + (descriptor & ShaderPropertySheet::kOffsetMask),
                        size_t(n) * ElementSize(kind));
    }
    output.Put(uint32_t(kValueBlockEnd));
}

void GpuProgramParameters::WriteSheetValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& bytes) const
{
    GpuValueWriter output(bytes, WriteBound());
    WriteSheetValueBlock(m_ValueParams, sheet, output);
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
    {
        if (buffer.kind == kConstantBufferDeviceFilled)
            output.Put(uint32_t(kValueBlockEnd));
        else
            WriteSheetValueBlock(buffer.values, sheet, output);
    }
    uint8_t* const countAt = output.cursor;
    output.Put(uint32_t(0));
    uint32_t written = 0;
    for (const TextureParameter& param : m_TextureParams)
    {
        const int32_t index = sheet.FindProperty(param.name, ShaderPropertySheet::kTextureType);
        if (index < 0)
            continue;
        const ShaderPropertySheet::TextureRecord& record = sheet.GetTextureRecord(index);
        if (record.textureID == 0 || (param.dimension != kTexDimParamAny && param.dimension != record.dimension))
            continue;
        output.Put(GfxTextureBinding{param.index, param.sampler, TextureID(record.textureID)});
        ++written;
    }
    if (written != 0)
        std::memcpy(countAt, &written, 4);
    for (size_t j = 0; j < m_BufferParams.size(); ++j)
    {
        const int32_t index = sheet.FindProperty(m_BufferParams[j].name, ShaderPropertySheet::kBufferType);
        if (index < 0)
            continue;
        output.Put(uint32_t(j));
        output.Put(sheet.GetBuffer(index));
    }
    output.Put(uint32_t(kBufferBlockEnd));
    output.Finish();
}

const uint8_t* ApplyTextureBlock(const uint8_t* block, GfxDevice& device, int32_t stage)
{
    uint32_t count;
    std::memcpy(&count, block, 4);
    if (count != 0)
        device.SetTextures(stage, int32_t(count), reinterpret_cast<const GfxTextureBinding*>(block + 4));
    return block + 4 + size_t(count) * sizeof(GfxTextureBinding);
}
