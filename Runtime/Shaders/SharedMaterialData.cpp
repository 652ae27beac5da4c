#include "Runtime/Shaders/SharedMaterialData.h"

#include <algorithm>

#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

SharedMaterialData::SharedMaterialData() : properties(kMemMaterial), tagOverrides(kMemMaterial)
{
}

SharedMaterialData::SharedMaterialData(const SharedMaterialData& source)
    : ThreadSharedObject()
    , shader(source.shader)
    , properties(kMemMaterial, source.properties)
    , keywords(source.keywords)
    , shadowCasterHash(source.shadowCasterHash)
    , stateKey(source.stateKey)
    , flags(uint8_t(source.flags & (kBuilt | kHashesStale)))
    , ownerInstanceID(source.ownerInstanceID)
    , tagOverrides(kMemMaterial)
{
    tagOverrides = source.tagOverrides;
}

SharedMaterialData::~SharedMaterialData() = default;

void SharedMaterialData::AssignFrom(const SharedMaterialData& source)
{
    if (&source == this)
        return;
    shader = source.shader;
    properties.CopyFrom(source.properties);
    keywords = source.keywords;
    shadowCasterHash = source.shadowCasterHash;
    stateKey = source.stateKey;
    flags = uint8_t(source.flags & (kBuilt | kHashesStale));
    ownerInstanceID = source.ownerInstanceID;
    tagOverrides.assign(source.tagOverrides.begin(), source.tagOverrides.end());
}

namespace
{
// Restores the context's keywords when the scope ends, also by an exception.
struct KeywordScope
{
    KeywordScope(GlobalShaderState& context, const ShaderKeywordSet& added)
        : m_Context(context), m_Saved(context.keywords)
    {
        context.keywords.Union(added);
    }
    ~KeywordScope() { m_Context.keywords = m_Saved; }
    GlobalShaderState& m_Context;
    ShaderKeywordSet m_Saved;
};
} // namespace

const Velmar::SubProgram* SharedMaterialData::ApplyPass(GlobalShaderState& context, Shader* asset, Velmar::Pass& pass,
                                                        GrabTextureMap* grabMap, Velmar::SubProgram** chosenOut) const
{
    KeywordScope scope(context, keywords);
    Velmar::SubProgram* chosen[Velmar::kShaderStageSlots] = {};
    const Velmar::SubProgram* result = pass.ApplyPass(int32_t(stateKey), &properties, context, asset, grabMap, chosen);
    if (chosenOut != nullptr)
        std::copy(chosen, chosen + Velmar::kShaderStageSlots, chosenOut);
    return result;
}

int32_t SharedMaterialData::FindTagOverride(int32_t nameID) const
{
    auto at = std::lower_bound(tagOverrides.begin(), tagOverrides.end(), nameID,
                               [](const TagOverride& entry, int32_t id) { return entry.name < id; });
    return at != tagOverrides.end() && at->name == nameID ? at->value : -1;
}

void SharedMaterialData::SetTagOverride(int32_t nameID, int32_t valueID)
{
    auto at = std::lower_bound(tagOverrides.begin(), tagOverrides.end(), nameID,
                               [](const TagOverride& entry, int32_t id) { return entry.name < id; });
    if (at != tagOverrides.end() && at->name == nameID)
        at->value = valueID;
    else
        tagOverrides.insert(at, TagOverride{nameID, valueID});
}

void SharedMaterialData::EraseTagOverride(int32_t nameID)
{
    auto at = std::lower_bound(tagOverrides.begin(), tagOverrides.end(), nameID,
                               [](const TagOverride& entry, int32_t id) { return entry.name < id; });
    if (at != tagOverrides.end() && at->name == nameID)
        tagOverrides.erase(at);
}
