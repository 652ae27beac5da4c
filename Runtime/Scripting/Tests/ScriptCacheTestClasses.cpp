#include "Runtime/Scripting/Tests/ScriptCacheTestClasses.h"

#include "ScriptAPI/DefaultExecutionOrder.h"
#include "ScriptAPI/RPC.h"
#include "ScriptAPI/SharedBetweenAnimatorsAttribute.h"
#include "scriptrt/Reflect.h"

namespace CacheTest
{
Ref<IEnumerator> Sailor::Start()
{
    co_return;
}

Ref<IEnumerator> Lookout::Main()
{
    co_return;
}

Ref<IEnumerator> CoroutineUpdate::Update()
{
    co_return;
}
} // namespace CacheTest

// Engine callbacks and messages register themselves; other methods are listed.
SCRIPT_REFLECT(CacheTest::Sailor, "CacheTest");
SCRIPT_REFLECT(CacheTest::Deckhand, "CacheTest");
SCRIPT_REFLECT(CacheTest::Lookout, "CacheTest");
SCRIPT_REFLECT(CacheTest::CoroutineUpdate, "CacheTest");
SCRIPT_REFLECT(CacheTest::ParameterUpdate, "CacheTest");
SCRIPT_REFLECT(CacheTest::Ledger, "CacheTest");
SCRIPT_REFLECT(CacheTest::Loose, "CacheTest");
SCRIPT_REFLECT(CacheTest::AbstractHull, "CacheTest");
SCRIPT_REFLECT(CacheTest::LegacyListener, "CacheTest");
SCRIPT_REFLECT(CacheTest::WrongPause, "CacheTest");
SCRIPT_REFLECT(CacheTest::ObjectPause, "CacheTest");
SCRIPT_REFLECT(CacheTest::QuitWithArgument, "CacheTest");
SCRIPT_REFLECT(CacheTest::FocusTwice, "CacheTest");
SCRIPT_REFLECT(CacheTest::AudioFilter, "CacheTest");
SCRIPT_REFLECT(CacheTest::IntegerAudioFilter, "CacheTest");
SCRIPT_REFLECT(CacheTest::HalfRenderImage, "CacheTest");
SCRIPT_REFLECT(CacheTest::WideStateEnter, "CacheTest");
SCRIPT_REFLECT(CacheTest::NarrowStateEnter, "CacheTest");
SCRIPT_REFLECT(CacheTest::SharedState, "CacheTest", SCRIPT_ATTR(QuellinEngine::SharedBetweenAnimatorsAttribute));
SCRIPT_REFLECT(CacheTest::Signals, "CacheTest", SCRIPT_METHOD(Signal_vuwaa), SCRIPT_METHOD(Signal_casea));
SCRIPT_REFLECT(CacheTest::Radio, "CacheTest", SCRIPT_METHOD(Hail, SCRIPT_ATTR(QuellinEngine::RPC)),
               SCRIPT_METHOD(Chatter), SCRIPT_METHOD(Broadcast, SCRIPT_ATTR(QuellinEngine::RPC)));
SCRIPT_REFLECT(CacheTest::Ordered, "CacheTest", SCRIPT_ATTR(QuellinEngine::DefaultExecutionOrder, -7));
SCRIPT_REFLECT(CacheTest::ComponentProbe, "CacheTest", SCRIPT_METHOD(OnProbeComponent), SCRIPT_METHOD(OnProbeBehaviour),
               SCRIPT_METHOD(OnProbeCount), SCRIPT_METHOD(OnProbeHidden));
SCRIPT_REFLECT(CacheTest::BehaviourProbe, "CacheTest", SCRIPT_METHOD(OnProbeComponent), SCRIPT_METHOD(OnProbeBehaviour),
               SCRIPT_METHOD(OnProbeCount));
SCRIPT_REFLECT(CacheTest::ObjectProbe, "CacheTest", SCRIPT_METHOD(OnProbeComponent), SCRIPT_METHOD(OnProbeData));
SCRIPT_REFLECT(CacheTest::StringProbe, "CacheTest", SCRIPT_METHOD(OnProbeComponent));
