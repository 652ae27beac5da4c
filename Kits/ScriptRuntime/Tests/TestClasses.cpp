#include "TestClasses.h"

#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"

namespace RtTest
{
char CtorLog::order[8];
int CtorLog::count;
int Finalizable::finalized;
} // namespace RtTest

SCRIPT_REFLECT(RtTest::IDamageable, "RtTest", SCRIPT_METHOD(TakeDamage));
SCRIPT_REFLECT(RtTest::IArmored, "RtTest", SCRIPT_IMPLEMENTS(RtTest::IDamageable), SCRIPT_METHOD(Armor));
SCRIPT_REFLECT(RtTest::INamed, "RtTest", SCRIPT_METHOD(Name));
SCRIPT_REFLECT(RtTest::NoteAttribute, "RtTest", SCRIPT_FIELD(text), SCRIPT_FIELD(number));
SCRIPT_REFLECT(RtTest::MarkerAttribute, "RtTest");
SCRIPT_REFLECT(RtTest::Point, "RtTest", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(RtTest::Holder, "RtTest", SCRIPT_FIELD(target), SCRIPT_FIELD(count));

SCRIPT_REFLECT(RtTest::Unit, "RtTest", SCRIPT_FIELD(hitPoints, SCRIPT_ATTR(RtTest::NoteAttribute, "hp"_s, 7)),
               SCRIPT_FIELD(name, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(speed),
               SCRIPT_PRIVATE_FIELD(loaded, SCRIPT_ATTR(RtTest::MarkerAttribute)), SCRIPT_STATIC_FIELD(created),
               SCRIPT_PRIVATE_STATIC_FIELD(label), SCRIPT_METHOD(Fire, SCRIPT_ATTR(RtTest::MarkerAttribute)),
               SCRIPT_PROPERTY(Power), SCRIPT_ATTR(RtTest::NoteAttribute, "unit"_s), SCRIPT_SERIALIZABLE);

SCRIPT_REFLECT(RtTest::Ship, "RtTest", SCRIPT_FIELD(armor), SCRIPT_FIELD(escort), SCRIPT_IMPLEMENTS(RtTest::IArmored),
               SCRIPT_METHOD(TakeDamage), SCRIPT_METHOD(Armor));

SCRIPT_REFLECT(RtTest::Cruiser, "RtTest", SCRIPT_FIELD(turrets), SCRIPT_IMPLEMENTS(RtTest::INamed),
               SCRIPT_METHOD(Name));
SCRIPT_REFLECT(RtTest::Frigate, "RtTest", SCRIPT_FIELD(crew));

SCRIPT_REFLECT(RtTest::Fleet, "RtTest", SCRIPT_FIELD(units), SCRIPT_FIELD(rally), SCRIPT_FIELD(stance),
               SCRIPT_FIELD(holder));
SCRIPT_REFLECT(RtTest::Fleet::Squadron, "RtTest", SCRIPT_FIELD(size), SCRIPT_NESTED_IN(RtTest::Fleet));

SCRIPT_REFLECT(RtTest::Finalizable, "RtTest", SCRIPT_FIELD(payload), SCRIPT_FINALIZER());

SCRIPT_REFLECT(RtTest::SearchBase, "RtTest", SCRIPT_METHOD(OnlyBase), SCRIPT_METHOD(Shared), SCRIPT_METHOD(StaticZero),
               SCRIPT_METHOD(Mixed), SCRIPT_METHOD(Later));

SCRIPT_REFLECT(RtTest::SearchDerived, "RtTest", SCRIPT_METHOD_SIG(Mixed, void()),
               SCRIPT_METHOD_SIG(Mixed, void(int32_t, int32_t)), SCRIPT_GENERIC_DEFINITION(Generic, 1),
               SCRIPT_METHOD(Generic), SCRIPT_GENERIC_DEFINITION(Shared, 0), SCRIPT_METHOD(Shared),
               SCRIPT_METHOD(Later));

SCRIPT_REFLECT(RtTest::EngineLike, "RtTest", SCRIPT_FIELD(destroyed));
SCRIPT_REFLECT(RtTest::EngineChild, "RtTest");

namespace RtTest
{

__attribute__((noinline)) void ScrubStack()
{
    volatile char buffer[16384];
    for (size_t i = 0; i < sizeof buffer; ++i)
        buffer[i] = 0;
}

void CollectSeveral()
{
    for (int i = 0; i < 4; ++i)
    {
        ScrubStack();
        scriptrt::GCCollect();
    }
}

int ClearedAfterCollecting(const uint32_t* handles, int count)
{
    CollectSeveral();
    int cleared = 0;
    for (int i = 0; i < count; ++i)
    {
        cleared += scriptrt::GCHandleGetTarget(handles[i]) == nullptr;
        scriptrt::GCHandleFree(handles[i]);
    }
    return cleared;
}

} // namespace RtTest
