#include "ScriptAPI/ParticleSystemRenderer.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Mesh> ParticleSystemRenderer::get_mesh()
{
    return Ref<Mesh>(
        SCRIPT_ICALL("QuellinEngine.ParticleSystemRenderer::get_mesh()", Mesh * (ParticleSystemRenderer*))(this));
}
void ParticleSystemRenderer::set_mesh(Ref<Mesh> value)
{
    SCRIPT_ICALL("QuellinEngine.ParticleSystemRenderer::set_mesh(QuellinEngine.Mesh)",
                 void(ParticleSystemRenderer*, Mesh*))
    (this, value.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::ParticleSystemRenderer, "QuellinEngine", SCRIPT_PROPERTY(mesh));
