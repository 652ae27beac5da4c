#include "Runtime/Shaders/QuellinPropertySheet.h"

#include <cstring>

#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
MaterialTextureInfoFunction* s_TextureInfo = nullptr;
}

void SetMaterialTextureInfoFunction(MaterialTextureInfoFunction* function)
{
    s_TextureInfo = function;
}

MaterialTextureInfoFunction* GetMaterialTextureInfoFunction()
{
    return s_TextureInfo;
}

bool SavedPropertiesDetail::ByNameText::operator()(const FastPropertyName& a, const FastPropertyName& b) const
{
    return std::strcmp(a.GetName(), b.GetName()) < 0;
}

bool QuellinPropertySheet::AddMissingShaderProperties(const ShaderPropertySheet& sheet)
{
    bool added = false;
    for (int32_t i = sheet.GetRangeBegin(ShaderPropertySheet::kFloatType);
         i < sheet.GetRangeEnd(ShaderPropertySheet::kFloatType); ++i)
        added |= InsertFloat(sheet.GetName(i), sheet.GetFloat(i));
    for (int32_t i = sheet.GetRangeBegin(ShaderPropertySheet::kVectorType);
         i < sheet.GetRangeEnd(ShaderPropertySheet::kVectorType); ++i)
    {
        if ((sheet.GetDescriptor(i) & ShaderPropertySheet::kAuxiliaryFlag) != 0)
            continue;
        const Vector4f v = sheet.GetVector(i);
        added |= InsertColor(sheet.GetName(i), ColorRGBAf(v.x, v.y, v.z, v.w));
    }
    for (int32_t i = sheet.GetRangeBegin(ShaderPropertySheet::kTextureType);
         i < sheet.GetRangeEnd(ShaderPropertySheet::kTextureType); ++i)
    {
        const FastPropertyName name = sheet.GetName(i);
        if (m_TexEnvs.count(name) != 0)
            continue;
        QuellinTexEnv slot;
        const int32_t st = sheet.GetTextureAuxVectorIndex(i, ShaderPropertySheet::kAuxScaleOffset);
        if (st >= 0)
        {
            const float* stored = reinterpret_cast<const float*>(
                sheet.GetValueBuffer() + (sheet.GetDescriptor(st) & ShaderPropertySheet::kOffsetMask));
            slot.m_Scale = Vector2f(stored[0], stored[1]);
            slot.m_Offset = Vector2f(stored[2], stored[3]);
        }
        m_TexEnvs.emplace(name, slot);
        added = true;
    }
    return added;
}

void QuellinPropertySheet::ApplyToSheet(ShaderPropertySheet& sheet) const
{
    for (const auto& [name, value] : m_Floats)
        if (sheet.FindFloat(name) >= 0)
            sheet.SetFloat(name, 0, value);
    for (const auto& [name, color] : m_Colors)
        if (sheet.FindVector(name) >= 0)
            sheet.SetVector(name, Vector4f(color.r, color.g, color.b, color.a), 0);
    for (const auto& [name, slot] : m_TexEnvs)
    {
        if (sheet.FindTexture(name) < 0)
            continue;
        const float scale[2] = {slot.m_Scale.x, slot.m_Scale.y};
        const float offset[2] = {slot.m_Offset.x, slot.m_Offset.y};
        Object* texture = slot.m_Texture.Resolve();
        ShaderTextureInfo info;
        const bool known = texture != nullptr && s_TextureInfo != nullptr && s_TextureInfo(texture, info);
        sheet.SetTextureWithScaleOffset(name, known ? &info : nullptr, scale, offset);
    }
}

void QuellinPropertySheet::AddMissingFrom(const QuellinPropertySheet& other)
{
    for (const auto& entry : other.m_Floats)
        m_Floats.insert(entry);
    for (const auto& entry : other.m_Colors)
        m_Colors.insert(entry);
    for (const auto& entry : other.m_TexEnvs)
        m_TexEnvs.insert(entry);
}
