// End to end in a headless player on data written by the content builder, with two scenes, "Boot"
// and "Harbour": a harbour master behaviour started in Boot hears sceneLoaded, reads its orders
// from a text asset in the resources and loads Harbour; in Harbour's first frame it turns and
// moves the crane found by path, then a coroutine waits for a second, additive Harbour.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/TextAsset.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::SceneManagement::LoadSceneMode;
using QuellinEngine::SceneManagement::Scene;
using QuellinEngine::SceneManagement::SceneManager;
using scriptrt::Ref;

bool s_SecondHarbourLoaded = false;
int s_Frame = 0;              // counted by the test before each frame
int s_FrameOfSingleLoad = -1; // the frame in which sceneLoaded reported the single-mode load
bool s_HeldBack = false;      // the additive load waited while activation was not allowed
int32_t s_MovedCrane = 0;     // the instance identifier of the crane the handler moved

class HarbourMaster : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HarbourMaster, QuellinEngine::CodeBehaviour);

public:
    void Awake()
    {
        QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
        SceneManager::add_sceneLoaded(scriptrt::Bind<&HarbourMaster::OnSceneLoaded>(this));
        Ref<QuellinEngine::TextAsset> orders =
            QuellinEngine::Resources::Load<QuellinEngine::TextAsset>("docs/orders"_s);
        QuellinEngine::Debug::Log((*orders->get_text()->Split(u'\n'))[0]);
        SceneManager::LoadScene("Harbour"_s);
    }

    void OnSceneLoaded(Scene scene, LoadSceneMode mode)
    {
        QuellinEngine::Debug::Log(
            System::String::Format("loaded {0} in mode {1}"_s, scene.get_name(), static_cast<int32_t>(mode)));
        if (mode != LoadSceneMode::Single || m_CraneMoved)
            return;
        m_CraneMoved = true;
        s_FrameOfSingleLoad = s_Frame;
        Ref<QuellinEngine::Transform> crane = get_transform()->Find("/Dock/Crane"_s);
        crane->Rotate(QuellinEngine::Vector3{0, 90, 0});
        crane->Translate(QuellinEngine::Vector3{0, 0, 1});
        s_MovedCrane = crane->GetInstanceID();
        StartCoroutine(LoadSecondHarbour());
    }

    // Started from the handler, inside the preload step that finishes the single-mode load, which
    // would finish this load too: it waits a frame first.
    Ref<System::Collections::IEnumerator> LoadSecondHarbour()
    {
        co_yield nullptr;
        Ref<QuellinEngine::AsyncOperation> load = SceneManager::LoadSceneAsync("Harbour"_s, LoadSceneMode::Additive);
        load->set_allowSceneActivation(false);
        bool done = load->get_isDone();
        for (int i = 0; i < 5; ++i)
        {
            co_yield nullptr;
            done = done || load->get_isDone();
        }
        s_HeldBack = !done;
        load->set_allowSceneActivation(true);
        co_yield load;
        s_SecondHarbourLoaded = load->get_isDone();
    }

private:
    bool m_CraneMoved;
};
} // namespace Game

SCRIPT_REFLECT(Game::HarbourMaster, "Game", SCRIPT_PRIVATE_FIELD(m_CraneMoved), SCRIPT_PRIVATE_METHOD(Awake),
               SCRIPT_METHOD(OnSceneLoaded), SCRIPT_METHOD(LoadSecondHarbour));

namespace
{
namespace fs = std::filesystem;

// The project's engine settings and lists with a build of two scenes: Boot, and Harbour with Dock/Crane.
void BuildHarbourData(const PlayerFolder& folder)
{
    const fs::path source = folder.root / "content";
    fs::create_directories(source / "scenes");
    // The engine settings, the names contract with the lists it names, which every data set holds,
    // and the prefabs the boot scene names with the models, meshes, materials, textures, particle
    // sprites, interface art, fonts and shaders they are drawn with, the language files their
    // captions name, and the sounds and mixer its sound groups play.
    for (const char* part : {"engine", "contract", "lists", "prefabs", "models", "meshes", "materials", "textures",
                             "art/particles", "art/hud", "fonts", "loc", "shaders", "audio"})
    {
        fs::create_directories((source / part).parent_path());
        fs::copy(fs::path(QUELLIN_CONTENT_SOURCES) / part, source / part, fs::copy_options::recursive);
    }
    std::ofstream(source / "engine" / "BuildSettings.json", std::ios::trunc)
        << R"({"scenes": ["Assets/Scenes/Boot.quellin", "Assets/Scenes/Harbour.quellin"], "usesOnMouseEvents": false,
              "m_Version": "5.5.0p2", "m_GraphicsAPIs": [11, 8]})";
    fs::copy_file(fs::path(QUELLIN_CONTENT_SOURCES) / "scenes" / "Boot.json", source / "scenes" / "Boot.json");
    std::ofstream(source / "scenes" / "Harbour.json")
        << R"({"objects": [{"name": "Dock", "children": [{"name": "Crane"}]}, {"name": "Pier"}]})";
    const std::string command = std::string("'") + QUELLIN_CONTENT_BUILDER + "' '" + source.string() + "' '" +
                                folder.DataPath() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "the content builder failed: %s\n", command.c_str());
}

// The resources index of the run, holding the orders text at "docs/orders".
void AddOrdersResource()
{
    auto* orders =
        static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    orders->SetScriptDontDirty(EngineString("Harbour orders: the crane turns at dawn\nSecond line"));
    auto* resources = static_cast<ResourceManager*>(
        Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    resources->AddResource("docs/orders", orders->GetInstanceID());
    SetManagerPtrInContext(ManagerContext::kResourceManager, resources);
}

int LoadedScenesNamed(const char* name)
{
    dynamic_array<QuellinScene*> scenes;
    GetRuntimeSceneManager()->CollectLoadedScenes(scenes);
    int count = 0;
    for (QuellinScene* scene : scenes)
        count += std::string(scene->GetName()) == name;
    return count;
}

TEST(HarbourPlayer, TheHarbourMasterLoadsHarbourMovesTheCraneAndAddsASecondHarbour)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Empty();
        BuildHarbourData(folder);
        LaunchThroughTheShell(folder, true);
        CodeManager* code = static_cast<CodeManager*>(GetScriptingManager());
        SCENARIO_CHECK(s, code != nullptr);
        code->SetAssemblyNames({EngineString("QuellinEngine.dll"), EngineString("Assembly-CSharp.dll")});
        code->AwakeAfterLoad(kAwakeFromLoadDefault);
        AddOrdersResource();
        CaptureConsole();
        GameObject* master = CreateGameObjectWithComponentList("HarbourMaster", true, 0, "Transform", nullptr);
        AddComponentFromScript(*master, ScriptingClassGetTypeObject(Game::HarbourMaster::Class()));

        // Headless frames are short; the background load gets up to 20 seconds of them.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Game::s_SecondHarbourLoaded && std::chrono::steady_clock::now() < deadline)
        {
            ++Game::s_Frame;
            QuellinFeedInput();
            QuellinRunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SCENARIO_CHECK(s, Game::s_SecondHarbourLoaded);
        // LoadScene in the behaviour's Awake: the next frame's preload step finishes it at once.
        SCENARIO_CHECK(s, Game::s_FrameOfSingleLoad == 1);
        SCENARIO_CHECK(s, Game::s_HeldBack);
        const std::string& console = CapturedConsole();
        SCENARIO_CHECK(s, console.find("Harbour orders: the crane turns at dawn") != std::string::npos);
        SCENARIO_CHECK(s, console.find("Second line") == std::string::npos);
        SCENARIO_CHECK(s, console.find("loaded Harbour in mode 0") != std::string::npos);
        SCENARIO_CHECK(s, console.find("loaded Harbour in mode 1") != std::string::npos);
        SCENARIO_CHECK(s, LoadedScenesNamed("Harbour") == 2);
        SCENARIO_CHECK(s, LoadedScenesNamed("Boot") == 0);

        // The crane of the first Harbour: turned a quarter about up, then one unit along its own
        // forward axis, which now points along world x.
        Transform* crane = dynamic_cast<Transform*>(Object::IDToPointer(Game::s_MovedCrane));
        SCENARIO_CHECK(s, crane != nullptr);
        if (crane != nullptr)
        {
            const Vector3f position = crane->GetPosition();
            SCENARIO_CHECK(s, std::abs(position.x - 1.0f) < 1e-5f && std::abs(position.y) < 1e-5f &&
                                  std::abs(position.z) < 1e-5f);
            const Vector3f forward = crane->TransformDirection(Vector3f(0, 0, 1));
            SCENARIO_CHECK(s, std::abs(forward.x - 1.0f) < 1e-5f);
        }
        QuellinShutdownEngine();
        s.Finish();
    });
}
} // namespace
