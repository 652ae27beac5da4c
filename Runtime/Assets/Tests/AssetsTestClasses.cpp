#include "Runtime/Assets/Tests/AssetsTestClasses.h"

#include "Runtime/Assets/Loading/PreloadData.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"

#include <map>

namespace assets_test
{
namespace
{
std::map<int32_t, int> s_Awakes;
std::vector<int32_t> s_AwakeOrder;
} // namespace

std::vector<int32_t> AwakeOrder()
{
    return s_AwakeOrder;
}

void RecordAwake(Object* object)
{
    s_Awakes[object->GetInstanceID()]++;
    s_AwakeOrder.push_back(object->GetInstanceID());
}

int AwakeCount(int32_t instanceID)
{
    auto found = s_Awakes.find(instanceID);
    return found != s_Awakes.end() ? found->second : 0;
}

void ResetAwakes()
{
    s_Awakes.clear();
    s_AwakeOrder.clear();
}

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Texture, 27, "")
IMPLEMENT_OBJECT_CLASS(Texture2D, 28, "")
IMPLEMENT_OBJECT_CLASS(Sprite, 213, "")
IMPLEMENT_OBJECT_CLASS(Mesh, 43, "")
IMPLEMENT_OBJECT_CLASS(Material, 21, "")
IMPLEMENT_OBJECT_CLASS(Shader, 48, "")
IMPLEMENT_OBJECT_CLASS(Font, 128, "")
IMPLEMENT_OBJECT_CLASS(AnimationClip, 74, "")
IMPLEMENT_OBJECT_CLASS(CodeScript, 115, "")
IMPLEMENT_OBJECT_CLASS(CodeBehaviour, 114, "")
} // namespace assets_test

void RegisterAssetsTestClasses()
{
    RegisterClass_NamedObject();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_LevelGameManager();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_PreloadData();
    RegisterClass_ResourceManager();
    using namespace assets_test;
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Sprite();
    RegisterClass_Mesh();
    RegisterClass_Material();
    RegisterClass_Shader();
    RegisterClass_Font();
    RegisterClass_AnimationClip();
    RegisterClass_CodeScript();
    RegisterClass_CodeBehaviour();
}
