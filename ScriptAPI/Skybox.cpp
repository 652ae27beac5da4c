#include "ScriptAPI/Skybox.h"

#include "ScriptAPI/Material.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Material> Skybox::get_material()
{
    return Ref<Material>(SCRIPT_ICALL("QuellinEngine.Skybox::get_material()", Material * (Skybox*))(this));
}
void Skybox::set_material(Ref<Material> value)
{
    SCRIPT_ICALL("QuellinEngine.Skybox::set_material(QuellinEngine.Material)", void(Skybox*, Material*))
    (this, value.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Skybox, "QuellinEngine", SCRIPT_PROPERTY(material));
