#pragma once
// Where a shader value comes from when a program or a pass's render state reads it: a built-in
// engine value for a tagged built-in name, else the material's sheet, else the global sheet, else
// a fixed default. Every reader (program value buffers, render-state resolution, state keys) goes
// through these functions, so the order is decided in one place.
//
//     PropertyLocation where;
//     ValueLookupResult v = LookupFloatValue(&materialSheet, &globalSheet, name, where);
//     float value = *static_cast<const float*>(v.value);      // 0.0 when nothing holds it
//     if (where.source == kPropertySourceGlobal) ...           // remember the value is shared
//
// Lookups only read; the caller keeps writers away meanwhile (main thread, or recorded copies).

#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct GfxTextureBinding;

enum PropertySource : int32_t
{
    kPropertySourceMaterial = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceNoName = 3,
    kPropertySourceDefault = 4,
};

// index: the absolute position in the sheet (FindProperty's answer) or the built-in number; -1 for
// the no-name and default sources.
struct PropertyLocation
{
    int32_t index = -1;
    int32_t source = kPropertySourceDefault;
    uint64_t Code() const { return uint64_t(uint32_t(source)) << 32 | uint32_t(index); }
};

struct ValueLookupResult
{
    const void* value; // first element
    int32_t arraySize; // elements available from `value` (1 for defaults and plain values)
};

// builtins: the device's built-in values; null reads the current device's (none without a device).
ValueLookupResult LookupFloatValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                   FastPropertyName name, PropertyLocation& location,
                                   const BuiltinShaderParamValues* builtins = nullptr);
ValueLookupResult LookupVectorValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                    FastPropertyName name, PropertyLocation& location,
                                    const BuiltinShaderParamValues* builtins = nullptr);
ValueLookupResult LookupMatrixValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                    FastPropertyName name, PropertyLocation& location,
                                    const BuiltinShaderParamValues* builtins = nullptr);
// requiredDimension 1 accepts a texture of any dimension.
ShaderPropertySheet::TextureRecord LookupTextureValue(const ShaderPropertySheet* material,
                                                      const ShaderPropertySheet* global, FastPropertyName name,
                                                      int32_t requiredDimension, PropertyLocation& location,
                                                      const BuiltinShaderParamValues* builtins = nullptr);
// A handle of 0 counts as unset.
uint32_t LookupBufferValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                           FastPropertyName name, PropertyLocation& location);

// The built-in texture slot of a tagged texture name as a texture record; false when the slot
// holds no texture or a texture of another dimension than required (1 takes any).
bool GetBuiltinTextureSlot(int32_t taggedName, int32_t requiredDimension, ShaderPropertySheet::TextureRecord& out,
                           const BuiltinShaderParamValues* builtins = nullptr);
// The record of a dimension's default texture.
ShaderPropertySheet::TextureRecord DefaultTextureRecord(int32_t dimension);
// {unit, sampler, texture}; a record without a texture binds its dimension's default texture.
void MakeTextureBinding(const ShaderPropertySheet::TextureRecord& record, int32_t unit, int32_t sampler,
                        GfxTextureBinding& out);
// The float a render-state value names (first element of an array; 0.0 when nothing holds it).
float LookupRenderStateFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                             FastPropertyName name);
