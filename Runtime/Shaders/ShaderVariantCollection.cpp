#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <algorithm>

#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderWarmup.h"

namespace
{
ShaderKeywordSet KeywordSetOf(const std::string& joined)
{
    ShaderKeywordSet set;
    size_t start = 0;
    while (start < joined.size())
    {
        size_t end = joined.find(' ', start);
        if (end == std::string::npos)
            end = joined.size();
        if (end > start)
            set.Enable(ShaderKeywordMap::Create(joined.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return set;
}

std::vector<ShaderVariantCollection::Variant>::const_iterator FindVariant(
    const std::vector<ShaderVariantCollection::Variant>& variants, const std::string& keywords, int32_t passType)
{
    return std::find_if(variants.begin(), variants.end(), [&](const ShaderVariantCollection::Variant& variant) {
        return variant.passType == passType && variant.keywords == keywords;
    });
}
} // namespace

IMPLEMENT_OBJECT_CLASS(ShaderVariantCollection, 200, "")

ShaderVariantCollection::ShaderVariantCollection(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

template<class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollection)

void ShaderVariantCollection::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    RebuildKeywordSets();
}

void ShaderVariantCollection::RebuildKeywordSets()
{
    // A stored list may not be in the canonical form Add keeps (written by hand or by another
    // tool): sort its names so lookups and duplicates behave the same as for added variants.
    for (auto& [shader, info] : m_Shaders)
        for (Variant& variant : info.variants)
        {
            std::vector<std::string> names;
            size_t start = 0;
            while (start <= variant.keywords.size())
            {
                size_t end = variant.keywords.find(' ', start);
                if (end == std::string::npos)
                    end = variant.keywords.size();
                names.push_back(variant.keywords.substr(start, end - start));
                start = end + 1;
            }
            variant.keywords = JoinKeywords(names);
            variant.keywordSet = KeywordSetOf(variant.keywords);
        }
}

std::string ShaderVariantCollection::JoinKeywords(const std::vector<std::string>& keywords)
{
    std::vector<std::string> sorted;
    for (const std::string& name : keywords)
        if (!name.empty())
            sorted.push_back(name);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string joined;
    for (const std::string& name : sorted)
    {
        if (!joined.empty())
            joined += ' ';
        joined += name;
    }
    return joined;
}

bool ShaderVariantCollection::Add(Shader* shader, const std::vector<std::string>& keywords, int32_t passType)
{
    if (shader == nullptr || passType < 0 || passType > kMaxPassType)
        return false;
    std::vector<Variant>& variants = m_Shaders[PPtr<Shader>(shader)].variants;
    const std::string joined = JoinKeywords(keywords);
    if (FindVariant(variants, joined, passType) != variants.end())
        return false;
    Variant variant;
    variant.keywords = joined;
    variant.passType = passType;
    variant.keywordSet = KeywordSetOf(joined);
    variants.push_back(variant);
    return true;
}

bool ShaderVariantCollection::AddKeywordSet(Shader* shader, const ShaderKeywordSet& keywords, int32_t passType)
{
    return Add(shader, KeywordSetToSortedNames(keywords), passType);
}

bool ShaderVariantCollection::Remove(Shader* shader, const std::vector<std::string>& keywords, int32_t passType)
{
    if (shader == nullptr)
        return false;
    auto found = m_Shaders.find(PPtr<Shader>(shader));
    if (found == m_Shaders.end())
        return false;
    std::vector<Variant>& variants = found->second.variants;
    auto variant = FindVariant(variants, JoinKeywords(keywords), passType);
    if (variant == variants.end())
        return false;
    variants.erase(variant);
    if (variants.empty())
        m_Shaders.erase(found);
    return true;
}

bool ShaderVariantCollection::Contains(Shader* shader, const std::vector<std::string>& keywords, int32_t passType) const
{
    if (shader == nullptr)
        return false;
    auto found = m_Shaders.find(PPtr<Shader>(shader));
    return found != m_Shaders.end() &&
           FindVariant(found->second.variants, JoinKeywords(keywords), passType) != found->second.variants.end();
}

void ShaderVariantCollection::Clear()
{
    m_Shaders.clear();
}

int32_t ShaderVariantCollection::GetVariantCount() const
{
    size_t count = 0;
    for (const auto& [shader, info] : m_Shaders)
        count += info.variants.size();
    return int32_t(count);
}

void ShaderVariantCollection::WarmUp()
{
    WarmupShaderVariantCollection(*this);
}
