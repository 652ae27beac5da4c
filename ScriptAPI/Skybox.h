#pragma once
// QuellinEngine.Skybox: one camera's own sky material, drawn instead of the scene's sky while the
// component is enabled.
//
//     Ref<Skybox> sky = camera->GetComponent<Skybox>();
//     sky->set_material(nightSky);               // null: the scene's sky again
#include "ScriptAPI/Behaviour.h"

namespace QuellinEngine
{
class Material;

class Skybox : public Behaviour
{
    SCRIPT_CLASS(Skybox, Behaviour);

public:
    Ref<Material> get_material();
    void set_material(Ref<Material> value);
};
} // namespace QuellinEngine
