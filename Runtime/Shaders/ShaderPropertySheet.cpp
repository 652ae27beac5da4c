#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/TextureDecodeValues.h"

namespace
{
const size_t kElementBytes[ShaderPropertySheet::kTypeCount] = {4, 16, 64, 32, 4};
const char* const kAuxSuffixes[3] = {"_ST", "_TexelSize", "_HDR"};
const uint32_t kMaxValueBytes = ShaderPropertySheet::kOffsetMask + 1;

// The published incremental MurmurHash2 (MurmurHash2A): words read little-endian.
constexpr uint32_t kMurmurM = 0x5bd1e995;

inline void MurmurMix(uint32_t& h, uint32_t k)
{
    k *= kMurmurM;
    k ^= k >> 24;
    k *= kMurmurM;
    h *= kMurmurM;
    h ^= k;
}

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t h = seed;
    size_t remaining = length;
    for (; remaining >= 4; remaining -= 4, p += 4)
        MurmurMix(h, uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    uint32_t tail = 0;
    for (size_t i = remaining; i > 0; --i)
        tail ^= uint32_t(p[i - 1]) << (8 * (i - 1));
    MurmurMix(h, tail);
    MurmurMix(h, static_cast<uint32_t>(length));
    h ^= h >> 13;
    h *= kMurmurM;
    h ^= h >> 15;
    return h;
}

float GammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

float LinearToGamma(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

// A flattened view borrows its block: nothing may write into it.
bool RefuseReadOnlyView(const dynamic_array<uint8_t>& values, FastPropertyName name)
{
    if (values.owns_data())
        return false;
    LogErrorMessage(FormatString("Shader property '%s' cannot be set: the sheet is a read-only view of a flattened "
                                 "sheet",
                                 name.GetName()));
    return true;
}

// Replaces `to` with the elements of `from` in one copy (a borrowed block is left, not written).
template<class T>
void CopyBlock(dynamic_array<T>& to, const dynamic_array<T>& from)
{
    to.clear();
    to.resize_uninitialized(from.size());
    if (!from.empty())
        std::memcpy(to.data(), from.data(), from.size() * sizeof(T));
}

bool ConvertsColors(uint32_t descriptor)
{
    return (descriptor & ShaderPropertySheet::kColorFlag) != 0 && IsActiveColorSpaceLinear();
}

// Scale within 1e-6 of (1, 1) and offset within 1e-6 of (0, 0) are stored exactly, so sheets
// that differ only by rounding hash alike.
void SnapScaleOffset(float& sx, float& sy, float& ox, float& oy)
{
    if (std::fabs(sx - 1.0f) <= 1e-6f && std::fabs(sy - 1.0f) <= 1e-6f)
        sx = sy = 1.0f;
    if (std::fabs(ox) <= 1e-6f && std::fabs(oy) <= 1e-6f)
        ox = oy = 0.0f;
}
} // namespace

ShaderPropertySheet::ShaderPropertySheet(MemLabelIdentifier label)
    : m_Bounds{0, 0, 0, 0, 0, 0}, m_Names(label), m_Descriptors(label), m_Values(label), m_Hash(0), m_LayoutHash(0)
{
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelIdentifier label, const ShaderPropertySheet& source)
    : ShaderPropertySheet(label)
{
    CopyFrom(source);
}

ShaderPropertySheet::~ShaderPropertySheet()
{
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    if (&source == this)
        return;
    std::memcpy(m_Bounds, source.m_Bounds, sizeof(m_Bounds));
    // Block copies: materials copy whole sheets on every write a renderer's record meets.
    CopyBlock(m_Names, source.m_Names);
    CopyBlock(m_Descriptors, source.m_Descriptors);
    CopyBlock(m_Values, source.m_Values);
    m_Hash = source.m_Hash;
    m_LayoutHash = source.m_LayoutHash;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_Bounds, 0, sizeof(m_Bounds));
    m_Hash = m_LayoutHash = 0;
    // A read-only view never keeps the borrowed block.
    if (keepMemory && m_Values.owns_data() && m_Names.owns_data() && m_Descriptors.owns_data())
    {
        m_Names.clear();
        m_Descriptors.clear();
        m_Values.clear();
    }
    else
    {
        m_Names.clear_dealloc();
        m_Descriptors.clear_dealloc();
        m_Values.clear_dealloc();
    }
}

void ShaderPropertySheet::ReserveProperties(size_t count)
{
    m_Names.reserve(count);
    m_Descriptors.reserve(count);
}

void ShaderPropertySheet::ReserveValueBuffer(size_t bytes)
{
    m_Values.reserve(bytes);
}

uint32_t ShaderPropertySheet::ComputeHash()
{
    if (m_Names.empty())
    {
        m_Hash = m_LayoutHash = 0;
        return 0;
    }
    const size_t count = m_Names.size();
    m_LayoutHash = MurmurHash2A(m_Names.data(), count * 4, 0x9747b28c);
    m_LayoutHash = MurmurHash2A(m_Descriptors.data(), count * 4, m_LayoutHash);
    m_Hash = MurmurHash2A(m_Values.data(), m_Values.size(), m_LayoutHash);
    return m_Hash;
}

uint32_t ShaderMurmurHash2A(const void* data, size_t length, uint32_t seed)
{
    return MurmurHash2A(data, length, seed);
}

// ---- Lookups ---------------------------------------------------------------------------------

int32_t ShaderPropertySheet::FindProperty(FastPropertyName name, PropertyType type) const
{
    if (type < 0 || type >= kTypeCount)
        return -1;
    for (int32_t i = m_Bounds[type]; i < m_Bounds[type + 1]; ++i)
        if (m_Names[i] == name.index)
            return i;
    return -1;
}

int32_t ShaderPropertySheet::FindOffset(FastPropertyName name, PropertyType type) const
{
    const int32_t index = FindProperty(name, type);
    return index < 0 ? -1 : static_cast<int32_t>(m_Descriptors[index] & kOffsetMask);
}

bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    for (int32_t i = 0; i < m_Bounds[5]; ++i)
        if (m_Names[i] == name.index)
            return true;
    return false;
}

FastPropertyName ShaderPropertySheet::GetName(int32_t index) const
{
    FastPropertyName name;
    name.index = m_Names[index];
    return name;
}

float ShaderPropertySheet::GetFloat(int32_t index) const
{
    float value;
    std::memcpy(&value, m_Values.data() + (m_Descriptors[index] & kOffsetMask), sizeof(value));
    return ConvertsColors(m_Descriptors[index]) ? LinearToGamma(value) : value;
}

Vector4f ShaderPropertySheet::GetVector(int32_t index) const
{
    Vector4f value;
    std::memcpy(&value, m_Values.data() + (m_Descriptors[index] & kOffsetMask), sizeof(value));
    if (ConvertsColors(m_Descriptors[index]))
    {
        value.x = LinearToGamma(value.x);
        value.y = LinearToGamma(value.y);
        value.z = LinearToGamma(value.z);
    }
    return value;
}

const Matrix4x4f& ShaderPropertySheet::GetMatrix(int32_t index) const
{
    return *reinterpret_cast<const Matrix4x4f*>(m_Values.data() + (m_Descriptors[index] & kOffsetMask));
}

uint32_t ShaderPropertySheet::GetBuffer(int32_t index) const
{
    uint32_t handle;
    std::memcpy(&handle, m_Values.data() + (m_Descriptors[index] & kOffsetMask), sizeof(handle));
    return handle;
}

const ShaderPropertySheet::TextureRecord& ShaderPropertySheet::GetTextureRecord(int32_t index) const
{
    return *reinterpret_cast<const TextureRecord*>(m_Values.data() + (m_Descriptors[index] & kOffsetMask));
}

const void* ShaderPropertySheet::GetArrayValues(int32_t index, int32_t& outCount) const
{
    const uint32_t count = (m_Descriptors[index] >> kArraySizeShift) & kArraySizeMask;
    outCount = static_cast<int32_t>(count);
    return count == 0 ? nullptr : m_Values.data() + (m_Descriptors[index] & kOffsetMask);
}

const void* ShaderPropertySheet::GetValuePtr(int32_t index) const
{
    int32_t count;
    return GetArrayValues(index, count);
}

// ---- Adding and setting ----------------------------------------------------------------------

int32_t ShaderPropertySheet::AddProperty(FastPropertyName name, PropertyType type, size_t valueBytes,
                                         uint32_t arraySize, uint32_t flags, int32_t* outOffset)
{
    const size_t offset = m_Values.size();
    // Offsets live in 20 bits of the descriptor.
    if (offset + valueBytes > kMaxValueBytes || !m_Values.owns_data())
    {
        LogErrorMessage(FormatString("Shader property '%s' does not fit: a property sheet holds at most 1 MiB of "
                                     "values and a flattened view cannot take more",
                                     name.GetName()));
        return -1;
    }
    const int32_t index = m_Bounds[type + 1];
    for (int k = type + 1; k <= 5; ++k)
        ++m_Bounds[k];
    m_Names.insert(m_Names.begin() + index, name.index);
    m_Descriptors.insert(m_Descriptors.begin() + index,
                         (arraySize << kArraySizeShift) | static_cast<uint32_t>(offset) | flags);
    m_Values.resize_uninitialized(offset + valueBytes);
    if (outOffset != nullptr)
        *outOffset = static_cast<int32_t>(offset);
    return index;
}

float* ShaderPropertySheet::VectorAt(int32_t index)
{
    return reinterpret_cast<float*>(m_Values.data() + (m_Descriptors[index] & kOffsetMask));
}

void ShaderPropertySheet::StoreVector(int32_t index, const Vector4f& value)
{
    float* stored = VectorAt(index);
    const bool convert = ConvertsColors(m_Descriptors[index]);
    stored[0] = convert ? GammaToLinear(value.x) : value.x;
    stored[1] = convert ? GammaToLinear(value.y) : value.y;
    stored[2] = convert ? GammaToLinear(value.z) : value.z;
    stored[3] = value.w;
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, uint32_t flags, float value)
{
    if (RefuseReadOnlyView(m_Values, name))
        return;
    int32_t index = (flags & kIsNewProperty) ? -1 : FindProperty(name, kFloatType);
    if (index >= 0 && (flags & kColorValue))
        m_Descriptors[index] |= kColorFlag;
    if (index < 0)
        index = AddProperty(name, kFloatType, 4, 0, (flags & kColorValue) << 30);
    if (index < 0)
        return;
    if (ConvertsColors(m_Descriptors[index]))
        value = GammaToLinear(value);
    std::memcpy(m_Values.data() + (m_Descriptors[index] & kOffsetMask), &value, sizeof(value));
}

int32_t ShaderPropertySheet::FindOrAddVector(FastPropertyName name, uint32_t flags)
{
    if (RefuseReadOnlyView(m_Values, name))
        return -1;
    int32_t index = (flags & kIsNewProperty) ? -1 : FindProperty(name, kVectorType);
    if (index >= 0 && (flags & kColorValue))
        m_Descriptors[index] |= kColorFlag;
    if (index < 0)
        index = AddProperty(name, kVectorType, 16, 0, (flags & kColorValue) << 30);
    return index;
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags)
{
    const int32_t index = FindOrAddVector(name, flags);
    if (index >= 0)
        StoreVector(index, value);
}

void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component, const Vector4f& defaultValue,
                                             uint32_t flags, float value)
{
    if (RefuseReadOnlyView(m_Values, name))
        return;
    if (component < 0 || component > 3)
    {
        LogErrorMessage(
            FormatString("Vector component %d of shader property '%s' does not exist", component, name.GetName()));
        return;
    }
    int32_t index = (flags & kIsNewProperty) ? -1 : FindProperty(name, kVectorType);
    if (index >= 0 && (flags & kColorValue))
        m_Descriptors[index] |= kColorFlag;
    if (index < 0)
    {
        index = AddProperty(name, kVectorType, 16, 0, (flags & kColorValue) << 30);
        if (index < 0)
            return;
        StoreVector(index, defaultValue);
    }
    // Alpha is never converted, as for whole vectors, so the value reads back as given.
    if (component < 3 && ConvertsColors(m_Descriptors[index]))
        value = GammaToLinear(value);
    VectorAt(index)[component] = value;
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags)
{
    if (RefuseReadOnlyView(m_Values, name))
        return;
    int32_t index = (flags & kIsNewProperty) ? -1 : FindProperty(name, kMatrixType);
    if (index < 0)
        index = AddProperty(name, kMatrixType, 64, 0, 0);
    if (index >= 0)
        std::memcpy(m_Values.data() + (m_Descriptors[index] & kOffsetMask), value.GetPtr(), 64);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, uint32_t handle, uint32_t flags)
{
    if (RefuseReadOnlyView(m_Values, name))
        return;
    int32_t index = (flags & kIsNewProperty) ? -1 : FindProperty(name, kBufferType);
    if (index < 0)
        index = AddProperty(name, kBufferType, 4, 0, 0);
    if (index >= 0)
        std::memcpy(m_Values.data() + (m_Descriptors[index] & kOffsetMask), &handle, 4);
}

// ---- Arrays ----------------------------------------------------------------------------------

int32_t ShaderPropertySheet::AddArrayProperty(FastPropertyName name, PropertyType type, int32_t count)
{
    if (type < kFloatType || type > kMatrixType)
    {
        LogErrorMessage(
            FormatString("Shader property '%s': only floats, vectors and matrices make arrays", name.GetName()));
        return -1;
    }
    if (count <= 0)
        return -1;
    const int32_t existing = FindProperty(name, type);
    if (existing >= 0)
        return existing;
    if (count > static_cast<int32_t>(kMaxArraySize))
    {
        LogWarningMessage(FormatString("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                                       name.GetName(), count, static_cast<int>(kMaxArraySize)));
        count = kMaxArraySize;
    }
    return AddProperty(name, type, count * kElementBytes[type], count, 0);
}

int32_t ShaderPropertySheet::SetArrayProperty(FastPropertyName name, PropertyType type, const void* values,
                                              size_t elementBytes, size_t count)
{
    if (RefuseReadOnlyView(m_Values, name))
        return -1;
    if (count == 0)
        return -1;
    if (type < kFloatType || type > kMatrixType || elementBytes != kElementBytes[type])
    {
        LogErrorMessage(FormatString("Shader property '%s': an array takes floats, vectors or matrices of their "
                                     "own size (given type %d, %zu bytes each)",
                                     name.GetName(), static_cast<int>(type), elementBytes));
        return -1;
    }
    int32_t index = FindProperty(name, type);
    size_t written = count;
    if (index < 0)
    {
        if (count > kMaxArraySize)
        {
            LogWarningMessage(FormatString("Property (%s) exceeds maximum allowed array size (%zu). Cap to (%d).",
                                           name.GetName(), count, static_cast<int>(kMaxArraySize)));
            written = kMaxArraySize;
        }
        index = AddProperty(name, type, written * elementBytes, static_cast<uint32_t>(written), 0);
        if (index < 0)
            return -1;
    }
    else
    {
        const size_t previous = (m_Descriptors[index] >> kArraySizeShift) & kArraySizeMask;
        if (count > previous)
        {
            LogWarningMessage(FormatString("Property (%s) exceeds previous array size (%zu vs %zu). Cap to previous "
                                           "size.",
                                           name.GetName(), count, previous));
            written = previous;
        }
    }
    uint8_t* destination = m_Values.data() + (m_Descriptors[index] & kOffsetMask);
    if (values != nullptr)
        std::memcpy(destination, values, written * elementBytes);
    else
        std::memset(destination, 0, written * elementBytes);
    return index;
}

// ---- Textures --------------------------------------------------------------------------------

ShaderPropertySheet::TextureRecord& ShaderPropertySheet::RecordAt(int32_t index)
{
    return *reinterpret_cast<TextureRecord*>(m_Values.data() + (m_Descriptors[index] & kOffsetMask));
}

int32_t ShaderPropertySheet::AddTexture(FastPropertyName name, const char* defaultTextureName,
                                        int32_t requiredDimension)
{
    const int32_t index = AddProperty(name, kTextureType, sizeof(TextureRecord), 0, 0);
    if (index < 0)
        return -1;
    TextureRecord record = {0, 0, 1, 0, -1, {-1, -1, -1}};
    if (defaultTextureName != nullptr)
    {
        record.requiredDimension = requiredDimension;
        record.defaultName = FastPropertyName::GetIndex(defaultTextureName);
    }
    RecordAt(index) = record;
    // Adding the vectors moves the texture range up by three: keep the record by its name.
    const Vector4f defaults[3] = {Vector4f(1, 1, 0, 0), Vector4f(1, 1, 1, 1), GetTextureDecodeValues(0, false)};
    for (int which = 0; which < 3; ++which)
        SetAuxVector(FindProperty(name, kTextureType), static_cast<AuxVector>(which), defaults[which]);
    return FindProperty(name, kTextureType);
}

int32_t ShaderPropertySheet::FindOrAddTexture(FastPropertyName name)
{
    if (RefuseReadOnlyView(m_Values, name))
        return -1;
    const int32_t index = FindProperty(name, kTextureType);
    return index >= 0 ? index : AddTexture(name);
}

int32_t ShaderPropertySheet::GetTextureAuxVectorIndex(int32_t textureIndex, AuxVector which) const
{
    const int32_t within = GetTextureRecord(textureIndex).auxIndex[which];
    const int32_t vectorCount = m_Bounds[kVectorType + 1] - m_Bounds[kVectorType];
    if (within < 0 || within >= vectorCount)
        return -1;
    return m_Bounds[kVectorType] + within;
}

int32_t ShaderPropertySheet::GetOrAddTextureAuxVector(int32_t textureIndex, AuxVector which)
{
    const int32_t existing = GetTextureAuxVectorIndex(textureIndex, which);
    if (existing >= 0)
        return existing;
    const FastPropertyName textureName = GetName(textureIndex);
    const std::string text = std::string(textureName.GetName()) + kAuxSuffixes[which];
    const FastPropertyName auxName(text.c_str());
    int32_t index = FindProperty(auxName, kVectorType);
    if (index >= 0)
        m_Descriptors[index] |= kAuxiliaryFlag;
    else
        index = AddProperty(auxName, kVectorType, 16, 0, kAuxiliaryFlag);
    if (index < 0)
        return -1;
    // The vector went in before the texture range: find the texture again by its name.
    const int32_t texture = FindProperty(textureName, kTextureType);
    RecordAt(texture).auxIndex[which] = index - m_Bounds[kVectorType];
    return index;
}

void ShaderPropertySheet::SetAuxVector(int32_t textureIndex, AuxVector which, const Vector4f& value)
{
    if (textureIndex < 0)
        return;
    const int32_t index = GetOrAddTextureAuxVector(textureIndex, which);
    if (index < 0)
        return;
    float* stored = VectorAt(index);
    stored[0] = value.x;
    stored[1] = value.y;
    stored[2] = value.z;
    stored[3] = value.w;
}

void ShaderPropertySheet::AssignTexture(int32_t index, int32_t textureID, int32_t dimension, int32_t samplingValue)
{
    TextureRecord& record = RecordAt(index);
    record.textureID = textureID;
    record.dimension = dimension;
    record.samplingValue = samplingValue;
    if ((textureID != 0 || dimension != 0) && record.requiredDimension != kTexDimAny &&
        record.requiredDimension != dimension)
    {
        LogErrorMessage(FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                     GetTextureDimensionName(dimension),
                                     GetTextureDimensionName(record.requiredDimension), GetName(index).GetName()));
    }
}

void ShaderPropertySheet::SetTextureFromInfo(FastPropertyName name, const ShaderTextureInfo* texture, bool full)
{
    int32_t index = FindOrAddTexture(name);
    if (index < 0)
        return;
    if (texture == nullptr)
    {
        AssignTexture(index, 0, 0, 0);
        SetAuxVector(index, kAuxTexelSize, Vector4f(1, 1, 1, 1));
        SetAuxVector(FindProperty(name, kTextureType), kAuxHDR, GetTextureDecodeValues(0, false));
        return;
    }
    const bool linear = IsActiveColorSpaceLinear();
    AssignTexture(index, static_cast<int32_t>(full ? texture->alternativeID : texture->textureID), texture->dimension,
                  texture->samplingValue);
    const int32_t width = full ? texture->surfaceWidth : texture->dataWidth;
    const int32_t height = full ? texture->surfaceHeight : texture->dataHeight;
    SetAuxVector(
        index, kAuxTexelSize,
        Vector4f(texture->texelSizeX, texture->texelSizeY, static_cast<float>(width), static_cast<float>(height)));
    SetAuxVector(FindProperty(name, kTextureType), kAuxHDR,
                 GetTextureDecodeValues(texture->usageMode, linear && texture->colorSpace != 0));
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, const ShaderTextureInfo* texture)
{
    SetTextureFromInfo(name, texture, false);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(FastPropertyName name, const ShaderTextureInfo* texture,
                                                    const float scale[2], const float offset[2])
{
    SetTextureFromInfo(name, texture, false);
    SetTextureScaleAndOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTextureFull(FastPropertyName name, const ShaderTextureInfo* texture, const float scale[2],
                                         const float offset[2])
{
    SetTextureFromInfo(name, texture, true);
    SetTextureScaleAndOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTextureID(FastPropertyName name, TextureID texture, int32_t dimension,
                                       int32_t samplingValue)
{
    const int32_t index = FindOrAddTexture(name);
    if (index >= 0)
        AssignTexture(index, static_cast<int32_t>(texture), dimension, samplingValue);
}

void ShaderPropertySheet::SetTexture2DByID(FastPropertyName name, TextureID texture, int32_t width, int32_t height,
                                           float texelWidth, float texelHeight)
{
    const int32_t index = FindOrAddTexture(name);
    if (index < 0)
        return;
    if (texture != 0)
    {
        AssignTexture(index, static_cast<int32_t>(texture), kTexDim2D, 0);
        SetAuxVector(index, kAuxTexelSize,
                     Vector4f(texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height)));
    }
    else
    {
        AssignTexture(index, 0, 0, 0);
        SetAuxVector(index, kAuxTexelSize, Vector4f(1, 1, 1, 1));
    }
    SetAuxVector(FindProperty(name, kTextureType), kAuxHDR, GetTextureDecodeValues(0, false));
}

void ShaderPropertySheet::SetTextureFromBinding(FastPropertyName name, const ShaderTextureBinding* binding)
{
    const int32_t index = FindOrAddTexture(name);
    if (index < 0)
        return;
    if (binding == nullptr)
    {
        AssignTexture(index, 0, 0, 0);
        SetAuxVector(index, kAuxTexelSize, Vector4f(1, 1, 1, 1));
        SetAuxVector(FindProperty(name, kTextureType), kAuxHDR, GetTextureDecodeValues(0, false));
        return;
    }
    AssignTexture(index, binding->textureID, binding->dimension, binding->samplingValue);
    const float* t = binding->texelSize;
    const float* h = binding->hdrDecode;
    SetAuxVector(index, kAuxTexelSize, Vector4f(t[0], t[1], t[2], t[3]));
    SetAuxVector(FindProperty(name, kTextureType), kAuxHDR, Vector4f(h[0], h[1], h[2], h[3]));
}

void ShaderPropertySheet::SetTextureEntry(FastPropertyName name, const TextureRecord& record)
{
    const int32_t index = FindOrAddTexture(name);
    if (index < 0)
        return;
    // Another sheet's auxiliary indices would point into this sheet's vectors at random.
    TextureRecord& stored = RecordAt(index);
    stored.textureID = record.textureID;
    stored.dimension = record.dimension;
    stored.requiredDimension = record.requiredDimension;
    stored.samplingValue = record.samplingValue;
    stored.defaultName = record.defaultName;
}

void ShaderPropertySheet::UpdateTextureScaleOffset(int32_t textureIndex, float sx, float sy, float ox, float oy)
{
    SnapScaleOffset(sx, sy, ox, oy);
    SetAuxVector(textureIndex, kAuxScaleOffset, Vector4f(sx, sy, ox, oy));
}

void ShaderPropertySheet::SetTextureScaleAndOffset(FastPropertyName name, const float scale[2], const float offset[2])
{
    const int32_t index = FindOrAddTexture(name);
    if (index >= 0)
        UpdateTextureScaleOffset(index, scale[0], scale[1], offset[0], offset[1]);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
    {
        LogErrorMessage(FormatString("Scale and offset component %d of texture property '%s' does not exist", component,
                                     name.GetName()));
        return;
    }
    const int32_t index = FindOrAddTexture(name);
    if (index < 0)
        return;
    float st[4] = {1, 1, 0, 0};
    // After a copy the record has forgotten its vector's index; the vector is found by its name.
    int32_t vector = GetTextureAuxVectorIndex(index, kAuxScaleOffset);
    if (vector < 0)
    {
        const std::string text = std::string(name.GetName()) + kAuxSuffixes[kAuxScaleOffset];
        vector = FindProperty(FastPropertyName(text.c_str()), kVectorType);
    }
    if (vector >= 0)
        std::memcpy(st, VectorAt(vector), sizeof(st));
    st[component] = value;
    UpdateTextureScaleOffset(index, st[0], st[1], st[2], st[3]);
}

void ShaderPropertySheet::CopyVectorFrom(const ShaderPropertySheet& source, int32_t sourceIndex)
{
    if (sourceIndex < source.m_Bounds[kVectorType] || sourceIndex >= source.m_Bounds[kVectorType + 1])
        return;
    const int32_t index = FindOrAddVector(source.GetName(sourceIndex), 0);
    if (index < 0)
        return;
    // The stored value moves as it is: both sheets keep it in the same space.
    std::memcpy(VectorAt(index), source.m_Values.data() + (source.m_Descriptors[sourceIndex] & kOffsetMask), 16);
    m_Descriptors[index] |= source.m_Descriptors[sourceIndex] & (kColorFlag | kAuxiliaryFlag);
}

void ShaderPropertySheet::CopyTextureFrom(FastPropertyName name, const ShaderPropertySheet& source)
{
    const int32_t sourceIndex = source.FindProperty(name, kTextureType);
    if (sourceIndex < 0)
        return;
    const TextureRecord sourceRecord = source.GetTextureRecord(sourceIndex);
    int32_t index = FindOrAddTexture(name);
    if (index < 0)
        return;
    TextureRecord& record = RecordAt(index);
    std::memcpy(&record, &sourceRecord, 5 * sizeof(int32_t));
    record.auxIndex[0] = record.auxIndex[1] = record.auxIndex[2] = -1;
    for (int which = 0; which < 3; ++which)
    {
        const int32_t sourceVector = source.GetTextureAuxVectorIndex(sourceIndex, static_cast<AuxVector>(which));
        if (sourceVector >= 0)
            CopyVectorFrom(source, sourceVector);
    }
}

// ---- Flattened form --------------------------------------------------------------------------

void ShaderPropertySheet::WriteFlat(void* buffer) const
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const size_t n = m_Names.size();
    std::memcpy(out, m_Bounds, 24);
    out += 24;
    if (n != 0)
    {
        std::memcpy(out, m_Names.data(), 4 * n);
        std::memcpy(out + 4 * n, m_Descriptors.data(), 4 * n);
    }
    out += 8 * n;
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

bool ShaderPropertySheet::ReadFlatView(const void* buffer, size_t size)
{
    Clear(false);
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    int32_t bounds[6];
    bool valid = buffer != nullptr && (reinterpret_cast<uintptr_t>(buffer) & 3) == 0 && size >= 32;
    if (valid)
    {
        std::memcpy(bounds, in, 24);
        valid = bounds[0] == 0;
        for (int k = 1; valid && k < 6; ++k)
            valid = bounds[k] >= bounds[k - 1];
    }
    size_t n = 0;
    size_t valueBytes = 0;
    if (valid)
    {
        n = static_cast<size_t>(bounds[5]);
        valid = n <= (size - 32) / 8;
        valueBytes = valid ? size - 32 - 8 * n : 0;
    }
    const uint32_t* descriptors = valid ? reinterpret_cast<const uint32_t*>(in + 24 + 4 * n) : nullptr;
    for (size_t i = 0; valid && i < n; ++i)
    {
        int type = 0;
        while (static_cast<int32_t>(i) >= bounds[type + 1])
            ++type;
        uint32_t descriptor;
        std::memcpy(&descriptor, descriptors + i, 4);
        const uint32_t count = (descriptor >> kArraySizeShift) & kArraySizeMask;
        const size_t bytes = kElementBytes[type] * (count == 0 ? 1 : count);
        valid = (descriptor & kOffsetMask) + bytes <= valueBytes;
    }
    if (!valid)
    {
        LogErrorMessage("A flattened shader property sheet is damaged; it is read as empty");
        return false;
    }
    std::memcpy(m_Bounds, bounds, sizeof(m_Bounds));
    int32_t* names = reinterpret_cast<int32_t*>(const_cast<uint8_t*>(in + 24));
    m_Names.assign_external(names, names + n);
    uint32_t* descriptorsOut = const_cast<uint32_t*>(descriptors);
    m_Descriptors.assign_external(descriptorsOut, descriptorsOut + n);
    uint8_t* values = const_cast<uint8_t*>(in + 24 + 8 * n);
    m_Values.assign_external(values, values + valueBytes);
    std::memcpy(&m_Hash, in + size - 8, 4);
    std::memcpy(&m_LayoutHash, in + size - 4, 4);
    return true;
}

// ---- DynamicPropertySheet --------------------------------------------------------------------

void DynamicPropertySheet::AddPending(PropertyType type, FastPropertyName name, const void* value, size_t bytes)
{
    const size_t offset = m_Values.size();
    if (offset + bytes > kMaxValueBytes || !m_Values.owns_data())
    {
        LogErrorMessage(FormatString("Shader property '%s' does not fit: a property sheet holds at most 1 MiB of "
                                     "values",
                                     name.GetName()));
        return;
    }
    m_Values.resize_uninitialized(offset + bytes);
    std::memcpy(m_Values.data() + offset, value, bytes);
    m_Pending.push_back({type, name.index, static_cast<uint32_t>(offset)});
}

void DynamicPropertySheet::Clear(bool keepMemory)
{
    ShaderPropertySheet::Clear(keepMemory);
    if (keepMemory)
        m_Pending.clear();
    else
        m_Pending.clear_dealloc();
}

void DynamicPropertySheet::AddPendingFloat(FastPropertyName name, float value)
{
    AddPending(kFloatType, name, &value, 4);
}

void DynamicPropertySheet::AddPendingVector(FastPropertyName name, const Vector4f& value)
{
    AddPending(kVectorType, name, &value, 16);
}

void DynamicPropertySheet::AddPendingMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    AddPending(kMatrixType, name, value.GetPtr(), 64);
}

void DynamicPropertySheet::CommitPending()
{
    if (m_Pending.empty())
        return;
    int32_t pendingPerType[3] = {0, 0, 0};
    for (const PendingEntry& entry : m_Pending)
        ++pendingPerType[entry.type];
    const int32_t oldCount = m_Bounds[5];
    const int32_t pendingCount = static_cast<int32_t>(m_Pending.size());
    m_Names.resize_uninitialized(oldCount + pendingCount);
    m_Descriptors.resize_uninitialized(oldCount + pendingCount);

    // Each range moves up by the pending entries of all earlier types; last range first, top down,
    // so nothing is overwritten before it has moved.
    int32_t shift[kTypeCount];
    int32_t running = 0;
    for (int t = 0; t < kTypeCount; ++t)
    {
        shift[t] = running;
        if (t < 3)
            running += pendingPerType[t];
    }
    int32_t nextFree[3];
    for (int t = kTypeCount - 1; t >= 0; --t)
    {
        const int32_t begin = m_Bounds[t];
        const int32_t end = m_Bounds[t + 1];
        if (shift[t] != 0)
            for (int32_t i = end - 1; i >= begin; --i)
            {
                m_Names[i + shift[t]] = m_Names[i];
                m_Descriptors[i + shift[t]] = m_Descriptors[i];
            }
        if (t < 3)
            nextFree[t] = end + shift[t];
    }
    int32_t cumulative = 0;
    for (int k = 1; k <= 5; ++k)
    {
        if (k - 1 < 3)
            cumulative += pendingPerType[k - 1];
        m_Bounds[k] += cumulative;
    }
    for (const PendingEntry& entry : m_Pending)
    {
        const int32_t position = nextFree[entry.type]++;
        m_Names[position] = entry.name;
        m_Descriptors[position] = entry.descriptor;
    }
    m_Pending.clear();
}
