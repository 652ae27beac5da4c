#pragma once
// QuellinPropertySheet: a material's saved properties, the values the user or the asset file
// assigned, kept per property name even when the current shader does not declare the name.
// Three maps keyed by property name id: textures (with scale and offset), floats and colours.
// Files store the names, never the ids, and are written in name order so the bytes do not depend
// on the ids a run assigned.
//
//     QuellinPropertySheet saved;
//     saved.InsertFloat(FastPropertyName("_Glossiness"), 0.5f);     // an existing entry is kept
//     saved.AddMissingShaderProperties(*shaderDefaults);            // what the shader declares
//     saved.ApplyToSheet(drawSheet);                                // only names the sheet holds

#include <map>
#include <string>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"

class ShaderPropertySheet;
struct ShaderTextureInfo;
class BinaryWriteTransfer;

// A texture slot: in memory scale, offset, texture; stored as texture, scale, offset.
struct QuellinTexEnv
{
    DECLARE_SERIALIZE(QuellinTexEnv)
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Object> m_Texture; // a Texture
};

// What a texture object answers for a texture property. The texture module installs it (it sits
// above this one); without it textures reach the sheet as empty entries.
typedef bool MaterialTextureInfoFunction(Object* texture, ShaderTextureInfo& info);
void SetMaterialTextureInfoFunction(MaterialTextureInfoFunction* function);
MaterialTextureInfoFunction* GetMaterialTextureInfoFunction();

class QuellinPropertySheet
{
public:
    DECLARE_SERIALIZE(QuellinPropertySheet)

    typedef std::map<FastPropertyName, QuellinTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBAf> ColorMap;

    // Adds every float, vector (not a texture's own vectors) and texture of the sheet that the
    // maps lack, with the sheet's value (colours back in gamma space). True when one was added.
    bool AddMissingShaderProperties(const ShaderPropertySheet& sheet);
    // Writes the saved values whose names the sheet holds (floats, colours, textures).
    void ApplyToSheet(ShaderPropertySheet& sheet) const;
    // Copies the entries of `other` this sheet lacks.
    void AddMissingFrom(const QuellinPropertySheet& other);

    QuellinTexEnv& GetOrAddTexEnv(FastPropertyName name) { return m_TexEnvs[name]; }
    float& GetOrAddFloat(FastPropertyName name) { return m_Floats[name]; }
    ColorRGBAf& GetOrAddColor(FastPropertyName name)
    {
        return m_Colors.try_emplace(name, 0.0f, 0.0f, 0.0f, 0.0f).first->second;
    }
    bool InsertFloat(FastPropertyName name, float value) { return m_Floats.emplace(name, value).second; }
    bool InsertColor(FastPropertyName name, const ColorRGBAf& value) { return m_Colors.emplace(name, value).second; }
    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};

// ---- Transfers ---------------------------------------------------------------------------------

template<class TransferFunction>
void QuellinTexEnv::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(m_Texture, "m_Texture", "PPtr<Texture>");
    transfer.Transfer(m_Scale, "m_Scale", TransferMetaFlags(kFlowStyleFlag));
    transfer.Transfer(m_Offset, "m_Offset", TransferMetaFlags(kFlowStyleFlag));
}

namespace SavedPropertiesDetail
{
// Orders names by their text (strcmp), so written files do not depend on this run's ids.
struct ByNameText
{
    bool operator()(const FastPropertyName& a, const FastPropertyName& b) const;
};

template<class TransferFunction, class Value>
void TransferSavedMap(TransferFunction& transfer, std::map<FastPropertyName, Value>& map, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        std::map<FastPropertyName, Value, ByNameText> sorted(map.begin(), map.end());
        transfer.Transfer(sorted, name);
    }
    else
        transfer.Transfer(map, name);
}
} // namespace SavedPropertiesDetail

template<class TransferFunction>
void QuellinPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    SavedPropertiesDetail::TransferSavedMap(transfer, m_TexEnvs, "m_TexEnvs");
    SavedPropertiesDetail::TransferSavedMap(transfer, m_Floats, "m_Floats");
    SavedPropertiesDetail::TransferSavedMap(transfer, m_Colors, "m_Colors");
}
