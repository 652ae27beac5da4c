// Script components and game objects as game code uses them: component queries, messages by
// name, destruction and searches, the object base, game objects, transforms and data objects.
#include <gtest/gtest.h>
#include <gc/gc.h>

#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/MessagesByName.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "ScriptAPI/AttributeHelperEngine.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QE = QuellinEngine;
using scriptrt::Ref;
using System::String;
template<class T>
using ListOf = System::Collections::Generic::List<Ref<T>>;

namespace Armada
{
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

class IArmed : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IArmed);

public:
    virtual int32_t Guns() = 0;
};

class Turret : public QE::CodeBehaviour, public IArmed
{
    SCRIPT_CLASS(Turret, QE::CodeBehaviour);

public:
    int32_t Guns() override { return 2; }
    bool selfDestruct;
    void OnBattleStart()
    {
        Log().push_back("start:" + get_name()->ToUTF8());
        if (selfDestruct)
            QE::Object::Destroy(get_gameObject());
    }
    // Destroys the game object it is told of, at once.
    void Sink(Ref<System::Object> victim)
    {
        Log().push_back("sink:" + get_name()->ToUTF8());
        QE::Object::DestroyImmediate(scriptrt::Cast<QE::Object>(victim));
    }
};

class Fleet : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Fleet, QE::CodeBehaviour);

public:
    Ref<ListOf<Turret>> turrets;
    void Collect()
    {
        if (turrets.object() == nullptr)
            turrets = ListOf<Turret>::New();
        GetComponentsInChildren<Turret>(turrets);
    }
    // Inside Awake, messages still go out (with a warning).
    void Awake() { get_gameObject()->SendMessage("OnFleetAwake"_s); }
    void OnFleetAwake() { Log().push_back("fleet awake"); }
};

class FleetConfig : public QE::ScriptableObject
{
    SCRIPT_CLASS(FleetConfig, QE::ScriptableObject);

public:
    int32_t ships;
    void Reset()
    {
        ships = 3;
        Log().push_back("reset");
    }
    void Awake() { Log().push_back("awake:" + std::to_string(ships)); }
};
} // namespace Armada

namespace Armada
{
// A base carrying an attribute, and a class that only inherits it.
class Hardpoint : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Hardpoint, QE::CodeBehaviour);
};
class HeavyHardpoint : public Hardpoint
{
    SCRIPT_CLASS(HeavyHardpoint, Hardpoint);
};
} // namespace Armada

namespace Armada
{
// Receivers of one name, Ping, in several classes: without a parameter, with one, inherited, and
// one that sends many other names while a send of Ping is under way.
class Beacon : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Beacon, QE::CodeBehaviour);

public:
    void Ping() { Log().push_back("beacon"); }
};
class Buoy : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Buoy, QE::CodeBehaviour);

public:
    void Ping(Ref<System::Object> from)
    {
        Log().push_back("buoy:" + scriptrt::Cast<QE::Object>(from)->get_name()->ToUTF8());
    }
};
class LightBuoy : public Buoy
{
    SCRIPT_CLASS(LightBuoy, Buoy);
};
class Chatter : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Chatter, QE::CodeBehaviour);

public:
    void Ping()
    {
        Log().push_back("chatter");
        for (int i = 0; i < 64; ++i)
            get_gameObject()->SendMessage(String::FromUTF8(("Noise" + std::to_string(i)).c_str()), nullptr,
                                          QE::SendMessageOptions::DontRequireReceiver);
    }
};
class Mute : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Mute, QE::CodeBehaviour);
};
// Sends Ping from its Awake to its first child.
class Lookout : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Lookout, QE::CodeBehaviour);

public:
    void Awake() { get_transform()->GetChild(0)->get_gameObject()->SendMessage("Ping"_s); }
};
} // namespace Armada

namespace Other
{
// Same name as Armada.Turret, unrelated.
class Turret : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Turret, QE::CodeBehaviour);
};
} // namespace Other

namespace Armada
{
// Receivers of a boolean message: by value, and by reference writing the value back.
class Pennant : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Pennant, QE::CodeBehaviour);

public:
    void Raise(bool up) { Log().push_back(up ? "raise:up" : "raise:down"); }
    void Flip(bool& value)
    {
        Log().push_back(value ? "flip:up" : "flip:down");
        value = !value;
    }
};
} // namespace Armada

SCRIPT_REFLECT(Armada::Pennant, "Armada", SCRIPT_METHOD(Raise), SCRIPT_METHOD(Flip));
SCRIPT_REFLECT(Armada::IArmed, "Armada", SCRIPT_METHOD(Guns));
SCRIPT_REFLECT(Armada::Turret, "Armada", SCRIPT_FIELD(selfDestruct), SCRIPT_IMPLEMENTS(Armada::IArmed),
               SCRIPT_METHOD(Guns), SCRIPT_METHOD(OnBattleStart), SCRIPT_METHOD(Sink));
SCRIPT_REFLECT(Armada::Fleet, "Armada", SCRIPT_FIELD(turrets), SCRIPT_METHOD(Collect), SCRIPT_METHOD(OnFleetAwake));
SCRIPT_REFLECT(Armada::FleetConfig, "Armada", SCRIPT_FIELD(ships));
SCRIPT_REFLECT(Other::Turret, "Other");
SCRIPT_REFLECT(Armada::Beacon, "Armada", SCRIPT_METHOD(Ping));
SCRIPT_REFLECT(Armada::Buoy, "Armada", SCRIPT_METHOD(Ping));
SCRIPT_REFLECT(Armada::LightBuoy, "Armada");
SCRIPT_REFLECT(Armada::Chatter, "Armada", SCRIPT_METHOD(Ping));
SCRIPT_REFLECT(Armada::Mute, "Armada");
SCRIPT_REFLECT(Armada::Lookout, "Armada");
SCRIPT_REFLECT(Armada::Hardpoint, "Armada", SCRIPT_ATTR(QE::DisallowMultipleComponent));
SCRIPT_REFLECT(Armada::HeavyHardpoint, "Armada");

namespace Armada
{
std::string CourseText(const QE::Vector3& v)
{
    return std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + "," + std::to_string(int(v.z));
}

// Receivers of a value message, Steer with a course, in every form a method can take it: the
// exact type, an object, a by-reference copy, none, a different value type; one that throws, one
// that adds a receiver, one that destroys the component after it, one that destroys its object.
class Helm : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Helm, QE::CodeBehaviour);

public:
    void Steer(QE::Vector3 course) { Log().push_back("helm:" + CourseText(course)); }
};
class Rudder : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Rudder, QE::CodeBehaviour);

public:
    void Steer(Ref<System::Object> course)
    {
        Log().push_back("rudder:" + CourseText(scriptrt::Unbox<QE::Vector3>(course)));
    }
};
class Trim : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Trim, QE::CodeBehaviour);

public:
    void Steer(QE::Vector3& course)
    {
        Log().push_back("trim:" + CourseText(course));
        course.x = 99;
    }
};
class Anchor : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Anchor, QE::CodeBehaviour);

public:
    void Steer() { Log().push_back("anchor"); }
};
class Compass : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Compass, QE::CodeBehaviour);

public:
    void Steer(float heading) { Log().push_back("compass:" + std::to_string(int(heading))); }
};
class Storm : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Storm, QE::CodeBehaviour);

public:
    void Steer(QE::Vector3 course)
    {
        Log().push_back("storm:" + CourseText(course));
        Ref<QE::GameObject> none;
        none->get_name();
    }
};
class Shipwright : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Shipwright, QE::CodeBehaviour);

public:
    bool built;
    void Steer(QE::Vector3 course)
    {
        Log().push_back("wright:" + CourseText(course));
        if (!built)
            get_gameObject()->AddComponent<Helm>();
        built = true;
    }
};
class Saboteur : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Saboteur, QE::CodeBehaviour);

public:
    void Steer(QE::Vector3 course)
    {
        Log().push_back("saboteur:" + CourseText(course));
        Ref<scriptrt::Array<Ref<QE::Component>>> all =
            get_gameObject()->GetComponents(scriptrt::typeof<QE::Component>());
        for (int32_t i = 0; i + 1 < all->get_Length(); ++i)
            if ((*all)[i].get() == static_cast<QE::Component*>(this))
                QE::Object::DestroyImmediate((*all)[i + 1]);
    }
};
class Scuttle : public QE::CodeBehaviour
{
    SCRIPT_CLASS(Scuttle, QE::CodeBehaviour);

public:
    void Steer(QE::Vector3 course)
    {
        Log().push_back("scuttle:" + CourseText(course));
        QE::Object::DestroyImmediate(get_gameObject());
    }
};
} // namespace Armada

SCRIPT_REFLECT(Armada::Helm, "Armada", SCRIPT_METHOD(Steer));
SCRIPT_REFLECT(Armada::Rudder, "Armada", SCRIPT_METHOD(Steer));
SCRIPT_REFLECT(Armada::Trim, "Armada", SCRIPT_METHOD(Steer));
SCRIPT_REFLECT(Armada::Anchor, "Armada", SCRIPT_METHOD(Steer));
SCRIPT_REFLECT(Armada::Compass, "Armada", SCRIPT_METHOD(Steer));
SCRIPT_REFLECT(Armada::Storm, "Armada", SCRIPT_METHOD(Steer));
SCRIPT_REFLECT(Armada::Shipwright, "Armada", SCRIPT_FIELD(built), SCRIPT_METHOD(Steer));
SCRIPT_REFLECT(Armada::Saboteur, "Armada", SCRIPT_METHOD(Steer));
SCRIPT_REFLECT(Armada::Scuttle, "Armada", SCRIPT_METHOD(Steer));

namespace
{
std::string Raised(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return std::string(scriptrt::ClassGetFullName(e->GetClassInfo())) + ": " +
               (e->_message ? e->_message->ToUTF8() : std::string());
    }
    return "<none>";
}

// The item array of a list, read as the engine reads it.
template<class T>
Ref<scriptrt::Array<Ref<T>>> ItemsOf(const Ref<ListOf<T>>& list)
{
    ScriptingFieldPtr items = GetGenericListItemsField(ListOf<T>::Class());
    System::Object* array;
    std::memcpy(&array, reinterpret_cast<char*>(list.get()) + ScriptingFieldGetOffset(items), sizeof(array));
    return Ref<scriptrt::Array<Ref<T>>>(static_cast<scriptrt::Array<Ref<T>>*>(array));
}

class ScriptComponents : public BehaviourWorld
{
protected:
    void SetUp() override
    {
        BehaviourWorld::SetUp();
        Armada::Log().clear();
        tags =
            static_cast<TagManager*>(::Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    }
    void TearDown() override
    {
        BehaviourWorld::TearDown();
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        ::Object::Destroy(tags);
    }
    TagManager* tags = nullptr;

    template<class T>
    Ref<T> Add(GameObject& go)
    {
        ::CodeBehaviour* behaviour = AddScript(go, T::Class());
        return Ref<T>(reinterpret_cast<T*>(behaviour->GetInstance()));
    }
    Ref<QE::GameObject> Wrap(::GameObject& go)
    {
        return Ref<QE::GameObject>(reinterpret_cast<QE::GameObject*>(GetOrCreateScriptingWrapper(&go)));
    }
    ::GameObject& Child(::GameObject& parent, const char* name)
    {
        ::GameObject& child = MakeGameObject(name);
        static_cast<::Transform*>(child.GetTransformComponent())
            ->SetParent(static_cast<::Transform*>(parent.GetTransformComponent()), ::Transform::kLocalPositionStays);
        return child;
    }
};
} // namespace

TEST_F(ScriptComponents, QueriesWalkTheTreeByActivityAndClassKind)
{
    // root(inactive own flag) ─ a(Turret) ─ a1(Turret)
    //                         └ b(inactive, Turret) ─ b1(Turret)
    //                         └ c(Other.Turret)
    ::GameObject& root = MakeGameObject("root");
    ::GameObject& a = Child(root, "a");
    ::GameObject& a1 = Child(a, "a1");
    ::GameObject& b = Child(root, "b");
    ::GameObject& b1 = Child(b, "b1");
    ::GameObject& c = Child(root, "c");
    Ref<Armada::Turret> ta = Add<Armada::Turret>(a), ta1 = Add<Armada::Turret>(a1), tb = Add<Armada::Turret>(b),
                        tb1 = Add<Armada::Turret>(b1);
    Add<Other::Turret>(c);
    Ref<Armada::Turret> onRoot = Add<Armada::Turret>(root);
    b.Deactivate(0);
    b.SetActive(false);
    root.SetActive(false);

    Ref<QE::GameObject> r = Wrap(root);
    // The inactive start object is searched; b's subtree only with include-inactive.
    EXPECT_EQ(r->GetComponentInChildren<Armada::Turret>(false).get(), onRoot.get());
    EXPECT_EQ(r->GetComponentsInChildren<Armada::Turret>(false)->get_Length(), 3);
    EXPECT_EQ(r->GetComponentsInChildren<Armada::Turret>(true)->get_Length(), 5);
    root.SetActive(true);
    // Up from b1: b1 and b are inactive and skipped, the walk goes on to root.
    EXPECT_EQ(Wrap(b1)->GetComponentInParent<Armada::Turret>().get(), onRoot.get());
    EXPECT_EQ(Wrap(a1)->GetComponentInParent<Armada::Turret>().get(), ta1.get());
    // An interface finds the script behaviour implementing it; another namespace's class does not match.
    EXPECT_EQ(Wrap(a)->GetComponent(scriptrt::typeof<Armada::IArmed>()).get(), static_cast<QE::Component*>(ta.get()));
    EXPECT_EQ(Wrap(c)->GetComponent<Armada::Turret>().get(), nullptr);
    // By name: a class name any script lists, or the namespace-qualified name of a behaviour on the object.
    EXPECT_EQ(Wrap(a)->GetComponent("Armada.Turret"_s).get(), static_cast<QE::Component*>(ta.get()));
    EXPECT_EQ(Wrap(c)->GetComponent("Armada.Turret"_s).object(), nullptr);
    EXPECT_EQ(Wrap(a)->GetComponent("Transform"_s).get(), Wrap(a)->get_transform().get());
    EXPECT_EQ(Raised([&] { r->GetComponent(Ref<System::Type>()); }), "System.ArgumentException: Type cannot be null.");

    // A longer list: tail nulled, size set, version raised; a shorter one: an array of exact length
    // of the list's own element class.
    auto list = ListOf<Armada::Turret>::New(8);
    for (int i = 0; i < 6; ++i)
        list->Add(ta);
    auto enumerator = list->GetEnumerator();
    r->GetComponentsInChildren<Armada::Turret>(false, list);
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->get_Capacity(), 8);
    EXPECT_EQ(ItemsOf(list)[3].object(), nullptr);
    EXPECT_EQ(ItemsOf(list)[5].object(), nullptr);
    EXPECT_EQ(Raised([&] { enumerator.MoveNext(); }).rfind("System.InvalidOperationException", 0), 0u)
        << "the version was raised";
    auto small = ListOf<Armada::Turret>::New();
    r->GetComponentsInChildren<Armada::Turret>(true, small);
    EXPECT_EQ(small->get_Count(), 5);
    EXPECT_EQ(small->get_Capacity(), 5);
    EXPECT_EQ(small->get_Item(4).get(), tb1.get());
    EXPECT_EQ(ItemsOf(small)->GetClassInfo(), scriptrt::Array<Ref<Armada::Turret>>::Class())
        << "the list's own element class, not Component";
    // The component form into a list of components, and a collecting query that finds nothing.
    auto components = ListOf<QE::Component>::New();
    Wrap(a)->get_transform()->GetComponents(scriptrt::typeof<QE::Component>(), components);
    EXPECT_EQ(components->get_Count(), 2);
    EXPECT_EQ(Wrap(c)->GetComponents<Armada::Turret>()->get_Length(), 0);
    (void)tb;
    // A list argument that is not a List.
    EXPECT_EQ(
        Raised([&] { r->GetComponentsInternal(scriptrt::typeof<Armada::Turret>(), true, true, true, false, "x"_s); }),
        "System.ArgumentException: The result list is not a List.");
}

TEST_F(ScriptComponents, TypedQueriesAllocateNothing)
{
    ::GameObject& go = MakeGameObject("go");
    Ref<Armada::Turret> t = Add<Armada::Turret>(go);
    auto list = ListOf<Armada::Turret>::New(4);
    // Wrappers, the list's array and the stubs' bindings exist from here on.
    t->GetComponent<Armada::Turret>();
    t->GetComponent<QE::Transform>();
    t->GetComponentsInChildren<Armada::Turret>(list);
    t->GetComponents<Armada::Turret>(list);
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 100; ++i)
    {
        t->GetComponent<Armada::Turret>();
        t->GetComponent<QE::Transform>();
        t->GetComponentsInChildren<Armada::Turret>(list);
        t->GetComponents<Armada::Turret>(list);
    }
    EXPECT_EQ(GC_get_total_bytes(), before);
}

TEST_F(ScriptComponents, MessagesSkipInactiveAndDestroyedReceivers)
{
    ::GameObject& root = MakeGameObject("root");
    ::GameObject& first = Child(root, "first");
    ::GameObject& second = Child(root, "second");
    ::GameObject& off = Child(root, "off");
    Ref<Armada::Turret> t1 = Add<Armada::Turret>(first);
    Add<Armada::Turret>(second);
    Add<Armada::Turret>(off);
    off.SetActive(false);
    Wrap(root)->BroadcastMessage("OnBattleStart"_s);
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"start:first", "start:second"}));

    // A receiver that destroys its sibling: the sibling is skipped.
    Armada::Log().clear();
    Wrap(first)->SendMessage("Sink"_s, Wrap(second));
    EXPECT_EQ(::Object::IDToPointer(second.GetInstanceID()), nullptr);
    // A receiver that destroys its own game object ends the delivery to that object.
    ::GameObject& twin = Child(root, "twin");
    Add<Armada::Turret>(twin);
    Add<Armada::Turret>(twin);
    Armada::Log().clear();
    Wrap(twin)->SendMessage("Sink"_s, Wrap(twin));
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"sink:twin"}));
    Armada::Log().clear();
    Wrap(root)->BroadcastMessage("OnBattleStart"_s, nullptr, QE::SendMessageOptions::DontRequireReceiver);
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"start:first"}));
    // Upwards: the object, then each ancestor, nearest first.
    ::GameObject& deck = Child(first, "deck");
    Add<Armada::Turret>(deck);
    Add<Armada::Turret>(root);
    Armada::Log().clear();
    Wrap(deck)->get_transform()->SendMessageUpwards("OnBattleStart"_s);
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"start:deck", "start:first", "start:root"}));
    // Nobody receives: silent.
    LogRecorder log;
    Wrap(root)->SendMessage("NoSuchMethod"_s);
    t1->SendMessageUpwards("NoSuchMethod"_s);
    EXPECT_TRUE(log.lines.empty());
}

// A name sent again and again keeps what it found per class: what it delivers must still follow
// the components present at each send, each class's own method, and the name's own text.
TEST_F(ScriptComponents, RepeatedNamesFollowTheComponentsOfEachSend)
{
    ::GameObject& go = MakeGameObject("mast");
    Ref<QE::GameObject> mast = Wrap(go);
    const Ref<String> ping = "Ping"_s;
    const auto send = [&](const Ref<String>& name) {
        Armada::Log().clear();
        mast->SendMessage(name, mast, QE::SendMessageOptions::DontRequireReceiver);
        return Armada::Log();
    };
    using Lines = std::vector<std::string>;

    // A class without the method, then one with it added between two sends of the same string.
    Add<Armada::Mute>(go);
    EXPECT_EQ(send(ping), Lines{});
    Ref<Armada::Beacon> beacon = Add<Armada::Beacon>(go);
    EXPECT_EQ(send(ping), Lines{"beacon"});
    // Each class its own method (no parameter, one, inherited), in component order, also past the
    // few classes a name remembers.
    Add<Armada::Buoy>(go);
    Add<Armada::LightBuoy>(go);
    Add<Armada::Mute>(go);
    Add<Armada::Beacon>(go);
    Add<Armada::Buoy>(go);
    const Lines all{"beacon", "buoy:mast", "buoy:mast", "beacon", "buoy:mast"};
    EXPECT_EQ(send(ping), all);
    EXPECT_EQ(send(ping), all);
    // A component removed between sends receives no more.
    QE::Object::DestroyImmediate(beacon);
    EXPECT_EQ(send(ping), (Lines{"buoy:mast", "buoy:mast", "beacon", "buoy:mast"}));
    // Another string, equal text: the same receivers. Other text, new strings each time: only
    // its own receivers, never those of the name sent before.
    EXPECT_EQ(send(String::FromUTF8("Ping")), (Lines{"buoy:mast", "buoy:mast", "beacon", "buoy:mast"}));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(send(String::FromUTF8(i % 2 == 0 ? "Pong" : "Ping")),
                  i % 2 == 0 ? Lines{} : (Lines{"buoy:mast", "buoy:mast", "beacon", "buoy:mast"}));
    // The method cache emptied between sends: the next send finds the methods again.
    ClearScriptMethodCache();
    EXPECT_EQ(send(ping), (Lines{"buoy:mast", "buoy:mast", "beacon", "buoy:mast"}));
}

// A message looks its name up only once some script behaviour of the object is asked, so an
// object without one answers from its component types alone. Every way of sending must still
// reach exactly the receivers of the general delivery, and say so: by script string (with either
// option), by engine string and by the engine's form of a script string, on objects without
// behaviours, with behaviours lacking the method, with receivers (one disabled), inactive, and
// with a receiver added or removed between two sends of the same string.
TEST_F(ScriptComponents, EveryFormOfSendReachesTheReceiversOfTheGeneralDelivery)
{
    using Lines = std::vector<std::string>;
    const Ref<String> ping = "Ping"_s;
    struct Send
    {
        Lines log;
        bool received;
    };
    // The log of each form of send in turn, and what the engine forms answered.
    auto sendAll = [&](::GameObject& go) {
        std::vector<Send> sends;
        Ref<QE::GameObject> wrapper = Wrap(go);
        const auto run = [&](const std::function<bool()>& send) {
            Armada::Log().clear();
            const bool received = send();
            sends.push_back({Armada::Log(), received});
        };
        run([&] {
            wrapper->SendMessage(ping, wrapper, QE::SendMessageOptions::DontRequireReceiver);
            return false;
        });
        run([&] {
            wrapper->SendMessage(ping, wrapper, QE::SendMessageOptions::RequireReceiver);
            return false;
        });
        run([&] { return SendMessageToGameObject(go, "Ping", reinterpret_cast<ScriptingObjectPtr>(wrapper.get())); });
        run([&] {
            return SendMessageToGameObject(go, reinterpret_cast<ScriptingStringPtr>(ping.get()),
                                           reinterpret_cast<ScriptingObjectPtr>(wrapper.get()));
        });
        return sends;
    };
    const struct
    {
        const char* what;
        std::function<void(::GameObject&)> build;
        Lines receivers;
    } cases[] = {
        {"transform only", [](::GameObject&) {}, {}},
        {"behaviours without the method",
         [&](::GameObject& go) {
             Add<Armada::Mute>(go);
             Add<Armada::Mute>(go);
         },
         {}},
        {"receivers among others",
         [&](::GameObject& go) {
             Add<Armada::Mute>(go);
             Add<Armada::Beacon>(go);
             Add<Armada::LightBuoy>(go);
         },
         {"beacon", "buoy:case"}},
        {"a disabled receiver", [&](::GameObject& go) { Add<Armada::Beacon>(go)->set_enabled(false); }, {"beacon"}},
        {"inactive",
         [&](::GameObject& go) {
             Add<Armada::Beacon>(go);
             go.SetActive(false);
         },
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::GameObject& go = MakeGameObject("case");
        c.build(go);
        for (const Send& send : sendAll(go))
            EXPECT_EQ(send.log, c.receivers);
        const std::vector<Send> sends = sendAll(go);
        EXPECT_EQ(sends[2].received, !c.receivers.empty());
        EXPECT_EQ(sends[3].received, !c.receivers.empty());
    }

    // The same string sent to an object without behaviours, then with a receiver added, then
    // with it removed again.
    ::GameObject& go = MakeGameObject("changing");
    const auto received = [&] {
        Armada::Log().clear();
        const bool any = SendMessageToGameObject(go, reinterpret_cast<ScriptingStringPtr>(ping.get()), nullptr);
        return std::make_pair(any, Armada::Log());
    };
    EXPECT_EQ(received(), std::make_pair(false, Lines{}));
    Ref<Armada::Beacon> beacon = Add<Armada::Beacon>(go);
    EXPECT_EQ(received(), std::make_pair(true, Lines{"beacon"}));
    QE::Object::DestroyImmediate(beacon);
    EXPECT_EQ(received(), std::make_pair(false, Lines{}));

    // An object without behaviours still warns of a send during Awake.
    ::GameObject& post = MakeGameObject("post");
    Child(post, "bare");
    LogRecorder log;
    Add<Armada::Lookout>(post);
    EXPECT_EQ(log.Count(kLogTypeWarning, "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."),
              1u);
}

TEST_F(ScriptComponents, BooleanMessagesShareTheirBoxesButNoReceiverChangesThem)
{
    ::GameObject& go = MakeGameObject("mast");
    Add<Armada::Pennant>(go);
    Ref<QE::GameObject> mast = Wrap(go);
    const auto send = [&](const char* name, bool value) {
        Armada::Log().clear();
        mast->SendMessage(String::FromUTF8(name), value, QE::SendMessageOptions::RequireReceiver);
        return Armada::Log();
    };
    using Lines = std::vector<std::string>;
    // A by-reference receiver writes into a copy: the shared boxes keep their values, send after
    // send, for every receiver of either name.
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(send("Flip", true), Lines{"flip:up"}) << round;
        EXPECT_EQ(send("Raise", true), Lines{"raise:up"}) << round;
        EXPECT_EQ(send("Flip", false), Lines{"flip:down"}) << round;
        EXPECT_EQ(send("Raise", false), Lines{"raise:down"}) << round;
    }
    EXPECT_TRUE(scriptrt::Unbox<bool>(Ref<System::Object>(QE::MessageBoolean(true))));
    EXPECT_FALSE(scriptrt::Unbox<bool>(Ref<System::Object>(QE::MessageBoolean(false))));
    EXPECT_EQ(QE::MessageBoolean(true), QE::MessageBoolean(true));
    // A box of the sender's own is not written through either.
    Ref<System::Object> own = scriptrt::Box(true);
    mast->SendMessage("Flip"_s, own);
    EXPECT_TRUE(scriptrt::Unbox<bool>(own));
    // The boolean form goes through components and upwards paths alike.
    Armada::Log().clear();
    Add<Armada::Pennant>(go)->SendMessage("Raise"_s, true, QE::SendMessageOptions::DontRequireReceiver);
    EXPECT_EQ(Armada::Log(), (Lines{"raise:up", "raise:up"}));
}

// A value sent by address reaches exactly what its box would: the same receivers in the same
// order with the same values, whatever the receivers take or do during the send.
TEST_F(ScriptComponents, ValueMessagesReachWhatTheirBoxesReach)
{
    using Lines = std::vector<std::string>;
    enum Kind
    {
        kHelm,
        kRudder,
        kTrim,
        kAnchor,
        kCompass,
        kStorm,
        kWright,
        kSaboteur,
        kScuttle,
        kMute,
        kDisabledHelm,
    };
    struct Case
    {
        const char* name;
        std::vector<Kind> components;
        Lines expected;
        size_t errors;
    } cases[] = {
        {"exact type", {kHelm, kMute, kHelm}, {"helm:1,2,3", "helm:1,2,3"}, 0},
        {"other forms boxed",
         {kRudder, kHelm, kTrim, kAnchor, kHelm, kCompass},
         {"rudder:1,2,3", "helm:1,2,3", "trim:1,2,3", "anchor", "helm:1,2,3"},
         1},
        {"disabled behaviours still receive", {kDisabledHelm, kHelm}, {"helm:1,2,3", "helm:1,2,3"}, 0},
        {"a throwing receiver", {kStorm, kHelm}, {"storm:1,2,3", "helm:1,2,3"}, 1},
        {"a receiver added during the send", {kWright, kHelm}, {"wright:1,2,3", "helm:1,2,3", "helm:1,2,3"}, 0},
        {"a receiver destroyed during the send", {kSaboteur, kHelm, kHelm}, {"saboteur:1,2,3", "helm:1,2,3"}, 0},
        {"the object destroyed during the send", {kHelm, kScuttle, kHelm}, {"helm:1,2,3", "scuttle:1,2,3"}, 0},
        {"nobody", {kMute}, {}, 0},
    };
    const QE::Vector3 course(1, 2, 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> errorsByForm[2];
        for (int form = 0; form < 2; ++form)
        {
            ::GameObject& go = MakeGameObject("ship");
            for (Kind kind : c.components)
            {
                switch (kind)
                {
                    case kHelm: Add<Armada::Helm>(go); break;
                    case kRudder: Add<Armada::Rudder>(go); break;
                    case kTrim: Add<Armada::Trim>(go); break;
                    case kAnchor: Add<Armada::Anchor>(go); break;
                    case kCompass: Add<Armada::Compass>(go); break;
                    case kStorm: Add<Armada::Storm>(go); break;
                    case kWright: Add<Armada::Shipwright>(go); break;
                    case kSaboteur: Add<Armada::Saboteur>(go); break;
                    case kScuttle: Add<Armada::Scuttle>(go); break;
                    case kMute: Add<Armada::Mute>(go); break;
                    case kDisabledHelm: Add<Armada::Helm>(go)->set_enabled(false); break;
                }
            }
            Ref<QE::GameObject> ship = Wrap(go);
            const int32_t id = go.GetInstanceID();
            Armada::Log().clear();
            LogRecorder log;
            if (form == 0)
                ship->SendMessage("Steer"_s, scriptrt::Box(course), QE::SendMessageOptions::DontRequireReceiver);
            else
                ship->SendMessage("Steer"_s, course, QE::SendMessageOptions::DontRequireReceiver);
            EXPECT_EQ(Armada::Log(), c.expected) << (form == 0 ? "boxed" : "by address");
            EXPECT_EQ(log.Count(kLogTypeError, "") + log.Count(kLogTypeException, ""), c.errors);
            for (const LogRecorder::Line& line : log.lines)
                errorsByForm[form].push_back(line.message);
            if (::Object::IDToPointer(id) != nullptr)
                QE::Object::DestroyImmediate(ship);
        }
        EXPECT_EQ(errorsByForm[0], errorsByForm[1]);
    }
    EXPECT_EQ(Armada::CourseText(course), "1,2,3") << "a by-reference receiver wrote into a copy";
}

TEST_F(ScriptComponents, ValueMessagesToExactReceiversAllocateNothing)
{
    ::GameObject& go = MakeGameObject("ship");
    Add<Armada::Helm>(go);
    Add<Armada::Pennant>(go);
    Ref<QE::GameObject> ship = Wrap(go);
    const QE::Vector3 course(4, 5, 6);
    const auto sendBoth = [&] {
        ship->SendMessage("Steer"_s, course, QE::SendMessageOptions::DontRequireReceiver);
        ship->SendMessage("Raise"_s, true, QE::SendMessageOptions::DontRequireReceiver);
    };
    sendBoth();
    Armada::Log().clear();
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 50; ++i)
        sendBoth();
    EXPECT_EQ(GC_get_total_bytes(), before);
    ASSERT_EQ(Armada::Log().size(), 100u);
    EXPECT_EQ(Armada::Log()[0], "helm:4,5,6");
    EXPECT_EQ(Armada::Log()[1], "raise:up");
    // An inactive object receives nothing.
    go.SetActive(false);
    Armada::Log().clear();
    sendBoth();
    EXPECT_TRUE(Armada::Log().empty());
}

TEST_F(ScriptComponents, AReceiverSendingOtherNamesLeavesTheSendUnderWayIntact)
{
    // The first receiver sends many other names (one new string each) from inside the send; the
    // receivers after it still get the first name.
    ::GameObject& go = MakeGameObject("mast");
    Add<Armada::Chatter>(go);
    Add<Armada::Beacon>(go);
    Add<Armada::Buoy>(go);
    for (int round = 0; round < 3; ++round)
    {
        Armada::Log().clear();
        Wrap(go)->SendMessage("Ping"_s, Wrap(go));
        EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"chatter", "beacon", "buoy:mast"})) << round;
    }
    // Upwards and broadcast keep the name over every object they visit.
    ::GameObject& top = Child(go, "top");
    Add<Armada::Chatter>(top);
    Armada::Log().clear();
    Wrap(top)->get_transform()->SendMessageUpwards("Ping"_s, Wrap(go));
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"chatter", "chatter", "beacon", "buoy:mast"}));
    Armada::Log().clear();
    Wrap(go)->BroadcastMessage("Ping"_s, Wrap(go));
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"chatter", "beacon", "buoy:mast", "chatter"}));
}

TEST_F(ScriptComponents, DeepChainsNeitherCrashNorRecurse)
{
    ::GameObject* tip = &MakeGameObject("0");
    ::GameObject& top = *tip;
    for (int i = 1; i < 5000; ++i)
        tip = &Child(*tip, "n");
    Ref<Armada::Turret> deepest = Add<Armada::Turret>(*tip);
    Add<Armada::Turret>(top);
    EXPECT_EQ(Wrap(top)->GetComponentsInChildren<Armada::Turret>()->get_Length(), 2);
    EXPECT_EQ(deepest->GetComponentsInParent<Armada::Turret>()->get_Length(), 2);
    Wrap(top)->BroadcastMessage("OnBattleStart"_s);
    EXPECT_EQ(Armada::Log().size(), 2u);
    std::string longName(100000, 'x');
    EXPECT_EQ(Wrap(top)->GetComponent(String::FromUTF8(longName.c_str())).object(), nullptr);
    Wrap(top)->SendMessage(String::FromUTF8(longName.c_str()));
}

TEST_F(ScriptComponents, ObjectComparisonsOverNullLiveAndDead)
{
    Ref<QE::GameObject> live = QE::GameObject::New();
    Ref<QE::GameObject> dead = QE::GameObject::New("dead"_s);
    EXPECT_EQ(live->get_name()->ToUTF8(), "New Game Object");
    EXPECT_NE(live->get_transform().object(), nullptr);
    EXPECT_EQ(live->ToString()->ToUTF8(), "New Game Object (QuellinEngine.GameObject)");
    QE::Object::DestroyImmediate(dead);
    Ref<QE::Object> none;
    struct Case
    {
        const char* name;
        Ref<QE::Object> x, y;
        bool equal;
    } cases[] = {
        {"null, null", none, none, true}, {"null, live", none, live, false},  {"null, dead", none, dead, true},
        {"live, live", live, live, true}, {"dead, itself", dead, dead, true}, {"live, dead", live, dead, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QE::Object::op_Equality(c.x, c.y), c.equal);
        EXPECT_EQ(QE::Object::op_Inequality(c.x, c.y), !c.equal);
    }
    EXPECT_FALSE(QE::Object::op_Implicit(dead));
    EXPECT_TRUE(QE::Object::op_Implicit(live));
    EXPECT_TRUE(dead->Equals(nullptr));
    EXPECT_FALSE(dead->Equals("dead"_s));
    EXPECT_EQ(dead->GetInstanceID(), 0);
    EXPECT_EQ(dead->ToString()->ToUTF8(), "null");
    EXPECT_NE(live->GetInstanceID(), 0);
    QE::Object::DestroyImmediate(live);
}

TEST_F(ScriptComponents, GameObjectsTagsLayersAndAddedComponents)
{
    LogRecorder log;
    Ref<QE::GameObject> flagship = QE::GameObject::New("Flagship"_s);
    Ref<Armada::Fleet> fleet = flagship->AddComponent<Armada::Fleet>();
    ASSERT_NE(fleet.object(), nullptr);
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"fleet awake"})) << "added from script: awake at once";
    EXPECT_EQ(flagship->GetComponent("Fleet"_s).get(), static_cast<QE::Component*>(fleet.get()));
    EXPECT_EQ(flagship->AddComponent(scriptrt::typeof<QE::CodeBehaviour>()).object(), nullptr);
    EXPECT_EQ(log.Count("AddComponent with CodeBehaviour is not allowed."), 1u);
    QE::Object::DestroyImmediate(flagship);
    log.lines.clear();
    auto types = scriptrt::Array<Ref<System::Type>>::New(2);
    (*types)[0] = scriptrt::typeof<String>();
    (*types)[1] = scriptrt::typeof<Armada::Turret>();
    Ref<QE::GameObject> ship = QE::GameObject::New("Ship"_s, types);
    EXPECT_NE(ship->GetComponent<Armada::Turret>().object(), nullptr);
    EXPECT_EQ(log.Count("AddComponent asking for \"String\" which is not a Quellin engine type."), 1u);
    EXPECT_EQ(Raised([&] {
                  QE::GameObject::New("Raft"_s, Ref<scriptrt::Array<Ref<System::Type>>>());
              }).rfind("System.NullReferenceException", 0),
              0u);
    EXPECT_NE(QE::GameObject::Find("Raft"_s).object(), nullptr);
    QE::Object::DestroyImmediate(QE::GameObject::Find("Raft"_s));

    ship->set_layer(32);
    EXPECT_EQ(log.Count("A game object can only be in one layer"), 1u);
    EXPECT_EQ(ship->get_layer(), 0);
    EXPECT_EQ(Raised([&] { ship->CompareTag("Flagship"_s); }),
              "QuellinEngine.QuellinException: Tag: Flagship is not defined.");
    QE::Object::DestroyImmediate(ship);
}

TEST_F(ScriptComponents, TransformsLookAtAndChildren)
{
    Ref<QE::GameObject> go = QE::GameObject::New("eye"_s);
    Ref<QE::Transform> t = go->get_transform();
    t->set_rotation(QE::Quaternion{0.0f, 0.38268343f, 0.0f, 0.9238795f});
    t->LookAt(t->get_position());
    EXPECT_NEAR(t->get_rotation().y, 0.38268343f, 1e-6f);
    t->LookAt(QE::Vector3{0.0f, 10.0f, 0.0f});
    QE::Vector3 forward = t->TransformDirection(QE::Vector3{0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(forward.y, 1.0f, 1e-5f);
    EXPECT_EQ(Raised([&] { t->GetChild(t->get_childCount()); }),
              "QuellinEngine.QuellinException: Transform child out of bounds");
    EXPECT_EQ(Raised([&] { t->IsChildOf(nullptr); }).rfind("System.NullReferenceException", 0), 0u);
    QE::Object::DestroyImmediate(go);
}

TEST_F(ScriptComponents, ScriptableObjectsAreMadeResetThenAwoken)
{
    LogRecorder log;
    Ref<Armada::FleetConfig> config = QE::ScriptableObject::CreateInstance<Armada::FleetConfig>();
    ASSERT_NE(config.object(), nullptr);
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"reset", "awake:3"}));
    Armada::Log().clear();
    Ref<Armada::FleetConfig> made = Armada::FleetConfig::New();
    EXPECT_EQ(log.Count(kLogTypeWarning,
                        "Armada.FleetConfig must be instantiated using the ScriptableObject.CreateInstance "
                        "method instead of new FleetConfig."),
              1u);
    EXPECT_TRUE(QE::Object::op_Implicit(made));
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"reset", "awake:3"}));
    QE::Object::DestroyImmediate(config);
    QE::Object::DestroyImmediate(made);
}

TEST_F(ScriptComponents, FleetEndToEnd)
{
    ::GameObject& fleetObject = MakeGameObject("fleet");
    LogRecorder log;
    Ref<Armada::Fleet> fleet = Add<Armada::Fleet>(fleetObject);
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"fleet awake"}));
    EXPECT_EQ(log.Count(kLogTypeWarning, "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."),
              1u);
    log.lines.clear();
    Armada::Log().clear();
    std::vector<Ref<Armada::Turret>> turrets;
    for (const char* name : {"t1", "t2", "t3", "spare"})
        turrets.push_back(Add<Armada::Turret>(Child(fleetObject, name)));
    turrets[3]->get_gameObject()->SetActive(false);
    turrets[0]->selfDestruct = true;

    fleet->Collect();
    ASSERT_EQ(fleet->turrets->get_Count(), 3);

    fleet->BroadcastMessage("OnBattleStart"_s);
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"start:t1", "start:t2", "start:t3"}));
    Frame();
    EXPECT_TRUE(turrets[0] == nullptr);

    ::GameObject& dockObject = MakeGameObject("dock");
    Ref<QE::Transform> dock = Wrap(dockObject)->get_transform();
    dock->set_position(QE::Vector3{10.0f, 0.0f, 0.0f});
    turrets[1]->get_transform()->set_position(QE::Vector3{1.0f, 2.0f, 3.0f});
    Ref<Armada::Turret> copy = QE::Object::Instantiate<Armada::Turret>(turrets[1], dock);
    ASSERT_NE(copy.object(), nullptr);
    EXPECT_EQ(copy->get_transform()->get_position().x, 1.0f);
    EXPECT_EQ(copy->get_transform()->get_parent().get(), dock.get());

    QE::Object::Destroy(turrets[2]->get_gameObject(), 2.0f);
    EXPECT_FALSE(turrets[2]->get_enabled());
    for (int i = 0; i < 7; ++i) // frames are capped in length: 1.4 s in short ones
        Frame(0.2);
    EXPECT_FALSE(turrets[2] == nullptr);
    for (int i = 0; i < 5; ++i)
        Frame(0.2);
    EXPECT_TRUE(turrets[2] == nullptr);

    auto live = QE::Object::FindObjectsOfType<Armada::Turret>();
    ASSERT_EQ(live->get_Length(), 2);
    // By instance identifier: run-time identifiers count down, so the newer copy comes first.
    EXPECT_EQ((*live)[0].get(), copy.get());
    EXPECT_EQ((*live)[1].get(), turrets[1].get());

    Armada::Log().clear();
    Ref<Armada::FleetConfig> config = QE::ScriptableObject::CreateInstance<Armada::FleetConfig>();
    EXPECT_EQ(Armada::Log(), (std::vector<std::string>{"reset", "awake:3"}));
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    QE::Object::DestroyImmediate(config);
    QE::Object::DestroyImmediate(copy->get_gameObject());
}

TEST_F(ScriptComponents, BindingErrorsAreTheStubsTextAndAnEmptyNullReference)
{
    // A call no module registers (every real row of the manifest is registered).
    const char text[] = "QuellinEngine.GameObject::NeverRegistered(System.Int32)";
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(Raised([&] { scriptrt::ResolveInternalCall<System::Object*(int32_t)>(text); }),
                  std::string("System.MissingMethodException: ") + text);
    Ref<QE::GameObject> dead = QE::GameObject::New("dead"_s);
    Ref<QE::Transform> transform = dead->get_transform();
    QE::Object::DestroyImmediate(dead);
    EXPECT_EQ(Raised([&] { dead->get_layer(); }), "System.NullReferenceException: ");
    EXPECT_EQ(Raised([&] { transform->get_position(); }), "System.NullReferenceException: ");
    EXPECT_EQ(Raised([&] { transform->GetComponent<Armada::Turret>(); }), "System.NullReferenceException: ");
    // Destruction and the text form accept the dead object.
    EXPECT_EQ(Raised([&] { QE::Object::Destroy(dead); }), "<none>");
    EXPECT_EQ(Raised([&] { QE::Object::DestroyImmediate(dead); }), "<none>");
    EXPECT_EQ(Raised([&] { QE::Object::Destroy(Ref<QE::Object>()); }), "<none>");
}

TEST_F(ScriptComponents, DestroyWithADelayDisablesAGameObjectsBehavioursAndItsDirectChildrens)
{
    ::GameObject& go = MakeGameObject("go");
    ::GameObject& child = Child(go, "child");
    ::GameObject& grandchild = Child(child, "grandchild");
    Ref<Armada::Turret> own = Add<Armada::Turret>(go), ofChild = Add<Armada::Turret>(child),
                        ofGrandchild = Add<Armada::Turret>(grandchild);
    ::GameObject& other = MakeGameObject("other");
    Ref<Armada::Turret> lone = Add<Armada::Turret>(other);

    QE::Object::Destroy(Wrap(go), 2.0f);
    QE::Object::Destroy(lone, 2.0f);
    EXPECT_FALSE(own->get_enabled());
    EXPECT_FALSE(ofChild->get_enabled());
    EXPECT_TRUE(ofGrandchild->get_enabled());
    EXPECT_TRUE(lone->get_enabled()) << "a behaviour with a delay stays enabled until it goes";
    Frame();
    EXPECT_FALSE(own == nullptr);
    for (int i = 0; i < 12; ++i)
        Frame(0.2);
    EXPECT_TRUE(own == nullptr);
    EXPECT_TRUE(ofGrandchild == nullptr);
    EXPECT_TRUE(lone == nullptr);
    EXPECT_FALSE(Wrap(other) == nullptr);
}

TEST_F(ScriptComponents, SearchesLeaveOutInactiveHiddenAndStoredObjectsUnlessAllAreAsked)
{
    using Array = scriptrt::Array<Ref<QE::Object>>;
    auto findAll = scriptrt::ResolveInternalCall<Array*(System::Type*)>(
        "QuellinEngine.Resources::FindObjectsOfTypeAll(System.Type)");
    ::GameObject& shown = MakeGameObject("shown");
    ::GameObject& inactive = MakeGameObject("inactive");
    ::GameObject& hidden = MakeGameObject("hidden");
    ::GameObject& stored = MakeGameObject("stored");
    Ref<Armada::Turret> a = Add<Armada::Turret>(shown);
    Add<Armada::Turret>(inactive);
    Ref<Armada::Turret> c = Add<Armada::Turret>(hidden), d = Add<Armada::Turret>(stored);
    inactive.SetActive(false);
    ::Object* hiddenBehaviour = ScriptingObjectGetCachedPtr(Managed(c));
    hiddenBehaviour->SetHideFlags(4);
    ::Object* storedBehaviour = ScriptingObjectGetCachedPtr(Managed(d));
    storedBehaviour->SetIsPersistent(true);

    auto scene = QE::Object::FindObjectsOfType<Armada::Turret>();
    ASSERT_EQ(scene->get_Length(), 1);
    EXPECT_EQ((*scene)[0].get(), a.get());
    Ref<Array> all(findAll(scriptrt::typeof<Armada::Turret>().get()));
    EXPECT_EQ(all->get_Length(), 4);
    for (int i = 1; i < all->get_Length(); ++i)
        EXPECT_LT((*all)[i - 1]->GetInstanceID(), (*all)[i]->GetInstanceID());

    LogRecorder log;
    EXPECT_EQ(QE::Object::FindObjectsOfType(scriptrt::typeof<String>()).object(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError,
                        "FindAllObjectsOfType: The type has to be derived from QuellinEngine.Object. Type is String."),
              1u);
    EXPECT_EQ(QE::Object::FindObjectOfType<Armada::Fleet>().object(), nullptr);
    EXPECT_EQ(QE::Object::FindObjectsOfType<Armada::Fleet>()->get_Length(), 0);
    storedBehaviour->SetIsPersistent(false);
}

TEST_F(ScriptComponents, UnloadAssetRefusesSceneObjectsAndGameObjects)
{
    auto unload =
        scriptrt::ResolveInternalCall<void(QE::Object*)>("QuellinEngine.Resources::UnloadAsset(QuellinEngine.Object)");
    ::GameObject& scene = MakeGameObject("scene");
    ::GameObject& prefab = MakeGameObject("prefab");
    prefab.SetIsPersistent(true);
    LogRecorder log;
    unload(Wrap(scene).get());
    unload(Wrap(prefab).get());
    unload(nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "UnloadAsset can only be used on assets;",
                                  "UnloadAsset may only be used on individual assets and can not be used on "
                                  "GameObject's / Components or AssetBundles",
                              }));
    EXPECT_FALSE(Wrap(scene) == nullptr);
    EXPECT_FALSE(Wrap(prefab) == nullptr);
    // Immediate destruction takes an asset only when asked to.
    log.lines.clear();
    QE::Object::DestroyImmediate(Wrap(prefab), false);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Destroying assets is not permitted to avoid data loss."}));
    Ref<QE::Object> asset = Wrap(prefab);
    EXPECT_FALSE(asset == nullptr);
    log.lines.clear();
    QE::Object::DestroyImmediate(asset, true);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_TRUE(asset == nullptr) << "the asset is gone";
}

TEST_F(ScriptComponents, InstantiateChecksItsSourceAndPlacesTheCopy)
{
    Ref<QE::GameObject> source = QE::GameObject::New("gun"_s);
    source->get_transform()->set_position(QE::Vector3{1.0f, 2.0f, 3.0f});
    Ref<QE::GameObject> dock = QE::GameObject::New("dock"_s);
    dock->get_transform()->set_position(QE::Vector3{10.0f, 0.0f, 0.0f});
    Ref<QE::Transform> noParent;
    EXPECT_EQ(Raised([&] { QE::Object::Instantiate(Ref<QE::Object>()); }),
              "System.ArgumentException: The Object you want to instantiate is null.");
    EXPECT_EQ(Raised([&] { QE::Object::Instantiate(Ref<QE::Object>(), noParent); }), "System.NullReferenceException: ");
    EXPECT_EQ(Raised([&] {
                  QE::Object::Instantiate(Ref<QE::Object>(), QE::Vector3{}, QE::Quaternion{0, 0, 0, 1}, noParent);
              }),
              "System.NullReferenceException: ");

    Ref<QE::GameObject> local =
        scriptrt::Cast<QE::GameObject>(QE::Object::Instantiate(Ref<QE::Object>(source), dock->get_transform()));
    Ref<QE::GameObject> world = QE::Object::Instantiate<QE::GameObject>(source, dock->get_transform());
    EXPECT_EQ(local->get_name()->ToUTF8(), "gun(Clone)");
    EXPECT_EQ(local->get_transform()->get_localPosition().x, 1.0f);
    EXPECT_EQ(local->get_transform()->get_position().x, 11.0f);
    EXPECT_EQ(world->get_transform()->get_position().x, 1.0f);

    Ref<Armada::FleetConfig> config = QE::ScriptableObject::CreateInstance<Armada::FleetConfig>();
    EXPECT_EQ(Raised([&] {
                  QE::Object::Instantiate(Ref<QE::Object>(config), QE::Vector3{}, QE::Quaternion{0, 0, 0, 1});
              }),
              "System.ArgumentException: Cannot instantiate a ScriptableObject with a position and rotation");
    for (Ref<QE::Object> o : {Ref<QE::Object>(source), Ref<QE::Object>(dock), Ref<QE::Object>(config)})
        QE::Object::DestroyImmediate(o);
}

TEST_F(ScriptComponents, CreateInstanceByNameNeedsADataObjectScript)
{
    ::GameObject& go = MakeGameObject("go");
    Add<Armada::Turret>(go); // lists a script of class "Turret"
    static CodeScript* const config = CreateCodeScriptForClass(Armada::FleetConfig::Class()); // as the data lists it
    ASSERT_NE(config, nullptr);
    LogRecorder log;
    EXPECT_EQ(QE::ScriptableObject::CreateInstance("Turret"_s).object(), nullptr);
    EXPECT_EQ(QE::ScriptableObject::CreateInstance("Nobody"_s).object(), nullptr);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "Instance of Turret couldn't be created. The the script class needs to derive from ScriptableObject.",
                  "Instance of Nobody couldn't be created because there is no script with that name.",
              }));
    log.lines.clear();
    EXPECT_EQ(QE::ScriptableObject::CreateInstance(scriptrt::typeof<Armada::Turret>()).object(), nullptr);
    EXPECT_EQ(QE::ScriptableObject::CreateInstance(Ref<System::Type>()).object(), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Instance of Turret couldn't be created. The the script class "
                                                        "needs to derive from ScriptableObject."}));
    Ref<QE::ScriptableObject> byName = QE::ScriptableObject::CreateInstance("FleetConfig"_s);
    ASSERT_NE(byName.object(), nullptr);
    EXPECT_EQ(scriptrt::Cast<Armada::FleetConfig>(byName)->ships, 3);
    byName->set_name("Orders"_s);
    EXPECT_EQ(byName->ToString()->ToUTF8(), "Orders (Armada.FleetConfig)");
}

TEST_F(ScriptComponents, TagsLayersAndInheritedAttributes)
{
    Ref<QE::GameObject> go = QE::GameObject::New("go"_s);
    LogRecorder log;
    go->set_tag("Flagship"_s);
    go->set_tag(nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Tag: Flagship is not defined.", "Tag: tag name is null."}));
    EXPECT_EQ(go->get_tag()->ToUTF8(), "Untagged");
    EXPECT_EQ(Raised([&] { go->CompareTag(nullptr); }), "System.NullReferenceException: Tag: tag name is null.");
    EXPECT_TRUE(go->CompareTag("Untagged"_s));
    go->set_tag("Player"_s);
    EXPECT_TRUE(go->CompareTag("Player"_s));
    EXPECT_EQ(QE::GameObject::FindGameObjectWithTag("Player"_s).get(), go.get());
    auto players = QE::GameObject::FindGameObjectsWithTag("Player"_s);
    ASSERT_EQ(players->get_Length(), 1);
    EXPECT_EQ((*players)[0].get(), go.get());
    EXPECT_EQ(QE::GameObject::FindGameObjectsWithTag("Respawn"_s)->get_Length(), 0);
    EXPECT_EQ(Raised([&] { QE::GameObject::FindGameObjectsWithTag("Flagship"_s); }),
              "QuellinEngine.QuellinException: Tag: Flagship is not defined.");
    go->set_layer(4);
    EXPECT_EQ(go->get_layer(), 4);
    EXPECT_EQ(QE::LayerMask::NameToLayer("No such layer"_s), -1);
    log.lines.clear();
    EXPECT_EQ(QE::LayerMask::LayerToName(32)->ToUTF8(), "");
    EXPECT_EQ(log.Count(kLogTypeError, "Layer index out of bounds"), 1u);
    EXPECT_NE(QE::AttributeHelperEngine::GetCustomAttributeOfType<QE::DisallowMultipleComponent>(
                  scriptrt::typeof<Armada::HeavyHardpoint>())
                  .object(),
              nullptr);
    EXPECT_EQ(QE::AttributeHelperEngine::GetCustomAttributeOfType<QE::DisallowMultipleComponent>(
                  scriptrt::typeof<Armada::Turret>())
                  .object(),
              nullptr);
    QE::Object::DestroyImmediate(go);
}

TEST_F(ScriptComponents, WrongClassArgumentsAreRefusedNotMisread)
{
    Ref<QE::GameObject> go = QE::GameObject::New("go"_s);
    Ref<QE::Transform> t = go->get_transform();
    auto cloneUnder = scriptrt::ResolveInternalCall<QE::Object*(QE::Object*, QE::Object*, bool)>(
        "QuellinEngine.Object::Internal_CloneSingleWithParent(QuellinEngine.Object,QuellinEngine.Transform,System."
        "Boolean)");
    auto isChildOf = scriptrt::ResolveInternalCall<bool(QE::Object*, QE::Object*)>(
        "QuellinEngine.Transform::IsChildOf(QuellinEngine.Transform)");
    auto setParent = scriptrt::ResolveInternalCall<void(QE::Object*, QE::Object*, bool)>(
        "QuellinEngine.Transform::SetParent(QuellinEngine.Transform,System.Boolean)");
    EXPECT_EQ(Raised([&] { cloneUnder(go.get(), go.get(), true); }),
              "System.ArgumentException: The parent is not a Transform.");
    EXPECT_EQ(Raised([&] { isChildOf(t.get(), go.get()); }),
              "System.ArgumentException: The argument is not a Transform.");
    EXPECT_EQ(Raised([&] { setParent(t.get(), go.get(), true); }),
              "System.ArgumentException: The argument is not a Transform.");
    EXPECT_EQ(Raised([&] { t->SetParent(nullptr); }), "<none>");
    // A type argument that is no type, a name where the queries want a type.
    auto getComponent = scriptrt::ResolveInternalCall<QE::Component*(QE::Object*, System::Object*)>(
        "QuellinEngine.GameObject::GetComponent(System.Type)");
    EXPECT_EQ(getComponent(go.get(), "Transform"_s.get()), nullptr);
    QE::Object::DestroyImmediate(go);
}

TEST_F(ScriptComponents, RectTransformValuesRoundTrip)
{
    auto types = scriptrt::Array<Ref<System::Type>>::New(1);
    (*types)[0] = scriptrt::typeof<QE::RectTransform>();
    Ref<QE::GameObject> panel = QE::GameObject::New("panel"_s, types);
    Ref<QE::RectTransform> rect = panel->GetComponent<QE::RectTransform>();
    ASSERT_NE(rect.object(), nullptr);
    rect->set_anchorMin(QE::Vector2{0.25f, 0.5f});
    rect->set_anchorMax(QE::Vector2{0.75f, 1.0f});
    rect->set_pivot(QE::Vector2{0.0f, 1.0f});
    rect->set_sizeDelta(QE::Vector2{30.0f, 40.0f});
    rect->set_anchoredPosition(QE::Vector2{5.0f, -6.0f});
    EXPECT_EQ(rect->get_anchorMin().x, 0.25f);
    EXPECT_EQ(rect->get_anchorMax().y, 1.0f);
    EXPECT_EQ(rect->get_pivot().y, 1.0f);
    EXPECT_EQ(rect->get_sizeDelta().y, 40.0f);
    EXPECT_EQ(rect->get_anchoredPosition().y, -6.0f);
    // Without a parent rectangle the size is the size delta; the pivot at the top left.
    QE::Rect r = rect->get_rect();
    EXPECT_EQ(r.m_Width, 30.0f);
    EXPECT_EQ(r.m_Height, 40.0f);
    EXPECT_EQ(r.m_XMin, 0.0f);
    EXPECT_EQ(r.m_YMin, -40.0f);
    QE::Object::DestroyImmediate(panel);
}

namespace
{
// A disk holding one text asset under one identifier: loading produces it anew each time.
class OneAssetDisk : public PersistentManager
{
public:
    static constexpr int32_t kID = 2000002;
    int loads = 0;
    int forgotten = 0;
    Object* LoadObject(int32_t instanceID) override
    {
        if (instanceID != kID)
            return nullptr;
        ++loads;
        auto* asset =
            static_cast<TextAsset*>(::Object::Produce(TypeOf<TextAsset>(), kID, kMemBaseObject, kCreateObjectDefault));
        asset->SetName("Orders");
        asset->SetIsPersistent(true);
        return asset;
    }
    Object* LoadObjectLocked(int32_t instanceID) override { return nullptr; }
    void InstanceIDToLocalIdentifier(int32_t, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
    }
    void LocalIdentifierToInstanceID(int32_t, int64_t, int32_t& instanceID) override { instanceID = 0; }
    void ForgetObject(int32_t instanceID, int32_t mode) override
    {
        forgotten += instanceID == kID && mode == kForgetUnloaded;
    }
    Object* FindLoadedObjectLocked(int32_t) override { return nullptr; }
    bool InstanceIDExistsOnDisk(int32_t instanceID) override { return instanceID == kID; }
};
} // namespace

TEST_F(ScriptComponents, AnUnloadedAssetLoadsAgain)
{
    OneAssetDisk disk;
    SetPersistentManager(&disk);
    auto unload =
        scriptrt::ResolveInternalCall<void(QE::Object*)>("QuellinEngine.Resources::UnloadAsset(QuellinEngine.Object)");
    ::Object* first = ResolvePPtrInstanceID(OneAssetDisk::kID);
    ASSERT_NE(first, nullptr);
    Ref<QE::Object> handle(reinterpret_cast<QE::Object*>(GetOrCreateScriptingWrapper(first)));
    ASSERT_NE(handle.object(), nullptr);
    LogRecorder log;
    unload(handle.get());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(handle == nullptr);
    EXPECT_EQ(::Object::IDToPointer(OneAssetDisk::kID), nullptr);
    EXPECT_EQ(disk.forgotten, 1);
    EXPECT_TRUE(QE::Object::DoesObjectWithInstanceIDExist(OneAssetDisk::kID)) << "still on disk";
    ::Object* again = ResolvePPtrInstanceID(OneAssetDisk::kID);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(disk.loads, 2);
    EXPECT_STREQ(again->GetName(), "Orders");
    again->SetIsPersistent(false);
    ::Object::Destroy(again);
    SetPersistentManager(nullptr);
}

TEST_F(ScriptComponents, EveryNewInstanceCallRaisesForANullOrDestroyedObject)
{
    using O = System::Object*;
    ::GameObject& doomed = MakeGameObject("doomed");
    ::GameObject& panel = MakeGameObject("panel");
    AddComponentByClassName(panel, "RectTransform", nullptr);
    O deadGameObject = Wrap(doomed).get();
    O deadTransform = Wrap(doomed)->get_transform().get();
    O deadRect = reinterpret_cast<O>(GetOrCreateScriptingWrapper(panel.GetTransformComponent()));
    ASSERT_NE(deadRect, nullptr);
    QE::Object::DestroyImmediate(Wrap(doomed));
    QE::Object::DestroyImmediate(Wrap(panel));
    O type = scriptrt::typeof<Armada::Turret>().get();
    O name = "Turret"_s.get();
    QE::Vector3 v{};
    QE::Vector2 v2{};
    QE::Rect rect{};
    auto call = [](const char* text, auto* signature) {
        return scriptrt::ResolveInternalCall<std::remove_pointer_t<decltype(signature)>>(text);
    };
    struct Case
    {
        const char* text;
        std::function<void(O)> run;
        O dead;
    };
    const Case cases[] = {
        {"QuellinEngine.Component::GetComponent(System.String)",
         [&](O self) { call(cases[0].text, (O(*)(O, O)) nullptr)(self, name); }, deadTransform},
        {"QuellinEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
         [&](O self) {
             call(cases[1].text, (void (*)(O, O, O)) nullptr)(self, type, ListOf<Armada::Turret>::New().get());
         },
         deadTransform},
        {"QuellinEngine.Component::SendMessageUpwards(System.String,System.Object,QuellinEngine.SendMessageOptions)",
         [&](O self) {
             call(cases[2].text, (void (*)(O, O, O, QE::SendMessageOptions)) nullptr)(self, name, nullptr, {});
         },
         deadTransform},
        {"QuellinEngine.Component::SendMessage(System.String,System.Object,QuellinEngine.SendMessageOptions)",
         [&](O self) {
             call(cases[3].text, (void (*)(O, O, O, QE::SendMessageOptions)) nullptr)(self, name, nullptr, {});
         },
         deadTransform},
        {"QuellinEngine.Component::BroadcastMessage(System.String,System.Object,QuellinEngine.SendMessageOptions)",
         [&](O self) {
             call(cases[4].text, (void (*)(O, O, O, QE::SendMessageOptions)) nullptr)(self, name, nullptr, {});
         },
         deadTransform},
        {"QuellinEngine.GameObject::GetComponent(System.Type)",
         [&](O self) { call(cases[5].text, (O(*)(O, O)) nullptr)(self, type); }, deadGameObject},
        {"QuellinEngine.GameObject::GetComponentByName(System.String)",
         [&](O self) { call(cases[6].text, (O(*)(O, O)) nullptr)(self, name); }, deadGameObject},
        {"QuellinEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
         [&](O self) { call(cases[7].text, (O(*)(O, O, bool)) nullptr)(self, type, true); }, deadGameObject},
        {"QuellinEngine.GameObject::GetComponentInParent(System.Type)",
         [&](O self) { call(cases[8].text, (O(*)(O, O)) nullptr)(self, type); }, deadGameObject},
        {"QuellinEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,"
         "System.Boolean,System.Object)",
         [&](O self) {
             call(cases[9].text, (O(*)(O, O, bool, bool, bool, bool, O)) nullptr)(self, type, true, true, true, false,
                                                                                  nullptr);
         },
         deadGameObject},
        {"QuellinEngine.GameObject::SendMessage(System.String,System.Object,QuellinEngine.SendMessageOptions)",
         [&](O self) {
             call(cases[10].text, (void (*)(O, O, O, QE::SendMessageOptions)) nullptr)(self, name, nullptr, {});
         },
         deadGameObject},
        {"QuellinEngine.GameObject::BroadcastMessage(System.String,System.Object,QuellinEngine.SendMessageOptions)",
         [&](O self) {
             call(cases[11].text, (void (*)(O, O, O, QE::SendMessageOptions)) nullptr)(self, name, nullptr, {});
         },
         deadGameObject},
        {"QuellinEngine.GameObject::Internal_AddComponentWithType(System.Type)",
         [&](O self) { call(cases[12].text, (O(*)(O, O)) nullptr)(self, type); }, deadGameObject},
        {"QuellinEngine.Transform::INTERNAL_CALL_LookAt(QuellinEngine.Transform,QuellinEngine.Vector3&,QuellinEngine."
         "Vector3&)",
         [&](O self) { call(cases[13].text, (void (*)(O, QE::Vector3*, QE::Vector3*)) nullptr)(self, &v, &v); },
         deadTransform},
        {"QuellinEngine.RectTransform::INTERNAL_get_rect(QuellinEngine.Rect&)",
         [&](O self) { call(cases[14].text, (void (*)(O, QE::Rect*)) nullptr)(self, &rect); }, deadRect},
        {"QuellinEngine.RectTransform::INTERNAL_set_anchorMin(QuellinEngine.Vector2&)",
         [&](O self) { call(cases[15].text, (void (*)(O, QE::Vector2*)) nullptr)(self, &v2); }, deadRect},
        {"QuellinEngine.RectTransform::INTERNAL_get_pivot(QuellinEngine.Vector2&)",
         [&](O self) { call(cases[16].text, (void (*)(O, QE::Vector2*)) nullptr)(self, &v2); }, deadRect},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Raised([&] { c.run(nullptr); }), "System.NullReferenceException: ");
        EXPECT_EQ(Raised([&] { c.run(c.dead); }), "System.NullReferenceException: ");
    }
    // The calls that accept null and dead objects.
    auto toString = call("QuellinEngine.Object::ToString()", (O(*)(O)) nullptr);
    EXPECT_EQ(Ref<String>(static_cast<String*>(toString(deadGameObject)))->ToUTF8(), "null");
    EXPECT_EQ(Raised([&] { QE::Object::DontDestroyOnLoad(Ref<QE::Object>()); }), "<none>");
}
