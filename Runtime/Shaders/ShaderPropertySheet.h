#pragma once
// ShaderPropertySheet: the one container of shader property values (a material's properties,
// the global properties, a renderer's overrides, the values of one draw). Values are keyed by
// FastPropertyName and kept in typed ranges (floats, vectors, matrices, textures, buffers) over
// one contiguous value buffer, so a sheet hashes, copies and flattens as a few block copies.
//
//     ShaderPropertySheet sheet(kMemShader);
//     sheet.SetFloat(FastPropertyName("_Glossiness"), 0, 0.5f);
//     sheet.SetVector(FastPropertyName("_Color"), color, ShaderPropertySheet::kColorValue);
//     sheet.SetTexture(FastPropertyName("_MainTex"), &textureInfo);   // adds _ST, _TexelSize, _HDR
//     int index = sheet.FindProperty(name, ShaderPropertySheet::kFloatType);
//     float glossiness = sheet.GetFloat(index);
//     uint32_t hash = sheet.ComputeHash();            // setters leave the hash stale
//
// Colours given in gamma space are stored linear when the project renders in linear colour
// space, and read back in gamma space. Properties are only appended; Clear empties the sheet.
// A sheet takes no lock: one thread changes it at a time; sharing goes through the reference
// count (copy before writing when it is not 1) or through the flattened copy. A texture property
// is set from a ShaderTextureInfo, the answers of the texture object (Texture::GetShaderTextureInfo).

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

// What a texture object answers for a texture property.
struct ShaderTextureInfo
{
    TextureID textureID = 0;
    TextureID alternativeID = 0; // the render loops' identifier (render textures' resolved surface)
    int32_t dimension = 0;
    int32_t samplingValue = 0;
    int32_t dataWidth = 0;
    int32_t dataHeight = 0;
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    float texelSizeX = 1.0f;
    float texelSizeY = 1.0f;
    int32_t usageMode = 0;
    int32_t colorSpace = 0;
};

// A texture as a render loop binds it: identifier, dimension, sampling value, texel size and
// decode values.
struct ShaderTextureBinding
{
    int32_t textureID;
    int32_t dimension;
    int32_t samplingValue;
    float texelSize[4];
    float hdrDecode[4];
};

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    enum PropertyType : int32_t
    {
        kFloatType = 0,
        kVectorType = 1,
        kMatrixType = 2,
        kTextureType = 3,
        kBufferType = 4,
        kTypeCount = 5,
    };

    // Setter flags.
    enum : uint32_t
    {
        kColorValue = 1,    // the value is a colour given in gamma space
        kIsNewProperty = 2, // the caller knows the name is not in the sheet: no search
    };

    // Descriptor words.
    enum : uint32_t
    {
        kOffsetMask = 0xFFFFF,
        kArraySizeShift = 20,
        kArraySizeMask = 0x3FF,
        kColorFlag = 0x40000000,
        kAuxiliaryFlag = 0x80000000,
        kMaxArraySize = 1023,
    };

    // The 32-byte value of a texture property.
    struct TextureRecord
    {
        int32_t textureID;
        int32_t dimension;
        int32_t requiredDimension; // 1: any
        int32_t samplingValue;
        int32_t defaultName; // FastPropertyName of the default texture, -1 none
        int32_t auxIndex[3]; // "_ST", "_TexelSize", "_HDR": index within the vector range, -1 none
    };
    static_assert(sizeof(TextureRecord) == 32, "texture records are 32 bytes");

    enum AuxVector
    {
        kAuxScaleOffset = 0,
        kAuxTexelSize = 1,
        kAuxHDR = 2,
    };

    explicit ShaderPropertySheet(MemLabelIdentifier label);
    // A copy of source with every array under the new label.
    ShaderPropertySheet(MemLabelIdentifier label, const ShaderPropertySheet& source);
    ~ShaderPropertySheet() override;
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;

    virtual bool HasPendingProperties() const { return false; }

    // Bulk operations ---------------------------------------------------------------------------
    // Takes over source's properties and hashes; this sheet keeps its labels.
    void CopyFrom(const ShaderPropertySheet& source);
    void Clear(bool keepMemory);
    void ReserveProperties(size_t count);
    void ReserveValueBuffer(size_t bytes);
    // Full hash (names, descriptors, values), stored with the layout hash; 0 for an empty sheet.
    uint32_t ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

    // Lookups: byte offset of the value (or absolute index), -1 when absent -----------------------
    int32_t FindFloat(FastPropertyName name) const { return FindOffset(name, kFloatType); }
    int32_t FindVector(FastPropertyName name) const { return FindOffset(name, kVectorType); }
    int32_t FindMatrix(FastPropertyName name) const { return FindOffset(name, kMatrixType); }
    int32_t FindTexture(FastPropertyName name) const { return FindOffset(name, kTextureType); }
    int32_t FindBuffer(FastPropertyName name) const { return FindOffset(name, kBufferType); }
    int32_t FindProperty(FastPropertyName name, PropertyType type) const;
    bool HasProperty(FastPropertyName name) const;

    // Values by absolute index (colours back in gamma space).
    float GetFloat(int32_t index) const;
    Vector4f GetVector(int32_t index) const;
    const Matrix4x4f& GetMatrix(int32_t index) const;
    uint32_t GetBuffer(int32_t index) const;
    const TextureRecord& GetTextureRecord(int32_t index) const;
    // Element pointer and count of an array property; null and 0 for a plain one.
    const void* GetArrayValues(int32_t index, int32_t& outCount) const;
    const void* GetValuePtr(int32_t index) const;

    // Setters -------------------------------------------------------------------------------
    void SetFloat(FastPropertyName name, uint32_t flags, float value);
    void SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags);
    void SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue, uint32_t flags,
                            float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags);
    void SetBuffer(FastPropertyName name, uint32_t handle, uint32_t flags);

    // Array properties of floats, vectors or matrices (count capped at 1023, with a warning).
    int32_t AddArrayProperty(FastPropertyName name, PropertyType type, int32_t count);
    // Copies count elements (zeros when values is null); -1 when nothing was done.
    int32_t SetArrayProperty(FastPropertyName name, PropertyType type, const void* values, size_t elementBytes,
                             size_t count);

    // Textures: null info clears the record.
    void SetTexture(FastPropertyName name, const ShaderTextureInfo* texture);
    void SetTextureWithScaleOffset(FastPropertyName name, const ShaderTextureInfo* texture, const float scale[2],
                                   const float offset[2]);
    // The render loops' form: the alternative identifier and the surface size.
    void SetTextureFull(FastPropertyName name, const ShaderTextureInfo* texture, const float scale[2],
                        const float offset[2]);
    void SetTextureID(FastPropertyName name, TextureID texture, int32_t dimension, int32_t samplingValue);
    void SetTexture2DByID(FastPropertyName name, TextureID texture, int32_t width, int32_t height, float texelWidth,
                          float texelHeight);
    void SetTextureFromBinding(FastPropertyName name, const ShaderTextureBinding* binding);
    // Words 0-4 as given; the auxiliary indices stay this sheet's own.
    void SetTextureEntry(FastPropertyName name, const TextureRecord& record);
    void SetTextureScaleAndOffset(FastPropertyName name, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    // Appends a texture property; with a default name and required dimension from a shader's
    // texture property. Returns the absolute index.
    int32_t AddTexture(FastPropertyName name, const char* defaultTextureName = nullptr, int32_t requiredDimension = 1);

    // Single properties from another sheet.
    void CopyVectorFrom(const ShaderPropertySheet& source, int32_t sourceIndex);
    void CopyTextureFrom(FastPropertyName name, const ShaderPropertySheet& source);

    // The flattened form of the threaded device's command stream: bounds, names, descriptors,
    // values, hash and layout hash.
    size_t GetFlatSize() const { return m_Values.size() + 8 * m_Names.size() + 32; }
    void WriteFlat(void* buffer) const;
    // Makes this sheet a read-only view of a flattened block (which must outlive it; setters refuse
    // with an error). False, with an error and the sheet left empty, when the block is not a whole sheet.
    bool ReadFlatView(const void* buffer, size_t size);

    // Layout ------------------------------------------------------------------------------------
    int32_t GetPropertyCount() const { return m_Bounds[5]; }
    int32_t GetRangeBegin(PropertyType type) const { return m_Bounds[type]; }
    int32_t GetRangeEnd(PropertyType type) const { return m_Bounds[type + 1]; }
    FastPropertyName GetName(int32_t index) const;
    uint32_t GetDescriptor(int32_t index) const { return m_Descriptors[index]; }
    const uint8_t* GetValueBuffer() const { return m_Values.data(); }
    size_t GetValueBufferSize() const { return m_Values.size(); }
    // The auxiliary vector's absolute index for a texture property, -1 when it has none.
    int32_t GetTextureAuxVectorIndex(int32_t textureIndex, AuxVector which) const;

protected:
    // Appends a property at the end of its range: its absolute index and value offset, or -1
    // when the value buffer would pass 1 MiB.
    int32_t AddProperty(FastPropertyName name, PropertyType type, size_t valueBytes, uint32_t arraySize, uint32_t flags,
                        int32_t* outOffset = nullptr);
    int32_t FindOffset(FastPropertyName name, PropertyType type) const;
    int32_t FindOrAddVector(FastPropertyName name, uint32_t flags);
    int32_t FindOrAddTexture(FastPropertyName name);
    TextureRecord& RecordAt(int32_t index);
    float* VectorAt(int32_t index);
    void StoreVector(int32_t index, const Vector4f& value);
    void AssignTexture(int32_t index, int32_t textureID, int32_t dimension, int32_t samplingValue);
    int32_t GetOrAddTextureAuxVector(int32_t textureIndex, AuxVector which);
    void SetAuxVector(int32_t textureIndex, AuxVector which, const Vector4f& value);
    void UpdateTextureScaleOffset(int32_t textureIndex, float sx, float sy, float ox, float oy);
    void SetTextureFromInfo(FastPropertyName name, const ShaderTextureInfo* texture, bool full);

    int32_t m_Bounds[6];
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t> m_Values;
    uint32_t m_Hash;
    uint32_t m_LayoutHash;
};

// The published incremental MurmurHash2 (MurmurHash2A), words read little-endian: the hash of
// sheets, state keys and pass values.
uint32_t ShaderMurmurHash2A(const void* data, size_t length, uint32_t seed);

// A sheet that takes floats, vectors and matrices in any order and sorts them into their ranges
// in one pass (CommitPending), for render loops that set many values per draw.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(MemLabelIdentifier label) : ShaderPropertySheet(label), m_Pending(label) {}

    bool HasPendingProperties() const override { return !m_Pending.empty(); }
    // Also drops values not yet committed.
    void Clear(bool keepMemory);

    // Values wait in the value buffer until CommitPending places their names.
    void AddPendingFloat(FastPropertyName name, float value);
    void AddPendingVector(FastPropertyName name, const Vector4f& value);
    void AddPendingMatrix(FastPropertyName name, const Matrix4x4f& value);
    void CommitPending();

private:
    struct PendingEntry
    {
        int32_t type;
        int32_t name;
        uint32_t descriptor;
    };
    void AddPending(PropertyType type, FastPropertyName name, const void* value, size_t bytes);

    dynamic_array<PendingEntry> m_Pending;
};
