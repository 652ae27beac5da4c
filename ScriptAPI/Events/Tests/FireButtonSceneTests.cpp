// A fire button's typed event from a scene file: stored listeners on other objects of the scene,
// a runtime listener added in Awake, a destroyed target, and the stored listeners written out
// and read back unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptCallbackMethodTable.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptAPI/Events/Tests/EventTestClasses.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "scriptrt/String.h"

namespace
{
using namespace QuellinEngine::Events;
using EventTest::TakeTrace;
using scriptrt::Ref;
using Trace = std::vector<std::string>;

bool Playing()
{
    return true;
}

// Answers the identifier conversions of a write from a table (file 0, path identifiers as given).
class WriteIdentifiers : public PersistentManager
{
public:
    WriteIdentifiers() : m_Previous(GetPersistentManagerPtr()) { SetPersistentManager(this); }
    ~WriteIdentifiers() override { SetPersistentManager(m_Previous); }
    Object* LoadObject(int32_t instanceID) override { return Object::IDToPointer(instanceID); }
    Object* LoadObjectLocked(int32_t instanceID) override { return LoadObject(instanceID); }
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID) override
    {
        outFileID = 0;
        outPathID = 0;
        for (const auto& [id, path] : table)
            if (id == instanceID)
                outPathID = path;
    }
    void LocalIdentifierToInstanceID(int32_t, int64_t pathID, int32_t& outInstanceID) override
    {
        outInstanceID = 0;
        for (const auto& [id, path] : table)
            if (path == pathID)
                outInstanceID = id;
    }
    void ForgetObject(int32_t, int32_t) override {}
    Object* FindLoadedObjectLocked(int32_t) override { return nullptr; }
    bool InstanceIDExistsOnDisk(int32_t) override { return false; }

    std::vector<std::pair<int32_t, int64_t>> table;

private:
    PersistentManager* m_Previous;
};

// One game object of the scene: itself, its transform, its script and its behaviour.
struct Piece
{
    GameObject* gameObject = nullptr;
    Object* transform = nullptr;
    CodeScript* script = nullptr;
    CodeBehaviour* behaviour = nullptr;
    template<class T>
    T* Instance() const
    {
        return behaviour != nullptr ? reinterpret_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
};

// Path identifiers: four per piece, in the order of the struct.
constexpr int64_t kFirstPath[] = {1, 11, 21}; // turret, alarm, button

class FireButtonScene : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        CreateAsyncReadManager();
        folder = (std::filesystem::temp_directory_path() / ("fire_button_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        manager = std::make_unique<PathNamePersistentManager>();
        SetPersistentManager(manager.get());
        SetWorldPlayingFunction(&Playing);
        TakeTrace();
    }
    void TearDown() override
    {
        for (int32_t id : objects)
            if (Object* object = Object::IDToPointer(id))
                Object::Destroy(object);
        SetWorldPlayingFunction(nullptr);
        SetPersistentManager(nullptr);
        manager.reset();
        DestroyAsyncReadManager();
        DestroyFileSystem();
        std::filesystem::remove_all(folder);
        TakeTrace();
    }

    static CodeScript* MakeScript(const char* className)
    {
        auto* script =
            static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
        script->Init(EngineString(), className, "Game", "Assembly-CSharp.dll", false);
        script->RebindClass();
        return script;
    }
    static Piece MakePiece(const char* className)
    {
        Piece piece;
        piece.gameObject = CreateGameObjectWithTransform(className);
        piece.transform = piece.gameObject->GetTransformComponent();
        piece.script = MakeScript(className);
        piece.behaviour = static_cast<CodeBehaviour*>(
            Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        piece.gameObject->AddComponentInternal(piece.behaviour);
        piece.behaviour->SetScript(PPtr<CodeScript>(piece.script), nullptr);
        return piece;
    }
    static Ref<SerializedListener> Stored(Ref<QuellinEngine::Object> target, const char* method,
                                          SerializedListenerMode mode)
    {
        auto listener = SerializedListener::New();
        listener->Set(target, System::String::FromUTF8(method), mode, ListenerCallState::RuntimeOnly);
        return listener;
    }

    void Write(const std::vector<Piece>& pieces, const std::string& path)
    {
        SerializedFileWriter writer;
        WriteIdentifiers ids;
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const Piece& p = pieces[i];
            const Object* parts[] = {p.gameObject, p.transform, p.script, p.behaviour};
            for (int32_t k = 0; k < 4; ++k)
                ids.table.emplace_back(parts[k]->GetInstanceID(), kFirstPath[i] + k);
        }
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            writer.AddObject(*pieces[i].gameObject, kFirstPath[i]);
            writer.AddObject(*pieces[i].transform, kFirstPath[i] + 1);
            writer.AddObject(*pieces[i].script, kFirstPath[i] + 2);
            writer.AddObject(*pieces[i].behaviour, kFirstPath[i] + 3);
        }
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    }

    Object* Loaded(const std::string& path, int64_t pathID)
    {
        const int32_t id = manager->InstanceIDForPathAndLocalID(path.c_str(), pathID);
        objects.push_back(id);
        return Object::IDToPointer(id);
    }

    // Loads the whole file as a scene does: its objects stop being assets of the file and the
    // game objects are activated (the behaviours are awoken).
    std::vector<Piece> Load(const std::string& path)
    {
        std::vector<Piece> pieces(3);
        if (manager->LoadFileForStartup(path.c_str()) != 0)
            return {};
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            pieces[i].gameObject = static_cast<GameObject*>(Loaded(path, kFirstPath[i]));
            pieces[i].transform = Loaded(path, kFirstPath[i] + 1);
            pieces[i].script = static_cast<CodeScript*>(Loaded(path, kFirstPath[i] + 2));
            pieces[i].behaviour = AsCodeBehaviour(Loaded(path, kFirstPath[i] + 3));
            if (pieces[i].gameObject == nullptr || pieces[i].behaviour == nullptr)
                return {};
        }
        for (const Piece& p : pieces)
            for (Object* object : {static_cast<Object*>(p.gameObject), p.transform, static_cast<Object*>(p.behaviour)})
                manager->ForgetObject(object->GetInstanceID(), PersistentManager::kForgetKeepFileEntry);
        for (const Piece& p : pieces)
        {
            p.gameObject->SetActiveFlagInternal(false);
            p.gameObject->Activate();
        }
        return pieces;
    }

    // The stored listeners name the turret's Fire with 3, then the alarm's Ring.
    static void ExpectStoredListeners(const std::vector<Piece>& pieces, const char* when)
    {
        Game::FireButton* button = pieces[2].Instance<Game::FireButton>();
        ASSERT_NE(button, nullptr) << when;
        ASSERT_TRUE(button->onFire.object()) << when;
        EXPECT_EQ(button->onFire->GetClassInfo()->name, std::string("PersistentEvent`1")) << when;
        auto listeners = button->onFire->get_persistentListeners()->get_listeners();
        ASSERT_EQ(listeners->get_Count(), 2) << when;
        Ref<SerializedListener> fire = (*listeners)[0];
        Ref<SerializedListener> ring = (*listeners)[1];
        EXPECT_EQ(fire->get_target().object(), reinterpret_cast<System::Object*>(pieces[0].Instance<Game::Turret>()))
            << when;
        EXPECT_EQ(fire->get_methodName()->ToUTF8(), "Fire") << when;
        EXPECT_EQ(fire->get_mode(), SerializedListenerMode::Int) << when;
        EXPECT_EQ(fire->get_arguments()->get_intArgument(), 3) << when;
        EXPECT_EQ(fire->get_callState(), ListenerCallState::RuntimeOnly) << when;
        EXPECT_EQ(ring->get_target().object(), reinterpret_cast<System::Object*>(pieces[1].Instance<Game::Alarm>()))
            << when;
        EXPECT_EQ(ring->get_methodName()->ToUTF8(), "Ring") << when;
        EXPECT_EQ(ring->get_mode(), SerializedListenerMode::Void) << when;
    }

    std::string folder;
    std::unique_ptr<PathNamePersistentManager> manager;
    std::vector<int32_t> objects;
};

TEST_F(FireButtonScene, StoredListenersThenTheAwakeOneAndTheyComeBackUnchanged)
{
    const std::string first = folder + "/scene.assets";
    const std::string second = folder + "/scene-again.assets";
    {
        std::vector<Piece> source = {MakePiece("Turret"), MakePiece("Alarm"), MakePiece("FireButton")};
        for (const Piece& p : source)
            ASSERT_NE(p.behaviour->GetInstance(), nullptr);
        Game::FireButton* button = source[2].Instance<Game::FireButton>();
        button->onFire = PersistentEvent1<int32_t>::New();
        auto fire = Stored(Ref<Game::Turret>(source[0].Instance<Game::Turret>()), "Fire", SerializedListenerMode::Int);
        fire->get_arguments()->set_intArgument(3);
        auto listeners = button->onFire->get_persistentListeners()->get_listeners();
        listeners->Add(fire);
        listeners->Add(
            Stored(Ref<Game::Alarm>(source[1].Instance<Game::Alarm>()), "Ring", SerializedListenerMode::Void));
        button->onFire->DirtySerializedListeners();
        Write(source, first);
        for (const Piece& p : source)
        {
            DestroyObjectChecked(p.gameObject, false);
            Object::Destroy(p.script);
        }
    }
    TakeTrace();

    std::vector<Piece> loaded = Load(first);
    ASSERT_EQ(loaded.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(ExpectStoredListeners(loaded, "loaded"));
    Game::FireButton* button = loaded[2].Instance<Game::FireButton>();
    button->onFire->Invoke(7);
    EXPECT_EQ(TakeTrace(), (Trace{"Fire(3)", "Ring", "Logged(7)"}));

    // Written out and read back: the same stored listeners, naming the objects of the new load.
    Write(loaded, second);
    std::vector<Piece> again = Load(second);
    ASSERT_EQ(again.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(ExpectStoredListeners(again, "reloaded"));
    TakeTrace();
    again[2].Instance<Game::FireButton>()->onFire->Invoke(7);
    EXPECT_EQ(TakeTrace(), (Trace{"Fire(3)", "Ring", "Logged(7)"}));

    // After the turret is destroyed the next Invoke skips it.
    DestroyObjectChecked(loaded[0].gameObject, false);
    button->onFire->Invoke(7);
    EXPECT_EQ(TakeTrace(), (Trace{"Ring", "Logged(7)"}));
}

// A typed iterator is accepted by StartCoroutine and stepped like any routine; a Start that
// returns one is called as a plain method (only System.Collections.IEnumerator makes a coroutine),
// so its body never runs.
TEST_F(FireButtonScene, TypedIteratorsAndCoroutines)
{
    Piece alarm = MakePiece("Alarm");
    for (Object* o : {static_cast<Object*>(alarm.gameObject), static_cast<Object*>(alarm.script)})
        objects.push_back(o->GetInstanceID());
    Game::Alarm* instance = alarm.Instance<Game::Alarm>();
    ASSERT_NE(instance, nullptr);
    TakeTrace();
    // The first step runs at once. (This fixture has no delayed-call manager, so the routine is
    // not kept for later frames; the scheduling itself is the coroutine tests' business.)
    instance->StartCoroutine(instance->Chime(2));
    EXPECT_EQ(TakeTrace(), (Trace{"Chime(0)"}));

    EXPECT_NE(alarm.behaviour->GetMethod(kSlotStart).method, nullptr);
    EXPECT_EQ(alarm.behaviour->GetMethod(kSlotStartCoroutine).flag & ScriptMethodEntry::kReturnsEnumerator, 0);
}

} // namespace
