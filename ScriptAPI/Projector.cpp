#include "ScriptAPI/Projector.h"

#include "ScriptAPI/Material.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Material> Projector::get_material()
{
    return Ref<Material>(SCRIPT_ICALL("QuellinEngine.Projector::get_material()", Material * (Projector*))(this));
}
void Projector::set_orthographicSize(float value)
{
    SCRIPT_ICALL("QuellinEngine.Projector::set_orthographicSize(System.Single)", void(Projector*, float))(this, value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Projector, "QuellinEngine", SCRIPT_PROPERTY(material), SCRIPT_PROPERTY(orthographicSize));
