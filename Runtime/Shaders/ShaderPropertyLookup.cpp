#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

namespace
{
const float kZeros[16] = {};

const BuiltinShaderParamValues* CurrentBuiltins(const BuiltinShaderParamValues* given)
{
    if (given != nullptr)
        return given;
    GfxDevice* device = GetGfxDevicePointer();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}

int32_t ArrayCountOf(uint32_t descriptor)
{
    const int32_t count =
        int32_t((descriptor >> ShaderPropertySheet::kArraySizeShift) & ShaderPropertySheet::kArraySizeMask);
    return count == 0 ? 1 : count;
}

ValueLookupResult LookupValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                              FastPropertyName name, ShaderPropertySheet::PropertyType kind, PropertyLocation& location,
                              const BuiltinShaderParamValues* builtins)
{
    const void* defaultValue = kind == ShaderPropertySheet::kMatrixType
                                   ? static_cast<const void*>(&Matrix4x4f::identity)
                                   : static_cast<const void*>(kZeros);
    if (name.index == -1)
    {
        location = {-1, kPropertySourceNoName};
        return {defaultValue, 1};
    }
    const uint32_t tag = uint32_t(name.index) & kFastPropertyNameTagMask;
    if (tag != 0)
    {
        // Built-in names are never searched in the sheets.
        const int32_t number = int32_t(uint32_t(name.index) & kFastPropertyNameIndexMask);
        builtins = CurrentBuiltins(builtins);
        if (builtins != nullptr)
        {
            const int32_t elementBytes = kind == ShaderPropertySheet::kMatrixType   ? 64
                                         : kind == ShaderPropertySheet::kVectorType ? 16
                                                                                    : 4;
            if (tag == kBuiltinVectorNameTag && number < kBuiltinVectorParamCount && elementBytes <= 16)
            {
                location = {number, kPropertySourceBuiltin};
                return {&builtins->vectors[number], 16 / elementBytes};
            }
            if (tag == kBuiltinMatrixNameTag && number < kBuiltinMatrixParamCount)
            {
                location = {number, kPropertySourceBuiltin};
                return {&builtins->matrices[number], 64 / elementBytes};
            }
        }
        location = {-1, kPropertySourceDefault};
        return {defaultValue, 1};
    }
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int s = 0; s < 2; ++s)
    {
        const ShaderPropertySheet* sheet = sheets[s];
        if (sheet == nullptr || sheet->GetRangeBegin(kind) == sheet->GetRangeEnd(kind))
            continue;
        const int32_t index = sheet->FindProperty(name, kind);
        if (index < 0)
            continue;
        const uint32_t descriptor = sheet->GetDescriptor(index);
        location = {index, s == 0 ? kPropertySourceMaterial : kPropertySourceGlobal};
        return {sheet->GetValueBuffer() + (descriptor & ShaderPropertySheet::kOffsetMask), ArrayCountOf(descriptor)};
    }
    location = {-1, kPropertySourceDefault};
    return {defaultValue, 1};
}
} // namespace

ValueLookupResult LookupFloatValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                   FastPropertyName name, PropertyLocation& location,
                                   const BuiltinShaderParamValues* builtins)
{
    return LookupValue(material, global, name, ShaderPropertySheet::kFloatType, location, builtins);
}

ValueLookupResult LookupVectorValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                    FastPropertyName name, PropertyLocation& location,
                                    const BuiltinShaderParamValues* builtins)
{
    return LookupValue(material, global, name, ShaderPropertySheet::kVectorType, location, builtins);
}

ValueLookupResult LookupMatrixValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                    FastPropertyName name, PropertyLocation& location,
                                    const BuiltinShaderParamValues* builtins)
{
    return LookupValue(material, global, name, ShaderPropertySheet::kMatrixType, location, builtins);
}

ShaderPropertySheet::TextureRecord DefaultTextureRecord(int32_t dimension)
{
    ShaderPropertySheet::TextureRecord record{};
    record.textureID = int32_t(GpuProgramParameters::GetDefaultTexture(dimension));
    record.dimension = dimension;
    record.requiredDimension = dimension;
    record.samplingValue = 0;
    record.defaultName = -1;
    record.auxIndex[0] = record.auxIndex[1] = record.auxIndex[2] = -1;
    return record;
}

bool GetBuiltinTextureSlot(int32_t taggedName, int32_t requiredDimension, ShaderPropertySheet::TextureRecord& out,
                           const BuiltinShaderParamValues* builtins)
{
    if (taggedName == -1 || (uint32_t(taggedName) & kFastPropertyNameTagMask) != kBuiltinTextureNameTag)
        return false;
    builtins = CurrentBuiltins(builtins);
    const int32_t number = int32_t(uint32_t(taggedName) & kFastPropertyNameIndexMask);
    if (builtins == nullptr || number >= kBuiltinTextureParamCount)
        return false;
    const BuiltinTextureParam& slot = builtins->textures[number];
    if (slot.textureID == 0 || (requiredDimension != kTexDimParamAny && requiredDimension != slot.dimension))
        return false;
    out = DefaultTextureRecord(slot.dimension);
    out.textureID = int32_t(slot.textureID);
    out.samplingValue = int32_t(slot.samplerID);
    return true;
}

ShaderPropertySheet::TextureRecord LookupTextureValue(const ShaderPropertySheet* material,
                                                      const ShaderPropertySheet* global, FastPropertyName name,
                                                      int32_t requiredDimension, PropertyLocation& location,
                                                      const BuiltinShaderParamValues* builtins)
{
    ShaderPropertySheet::TextureRecord result;
    if (GetBuiltinTextureSlot(name.index, requiredDimension, result, builtins))
    {
        location = {int32_t(uint32_t(name.index) & kFastPropertyNameIndexMask), kPropertySourceBuiltin};
        return result;
    }
    // No short cut for name -1: the sheets hold no entry for it and the default is taken below.
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int s = 0; s < 2; ++s)
    {
        const ShaderPropertySheet* sheet = sheets[s];
        if (sheet == nullptr)
            continue;
        const int32_t index = sheet->FindProperty(name, ShaderPropertySheet::kTextureType);
        if (index < 0)
            continue;
        const ShaderPropertySheet::TextureRecord& record = sheet->GetTextureRecord(index);
        if (record.textureID != 0 && (requiredDimension == kTexDimParamAny || record.dimension == requiredDimension))
        {
            location = {index, s == 0 ? kPropertySourceMaterial : kPropertySourceGlobal};
            return record;
        }
        if (GetBuiltinTextureSlot(record.defaultName, requiredDimension, result, builtins))
        {
            location = {int32_t(uint32_t(record.defaultName) & kFastPropertyNameIndexMask), kPropertySourceBuiltin};
            return result;
        }
    }
    location = {-1, kPropertySourceDefault};
    return DefaultTextureRecord(requiredDimension);
}

uint32_t LookupBufferValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                           FastPropertyName name, PropertyLocation& location)
{
    if (name.index == -1)
    {
        location = {-1, kPropertySourceNoName};
        return 0;
    }
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int s = 0; s < 2; ++s)
    {
        const ShaderPropertySheet* sheet = sheets[s];
        if (sheet == nullptr)
            continue;
        const int32_t index = sheet->FindProperty(name, ShaderPropertySheet::kBufferType);
        if (index >= 0 && sheet->GetBuffer(index) != 0)
        {
            location = {index, s == 0 ? kPropertySourceMaterial : kPropertySourceGlobal};
            return sheet->GetBuffer(index);
        }
    }
    location = {-1, kPropertySourceDefault};
    return 0;
}

void MakeTextureBinding(const ShaderPropertySheet::TextureRecord& record, int32_t unit, int32_t sampler,
                        GfxTextureBinding& out)
{
    out.unit = unit;
    out.sampler = sampler;
    out.texture =
        record.textureID != 0 ? TextureID(record.textureID) : GpuProgramParameters::GetDefaultTexture(record.dimension);
}

float LookupRenderStateFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                             FastPropertyName name)
{
    PropertyLocation location;
    return *static_cast<const float*>(LookupFloatValue(material, global, name, location).value);
}
