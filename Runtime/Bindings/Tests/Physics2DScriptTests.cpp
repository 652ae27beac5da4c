// QuellinEngine.Physics2D, Rigidbody2D, Collider2D, EdgeCollider2D, PolygonCollider2D and
// Collision2D as script code uses them, over the engine's 2D world: the overload defaults, the
// internal calls' edge cases, and the Collision2D each side of a contact receives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Physics2DBindings.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/Physics2DTestScope.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Core/b2Body.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider2D.h"
#include "ScriptAPI/Collision2D.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/Rigidbody2D.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

using QuellinEngine::Collision2D;
using QuellinEngine::ContactPoint2D;
using QuellinEngine::ForceMode2D;
using QuellinEngine::Physics2D;
using ScriptHit2D = QuellinEngine::RaycastHit2D;
using QuellinEngine::RigidbodyType2D;
using QuellinEngine::Vector2;
using scriptrt::Ref;

namespace Physics2DScriptTest
{
// Keeps what its 2D messages brought.
class Probe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Probe, QuellinEngine::CodeBehaviour);

public:
    Ref<Collision2D> last;
    Ref<QuellinEngine::Collider2D> triggerEntered;
    int32_t enters;
    int32_t triggerEnters;
    void OnCollisionEnter2D(Ref<Collision2D> collision)
    {
        last = collision;
        ++enters;
    }
    void OnTriggerEnter2D(Ref<QuellinEngine::Collider2D> other)
    {
        triggerEntered = other;
        ++triggerEnters;
    }
};
} // namespace Physics2DScriptTest

SCRIPT_REFLECT(Physics2DScriptTest::Probe, "Physics2DScriptTest", SCRIPT_FIELD(last), SCRIPT_FIELD(triggerEntered),
               SCRIPT_FIELD(enters), SCRIPT_FIELD(triggerEnters), SCRIPT_METHOD(OnCollisionEnter2D),
               SCRIPT_METHOD(OnTriggerEnter2D));

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

Component& Add(GameObject& go, const char* className)
{
    return *AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
}

template<class T>
Ref<T> ScriptOf(Object* native)
{
    return scriptrt::Cast<T>(Ref<System::Object>(WrapperOf(native)));
}

Object* NativeOf(System::Object* managed)
{
    return managed != nullptr ? ScriptingObjectGetCachedPtr(Engine(managed)) : nullptr;
}

Ref<scriptrt::Array<Vector2>> Points(std::initializer_list<Vector2> points)
{
    auto array = scriptrt::Array<Vector2>::New(static_cast<int32_t>(points.size()));
    int32_t i = 0;
    for (const Vector2& p : points)
        (*array)[i++] = p;
    return array;
}

GameObject& Place(const char* name, const Vector3f& position)
{
    GameObject& go = MakeGameObject(name);
    static_cast<::Transform*>(go.GetTransformComponent())->SetPosition(position);
    return go;
}

PolygonCollider2D& AddBox(GameObject& go, float hx, float hy)
{
    PolygonCollider2D& box = static_cast<PolygonCollider2D&>(Add(go, "PolygonCollider2D"));
    Polygon2D::Path path;
    for (Vector2f p : {Vector2f(-hx, -hy), Vector2f(hx, -hy), Vector2f(hx, hy), Vector2f(-hx, hy)})
        path.push_back(p);
    box.GetPolygon().SetPathCount(1);
    box.GetPolygon().SetPath(0, path);
    box.Refresh();
    return box;
}

Physics2DScriptTest::Probe& AddProbe(GameObject& go)
{
    ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", "Physics2DScriptTest", "Probe");
    EXPECT_NE(klass, nullptr);
    ScriptingObjectPtr managed = AddComponentFromScript(go, ScriptingClassGetTypeObject(klass));
    return *reinterpret_cast<Physics2DScriptTest::Probe*>(managed);
}

std::string NameOfHit(const ScriptHit2D& hit)
{
    Object* native = NativeOf(hit.m_Collider.get());
    return native != nullptr ? static_cast<Component*>(native)->GetGameObject().GetName() : "none";
}

bool Raises(const char* exceptionClass, const std::function<void()>& f)
{
    return RaisedBy(f).rfind(exceptionClass, 0) == 0;
}
} // namespace

TEST(Physics2DScript, OverloadDefaultsAndTheirRecordedTexts)
{
    Physics2DTestScope physics;
    GameObject& low = Place("Low", Vector3f(0, 0, -50)); // any depth
    AddBox(low, 1, 1);
    GameObject& far = Place("Far", Vector3f(0, -5000, 0)); // beyond any finite test distance
    AddBox(far, 1, 1);
    GameObject& hidden = Place("Hidden", Vector3f(0, 20, 0));
    hidden.SetLayer(2);
    AddBox(hidden, 1, 1);

    struct Case
    {
        const char* what;
        ScriptHit2D hit;
        const char* expected;
    };
    const Vector2 origin{0, 10};
    const Vector2 down{0, -1};
    const Vector2 up{0, 1};
    const Case cases[] = {
        {"origin, direction: every depth, infinite", Physics2D::Raycast(origin, down), "Low"},
        {"infinite reaches the far box", Physics2D::Raycast(Vector2{0, -10}, down), "Far"},
        {"a distance", Physics2D::Raycast(origin, down, 5), "none"},
        {"mask -5 leaves layer 2 out", Physics2D::Raycast(origin, up, 20), "none"},
        {"every layer", Physics2D::Raycast(origin, up, 20, -1), "Hidden"},
        {"a minimum depth above", Physics2D::Raycast(origin, down, 20, -5, -49.5f), "none"},
        {"a minimum depth below", Physics2D::Raycast(origin, down, 20, -5, -50), "Low"},
        {"a maximum depth", Physics2D::Raycast(origin, down, 20, -5, -kInf, -50.5f), "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOfHit(c.hit), c.expected) << c.what;
    // A miss is the zeroed record.
    const ScriptHit2D miss = Physics2D::Raycast(Vector2{50, 0}, down);
    EXPECT_EQ(miss.m_Fraction, 0.0f);
    EXPECT_EQ(miss.m_Point.x, 0.0f);
    // The infinite distance's hit reports its fraction as a distance.
    EXPECT_NEAR(Physics2D::Raycast(origin, down).m_Fraction, 9.0f, 2e-3f);

    // GetRayIntersectionAll (ray): infinite, mask -5; the other forms narrow it.
    QuellinEngine::Ray along{{0, 20, -100}, {0, 0, 1}};
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(along)->get_Length(), 0); // Hidden is on layer 2
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(along, kInf, -1)->get_Length(), 1);
    QuellinEngine::Ray atLow{{0, 0, -100}, {0, 0, 1}};
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(atLow)->get_Length(), 1);
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(atLow, 49)->get_Length(), 0);

    std::vector<std::string> texts;
    for (const Physics2D::DefaultArgumentText& t : Physics2D::kDefaultArgumentTexts)
        texts.push_back(std::string(t.method) + "." + t.parameter + "=" + t.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Raycast.distance=Mathf.Infinity", "Raycast.layerMask=DefaultRaycastLayers",
                                        "Raycast.minDepth=-Mathf.Infinity", "Raycast.maxDepth=Mathf.Infinity",
                                        "GetRayIntersectionAll.distance=Mathf.Infinity",
                                        "GetRayIntersectionAll.layerMask=DefaultRaycastLayers"}));
    EXPECT_EQ(Physics2D::DefaultRaycastLayers, -5);
    EXPECT_STREQ(QuellinEngine::Rigidbody2D::kAddForceModeDefaultText, "ForceMode2D.Force");
    for (GameObject* go : {&low, &far, &hidden})
        DestroyGameObject(*go);
}

TEST(Physics2DScript, InternalCallEdgeCases)
{
    Physics2DTestScope physics;
    GameObject& wall = Place("Wall", Vector3f(0, 0, 0));
    PolygonCollider2D& polygon = AddBox(wall, 1, 1);
    Ref<QuellinEngine::PolygonCollider2D> scriptPolygon = ScriptOf<QuellinEngine::PolygonCollider2D>(&polygon);
    GameObject& line = Place("Line", Vector3f(0, 0, 0));
    EdgeCollider2D& edge = static_cast<EdgeCollider2D&>(Add(line, "EdgeCollider2D"));
    Ref<QuellinEngine::EdgeCollider2D> scriptEdge = ScriptOf<QuellinEngine::EdgeCollider2D>(&edge);
    scriptEdge->set_points(Points({{-1, 0}, {1, 0}}));

    // A negative path index raises with the index.
    EXPECT_EQ(RaisedBy([&] {
                  scriptPolygon->SetPath(-1, Points({{0, 0}, {1, 0}, {1, 1}}));
              }),
              "System.ArgumentException: Path -1 does not exist; negative path index is invalid.");
    EXPECT_EQ(polygon.GetPolygon().GetPath(0).size(), 4u);
    // A path replaced and the shapes rebuilt; the path count changes the outline.
    scriptPolygon->SetPath(0, Points({{0, 0}, {2, 0}, {2, 2}}));
    EXPECT_EQ(polygon.GetPolygon().GetPath(0).size(), 3u);
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(1.5f, 0.5f)));
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(-0.5f, -0.5f)));
    scriptPolygon->set_pathCount(0);
    EXPECT_EQ(polygon.GetPolygon().GetPathCount(), 0);
    EXPECT_TRUE(polygon.GetFixtures().empty());

    // One edge point is refused with the error, the old chain kept; non-finite points are (0, 0).
    {
        LogRecorder log;
        scriptEdge->set_points(Points({{5, 5}}));
        EXPECT_EQ(log.Count(kLogTypeError, "Invalid points assigned to 2D edge collider."), 1u);
        scriptEdge->set_points(nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, "Invalid points assigned to 2D edge collider."), 2u);
    }
    EXPECT_EQ(edge.GetPoints().size(), 2u);
    EXPECT_EQ(edge.GetPoints()[1], Vector2f(1, 0));
    scriptEdge->set_points(Points({{-1, 0}, {kNaN, 1}, {1, kInf}}));
    ASSERT_EQ(edge.GetPoints().size(), 3u);
    EXPECT_EQ(edge.GetPoints()[1], Vector2f(0, 0));
    EXPECT_EQ(edge.GetPoints()[2], Vector2f(0, 0));

    // Two slots and five colliders along the ray: two written, nearest depth first.
    std::vector<GameObject*> stack;
    for (int i = 0; i < 5; ++i)
    {
        stack.push_back(&Place("Layer", Vector3f(10, 0, static_cast<float>(i))));
        AddBox(*stack.back(), 1, 1);
    }
    auto results = scriptrt::Array<ScriptHit2D>::New(2);
    QuellinEngine::Ray ray{{10, 0, -10}, {0, 0, 1}};
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(ray, results, kInf, -5), 2);
    EXPECT_NEAR((*results)[0].m_Distance, 10.0f, 1e-4f);
    EXPECT_NEAR((*results)[1].m_Distance, 11.0f, 1e-4f);
    EXPECT_EQ(NativeOf((*results)[0].m_Collider.get())->GetInstanceID(),
              stack[0]->QueryComponent<Collider2D>()->GetInstanceID());
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(ray, scriptrt::Array<ScriptHit2D>::New(0), kInf, -5), 0);
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(ray, nullptr, kInf, -5), 0);
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(ray)->get_Length(), 5);

    // Non-finite input from scripts finds nothing.
    for (Vector2 origin : {Vector2{kNaN, 0}, Vector2{10, kInf}})
        EXPECT_EQ(NameOfHit(Physics2D::Raycast(origin, Vector2{0, -1})), "none");
    EXPECT_EQ(NameOfHit(Physics2D::Raycast(Vector2{10, 5}, Vector2{kNaN, -1})), "none");
    EXPECT_EQ(NameOfHit(Physics2D::Raycast(Vector2{10, 5}, Vector2{0, -1}, kNaN)), "none");
    EXPECT_EQ(NameOfHit(Physics2D::Raycast(Vector2{10, 5}, Vector2{0, -1}, 10, -1, kNaN, kNaN)), "none");
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(QuellinEngine::Ray{{kNaN, 0, -10}, {0, 0, 1}})->get_Length(), 0);
    EXPECT_EQ(Physics2D::GetRayIntersectionAll(QuellinEngine::Ray{{10, 0, -10}, {0, 0, kInf}})->get_Length(), 0);
    EXPECT_EQ(Physics2D::GetRayIntersectionNonAlloc(QuellinEngine::Ray{{10, 0, -10}, {0, 0, 1}}, results, kNaN, -5), 0);

    for (GameObject* go : stack)
        DestroyGameObject(*go);
    DestroyGameObject(line);
    DestroyGameObject(wall);
}

TEST(Physics2DScript, BodiesFromScript)
{
    Physics2DTestScope physics;
    GameObject& crate = Place("Crate", Vector3f(0, 10, 0));
    Rigidbody2D& native = static_cast<Rigidbody2D&>(Add(crate, "Rigidbody2D"));
    PolygonCollider2D& box = AddBox(crate, 0.5f, 0.5f);
    Ref<QuellinEngine::Rigidbody2D> body = ScriptOf<QuellinEngine::Rigidbody2D>(&native);
    Ref<QuellinEngine::Collider2D> collider = ScriptOf<QuellinEngine::Collider2D>(&box);
    EXPECT_EQ(collider->get_attachedRigidbody().get(), body.get());

    // isKinematic writes the body type: true 1, false 0 whatever it was before.
    body->set_isKinematic(true);
    EXPECT_EQ(body->get_bodyType(), RigidbodyType2D::Kinematic);
    EXPECT_TRUE(body->get_isKinematic());
    body->set_bodyType(RigidbodyType2D::Static);
    EXPECT_EQ(static_cast<int32_t>(body->get_bodyType()), 2);
    body->set_isKinematic(false);
    EXPECT_EQ(body->get_bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_FALSE(body->get_isKinematic());
    EXPECT_EQ(body->get_gravityScale(), 1.0f);

    // AddForce (f) is AddForce (f, Force): both only accumulate the force for the next step.
    b2RigidBody* core = native.GetBody();
    ASSERT_NE(core, nullptr);
    body->AddForce(Vector2{3, 4});
    const b2Vector2 once = core->m_force;
    body->AddForce(Vector2{3, 4}, ForceMode2D::Force);
    EXPECT_EQ(core->m_force.x, 2 * once.x);
    EXPECT_EQ(core->m_force.y, 2 * once.y);
    EXPECT_EQ(once.x, 3.0f);
    // An impulse changes the velocity by impulse times inverse mass at once.
    body->set_velocity(Vector2{0, 0});
    const float inverseMass = core->m_invMass;
    ASSERT_GT(inverseMass, 0.0f);
    body->AddForce(Vector2{2, -1}, ForceMode2D::Impulse);
    EXPECT_FLOAT_EQ(body->get_velocity().x, 2 * inverseMass);
    EXPECT_FLOAT_EQ(body->get_velocity().y, -1 * inverseMass);
    body->set_angularVelocity(90);
    EXPECT_NEAR(body->get_angularVelocity(), 90.0f, 1e-3f);

    // The query switch.
    Physics2D::set_queriesStartInColliders(false);
    EXPECT_FALSE(Physics2D::get_queriesStartInColliders());
    EXPECT_FALSE(GetPhysics2DSettings()->GetQueriesStartInColliders());
    Physics2D::set_queriesStartInColliders(true);
    EXPECT_TRUE(Physics2D::get_queriesStartInColliders());

    // A destroyed body raises the null-reference error from every member.
    DestroyObjectChecked(&native, true);
    for (const std::function<void()>& f :
         std::vector<std::function<void()>>{[&] { body->get_velocity(); },
                                            [&] {
                                                body->set_velocity(Vector2{1, 1});
                                            },
                                            [&] { body->get_angularVelocity(); }, [&] { body->get_gravityScale(); },
                                            [&] { body->get_bodyType(); }, [&] { body->set_isKinematic(true); },
                                            [&] {
                                                body->AddForce(Vector2{1, 1});
                                            }})
        EXPECT_TRUE(Raises("System.NullReferenceException", f)) << RaisedBy(f);
    EXPECT_EQ(collider->get_attachedRigidbody().get(), nullptr);
    DestroyGameObject(crate);
}

TEST(Physics2DScript, EachSideOfARecordSeesTheOtherParty)
{
    Physics2DTestScope physics;
    GameObject& hull = Place("Hull", Vector3f(0, 1, 0));
    Rigidbody2D& hullBody = static_cast<Rigidbody2D&>(Add(hull, "Rigidbody2D"));
    PolygonCollider2D& hullBox = AddBox(hull, 1, 1);
    GameObject& rock = Place("Rock", Vector3f(0, 0, 0));
    PolygonCollider2D& rockBox = AddBox(rock, 1, 1);
    Collision2DRecord record;
    record.rigidbodyA = &hullBody;
    record.colliderA = &hullBox;
    record.colliderB = &rockBox;
    record.pointCount = 2;
    record.normal[0] = 0;
    record.normal[1] = -1;
    record.points[0][0] = -1;
    record.points[1][0] = 1;
    record.relativeVelocity[0] = 2;
    record.relativeVelocity[1] = 3;
    record.enabled = 1;
    struct Case
    {
        uint8_t sideA;
        Object* body;
        Object* other;
        Object* own;
        float sign;
        Object* reporter;
    };
    const Case cases[] = {
        {1, nullptr, &rockBox, &hullBox, -1, &rock}, // A hears about B, direction values turned
        {0, &hullBody, &hullBox, &rockBox, 1, &hull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.sideA));
        record.sideA = c.sideA;
        Ref<Collision2D> collision = scriptrt::Cast<Collision2D>(
            Ref<System::Object>(static_cast<System::Object*>(GetPhysics2DInterface()->ConvertCollision(record))));
        ASSERT_TRUE(collision);
        EXPECT_EQ(NativeOf(collision->get_rigidbody().get()), c.body);
        EXPECT_EQ(NativeOf(collision->get_collider().get()), c.other);
        EXPECT_EQ(collision->get_relativeVelocity().x, c.sign * 2);
        EXPECT_EQ(collision->get_relativeVelocity().y, c.sign * 3);
        EXPECT_TRUE(collision->get_enabled());
        EXPECT_EQ(NativeOf(collision->get_gameObject().get()), c.reporter);
        Ref<scriptrt::Array<ContactPoint2D>> contacts = collision->get_contacts();
        ASSERT_EQ(contacts->get_Length(), 2);
        for (int32_t i = 0; i < 2; ++i)
        {
            const ContactPoint2D contact = (*contacts)[i];
            EXPECT_EQ(contact.m_Point.x, i == 0 ? -1.0f : 1.0f);
            EXPECT_EQ(contact.m_Normal.y, c.sign * -1);
            EXPECT_EQ(NativeOf(contact.m_Collider.get()), c.other);
            EXPECT_EQ(NativeOf(contact.m_OtherCollider.get()), c.own);
        }
    }
    // A trigger-like record with no points gives an empty contact list.
    record.pointCount = 0;
    Ref<Collision2D> empty = scriptrt::Cast<Collision2D>(
        Ref<System::Object>(static_cast<System::Object*>(GetPhysics2DInterface()->ConvertCollision(record))));
    EXPECT_EQ(empty->get_contacts()->get_Length(), 0);
    // Both parties null: transform and gameObject raise.
    empty->m_Rigidbody = nullptr;
    empty->m_Collider = nullptr;
    EXPECT_TRUE(Raises("System.NullReferenceException", [&] { empty->get_transform(); }));
    EXPECT_TRUE(Raises("System.NullReferenceException", [&] { empty->get_gameObject(); }));
    DestroyGameObject(hull);
    DestroyGameObject(rock);
}

TEST(Physics2DScript, AStepDeliversCollisionAndTriggerMessagesToScripts)
{
    Physics2DTestScope physics;
    GameObject& ground = Place("Ground", Vector3f(0, 0, 0));
    EdgeCollider2D& groundEdge = static_cast<EdgeCollider2D&>(Add(ground, "EdgeCollider2D"));
    const Vector2f line[] = {Vector2f(-10, 0), Vector2f(10, 0)};
    groundEdge.SetPoints(line, 2);
    Physics2DScriptTest::Probe& groundProbe = AddProbe(ground);
    GameObject& strip = Place("Strip", Vector3f(0, 2, 0));
    PolygonCollider2D& stripBox = AddBox(strip, 3, 0.25f);
    stripBox.SetIsTrigger(true);
    stripBox.Recreate(false, nullptr);
    GameObject& crate = Place("Crate", Vector3f(0, 4, 0));
    Add(crate, "Rigidbody2D");
    PolygonCollider2D& crateBox = AddBox(crate, 0.5f, 0.5f);
    Physics2DScriptTest::Probe& first = AddProbe(crate);
    Physics2DScriptTest::Probe& second = AddProbe(crate);
    for (int i = 0; i < 150 && first.enters == 0; ++i)
        physics.Manager().Step(0.02f);

    EXPECT_EQ(first.triggerEnters, 1);
    EXPECT_EQ(NativeOf(first.triggerEntered.get()), &stripBox);
    ASSERT_EQ(first.enters, 1);
    EXPECT_EQ(second.enters, 1);
    EXPECT_EQ(groundProbe.enters, 1);
    // One object per receiving behaviour, the same content.
    EXPECT_NE(first.last.get(), second.last.get());
    EXPECT_EQ(NativeOf(first.last->get_collider().get()), &groundEdge);
    EXPECT_EQ(first.last->get_rigidbody().get(), nullptr);
    EXPECT_EQ(NativeOf(first.last->get_gameObject().get()), &ground);
    EXPECT_EQ(NativeOf(groundProbe.last->get_collider().get()), &crateBox);
    EXPECT_EQ(NativeOf(groundProbe.last->get_gameObject().get()), &crate);
    // The two sides' velocities and normals are mirrored.
    EXPECT_EQ(first.last->get_relativeVelocity().y, -groundProbe.last->get_relativeVelocity().y);
    Ref<scriptrt::Array<ContactPoint2D>> mine = first.last->get_contacts();
    Ref<scriptrt::Array<ContactPoint2D>> theirs = groundProbe.last->get_contacts();
    ASSERT_GT(mine->get_Length(), 0);
    ASSERT_EQ(mine->get_Length(), theirs->get_Length());
    for (int32_t i = 0; i < mine->get_Length(); ++i)
    {
        const ContactPoint2D a = (*mine)[i];
        const ContactPoint2D b = (*theirs)[i];
        EXPECT_NEAR(a.m_Point.y, 0.0f, 0.05f); // on the ground's top
        EXPECT_EQ(a.m_Normal.y, -b.m_Normal.y);
        EXPECT_NE(a.m_Normal.y, 0.0f);
        EXPECT_EQ(NativeOf(a.m_Collider.get()), &groundEdge);
        EXPECT_EQ(NativeOf(a.m_OtherCollider.get()), &crateBox);
        EXPECT_EQ(NativeOf(b.m_Collider.get()), &crateBox);
        EXPECT_EQ(NativeOf(b.m_OtherCollider.get()), &groundEdge);
    }
    DestroyGameObject(crate);
    DestroyGameObject(strip);
    DestroyGameObject(ground);
}
