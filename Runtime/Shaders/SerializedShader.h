#pragma once
// The stored form of a shader (a Shader asset's "m_ParsedForm"): property declarations,
// sub-shaders, passes with their render state and per-stage program variants. One Transfer per
// record serves every transfer kind. Names of parameters and keywords are stored once per pass
// in its name table ("m_NameIndices"); variants refer to them by index. BuildNameIndices makes
// the table before a pass is written and ResolveNameIndices turns indices back into names (and
// keyword names into this run's keyword indices) after it is read.
//
//     SerializedShader parsed;              // filled by a read, or by the content builder
//     parsed.m_SubShaders[0].m_Passes[0].progVertex.m_SubPrograms[0].m_BlobIndex = 0;

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// Tag name id -> tag value id in memory; the texts in the stream.
struct SerializedTagMap
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedTagMap)
    std::map<int32_t, int32_t> tags;
    void Set(const char* name, const char* value);
};

// ---- Render state ---------------------------------------------------------------------------

struct SerializedShaderFloatValue
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedShaderFloatValue)
    float val = 0.0f;
    FastPropertyName name;
};

struct SerializedShaderVectorValue
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedShaderVectorValue)
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;
};

struct SerializedShaderRTBlendState
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedShaderRTBlendState)
    SerializedShaderFloatValue srcBlend{1.0f, {}};
    SerializedShaderFloatValue destBlend{0.0f, {}};
    SerializedShaderFloatValue srcBlendAlpha{1.0f, {}};
    SerializedShaderFloatValue destBlendAlpha{0.0f, {}};
    SerializedShaderFloatValue blendOp{0.0f, {}};
    SerializedShaderFloatValue blendOpAlpha{0.0f, {}};
    SerializedShaderFloatValue colMask{15.0f, {}};
};

struct SerializedStencilOp
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedStencilOp)
    SerializedShaderFloatValue pass, fail, zFail, comp;
};

struct SerializedShaderState
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedShaderState)
    std::string m_Name;
    SerializedShaderFloatValue zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedShaderRTBlendState rtBlend[8];
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = 0;
    int32_t gpuProgramID = 0;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
    bool rtSeparateBlend = false;
};

// ---- Programs and parameters ----------------------------------------------------------------

struct ShaderBindChannel
{
    DECLARE_SERIALIZE_NO_PPTR(ShaderBindChannel)
    int32_t source = 0;
    int32_t target = 0;
};

struct ParserBindChannels
{
    DECLARE_SERIALIZE_NO_PPTR(ParserBindChannels)
    std::vector<ShaderBindChannel> m_Channels;
    uint32_t m_SourceMap = 0;
};

struct VectorParameter
{
    DECLARE_SERIALIZE_NO_PPTR(VectorParameter)
    std::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int32_t m_Dim = 0;
};

struct MatrixParameter
{
    DECLARE_SERIALIZE_NO_PPTR(MatrixParameter)
    std::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int32_t m_RowCount = 0;
};

struct TextureParameter
{
    DECLARE_SERIALIZE_NO_PPTR(TextureParameter)
    std::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    int32_t m_Dim = 0;
};

struct BufferBinding
{
    DECLARE_SERIALIZE_NO_PPTR(BufferBinding)
    std::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
};

struct ConstantBuffer
{
    DECLARE_SERIALIZE_NO_PPTR(ConstantBuffer)
    std::string m_Name;
    int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    int32_t m_Size = 0;
};

struct UAVParameter
{
    DECLARE_SERIALIZE_NO_PPTR(UAVParameter)
    std::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;
};

constexpr uint32_t kNoBlobIndex = 0xFFFFFFFFu;

struct SerializedSubProgram
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedSubProgram)
    SerializedSubProgram();
    // Without the parameter reserves: records parsed from blob entries are filled once, to size.
    enum NoReserve
    {
        kNoReserve
    };
    explicit SerializedSubProgram(NoReserve) {}

    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    std::vector<uint8_t> code; // from the blob entry; never transferred
    uint32_t m_BlobIndex = kNoBlobIndex;
    ParserBindChannels m_Channels;
    std::vector<uint16_t> m_KeywordIndices;
    ShaderKeywordSet keywords;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<UAVParameter> m_UAVParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;

    // Builders used by the blob parser: vectors and matrices go to the latest constant buffer,
    // or to the sub-program's own lists while there is none.
    void AddConstantBuffer(const char* name, int32_t size);
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t columns);
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension);
    void AddConstantBufferBinding(const char* name, int32_t index);
    void AddBufferParam(const char* name, int32_t index);
    void AddUAVParam(const char* name, int32_t index, int32_t originalIndex);
    void AddChannelBinding(int32_t source, int32_t target);

private:
    bool m_HasConstantBuffer = false;
};

struct SerializedProgram
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedProgram)
    std::vector<SerializedSubProgram> m_SubPrograms;
};

struct SerializedPass
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedPass)

    int32_t m_Type = 0;
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    SerializedProgram programs[6]; // slot 0 is never stored
    bool m_HasInstancingVariant = false;
    std::string m_UseName;
    std::string m_Name;
    std::string m_TextureName;
    SerializedTagMap m_Tags;
    std::map<std::string, int32_t> m_NameIndices;

    void BuildNameIndices();
    void ResolveNameIndices();
};

struct SerializedSubShader
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedSubShader)
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
};

struct SerializedTextureProperty
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedTextureProperty)
    std::string m_DefaultName;
    int32_t m_TexDim = 2;
};

enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};

struct SerializedProperty
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedProperty)
    std::string m_Name;
    std::string m_Description;
    std::vector<std::string> m_Attributes;
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;
};

struct SerializedProperties
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedProperties)
    std::vector<SerializedProperty> m_Props;
};

struct SerializedShaderDependency
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedShaderDependency)
    std::string from;
    std::string to;
};

struct SerializedShader
{
    DECLARE_SERIALIZE_NO_PPTR(SerializedShader)
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    std::string m_Name;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;
};

// ---- Transfers --------------------------------------------------------------------------------

namespace SerializedShaderDetail
{
// Tag texts <-> ids through the global tag map.
void TagIdsToTexts(const std::map<int32_t, int32_t>& tags, std::map<std::string, std::string>& texts);
void TagTextsToIds(const std::map<std::string, std::string>& texts, std::map<int32_t, int32_t>& tags);

// A 32-bit value in memory stored as one signed byte.
template<class TransferFunction>
void TransferSInt8(TransferFunction& transfer, int32_t& value, const char* name)
{
    int8_t stored = static_cast<int8_t>(value);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.DidReadLastProperty())
            value = stored;
    }
}

template<class TransferFunction>
constexpr bool IsBinaryWrite()
{
    return std::is_same_v<TransferFunction, BinaryWriteTransfer>;
}
} // namespace SerializedShaderDetail

template<class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    std::map<std::string, std::string> texts;
    if constexpr (!TransferFunction::IsReading())
        SerializedShaderDetail::TagIdsToTexts(tags, texts);
    transfer.Transfer(texts, "tags");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.DidReadLastProperty())
            SerializedShaderDetail::TagTextsToIds(texts, tags);
    }
}

template<class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    TRANSFER(val);
    TRANSFER(name);
}

template<class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(z);
    TRANSFER(w);
    TRANSFER(name);
}

template<class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    TRANSFER(srcBlend);
    TRANSFER(destBlend);
    TRANSFER(srcBlendAlpha);
    TRANSFER(destBlendAlpha);
    TRANSFER(blendOp);
    TRANSFER(blendOpAlpha);
    TRANSFER(colMask);
}

template<class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    TRANSFER(pass);
    TRANSFER(fail);
    TRANSFER(zFail);
    TRANSFER(comp);
}

template<class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_Name);
    static const char* const kTargetNames[8] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3",
                                                "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
    for (int t = 0; t < 8; ++t)
        transfer.Transfer(rtBlend[t], kTargetNames[t]);
    TRANSFER(rtSeparateBlend);
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The first layout held one blend state directly in the pass state.
        transfer.Transfer(rtBlend[0].srcBlend, "srcBlend");
        transfer.Transfer(rtBlend[0].destBlend, "destBlend");
        transfer.Transfer(rtBlend[0].srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(rtBlend[0].destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(rtBlend[0].blendOp, "blendOp");
        transfer.Transfer(rtBlend[0].blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(rtBlend[0].colMask, "colMask");
        rtSeparateBlend = false;
    }
    TRANSFER(zTest);
    TRANSFER(zWrite);
    TRANSFER(culling);
    TRANSFER(offsetFactor);
    TRANSFER(offsetUnits);
    TRANSFER(alphaToMask);
    TRANSFER(stencilOp);
    TRANSFER(stencilOpFront);
    TRANSFER(stencilOpBack);
    TRANSFER(stencilReadMask);
    TRANSFER(stencilWriteMask);
    TRANSFER(stencilRef);
    TRANSFER(fogStart);
    TRANSFER(fogEnd);
    TRANSFER(fogDensity);
    TRANSFER(fogColor);
    TRANSFER(fogMode);
    TRANSFER(gpuProgramID);
    TRANSFER(m_Tags);
    TRANSFER(m_LOD);
    TRANSFER(lighting);
    transfer.Align();
}

template<class TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    SerializedShaderDetail::TransferSInt8(transfer, source, "source");
    SerializedShaderDetail::TransferSInt8(transfer, target, "target");
}

template<class TransferFunction>
void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Channels);
    transfer.Align();
    TRANSFER(m_SourceMap);
}

template<class TransferFunction>
void VectorParameter::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
    TRANSFER(m_ArraySize);
    SerializedShaderDetail::TransferSInt8(transfer, m_Type, "m_Type");
    SerializedShaderDetail::TransferSInt8(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template<class TransferFunction>
void MatrixParameter::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
    TRANSFER(m_ArraySize);
    SerializedShaderDetail::TransferSInt8(transfer, m_Type, "m_Type");
    SerializedShaderDetail::TransferSInt8(transfer, m_RowCount, "m_RowCount");
    transfer.Align();
}

template<class TransferFunction>
void TextureParameter::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
    TRANSFER(m_SamplerIndex);
    SerializedShaderDetail::TransferSInt8(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template<class TransferFunction>
void BufferBinding::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
}

template<class TransferFunction>
void ConstantBuffer::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_MatrixParams);
    TRANSFER(m_VectorParams);
    TRANSFER(m_Size);
}

template<class TransferFunction>
void UAVParameter::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
    TRANSFER(m_OriginalIndex);
}

template<class TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_BlobIndex);
    TRANSFER(m_Channels);
    TRANSFER(m_KeywordIndices);
    SerializedShaderDetail::TransferSInt8(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    SerializedShaderDetail::TransferSInt8(transfer, m_GpuProgramType, "m_GpuProgramType");
    transfer.Align();
    TRANSFER(m_VectorParams);
    TRANSFER(m_MatrixParams);
    TRANSFER(m_TextureParams);
    TRANSFER(m_BufferParams);
    TRANSFER(m_ConstantBuffers);
    TRANSFER(m_ConstantBufferBindings);
    TRANSFER(m_UAVParams);
}

template<class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_SubPrograms);
}

template<class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    if constexpr (SerializedShaderDetail::IsBinaryWrite<TransferFunction>())
        BuildNameIndices();
    if constexpr (TransferFunction::IsReading())
        m_NameIndices.clear();
    TRANSFER(m_NameIndices);
    TRANSFER(m_Type);
    TRANSFER(m_State);
    TRANSFER(m_ProgramMask);
    transfer.Transfer(programs[1], "progVertex");
    transfer.Transfer(programs[2], "progFragment");
    transfer.Transfer(programs[3], "progGeometry");
    transfer.Transfer(programs[4], "progHull");
    transfer.Transfer(programs[5], "progDomain");
    TRANSFER(m_HasInstancingVariant);
    transfer.Align();
    TRANSFER(m_UseName);
    TRANSFER(m_Name);
    TRANSFER(m_TextureName);
    TRANSFER(m_Tags);
    if constexpr (TransferFunction::IsReading())
        ResolveNameIndices();
}

template<class TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Passes);
    TRANSFER(m_Tags);
    TRANSFER(m_LOD);
}

template<class TransferFunction>
void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_DefaultName);
    TRANSFER(m_TexDim);
}

template<class TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(m_Description);
    TRANSFER(m_Attributes);
    TRANSFER(m_Type);
    TRANSFER(m_Flags);
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    TRANSFER(m_DefTexture);
}

template<class TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Props);
}

template<class TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    TRANSFER(from);
    TRANSFER(to);
}

template<class TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_PropInfo);
    TRANSFER(m_SubShaders);
    TRANSFER(m_Name);
    TRANSFER(m_CustomEditorName);
    TRANSFER(m_FallbackName);
    TRANSFER(m_Dependencies);
    TRANSFER(m_DisableNoSubshadersMessage);
    transfer.Align();
}
