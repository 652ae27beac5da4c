#include "Runtime/Shaders/SerializedShader.h"

#include "Runtime/Shaders/ShaderTagMap.h"

namespace SerializedShaderDetail
{
void TagIdsToTexts(const std::map<int32_t, int32_t>& tags, std::map<std::string, std::string>& texts)
{
    // Writers walk a map of texts, so files never depend on this run's ids.
    for (const auto& entry : tags)
        texts[ShaderTagMap::GetName(entry.first)] = ShaderTagMap::GetName(entry.second);
}

void TagTextsToIds(const std::map<std::string, std::string>& texts, std::map<int32_t, int32_t>& tags)
{
    for (const auto& entry : texts)
    {
        const int32_t name = ShaderTagMap::GetOrCreate(entry.first.c_str());
        const int32_t value = ShaderTagMap::GetOrCreate(entry.second.c_str());
        tags[name] = value;
    }
}
} // namespace SerializedShaderDetail

void SerializedTagMap::Set(const char* name, const char* value)
{
    tags[ShaderTagMap::GetOrCreate(name)] = ShaderTagMap::GetOrCreate(value);
}

// ---- Sub-program builders ---------------------------------------------------------------------

SerializedSubProgram::SerializedSubProgram()
{
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

void SerializedSubProgram::AddConstantBuffer(const char* name, int32_t size)
{
    ConstantBuffer buffer;
    buffer.m_Name = name;
    buffer.m_Size = size;
    m_ConstantBuffers.push_back(std::move(buffer));
    m_HasConstantBuffer = true;
}

void SerializedSubProgram::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t columns)
{
    VectorParameter param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    param.m_Dim = columns;
    (m_HasConstantBuffer ? m_ConstantBuffers.back().m_VectorParams : m_VectorParams).push_back(std::move(param));
}

void SerializedSubProgram::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type,
                                          int32_t rows)
{
    MatrixParameter param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    param.m_RowCount = rows;
    (m_HasConstantBuffer ? m_ConstantBuffers.back().m_MatrixParams : m_MatrixParams).push_back(std::move(param));
}

void SerializedSubProgram::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension)
{
    TextureParameter param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_SamplerIndex = samplerIndex;
    param.m_Dim = dimension;
    m_TextureParams.push_back(std::move(param));
}

void SerializedSubProgram::AddConstantBufferBinding(const char* name, int32_t index)
{
    BufferBinding binding;
    binding.m_Name = name;
    binding.m_Index = index;
    m_ConstantBufferBindings.push_back(std::move(binding));
}

void SerializedSubProgram::AddBufferParam(const char* name, int32_t index)
{
    BufferBinding binding;
    binding.m_Name = name;
    binding.m_Index = index;
    m_BufferParams.push_back(std::move(binding));
}

void SerializedSubProgram::AddUAVParam(const char* name, int32_t index, int32_t originalIndex)
{
    UAVParameter param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_OriginalIndex = originalIndex;
    m_UAVParams.push_back(std::move(param));
}

void SerializedSubProgram::AddChannelBinding(int32_t source, int32_t target)
{
    if (target != -1)
    {
        bool replaced = false;
        for (ShaderBindChannel& channel : m_Channels.m_Channels)
        {
            if (channel.target == target)
            {
                channel.source = source;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_Channels.m_Channels.push_back(ShaderBindChannel{source, target});
    }
    m_Channels.m_SourceMap |= 1u << (uint32_t(source) & 31);
}

// ---- Name tables ------------------------------------------------------------------------------

namespace
{
// Visits every named parameter of a sub-program in the stored order of the name table.
template<class Visit>
void VisitParameterNames(SerializedSubProgram& sub, Visit visit)
{
    for (VectorParameter& p : sub.m_VectorParams)
        visit(p.m_Name, p.m_NameIndex);
    for (MatrixParameter& p : sub.m_MatrixParams)
        visit(p.m_Name, p.m_NameIndex);
    for (TextureParameter& p : sub.m_TextureParams)
        visit(p.m_Name, p.m_NameIndex);
    for (UAVParameter& p : sub.m_UAVParams)
        visit(p.m_Name, p.m_NameIndex);
    for (ConstantBuffer& b : sub.m_ConstantBuffers)
        visit(b.m_Name, b.m_NameIndex);
    for (ConstantBuffer& b : sub.m_ConstantBuffers)
    {
        for (VectorParameter& p : b.m_VectorParams)
            visit(p.m_Name, p.m_NameIndex);
        for (MatrixParameter& p : b.m_MatrixParams)
            visit(p.m_Name, p.m_NameIndex);
    }
    for (BufferBinding& p : sub.m_ConstantBufferBindings)
        visit(p.m_Name, p.m_NameIndex);
    for (BufferBinding& p : sub.m_BufferParams)
        visit(p.m_Name, p.m_NameIndex);
}
} // namespace

void SerializedPass::BuildNameIndices()
{
    m_NameIndices.clear();
    auto indexOf = [this](const std::string& name) {
        auto inserted = m_NameIndices.emplace(name, int32_t(m_NameIndices.size()));
        return inserted.first->second;
    };
    for (int slot = 0; slot < 6; ++slot)
    {
        if ((m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& sub : programs[slot].m_SubPrograms)
        {
            VisitParameterNames(sub, [&](std::string& name, int32_t& index) { index = indexOf(name); });
            sub.m_KeywordIndices.clear();
            for (int32_t k = 0; k < ShaderKeywordSet::kMaxKeywords; ++k)
                if (sub.keywords.IsEnabled(k))
                    sub.m_KeywordIndices.push_back(uint16_t(indexOf(ShaderKeywordMap::GetName(k))));
        }
    }
}

void SerializedPass::ResolveNameIndices()
{
    std::map<int32_t, const std::string*> names;
    for (const auto& entry : m_NameIndices)
        names.emplace(entry.second, &entry.first);
    for (int slot = 0; slot < 6; ++slot)
    {
        if ((m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& sub : programs[slot].m_SubPrograms)
        {
            VisitParameterNames(sub, [&](std::string& name, int32_t& index) {
                if (index == -1)
                    return;
                auto found = names.find(index);
                if (found != names.end())
                    name = *found->second;
            });
            sub.keywords.Reset();
            for (uint16_t index : sub.m_KeywordIndices)
            {
                auto found = names.find(index);
                if (found != names.end())
                    sub.keywords.Enable(ShaderKeywordMap::Create(found->second->c_str()));
            }
        }
    }
}
