#pragma once
// QuellinEngine.Projector: projects a material onto the geometry inside its frustum; scripts
// read the material and size the orthographic volume.
//
//     Ref<Projector> decal = ship->GetComponent<Projector>();
//     decal->set_orthographicSize(3.0f);        // too small a size is corrected
#include "ScriptAPI/Behaviour.h"

namespace QuellinEngine
{
class Material;

class Projector : public Behaviour
{
    SCRIPT_CLASS(Projector, Behaviour);

public:
    Ref<Material> get_material();
    void set_orthographicSize(float value);
};
} // namespace QuellinEngine
