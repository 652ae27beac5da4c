#pragma once
// A scene for the scripted-scene and effect tests: the battle manager's test scene (two players,
// a real manager with a recording view, a frame world on a virtual clock, seeded random) with the
// tags "Unit", "Obstacle" and "Ground", and every object a test makes destroyed after it.
#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"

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

// Vectors equal within `tolerance` in every component; `Same` names both when they are not.
inline bool Near(QuellinEngine::Vector3 a, QuellinEngine::Vector3 b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
inline ::testing::AssertionResult Same(QuellinEngine::Vector3 a, QuellinEngine::Vector3 b)
{
    if (Near(a, b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}
// A script array of the points.
inline Ref<scriptrt::Array<QuellinEngine::Vector3>> Points(std::initializer_list<QuellinEngine::Vector3> list)
{
    Ref<scriptrt::Array<QuellinEngine::Vector3>> a = scriptrt::Array<QuellinEngine::Vector3>::New(int64_t(list.size()));
    int64_t i = 0;
    for (const QuellinEngine::Vector3& v : list)
        (*a)[i++] = v;
    return a;
}

std::vector<std::string>& Calls();
std::vector<std::string> TakeCalls();

// A material named `name`. No shaders are loaded here: a material made from text gets the default
// shader (with an error line, logged once), and the others are its copies.
inline Ref<QuellinEngine::Material> NewNamedMaterial(const char* name)
{
    static const Ref<QuellinEngine::Material> base = QuellinEngine::Material::New(System::String::FromUTF8(""));
    Ref<QuellinEngine::Material> m = QuellinEngine::Material::New(base);
    m->set_name(System::String::FromUTF8(name));
    return m;
}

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
