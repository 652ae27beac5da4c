#include "Runtime/Assets/Tests/AssetsTestClasses.h"

#include "Runtime/BaseClasses/TypeManager.h"

#include <map>

namespace assets_test
{
namespace
{
std::map<int32_t, int> s_Awakes;
std::vector<int32_t> s_AwakeOrder;
std::vector<int32_t> s_Watched;
std::vector<int> s_WatchedPresent;
} // namespace

void WatchAtAwake(const std::vector<int32_t>& instanceIDs)
{
    s_Watched = instanceIDs;
}

std::vector<int> WatchedPresentAtAwake()
{
    return s_WatchedPresent;
}

const RTTI* Texture2DType()
{
    return TypeManager::Get().ClassNameToRTTI("Texture2D", false);
}

const RTTI* CodeScriptType()
{
    return TypeManager::Get().ClassNameToRTTI("CodeScript", false);
}

const RTTI* TextureType()
{
    return TypeManager::Get().ClassNameToRTTI("Texture", false);
}

const RTTI* CodeBehaviourType()
{
    return TypeManager::Get().ClassNameToRTTI("CodeBehaviour", false);
}

std::vector<int32_t> AwakeOrder()
{
    return s_AwakeOrder;
}

void RecordAwake(Object* object)
{
    s_Awakes[object->GetInstanceID()]++;
    s_AwakeOrder.push_back(object->GetInstanceID());
    int present = 0;
    for (int32_t id : s_Watched)
        present += Object::IDToPointer(id) != nullptr ? 1 : 0;
    s_WatchedPresent.push_back(present);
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
    s_Watched.clear();
    s_WatchedPresent.clear();
}

IMPLEMENT_OBJECT_CLASS(Sprite, 213, "")
IMPLEMENT_OBJECT_CLASS(Mesh, 43, "")
IMPLEMENT_OBJECT_CLASS(Material, 21, "")
IMPLEMENT_OBJECT_CLASS(Shader, 48, "")
IMPLEMENT_OBJECT_CLASS(Font, 128, "")
IMPLEMENT_OBJECT_CLASS(AnimationClip, 74, "")
} // namespace assets_test

void RegisterLoadingTestClasses()
{
    using namespace assets_test;
    RegisterClass_Sprite();
    RegisterClass_Mesh();
    RegisterClass_Material();
    RegisterClass_Shader();
    RegisterClass_Font();
    RegisterClass_AnimationClip();
}
