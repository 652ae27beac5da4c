#include "ScriptAPI/ShaderVariantCollection.h"

#include "ScriptAPI/Shader.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
void ShaderVariantCollection::ctor()
{
    Internal_Create(Ref<ShaderVariantCollection>(this));
}

void ShaderVariantCollection::Internal_Create(Ref<ShaderVariantCollection> self)
{
    SCRIPT_ICALL("QuellinEngine.ShaderVariantCollection::Internal_Create(QuellinEngine.ShaderVariantCollection)",
                 void(ShaderVariantCollection*))
    (self.get());
}

bool ShaderVariantCollection::Add(Ref<Shader> shader, int32_t passType, Keywords keywords)
{
    return SCRIPT_ICALL(
        "QuellinEngine.ShaderVariantCollection::Internal_Add(QuellinEngine.Shader,System.Int32,System.String[])",
        bool(ShaderVariantCollection*, Shader*, int32_t, Keywords))(this, shader.get(), passType, keywords);
}

bool ShaderVariantCollection::Remove(Ref<Shader> shader, int32_t passType, Keywords keywords)
{
    return SCRIPT_ICALL(
        "QuellinEngine.ShaderVariantCollection::Internal_Remove(QuellinEngine.Shader,System.Int32,System.String[])",
        bool(ShaderVariantCollection*, Shader*, int32_t, Keywords))(this, shader.get(), passType, keywords);
}

bool ShaderVariantCollection::Contains(Ref<Shader> shader, int32_t passType, Keywords keywords)
{
    return SCRIPT_ICALL(
        "QuellinEngine.ShaderVariantCollection::Internal_Contains(QuellinEngine.Shader,System.Int32,System.String[])",
        bool(ShaderVariantCollection*, Shader*, int32_t, Keywords))(this, shader.get(), passType, keywords);
}

void ShaderVariantCollection::Clear()
{
    SCRIPT_ICALL("QuellinEngine.ShaderVariantCollection::Clear()", void(ShaderVariantCollection*))(this);
}

int32_t ShaderVariantCollection::get_shaderCount()
{
    return SCRIPT_ICALL("QuellinEngine.ShaderVariantCollection::get_shaderCount()",
                        int32_t(ShaderVariantCollection*))(this);
}

int32_t ShaderVariantCollection::get_variantCount()
{
    return SCRIPT_ICALL("QuellinEngine.ShaderVariantCollection::get_variantCount()",
                        int32_t(ShaderVariantCollection*))(this);
}

bool ShaderVariantCollection::get_isWarmedUp()
{
    return SCRIPT_ICALL("QuellinEngine.ShaderVariantCollection::get_isWarmedUp()",
                        bool(ShaderVariantCollection*))(this);
}

void ShaderVariantCollection::WarmUp()
{
    SCRIPT_ICALL("QuellinEngine.ShaderVariantCollection::WarmUp()", void(ShaderVariantCollection*))(this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::ShaderVariantCollection, "QuellinEngine", SCRIPT_CTOR(), SCRIPT_METHOD(Add),
               SCRIPT_METHOD(Remove), SCRIPT_METHOD(Contains), SCRIPT_METHOD(Clear), SCRIPT_PROPERTY(shaderCount),
               SCRIPT_PROPERTY(variantCount), SCRIPT_PROPERTY(isWarmedUp), SCRIPT_METHOD(WarmUp));
