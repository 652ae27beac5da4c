#include "Runtime/Assets/Tests/SceneTestClasses.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace assets_test
{
IMPLEMENT_OBJECT_CLASS(OcclusionCullingSettings, 29, "")
IMPLEMENT_OBJECT_CLASS(RenderSettings, 104, "")
IMPLEMENT_OBJECT_CLASS(LightmapSettings, 157, "")
IMPLEMENT_OBJECT_CLASS(NavMeshSettings, 196, "")
IMPLEMENT_OBJECT_CLASS(LevelProbe, 9301, "")

std::vector<std::pair<int32_t, int32_t>> LevelProbe::received;

namespace
{
void OnLevelWasLoaded(Component* receiver, int32_t, MessageData& data)
{
    LevelProbe::received.emplace_back(receiver->GetInstanceID(), data.GetInt());
}
} // namespace
} // namespace assets_test

void RegisterSceneTestClasses()
{
    using namespace assets_test;
    RegisterClass_OcclusionCullingSettings();
    RegisterClass_RenderSettings();
    RegisterClass_LightmapSettings();
    RegisterClass_NavMeshSettings();
    RegisterClass_LevelProbe();
}

void EnableLevelProbeMessages()
{
    static bool s_Enabled = false;
    if (s_Enabled)
        return;
    s_Enabled = true;
    GetMessageHandler().RegisterMessageCallback(TypeOf<assets_test::LevelProbe>(), kOnLevelWasLoaded,
                                                &assets_test::OnLevelWasLoaded, nullptr);
    GetMessageHandler().ResolveCallbacks();
}
