// A test module linked into a player program for the end-to-end life cycle. Once the first scene
// has woken it adds a game object whose script prints the application messages it receives
// ("life: OnApplicationPause true", "life: OnApplicationFocus false", "life: OnApplicationQuit"),
// and registers a listener of the shell's plug-ins that prints each URL the application is asked
// to open ("life: url quellin-test://hello").
#include <cstdio>
#include <memory>
#include <string>

#include "Classes/QuellinAppController.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace LifeCycleTest
{
using scriptrt::Ref;
namespace QE = QuellinEngine;

void Print(const std::string& line)
{
    std::printf("life: %s\n", line.c_str());
    std::fflush(stdout);
}

class LifeCycleWatcher : public QE::CodeBehaviour
{
    SCRIPT_CLASS(LifeCycleWatcher, QE::CodeBehaviour);

public:
    void OnApplicationPause(bool paused) { Print(std::string("OnApplicationPause ") + (paused ? "true" : "false")); }
    void OnApplicationFocus(bool focused) { Print(std::string("OnApplicationFocus ") + (focused ? "true" : "false")); }
    void OnApplicationQuit() { Print("OnApplicationQuit"); }
};

class UrlListener : public AppDelegateListener
{
public:
    UrlListener() : AppDelegateListener(0, kOnOpenURL | kApplicationDidReceiveMemoryWarning) {}
    void onOpenURL(const plat::Notification& note) override
    {
        const plat::Value* url = note.userInfo.objectForKey("url");
        Print("url " + (url ? url->stringValue() : std::string("none")));
    }
    void applicationDidReceiveMemoryWarning(const plat::Notification&) override { Print("memory warning"); }
};

bool s_Added = false;

void AddWatcher(int32_t, LoadedObjectLists&, int32_t)
{
    if (s_Added)
        return;
    s_Added = true;
    Ref<QE::GameObject> watcher = QE::GameObject::New("Life-cycle watcher"_s);
    watcher->AddComponent<LifeCycleWatcher>();
    // The listener lives for the rest of the run, as a plug-in's does.
    static std::shared_ptr<UrlListener> s_Listener = std::make_shared<UrlListener>();
    QuellinRegisterAppDelegateListener(s_Listener);
    Print("watching");
}

const bool s_Registered = GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&AddWatcher);
} // namespace LifeCycleTest

SCRIPT_REFLECT(LifeCycleTest::LifeCycleWatcher, "", SCRIPT_METHOD(OnApplicationPause),
               SCRIPT_METHOD(OnApplicationFocus), SCRIPT_METHOD(OnApplicationQuit));
