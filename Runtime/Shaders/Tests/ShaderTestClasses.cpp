#include "Runtime/Shaders/Tests/ShaderTestClasses.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_CLASS(PropertyNameHolder, 90001, "")

template<class TransferFunction>
void PropertyNameHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(property, "property");
    transfer.Transfer(builtin, "builtin");
}

IMPLEMENT_OBJECT_SERIALIZE(PropertyNameHolder)

void RegisterShaderTestClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_PropertyNameHolder();
    RegisterClass_Shader();
}
