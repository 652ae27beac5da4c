#include "Runtime/Shaders/GpuPrograms/InstancingLayout.h"

#include <algorithm>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

FastPropertyName kSLPropQuellinObjectToWorldArray("quellin_ObjectToWorldArray");
FastPropertyName kSLPropQuellinWorldToObjectArray("quellin_WorldToObjectArray");
FastPropertyName kSLPropQuellinBaseInstanceID("quellin_BaseInstanceID");
FastPropertyName kSLPropQuellinLODFadeArray("quellin_LODFadeArray");

namespace
{
Matrix4x4f s_DefaultMatrix;
bool s_InstancingAvailable = false;

void SortAndDeduplicate(dynamic_array<InstancingLayout::Property>& properties)
{
    std::stable_sort(properties.begin(), properties.end(),
                     [](const InstancingLayout::Property& a, const InstancingLayout::Property& b) {
                         return a.name.index < b.name.index;
                     });
    auto last = std::unique(
        properties.begin(), properties.end(),
        [](const InstancingLayout::Property& a, const InstancingLayout::Property& b) { return a.name == b.name; });
    properties.erase(last, properties.end());
}

int32_t BytesOf(int32_t kind)
{
    switch (kind)
    {
        case InstancingLayout::kPerInstanceFloat: return 4;
        case InstancingLayout::kPerInstanceVector: return 16;
        case InstancingLayout::kPerInstanceMatrix: return 64;
        default: return 0;
    }
}

void InitializeInstancingConstants(void*)
{
    for (float& value : s_DefaultMatrix.m_Data)
        value = 0.0f;
    GetGlobalCallbacks().didInitializeGraphics.Register(&RefreshInstancingAvailable);
}

void CleanupInstancingConstants(void*)
{
    GetGlobalCallbacks().didInitializeGraphics.Unregister(&RefreshInstancingAvailable);
}

struct InstancingConstantsRegistrar
{
    InstancingConstantsRegistrar()
    {
        StaticInitCleanupRegistry::Register(&InitializeInstancingConstants, &CleanupInstancingConstants, 0, nullptr);
    }
};
InstancingConstantsRegistrar s_Registrar;
} // namespace

const Matrix4x4f& GetInstancingDefaultMatrix()
{
    return s_DefaultMatrix;
}

bool IsInstancingAvailable()
{
    return s_InstancingAvailable;
}

void RefreshInstancingAvailable()
{
    s_InstancingAvailable = GetGraphicsCaps().supportsInstancing;
}

void InstancingLayout::Reset()
{
    maxInstances = 0;
    hasObjectToWorld = hasWorldToObject = hasLODFade = false;
    defaults = nullptr;
    properties.clear();
    perInstancePropertyCount = 0;
    bytesPerInstance = 0;
}

void InstancingLayout::Build(const GpuProgramParameters* const* stages)
{
    Reset();
    for (int s = 0; s < kInstancingStageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ConstantBuffer& buffer : stages[s]->GetConstantBuffers())
        {
            if (buffer.kind != GpuProgramParameters::kConstantBufferPerInstance)
                continue;
            for (const GpuProgramParameters::ValueParameter& param : buffer.values)
            {
                if (param.arraySize == 0)
                    continue;
                maxInstances = maxInstances == 0 ? param.arraySize : std::min(maxInstances, param.arraySize);
                if (param.IsMatrix())
                {
                    if (param.name == kSLPropQuellinObjectToWorldArray)
                        hasObjectToWorld = true;
                    else if (param.name == kSLPropQuellinWorldToObjectArray)
                        hasWorldToObject = true;
                    else
                        properties.push_back(Property{param.name, kPerInstanceMatrix});
                }
                else if (param.name == kSLPropQuellinLODFadeArray)
                    hasLODFade = true;
                else
                    properties.push_back(
                        Property{param.name, param.columns == 1 ? kPerInstanceFloat : kPerInstanceVector});
            }
        }
    }
    if (maxInstances == 0)
        return;
    SortAndDeduplicate(properties);
    perInstancePropertyCount = int32_t(properties.size());
    for (const Property& property : properties)
        bytesPerInstance += BytesOf(property.kind);
    if (hasObjectToWorld)
    {
        perInstancePropertyCount += 1;
        bytesPerInstance += 64;
    }
    if (hasWorldToObject)
    {
        perInstancePropertyCount += 1;
        bytesPerInstance += 64;
    }
    if (hasLODFade)
    {
        perInstancePropertyCount += 1;
        bytesPerInstance += 4;
    }
    for (int s = 0; s < kInstancingStageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ValueParameter& param : stages[s]->GetValueParams())
            properties.push_back(Property{param.name, kNotPerInstance});
        for (const GpuProgramParameters::ConstantBuffer& buffer : stages[s]->GetConstantBuffers())
            if (buffer.kind != GpuProgramParameters::kConstantBufferPerInstance)
                for (const GpuProgramParameters::ValueParameter& param : buffer.values)
                    properties.push_back(Property{param.name, kNotPerInstance});
    }
    SortAndDeduplicate(properties);
}

const InstancingLayout::Property* InstancingLayout::FindProperty(FastPropertyName name) const
{
    const Property* at = std::lower_bound(properties.begin(), properties.end(), name,
                                          [](const Property& p, FastPropertyName n) { return p.name.index < n.index; });
    return at != properties.end() && at->name == name ? at : nullptr;
}

bool InstancingLayout::IsSheetCompatible(const ShaderPropertySheet& sheet) const
{
    if (sheet.GetRangeEnd(ShaderPropertySheet::kMatrixType) != sheet.GetPropertyCount())
        return false;
    for (int32_t type = ShaderPropertySheet::kFloatType; type <= ShaderPropertySheet::kMatrixType; ++type)
    {
        const auto kind = static_cast<ShaderPropertySheet::PropertyType>(type);
        for (int32_t i = sheet.GetRangeBegin(kind); i < sheet.GetRangeEnd(kind); ++i)
        {
            if (((sheet.GetDescriptor(i) >> ShaderPropertySheet::kArraySizeShift) &
                 ShaderPropertySheet::kArraySizeMask) != 0)
                return false;
            const Property* property = FindProperty(sheet.GetName(i));
            if (property != nullptr && (property->kind == kNotPerInstance || property->kind != type + 1))
                return false;
        }
    }
    return true;
}
