#pragma once
// ShaderVariantCollection: an asset listing shader variants to compile ahead of play. For each
// shader (in the order of its reference) it keeps variant records, each a keyword set and the
// pass type (light mode) the variant serves. Warming the collection up draws each listed
// variant's pass once through a degenerate triangle, so the driver compiles the programs before
// the first real draw; the graphics settings warm their preloaded collections at start-up.
//
//     ShaderVariantCollection* collection = NewObject...;
//     collection->Add(shader, keywords, kLightModeForwardBase); // false when already listed
//     collection->WarmUp();                                    // once; later calls do nothing
//
// Files store keyword names, never indices: a variant's names are turned into this run's
// keyword set when the collection is read and when a variant is added. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;

class ShaderVariantCollection : public NamedObject
{
    QUELLIN_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Pass types a variant may name: the light modes 0 (ALWAYS) to 12 (MOTIONVECTORS).
    static constexpr int32_t kMaxPassType = 12;

    // One variant: its keyword names (sorted, one blank between two) and the pass type; the set
    // is this run's form of the names.
    struct Variant
    {
        std::string keywords;
        int32_t passType = 0;
        ShaderKeywordSet keywordSet;

        static const char* GetTypeString() { return "ShaderVariant"; }
        static constexpr bool MightContainPPtr() { return false; }
        static constexpr bool AllowTransferOptimization() { return false; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(keywords, "keywords");
            transfer.Transfer(passType, "passType");
        }
    };
    struct ShaderInfo
    {
        std::vector<Variant> variants;

        static const char* GetTypeString() { return "ShaderInfo"; }
        static constexpr bool MightContainPPtr() { return false; }
        static constexpr bool AllowTransferOptimization() { return false; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(variants, "variants");
        }
    };
    struct ShaderLess
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    typedef std::map<PPtr<Shader>, ShaderInfo, ShaderLess> ShaderMap;

    ShaderVariantCollection(MemLabelIdentifier label, ObjectCreationMode mode);

    void AwakeAfterLoad(int32_t mode) override;

    // Adds a variant; false (nothing added) for a null shader, a pass type outside 0-12 or a
    // variant already listed. Keyword names are sorted and duplicates dropped; an empty list is
    // the variant without keywords.
    bool Add(Shader* shader, const std::vector<std::string>& keywords, int32_t passType);
    bool AddKeywordSet(Shader* shader, const ShaderKeywordSet& keywords, int32_t passType);
    // Removes a listed variant; false when it was not listed. A shader left without variants
    // leaves the collection.
    bool Remove(Shader* shader, const std::vector<std::string>& keywords, int32_t passType);
    bool Contains(Shader* shader, const std::vector<std::string>& keywords, int32_t passType) const;
    void Clear();

    int32_t GetShaderCount() const { return int32_t(m_Shaders.size()); }
    int32_t GetVariantCount() const;
    const ShaderMap& GetShaders() const { return m_Shaders; }

    // Draws every listed variant once, the first time it is called (see ShaderWarmup.h). A
    // collection is warmed once in its life: variants added afterwards wait for a new collection.
    void WarmUp();
    bool IsWarmedUp() const { return m_IsWarmedUp; }

    // "A B C" from a list of names: sorted, duplicates and empty names dropped.
    static std::string JoinKeywords(const std::vector<std::string>& keywords);

private:
    friend int32_t WarmupShaderVariantCollection(ShaderVariantCollection& collection);
    void RebuildKeywordSets();

    ShaderMap m_Shaders;
    bool m_IsWarmedUp = false; // run time only
};

void RegisterClass_ShaderVariantCollection();
