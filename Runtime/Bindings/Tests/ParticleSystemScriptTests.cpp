// QuellinEngine.ParticleSystem and ParticleSystemRenderer as script code uses them: pausing and
// the alive test over child systems, the emission module view and its error, the rate's curve
// conversion, the start values, the renderer's mesh.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/ParticleSystemRenderer.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
// A game object with a playing particle system (and, unless asked not to, a renderer).
struct Emitter
{
    explicit Emitter(const char* name, bool withSystem = true) : go(MakeGameObject(name))
    {
        if (!withSystem)
            return;
        native = static_cast<::ParticleSystem*>(AddComponentChecked(go, 198, nullptr, nullptr));
        native->GetMainSettings().playOnAwake = false;
        native->Play(true);
        script = scriptrt::Cast<Q::ParticleSystem>(Ref<System::Object>(WrapperOf(native)));
    }
    void SetParent(Emitter& parent)
    {
        go.QueryComponent<Transform>()->SetParent(parent.go.QueryComponent<Transform>());
    }
    GameObject& go;
    ::ParticleSystem* native = nullptr;
    Ref<Q::ParticleSystem> script;
};

TEST(ParticleSystemScript, PauseWithChildrenFollowsAnUnbrokenChainOfSystems)
{
    Emitter root("Root"), child("Child"), gap("Gap", false), beyond("Beyond");
    child.SetParent(root);
    gap.SetParent(root);
    beyond.SetParent(gap);
    root.script->Pause(true);
    EXPECT_TRUE(root.native->IsPaused());
    EXPECT_TRUE(child.native->IsPaused());
    EXPECT_TRUE(beyond.native->IsPlaying()); // below an object without a system
    child.native->Play(true);
    root.script->Pause(false);
    EXPECT_TRUE(child.native->IsPlaying());
    DestroyObjectChecked(&root.go, true);
}

TEST(ParticleSystemScript, IsAliveWithChildrenAsksTheChildren)
{
    Emitter root("Root"), child("Child");
    child.SetParent(root);
    root.native->Stop(false);
    EXPECT_FALSE(root.script->IsAlive(false));
    EXPECT_TRUE(root.script->IsAlive(true)); // the child plays
    EXPECT_TRUE(root.script->IsAlive());
    child.native->Stop(false);
    EXPECT_FALSE(root.script->IsAlive());
    EXPECT_TRUE(root.script->get_isStopped());
    DestroyObjectChecked(&root.go, true);
}

TEST(ParticleSystemScript, EmissionModuleSetsTheNativeModule)
{
    Emitter e("Emitter");
    Q::ParticleSystem::EmissionModule emission = e.script->get_emission();
    emission.set_enabled(false);
    EXPECT_FALSE(e.native->GetEmissionModule().enabled);
    EXPECT_FLOAT_EQ(emission.get_rateOverTimeMultiplier(), 10.0f);
    // Two constants: the larger is the scalar, the curves hold the fractions.
    Q::ParticleSystem::MinMaxCurve two = Q::ParticleSystem::MinMaxCurve::op_Implicit(0.0f);
    two.m_Mode = 3;
    two.m_MinConstant = 2.0f;
    two.m_MaxConstant = 8.0f;
    emission.set_rateOverTime(two);
    const MinMaxCurve& rate = e.native->GetEmissionModule().rateOverTime;
    EXPECT_EQ(rate.minMaxState, kMinMaxStateRandomBetweenTwoConstants);
    EXPECT_FLOAT_EQ(rate.scalar, 8.0f);
    EXPECT_FLOAT_EQ(rate.Evaluate(0.5f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(rate.Evaluate(0.5f, 1.0f), 8.0f);
    // The older property builds a constant.
    e.script->set_emissionRate(25.0f);
    EXPECT_EQ(rate.minMaxState, kMinMaxStateConstant);
    EXPECT_FLOAT_EQ(e.script->get_emissionRate(), 25.0f);
    DestroyObjectChecked(&e.go, true);
}

TEST(ParticleSystemScript, ModuleValuesWithoutASystemRaise)
{
    Q::ParticleSystem::EmissionModule own{};
    const std::string error = "System.NullReferenceException: Do not create your own module instances, get them from a "
                              "ParticleSystem instance";
    EXPECT_EQ(error, RaisedBy([&] { own.set_enabled(true); }));
    EXPECT_EQ(error, RaisedBy([&] { own.set_rateOverTime(Q::ParticleSystem::MinMaxCurve::op_Implicit(3.0f)); }));
    EXPECT_EQ(0.0f, own.get_rateOverTimeMultiplier());
}

TEST(ParticleSystemScript, StartValuesChangeOnlyTheirScalars)
{
    Emitter e("Emitter");
    e.native->GetInitialModule().startSize.minMaxState = kMinMaxStateCurve;
    e.script->set_startSize(3.0f);
    EXPECT_EQ(e.native->GetInitialModule().startSize.scalar, 3.0f);
    EXPECT_EQ(e.native->GetInitialModule().startSize.minMaxState, kMinMaxStateCurve);
    e.script->set_startDelay(0.5f);
    EXPECT_EQ(e.native->GetMainSettings().startDelay.scalar, 0.5f);
    EXPECT_FLOAT_EQ(e.script->get_startLifetime(), 5.0f);
    EXPECT_FLOAT_EQ(e.script->get_duration(), 5.0f);
    EXPECT_TRUE(e.script->get_loop());
    DestroyObjectChecked(&e.go, true);
}

TEST(ParticleSystemRendererScript, MeshSetsAndClearsTheFirstReference)
{
    Emitter e("Emitter");
    ::ParticleSystemRenderer* native = e.go.QueryComponent<::ParticleSystemRenderer>();
    ASSERT_NE(native, nullptr);
    Ref<Q::ParticleSystemRenderer> renderer =
        scriptrt::Cast<Q::ParticleSystemRenderer>(Ref<System::Object>(WrapperOf(native)));
    renderer->set_mesh(nullptr);
    EXPECT_EQ(renderer->get_mesh(), nullptr);
    EXPECT_TRUE(native->m_Mesh[0].IsNull());
    DestroyObjectChecked(&e.go, true);
}
} // namespace
