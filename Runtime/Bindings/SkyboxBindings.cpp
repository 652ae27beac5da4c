// Native half of QuellinEngine.Skybox: the camera's own sky material.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Shaders/Material.h"

namespace
{
Skybox& Self(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Skybox>(self);
}
ScriptingObjectPtr Skybox_get_material(ScriptingObjectPtr self)
{
    Material* material = Self(self).GetMaterial();
    return material != nullptr ? GetOrCreateScriptingWrapper(material) : nullptr;
}
// A null material (or anything that is not one) is stored as no material, without error.
void Skybox_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Self(self).SetMaterial(dynamic_cast<Material*>(ScriptingObjectGetCachedPtr(material)));
}
} // namespace

void RegisterSkyboxInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Skybox::get_material", &Skybox_get_material);
    RegisterInternalCall("QuellinEngine.Skybox::set_material", &Skybox_set_material);
}
