#pragma once
// A scene for the scripted-scene and effect tests: the battle manager's test scene (two players,
// a real manager with a recording view, a frame world on a virtual clock, seeded random) with the
// tags "Unit", "Obstacle" and "Ground", and every object a test makes destroyed after it.
#include <set>
#include <string>
#include <vector>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "ScriptAPI/GameObject.h"

class TagManager;

namespace EffectsTest
{
using scriptrt::Ref;

// Records the message window's calls ("message(The channel is open,1)") and the damage relayed.
class MessageView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(MessageView, System::Object);

public:
    void ShowMessage(Ref<System::String> message, bool show) override;
    void DamageRelayed(Game::DamagePackage package) override;
};

// A receiver of the trigger's named event and of repeated button messages.
class EventRecorder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(EventRecorder, QuellinEngine::CodeBehaviour);

public:
    void Step(bool repeat);
};

std::vector<std::string>& Calls();
std::vector<std::string> TakeCalls();

class EffectsScene : public BattleTest::BattleScene
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new object of the test at `position`.
    Ref<QuellinEngine::GameObject> Make(const char* name, QuellinEngine::Vector3 position = {});
    // A battle unit object of `owner` named `name` (tagged "Unit", with a capsule trigger),
    // registered with the manager.
    Ref<Game::BattleUnit> Unit(const char* name, int32_t owner = 0, QuellinEngine::Vector3 position = {});

    static inline Ref<MessageView> messages;

private:
    std::set<int32_t> before;
    TagManager* tags = nullptr;
};
} // namespace EffectsTest
