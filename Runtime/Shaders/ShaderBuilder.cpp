#include "Runtime/Shaders/ShaderBuilder.h"

#include <memory>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"

namespace
{
int32_t CurrentRenderer()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : int32_t(kGfxRendererNull);
}

void LogShaderWarning(const char* format, const ShaderBuildContext& context)
{
    char message[512];
    snprintf(message, sizeof(message), format, context.shaderName.c_str());
    LogMessage(message, 0, "", 0, kLogModeWarning, context.instanceID);
}

Velmar::RenderStateValue Convert(const SerializedShaderFloatValue& value)
{
    // A named value takes the property's value when applied; its constant does not matter.
    return Velmar::RenderStateValue{value.name.index == -1 ? value.val : 0.0f, value.name.index};
}

void ConvertStencilOp(const SerializedStencilOp& stored, Velmar::StencilOpValues& out)
{
    out.comp = Convert(stored.comp);
    out.pass = Convert(stored.pass);
    out.fail = Convert(stored.fail);
    out.zFail = Convert(stored.zFail);
}

bool IsPlainPropertyID(int32_t id)
{
    return id >= 0 && (uint32_t(id) & kFastPropertyNameTagMask) == 0;
}

void AddVectorAndMatrixParams(GpuProgramParameters& params, const std::vector<VectorParameter>& vectors,
                              const std::vector<MatrixParameter>& matrices, int32_t buffer,
                              dynamic_array<int32_t>& names)
{
    for (const VectorParameter& v : vectors)
        params.AddVectorParam(v.m_Name.c_str(), v.m_Index, v.m_ArraySize, v.m_Type, v.m_Dim, buffer, &names);
    for (const MatrixParameter& m : matrices)
        params.AddMatrixParam(m.m_Name.c_str(), m.m_Index, m.m_ArraySize, m.m_Type, m.m_RowCount, 4, buffer, &names);
}

struct StereoBuffer
{
    const FastPropertyName* name;
    const char* text;
    int32_t expectedSize;
};
} // namespace

bool CheckGpuProgramType(int32_t programType)
{
    return CheckGpuProgramUsable(programType) == 0;
}

Velmar::SubProgram* CreateSubProgram(const SerializedSubProgram& record, dynamic_array<int32_t>& names,
                                     ShaderBuildContext& context)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (record.m_ShaderHardwareTier <= 2 && record.m_ShaderHardwareTier != caps.activeTier)
        return nullptr;
    if (record.m_BlobIndex != kNoBlobIndex)
    {
        if (record.m_GpuProgramType != 0 && !CheckGpuProgramType(record.m_GpuProgramType))
            return nullptr;
        const std::vector<uint8_t>* blob = context.blob;
        if (blob != nullptr && !blob->empty() && record.m_BlobIndex < GetBlobEntryCount(*blob))
        {
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            std::unique_ptr<SerializedSubProgram> parsed;
            if (GetBlobEntry(*blob, record.m_BlobIndex, begin, end))
            {
                const int32_t peeked = PeekBlobEntryProgramType(begin, end);
                if (peeked != 0 && !CheckGpuProgramType(peeked))
                    return nullptr;
                // Each platform's blob counts its own entries: a record of another program type
                // (an OpenGL ES 2 variant read against the ES 3 blob, as the null device does) is
                // not this entry's.
                if (peeked != 0 && record.m_GpuProgramType != 0 && peeked != record.m_GpuProgramType)
                    return nullptr;
                parsed.reset(ParseBlobEntry(begin, end));
            }
            if (parsed != nullptr)
                return CreateSubProgram(*parsed, names, context);
            LogShaderWarning("Failed to load GpuProgram from binary shader data in '%s'.", context);
        }
        else if (CurrentRenderer() != kGfxRendererNull)
            LogShaderWarning("Failed to find expected binary shader data in '%s'.", context);
    }
    if (!CheckGpuProgramType(record.m_GpuProgramType))
        return nullptr;

    Velmar::SubProgram* sub = new Velmar::SubProgram(context.shaderName.c_str(), record.m_GpuProgramType,
                                                     record.code.data(), record.code.size(), &names, record.keywords);
    const int32_t renderer = CurrentRenderer();
    if (renderer == 15)
        return sub;
    for (const ShaderBindChannel& channel : record.m_Channels.m_Channels)
        if (channel.source >= 0 && channel.source <= 7 && channel.target >= 12 && channel.target <= 27)
            sub->channelSlots[channel.source] = channel.target - 12;
    if (sub->sourceMap == 0)
        sub->sourceMap = record.m_Channels.m_SourceMap != 0 ? record.m_Channels.m_SourceMap : 1;

    GpuProgramParameters& params = sub->params;
    AddVectorAndMatrixParams(params, record.m_VectorParams, record.m_MatrixParams, -1, names);

    static const StereoBuffer kStereoBuffers[] = {
        {&kSLPropQuellinStereoGlobals, "QuellinStereoGlobals", 1088},
        {&kSLPropQuellinStereoEyeIndex, "QuellinStereoEyeIndex", 16},
        {&kSLPropQuellinDrawCallInfo, "QuellinDrawCallInfo", 16},
    };
    for (size_t i = 0; i < record.m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& buffer = record.m_ConstantBuffers[i];
        FastPropertyName id;
        id.Init(buffer.m_Name.c_str());
        const int32_t size = (buffer.m_Size + 15) & ~15;
        int32_t bindIndex = -1;
        for (const BufferBinding& binding : record.m_ConstantBufferBindings)
            if (binding.m_Name == buffer.m_Name)
                bindIndex = binding.m_Index;
        int32_t kind = -1;
        for (const StereoBuffer& stereo : kStereoBuffers)
        {
            if (id != *stereo.name)
                continue;
            if (size == stereo.expectedSize)
                kind = renderer == 2 || renderer == 13 ? GpuProgramParameters::kConstantBufferDeviceFilled
                                                       : GpuProgramParameters::kConstantBufferOrdinary;
            else
            {
                char message[512];
                snprintf(message, sizeof(message),
                         "Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering "
                         "may not work.",
                         stereo.text, stereo.expectedSize, size, context.shaderName.c_str());
                LogMessage(message, 0, "", 0, kLogModeWarning, context.instanceID);
            }
        }
        if (kind == -1)
            kind = buffer.m_Name == "QuellinDrawCallInfo" || buffer.m_Name.rfind("QuellinInstancing", 0) == 0
                       ? GpuProgramParameters::kConstantBufferPerInstance
                       : GpuProgramParameters::kConstantBufferOrdinary;
        params.AddConstantBuffer(buffer.m_Name.c_str(), size, bindIndex, kind);
        if (IsGfxDevice())
            GetGfxDevice().UpdateConstantBuffer(id.index, uint32_t(size), nullptr);
        AddVectorAndMatrixParams(params, buffer.m_VectorParams, buffer.m_MatrixParams, int32_t(i), names);
    }

    for (const TextureParameter& texture : record.m_TextureParams)
        params.AddTextureParam(texture.m_Name.c_str(), texture.m_Index, texture.m_SamplerIndex, texture.m_Dim, &names);
    if (int32_t(params.GetTextureParams().size()) > caps.maxTexImageUnits)
    {
        char message[512];
        snprintf(message, sizeof(message),
                 "Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics device.",
                 context.shaderName.c_str(), int(params.GetTextureParams().size()), caps.maxTexImageUnits);
        LogStringOnce(message, kLogModeWarning, context.instanceID);
        delete sub;
        return nullptr;
    }
    for (const UAVParameter& uav : record.m_UAVParams)
        params.AddRandomWriteParam(uav.m_Name.c_str(), uav.m_Index, uav.m_OriginalIndex, &names);
    if (int32_t(params.GetRandomWriteParams().size()) > caps.maxRandomWriteTargets)
    {
        char message[512];
        snprintf(message, sizeof(message),
                 "Shader '%s' uses %d random write textures, more than the %d supported by the current graphics "
                 "device.",
                 context.shaderName.c_str(), int(params.GetRandomWriteParams().size()), caps.maxRandomWriteTargets);
        LogStringOnce(message, kLogModeWarning, context.instanceID);
        delete sub;
        return nullptr;
    }
    for (const BufferBinding& buffer : record.m_BufferParams)
        params.AddBufferParam(buffer.m_Name.c_str(), buffer.m_Index, &names);
    params.FinishLayout();
    return sub;
}

Velmar::Program* BuildVelmarProgram(const SerializedProgram& stored, int32_t stage, int32_t gpuProgramID,
                                    dynamic_array<int32_t>& names, ShaderBuildContext& context)
{
    Velmar::Program* program = new Velmar::Program(stored.m_SubPrograms.size(), stage);
    program->gpuProgramID = gpuProgramID;
    bool first = true;
    for (const SerializedSubProgram& record : stored.m_SubPrograms)
    {
        Velmar::SubProgram* sub = CreateSubProgram(record, names, context);
        if (sub == nullptr)
            continue;
        if (first)
        {
            // The first usable variant is made at once, so a device that refuses it is known now.
            sub->EnsureGpuProgram();
            first = false;
        }
        program->AddSubProgram(sub);
    }
    return program;
}

void BuildPassRenderState(Velmar::PassState& state, const SerializedShaderState& stored, dynamic_array<int32_t>& names)
{
    state.culling = Convert(stored.culling);
    state.offsetUnits = Convert(stored.offsetUnits);
    state.offsetFactor = Convert(stored.offsetFactor);
    auto lightMode = stored.m_Tags.tags.find(kShaderTagLightMode);
    if (state.offsetUnits.name == -1 && state.offsetFactor.name == -1 && state.offsetUnits.val == 1.0f &&
        state.offsetFactor.val == 1.0f && lightMode != stored.m_Tags.tags.end() &&
        lightMode->second == kShaderTagShadowCaster)
    {
        // Shadow casters get their depth bias from the shadow settings instead.
        state.offsetUnits.val = 0.0f;
        state.offsetFactor.val = 0.0f;
    }
    state.rtSeparateBlend = stored.rtSeparateBlend;
    const int targets = stored.rtSeparateBlend ? 8 : 1;
    for (int t = 0; t < targets; ++t)
    {
        const SerializedShaderRTBlendState& from = stored.rtBlend[t];
        Velmar::RenderTargetBlend& to = state.rtBlend[t];
        to.srcBlend = Convert(from.srcBlend);
        to.destBlend = Convert(from.destBlend);
        to.srcBlendAlpha = Convert(from.srcBlendAlpha);
        to.destBlendAlpha = Convert(from.destBlendAlpha);
        to.blendOp = Convert(from.blendOp);
        to.blendOpAlpha = Convert(from.blendOpAlpha);
        to.colMask = Convert(from.colMask);
    }
    state.alphaToMask = Convert(stored.alphaToMask);
    state.zTest = Convert(stored.zTest);
    state.zWrite = Convert(stored.zWrite);
    state.stencilRef = Convert(stored.stencilRef);
    if (IsPlainPropertyID(state.stencilRef.name))
        Velmar::InsertSortedUnique(names, state.stencilRef.name);
    state.stencilReadMask = Convert(stored.stencilReadMask);
    state.stencilWriteMask = Convert(stored.stencilWriteMask);
    ConvertStencilOp(stored.stencilOp, state.stencilOp);
    ConvertStencilOp(stored.stencilOpFront, state.stencilOpFront);
    ConvertStencilOp(stored.stencilOpBack, state.stencilOpBack);
    state.gpuProgramID = stored.gpuProgramID;
}

Velmar::Pass* BuildVelmarPass(const SerializedPass& stored, ShaderBuildContext& context)
{
    const std::map<int32_t, int32_t>& stateTags = stored.m_State.m_Tags.tags;
    auto lightMode = stateTags.find(kShaderTagLightMode);
    if (!GetGraphicsCaps().supportsDeferredLighting && lightMode != stateTags.end() &&
        lightMode->second == ShaderTagMap::GetOrCreate("Deferred"))
        return nullptr;
    Velmar::Pass* pass = new Velmar::Pass(Velmar::kPassNormal);
    BuildPassRenderState(pass->state, stored.m_State, pass->programPropertyNames);
    pass->tags = stateTags;
    if (stored.m_State.lighting && pass->tags.count(kShaderTagLightMode) == 0)
        pass->tags[kShaderTagLightMode] = kShaderTagVertex;
    pass->hasInstancingVariant = stored.m_HasInstancingVariant;
    pass->name = stored.m_State.m_Name;
    for (int32_t slot = 0; slot < Velmar::kShaderStageSlots; ++slot)
    {
        if ((stored.m_ProgramMask & (1u << slot)) == 0)
            continue;
        Velmar::Program* program = BuildVelmarProgram(stored.programs[slot], slot, stored.m_State.gpuProgramID,
                                                      pass->programPropertyNames, context);
        pass->state.SetProgram(slot, program);
        program->Release();
    }
    pass->state.RemoveUnsupportedVariants();
    return pass;
}

Velmar::Pass* BuildGrabPass(const SerializedPass& stored)
{
    Velmar::Pass* pass = new Velmar::Pass(Velmar::kPassGrab);
    pass->name = stored.m_Name;
    pass->tags = stored.m_Tags.tags;
    if (!stored.m_TextureName.empty())
        pass->grabTextureName = FastPropertyName(stored.m_TextureName.c_str()).index;
    return pass;
}

Velmar::SubShader* BuildVelmarSubShader(const SerializedSubShader& entry, ShaderBuildContext& context)
{
    std::unique_ptr<Velmar::SubShader> subShader(new Velmar::SubShader());
    subShader->passes.reserve(entry.m_Passes.size());
    for (const SerializedPass& stored : entry.m_Passes)
    {
        if (stored.m_Type == Velmar::kPassNormal)
        {
            if (Velmar::Pass* pass = BuildVelmarPass(stored, context))
                subShader->AddPass(pass);
        }
        else if (stored.m_Type == Velmar::kPassGrab)
            subShader->AddPass(BuildGrabPass(stored));
        else if (stored.m_Type == Velmar::kPassUse)
        {
            const size_t slash = stored.m_UseName.rfind('/');
            std::vector<Velmar::Pass*> found;
            if (slash != std::string::npos && slash != 0)
            {
                Velmar::Shader* other = nullptr;
                const std::string shaderName = stored.m_UseName.substr(0, slash);
                if (context.lookup && context.lookup(shaderName, other) && other != nullptr &&
                    !other->subShaders.empty())
                    other->subShaders[0]->CollectPassesByName(stored.m_UseName.substr(slash + 1), found);
            }
            if (found.empty())
                return nullptr; // the sub-shader cannot render without the pass it names
            for (Velmar::Pass* pass : found)
                subShader->AddPass(pass);
        }
    }
    subShader->tags = entry.m_Tags.tags;
    subShader->lod = entry.m_LOD;
    return subShader.release();
}

Velmar::Shader* BuildVelmarShader(const SerializedShader& parsed, ShaderBuildContext& context)
{
    Velmar::Shader* shader = new Velmar::Shader();
    shader->name = parsed.m_Name;
    shader->customEditorName = parsed.m_CustomEditorName;
    if (parsed.m_FallbackName != parsed.m_Name)
        shader->fallbackName = parsed.m_FallbackName;
    shader->dependencies.reserve(parsed.m_Dependencies.size());
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        shader->dependencies.push_back({dependency.from, dependency.to});

    ShaderPropertySheet* sheet = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
        ShaderPropertySheet(kMemShader);
    for (const SerializedProperty& property : parsed.m_PropInfo.m_Props)
    {
        FastPropertyName id(property.m_Name.c_str());
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2],
                             property.m_DefValue[3]);
        const uint32_t colorFlag = (property.m_Flags & 0x20) != 0 ? uint32_t(ShaderPropertySheet::kColorValue) : 0u;
        switch (property.m_Type)
        {
            case kSerializedPropertyColor: sheet->SetVector(id, value, ShaderPropertySheet::kColorValue); break;
            case kSerializedPropertyVector: sheet->SetVector(id, value, colorFlag); break;
            case kSerializedPropertyFloat:
            case kSerializedPropertyRange: sheet->SetFloat(id, colorFlag, property.m_DefValue[0]); break;
            case kSerializedPropertyTexture:
                sheet->AddTexture(id, property.m_DefTexture.m_DefaultName.c_str(), property.m_DefTexture.m_TexDim);
                break;
            default: break;
        }
    }
    shader->defaultProperties = sheet;

    shader->subShaders.reserve(parsed.m_SubShaders.size());
    for (const SerializedSubShader& entry : parsed.m_SubShaders)
        if (Velmar::SubShader* subShader = BuildVelmarSubShader(entry, context))
            shader->subShaders.push_back(subShader);
    shader->AddFallbackSubShaders(context.lookup);
    shader->PostBuild(context.lookup);
    return shader;
}
