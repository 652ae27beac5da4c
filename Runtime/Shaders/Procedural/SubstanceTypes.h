#pragma once
// The records procedural materials are made of: inputs with their values and choices, texture
// parameters, the output description a procedural texture gives its material, generated outputs
// and image-input copies, and the commands the procedural system passes between the main thread
// and its worker.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Kits/ProceduralTextures/ProceduralTextures.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

class Texture2D;

// Bits of ProceduralMaterialData::m_Flags.
enum : uint32_t
{
    kSubstanceAnimated = 0x4,
    kSubstanceCloneTextures = 0x8,
    kSubstanceFixedSizeAndSeed = 0x20,
    kSubstanceGenerationRequested = 0x40,
    kSubstanceKeepLinkedData = 0x80,
    kSubstanceBroken = 0x800,
    kSubstanceReadable = 0x1000,
    kSubstanceOutputsCached = 0x10000,
    kSubstanceInputsChanged = 0x20000,
    kSubstanceFrozen = 0x40000,
    kSubstanceForceAll = 0x80000,
};

// Bits of SubstanceInput::flags.
enum : uint32_t
{
    kSubstanceInputNoHint = 0x1,
    kSubstanceInputChanged = 0x2,
    kSubstanceInputHint = 0x4,
    kSubstanceInputForce = 0x8,
    kSubstanceInputClamp = 0x10,
};

// Loading behaviours.
enum : int32_t
{
    kSubstanceLoadNothing = 0,
    kSubstanceLoadGenerate = 1,
    kSubstanceLoadBakeAndKeep = 2,
    kSubstanceLoadBakeAndDiscard = 3,
    kSubstanceLoadCache = 4,
    kSubstanceLoadDoNothingAndCache = 5,
};

// SubstanceInput::type values the material reads.
enum : int32_t
{
    kSubstanceInputTypeEnum = 7,
    kSubstanceInputTypeImage = 8,
};

struct SubstanceValue
{
    DECLARE_SERIALIZE(SubstanceValue)
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;
};

template<class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

struct SubstanceEnumItem
{
    DECLARE_SERIALIZE_NO_PPTR(SubstanceEnumItem)
    int32_t value = 0;
    std::string text;
};

template<class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}

struct SubstanceInput
{
    DECLARE_SERIALIZE(SubstanceInput)
    std::string name;
    std::string label;
    std::string group;
    std::string visibleIf;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    // Runtime only: the identifier in the linked data (collisions rename it).
    uint32_t linkedIdentifier = 0;
    std::vector<std::string> componentLabels;
    float minimum = -3.40282347e38f;
    float maximum = 3.40282347e38f;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kSubstanceInputForce;
    std::set<uint32_t> alteredTexturesUID;
};

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    // A loaded input is applied again at its first computation, and never as a stale hint.
    if constexpr (TransferFunction::IsReading())
        flags = (flags & ~0xCu) | kSubstanceInputForce;
}

// Components the kit reads of an internal type: 0 for images and the refused types.
inline uint32_t SubstanceInputComponents(int32_t internalType)
{
    switch (internalType)
    {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 3: return 4;
        case 4: return 1;
        case 8: return 2;
        case 9: return 3;
        case 10: return 4;
        default: return 0;
    }
}

inline bool SubstanceInputIsInteger(int32_t internalType)
{
    return internalType == 4 || internalType == 8 || internalType == 9 || internalType == 10;
}

struct TextureParameters
{
    DECLARE_SERIALIZE_NO_PPTR(TextureParameters)
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 62;
    bool operator==(const TextureParameters&) const = default;
};

template<class TransferFunction>
void TextureParameters::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
    transfer.Transfer(mipLevels, "mipLevels");
    transfer.Transfer(textureFormat, "textureFormat");
}

// Upload states of a procedural texture.
enum : int32_t
{
    kSubstanceUploadNone = 0,
    kSubstanceUploadPlaceholder = 1,
    kSubstanceUploadBaked = 3,
    kSubstanceUploadGenerated = 4,
};

// Bits of SubstanceTextureOutput::outputFlags.
enum : uint32_t
{
    kSubstanceOutputUploaded = 0x2,
    kSubstanceOutputRebind = 0x4,
};

// The description of one output: a procedural texture's output block, and (with the texture's
// usage mode) the material's record of that texture.
struct SubstanceTextureOutput
{
    int32_t textureID = 0;
    int32_t type = 0;
    uint32_t outputFlags = 0;
    int32_t alphaSource = 0;
    uint32_t idBeforeFormatting = 0;
    int32_t engineFormat = 33;
    int32_t format = 0;
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    // High 32 bits the stored identifier, low 32 bits the linked one.
    uint64_t textureUID = 0;
    uint64_t alphaSourceUID = 0;
    int32_t uploadState = kSubstanceUploadNone;
    bool present = false;
    // The texture's usage mode (3: normal map with x in alpha, 4: plain normal map).
    int32_t usageMode = 0;

    uint32_t StoredID() const { return uint32_t(textureUID >> 32); }
    uint32_t LinkedID() const { return uint32_t(textureUID); }
    void SetLinkedID(uint32_t id) { textureUID = (textureUID & 0xFFFFFFFF00000000ull) | id; }
    uint32_t AlphaStoredID() const { return uint32_t(alphaSourceUID >> 32); }
    uint32_t AlphaLinkedID() const { return uint32_t(alphaSourceUID); }
    void SetAlphaLinkedID(uint32_t id) { alphaSourceUID = (alphaSourceUID & 0xFFFFFFFF00000000ull) | id; }
};

// The engine format code a texture's "Format" setting generates in.
inline int32_t SubstanceEngineFormat(int32_t format)
{
    switch (format)
    {
        case 1: return 4;
        case 2: return 32;
        case 3: return 4;
        default: return 33;
    }
}

// A generated output: pixels from SubstanceSystem::OnMalloc (label 77) and the kit's descriptor
// (bits 0-15 width, 16-31 height, 32-39 kit format, 40-47 a second format byte, 48-55 mips).
struct SubstanceOutput
{
    void* pixels = nullptr;
    uint64_t descriptor = 0;
    // Bytes allocated for the pixels (0: not known); an uploaded block of known size is kept
    // for the next output of that size.
    size_t bytes = 0;

    int32_t Width() const { return int32_t(descriptor & 0xFFFF); }
    int32_t Height() const { return int32_t((descriptor >> 16) & 0xFFFF); }
    int32_t KitFormat() const { return int32_t((descriptor >> 32) & 0xFF); }
    int32_t SecondFormat() const { return int32_t((descriptor >> 40) & 0xFF); }
    int32_t Mips() const { return int32_t((descriptor >> 48) & 0xFF); }
    void SetMips(int32_t mips) { descriptor = (descriptor & ~(0xFFull << 48)) | (uint64_t(mips & 0xFF) << 48); }
};

inline uint64_t MakeSubstanceDescriptor(int32_t width, int32_t height, int32_t kitFormat, int32_t second, int32_t mips)
{
    return uint64_t(width & 0xFFFF) | (uint64_t(height & 0xFFFF) << 16) | (uint64_t(kitFormat & 0xFF) << 32) |
           (uint64_t(second & 0xFF) << 40) | (uint64_t(mips & 0xFF) << 48);
}

// An image input's value: the texture it reads, the kit's descriptor over the pixel copy.
struct SubstanceImageInput
{
    int32_t textureID = 0;
    SubstanceImageDesc desc{0, 0, nullptr, 0};
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> scratch;

    void ReleasePixels()
    {
        std::vector<uint8_t>().swap(pixels);
        std::vector<uint8_t>().swap(scratch);
        desc = SubstanceImageDesc{0, 0, nullptr, 0};
    }
};

// One command between the main thread and the worker: the kind, then a pointer or an integer,
// an integer, and a pointer or an output.
struct SubstanceCommand
{
    int32_t kind = 4;
    void* pointer = nullptr;
    int32_t first = 0;
    int32_t second = 0;
    const char* text = nullptr;
    SubstanceOutput output;
};

enum : int32_t
{
    kSubstanceCmdRegisterMember = 0,
    kSubstanceCmdResetHandle = 1,
    kSubstanceCmdError = 2,
    kSubstanceCmdLinkQueued = 3,
    kSubstanceCmdNothing = 4,
    kSubstanceCmdEnableGeneration = 5,
    kSubstanceCmdGenerate = 6,
    kSubstanceCmdRequeue = 7,
    kSubstanceCmdQueueLink = 8,
    kSubstanceCmdLinked = 9,
    kSubstanceCmdReleaseHandle = 10,
    kSubstanceCmdCopyBack = 11,
    kSubstanceCmdDeliver = 12,
    kSubstanceCmdWaitFence = 13,
    kSubstanceCmdGenerationDone = 14,
};

// A list of commands: grows to twice its capacity (at least 1); a list that held more than 32
// commands gives its memory back once executed.
class SubstanceCommandList
{
public:
    SubstanceCommandList() = default;
    SubstanceCommandList(const SubstanceCommandList&) = delete;
    SubstanceCommandList& operator=(const SubstanceCommandList&) = delete;
    ~SubstanceCommandList() { Release(); }

    void PushBack(const SubstanceCommand& command);
    void Release();
    void Swap(SubstanceCommandList& other);
    size_t Size() const { return m_Size; }
    size_t Capacity() const { return m_Capacity; }
    bool Empty() const { return m_Size == 0; }
    void ClearKeepMemory() { m_Size = 0; }
    SubstanceCommand& operator[](size_t i) { return m_Data[i]; }
    const SubstanceCommand& operator[](size_t i) const { return m_Data[i]; }

private:
    SubstanceCommand* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// SubstanceInput::type of a package input's kind: 0-3 float with 1-4 components, 4 colour (RGB),
// 5 colour (RGBA), 6 boolean, 7 enumeration, 8 image, 9-12 integer with 1-4 components.
inline int32_t SubstanceInputTypeForKind(uint8_t kind)
{
    switch (kind)
    {
        case kSubstanceKindFloat: return 0;
        case kSubstanceKindFloat2: return 1;
        case kSubstanceKindFloat3: return 2;
        case kSubstanceKindFloat4: return 3;
        case kSubstanceKindColor3: return 4;
        case kSubstanceKindColor4: return 5;
        case kSubstanceKindBool: return 6;
        case kSubstanceKindEnum: return kSubstanceInputTypeEnum;
        case kSubstanceKindImage: return kSubstanceInputTypeImage;
        case kSubstanceKindInt: return 9;
        case kSubstanceKindInt2: return 10;
        case kSubstanceKindInt3: return 11;
        case kSubstanceKindInt4: return 12;
        default: return 0;
    }
}
