#include "Game/Cameras/Effects/Tests/EffectsFixture.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Records/ShipData.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/Collider.h"
#include "scriptrt/Reflect.h"

namespace EffectsTest
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string> TakeCalls()
{
    std::vector<std::string> taken;
    taken.swap(Calls());
    return taken;
}

void MessageView::ShowMessage(Ref<System::String> message, bool show)
{
    Calls().push_back("message(" + (message == nullptr ? std::string("null") : message->ToUTF8()) + "," +
                      std::to_string(show) + ")");
}

void MessageView::DamageRelayed(Game::DamagePackage package)
{
    Calls().push_back(
        "damage(" +
        (package.damageObject == nullptr ? std::string("null") : package.damageObject->get_name()->ToUTF8()) + "," +
        std::to_string(package.damage) + ")");
}

void EventRecorder::Step(bool repeat)
{
    Calls().push_back("step(" + std::to_string(repeat) + ")");
}

void EffectsScene::SetUp()
{
    BattleScene::SetUp();
    if (!GetGlobalManager(ManagerContext::kTagManager))
    {
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTagManager, tags);
        tags->RegisterDefaultTag(TagManager::kFirstUserTag, "Unit");
        tags->RegisterDefaultTag(TagManager::kFirstUserTag + 1, "Obstacle");
        tags->RegisterDefaultTag(TagManager::kFirstUserTag + 2, "Ground");
    }
    messages = MessageView::New();
    manager->AddView(Ref<Game::IBattleView>(messages));
    before.clear();
    Ref<scriptrt::Array<Ref<GameObject>>> all = QuellinEngine::Object::FindObjectsOfType<GameObject>();
    for (int32_t i = 0; i < all->get_Length(); ++i)
        before.insert((*all)[i]->GetInstanceID());
    Calls().clear();
}

void EffectsScene::TearDown()
{
    Ref<scriptrt::Array<Ref<GameObject>>> all = QuellinEngine::Object::FindObjectsOfType<GameObject>();
    for (int32_t i = 0; i < all->get_Length(); ++i)
    {
        Ref<GameObject> object = (*all)[i];
        if (object != nullptr && object != manager->get_gameObject() && !before.count(object->GetInstanceID()))
            QuellinEngine::Object::DestroyImmediate(object);
    }
    messages = nullptr;
    BattleScene::TearDown();
    if (tags)
    {
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        Object::Destroy(tags);
        tags = nullptr;
    }
    Calls().clear();
}

Ref<GameObject> EffectsScene::Make(const char* name, Vector3 position)
{
    Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
    object->get_transform()->set_position(position);
    return object;
}

Ref<Game::BattleUnit> EffectsScene::Unit(const char* name, int32_t owner, Vector3 position)
{
    Ref<GameObject> object = Make(name, position);
    object->set_tag("Unit"_s);
    Ref<QuellinEngine::CapsuleCollider> hull = object->AddComponent<QuellinEngine::CapsuleCollider>();
    hull->set_isTrigger(true);
    Ref<Game::BattleUnit> unit = object->AddComponent<Game::BattleUnit>();
    unit->data = Game::ShipData::New();
    unit->data->owner = owner;
    unit->data->name = System::String::FromUTF8(name);
    unit->data->health = 100;
    manager->units->Add(object);
    manager->unitComponents->Add(unit);
    manager->initiatives->Add(1);
    return unit;
}
} // namespace EffectsTest

SCRIPT_REFLECT(EffectsTest::MessageView, "EffectsTest", SCRIPT_IMPLEMENTS(Game::IBattleView));
SCRIPT_REFLECT(EffectsTest::EventRecorder, "EffectsTest", SCRIPT_METHOD(Step));
