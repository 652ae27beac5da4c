#include "Game/Foundation/Singletons.h"

#include "Game/Foundation/GameTexts.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Threads.h"

namespace Game
{
GAME_GENERIC_DEFINITION(SceneSingletonDefinition, "SceneSingleton`1", QuellinEngine::CodeBehaviour)
GAME_GENERIC_DEFINITION(LookupSingletonDefinition, "LookupSingleton`1", QuellinEngine::CodeBehaviour)
GAME_GENERIC_DEFINITION(PersistentSingletonDefinition, "PersistentSingleton`1", QuellinEngine::CodeBehaviour)

using QuellinEngine::Debug;
using QuellinEngine::GameObject;
using System::String;

SingletonStatics::SingletonStatics() : lockObject(scriptrt::New<System::Object>())
{
}

namespace
{
Ref<QuellinEngine::Object> Create(SingletonKind kind, const Ref<System::Type>& type)
{
    Ref<GameObject> holder = GameObject::New();
    Ref<QuellinEngine::Object> instance = holder->AddComponent(type);
    holder->set_name(String::Concat(GameTexts::SingletonObjectPrefix(), type->ToString()));
    if (kind == SingletonKind::Persistent)
        QuellinEngine::Object::DontDestroyOnLoad(holder);
    Ref<String> parts[] = {GameTexts::SingletonCreatedLead(), type->ToString(), GameTexts::SingletonCreatedMiddle(),
                           holder->ToString(),
                           kind == SingletonKind::Persistent ? GameTexts::SingletonCreatedPersistentTail()
                                                             : GameTexts::SingletonCreatedSceneTail()};
    Debug::Log(String::Concat(String::Concat(parts[0], parts[1], parts[2]), parts[3], parts[4]));
    return instance;
}
} // namespace

Ref<QuellinEngine::Object> ResolveSingleton(SingletonKind kind, SingletonStatics& statics, Ref<System::Type> type)
{
    if (statics.quitting.load(std::memory_order_relaxed))
    {
        Debug::LogWarning(
            String::Concat(GameTexts::SingletonQuittingLead(), type->ToString(), GameTexts::SingletonQuittingTail()));
        return nullptr;
    }
    scriptrt::Lock lock(statics.lockObject.get());
    // Another thread may have found or created it while this one waited for the monitor.
    Ref<QuellinEngine::Object> instance = statics.instance.Get();
    if (instance == nullptr)
    {
        instance = QuellinEngine::Object::FindObjectOfType(type);
        statics.instance = instance;
        auto all = QuellinEngine::Object::FindObjectsOfType(type);
        if (all.object() != nullptr && all->get_Length() > 1)
        {
            Debug::LogError(GameTexts::DuplicateSingleton());
            return instance;
        }
        if (instance == nullptr)
        {
            if (kind == SingletonKind::Lookup)
            {
                Debug::LogError(String::Concat(GameTexts::SingletonCreatedLead(), type->ToString(),
                                               GameTexts::SingletonMissingTail()));
                instance = nullptr;
            }
            else
            {
                instance = Create(kind, type);
            }
            statics.instance = instance;
        }
        else if (kind == SingletonKind::Persistent)
        {
            auto component = scriptrt::Cast<QuellinEngine::Component>(instance);
            Debug::Log(String::Concat(GameTexts::SingletonFound(), component->get_gameObject()->get_name()));
        }
    }
    return instance;
}
} // namespace Game
