// Skybox: the component, its stored form and the sky material it names.
#include "Runtime/Camera/Skybox/Skybox.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_CLASS(Skybox, 45, "")
IMPLEMENT_OBJECT_SERIALIZE(Skybox)

Skybox::Skybox(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0);
}

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Resolve();
}
