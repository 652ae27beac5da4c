// A test module linked, with the test headset, into the VR test player. Each scene load that
// brings a camera adds a game object with the script VrReport, which prints in its Start what
// scripts read of VR ("vr: enabled true renderScale 1.00 model 'Test Headset'"). Every line it
// prints starts with "vr: ". The game's screens take their VR form in this player, as in a VR
// build of the game.
#include <cstdio>
#include <string>

#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/VR/VRSettings.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace VrTest
{
using scriptrt::Ref;
namespace QE = QuellinEngine;

class VrReport : public QE::CodeBehaviour
{
    SCRIPT_CLASS(VrReport, QE::CodeBehaviour);

public:
    void Start()
    {
        char scale[32];
        std::snprintf(scale, sizeof(scale), "%.2f", double(QE::VR::VRSettings::get_renderScale()));
        const std::string line = std::string("enabled ") + (QE::VR::VRSettings::get_enabled() ? "true" : "false") +
                                 " renderScale " + scale + " model '" + QE::VR::VRDevice::get_model()->ToUTF8() + "'";
        std::printf("vr: %s\n", line.c_str());
        std::fflush(stdout);
    }
};

void AddReport(int32_t, LoadedObjectLists&, int32_t)
{
    Ref<QE::GameObject> report = QE::GameObject::New("VR report"_s);
    report->AddComponent<VrReport>();
}

const bool s_Registered = GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&AddReport);
const bool s_VrForm = (Game::PlatformFlagsTestAccess::SetVrForm(true), true);
} // namespace VrTest

SCRIPT_REFLECT(VrTest::VrReport, "", SCRIPT_METHOD(Start));
