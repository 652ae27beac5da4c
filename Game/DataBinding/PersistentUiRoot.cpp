#include "Game/DataBinding/PersistentUiRoot.h"

#include "Game/DataBinding/BoundBehaviour.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void PersistentUiRoot::Awake()
{
    if (S().hasInstance)
    {
        QuellinEngine::Object::Destroy(get_gameObject());
        return;
    }
    S().hasInstance = true;
    if (Objects != nullptr)
        for (const Ref<QuellinEngine::GameObject>& object : *Objects)
            if (object != nullptr && QuellinEngine::Object::op_Implicit(object))
                object->SetActive(true);
    QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
    StartCoroutine(StartUp());
}

Ref<System::Collections::IEnumerator> PersistentUiRoot::StartUp()
{
    co_yield nullptr;
    co_yield nullptr;
    co_yield nullptr;
    BoundBehaviour::SetApplicationState(1);
}
} // namespace Game

SCRIPT_REFLECT(Game::PersistentUiRoot, "Game", SCRIPT_FIELD(Objects), SCRIPT_STATIC_FIELD(hasInstance),
               SCRIPT_PROPERTY(HasInstance), SCRIPT_METHOD(Awake), SCRIPT_METHOD(StartUp));
