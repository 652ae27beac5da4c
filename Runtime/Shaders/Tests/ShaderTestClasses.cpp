#include "Runtime/Shaders/Tests/ShaderTestClasses.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

IMPLEMENT_OBJECT_CLASS(PropertyNameHolder, 90001, "")

template<class TransferFunction>
void PropertyNameHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(property, "property");
    transfer.Transfer(builtin, "builtin");
}

IMPLEMENT_OBJECT_SERIALIZE(PropertyNameHolder)

template<class TransferFunction>
void FirstLayoutShaderState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    TRANSFER(m_Name);
    transfer.Transfer(blend.srcBlend, "srcBlend");
    transfer.Transfer(blend.destBlend, "destBlend");
    transfer.Transfer(blend.srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(blend.destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blend.blendOp, "blendOp");
    transfer.Transfer(blend.blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(blend.colMask, "colMask");
    TRANSFER(zTest);
}

IMPLEMENT_OBJECT_CLASS(FirstLayoutStateHolder, 90002, "")
IMPLEMENT_OBJECT_CLASS(StateHolder, 90003, "")

template<class TransferFunction>
void FirstLayoutStateHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(state, "state");
}

template<class TransferFunction>
void StateHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(state, "state");
}

IMPLEMENT_OBJECT_CLASS(TaglessMaterialForm, 90004, "")

template<class TransferFunction>
void TaglessMaterialForm::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<Shader> shader;
    transfer.Transfer(shader, "m_Shader");
    transfer.Transfer(keywords, "m_ShaderKeywords");
    uint32_t lightmapFlags = 5;
    int32_t queue = -1;
    transfer.Transfer(lightmapFlags, "m_LightmapFlags");
    transfer.Transfer(queue, "m_CustomRenderQueue");
    QuellinPropertySheet saved;
    saved.m_Floats[FastPropertyName("_Glossiness")] = glossiness;
    transfer.Transfer(saved, "m_SavedProperties");
}

IMPLEMENT_OBJECT_SERIALIZE(TaglessMaterialForm)
IMPLEMENT_OBJECT_SERIALIZE(FirstLayoutStateHolder)
IMPLEMENT_OBJECT_SERIALIZE(StateHolder)

void RegisterShaderTestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_PropertyNameHolder();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_ShaderVariantCollection();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_ScriptMapper();
    RegisterClass_TaglessMaterialForm();
    RegisterClass_FirstLayoutStateHolder();
    RegisterClass_StateHolder();
}
