// The script geometric records: Rect's edge rules, Plane and Ray casting, Keyframe, LayerMask
// names and conversions, and the hit records' rigid body and transform over real colliders,
// including a hit array that alone keeps its colliders alive through collections.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/Tests/BindingsTestClasses.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/Physics2DTestScope.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/Keyframe.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/Plane.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/RaycastHit2D.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/TreePrototype.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

using QuellinEngine::Collider;
using QuellinEngine::Collider2D;
using QuellinEngine::Keyframe;
using QuellinEngine::LayerMask;
using QuellinEngine::Plane;
using QuellinEngine::Ray;
using QuellinEngine::RaycastHit;
using QuellinEngine::RaycastHit2D;
using QuellinEngine::Rect;
using QuellinEngine::Rigidbody;
using QuellinEngine::Rigidbody2D;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

namespace
{
bool SameRect(Rect a, Rect b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST(ScriptRect, EdgeTable)
{
    const Rect r(0, 0, 10, 10);
    struct Row
    {
        const char* what;
        bool actual, expected;
    };
    const Row rows[] = {
        {"contains (0, 0)", r.Contains(Vector2(0, 0)), true},
        {"contains (9.99, 9.99)", r.Contains(Vector2(9.99f, 9.99f)), true},
        {"contains (10, 5)", r.Contains(Vector2(10, 5)), false},
        {"contains (5, 10)", r.Contains(Vector3(5, 10, -3)), false},
        {"negative width contains", Rect(10, 0, -10, 10).Contains(Vector2(5, 5)), false},
        {"touching overlaps", r.Overlaps(Rect(10, 0, 5, 5)), false},
        {"inverse overlaps", r.Overlaps(Rect(10, 0, -5, 5)), false},
        {"inverse overlaps allowed", r.Overlaps(Rect(10, 0, -5, 5), true), true},
        {"== exact", Rect(0, 0, 1, 1) == Rect(0, 0, 1, 1.0000001f), false},
        {"!= exact", Rect(0, 0, 1, 1) != Rect(0, 0, 1, 1.0000001f), true},
        {"== same", Rect(0, 0, 1, 1) == Rect(0, 0, 1, 1), true},
        {"NaN ==", Rect(std::numeric_limits<float>::quiet_NaN(), 0, 1, 1) == Rect(0, 0, 1, 1), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.what;

    Rect s = r;
    s.set_xMin(2);
    EXPECT_TRUE(SameRect(s, Rect(2, 0, 8, 10)));
    s.set_xMax(4);
    EXPECT_TRUE(SameRect(s, Rect(2, 0, 2, 10)));
    s.set_yMin(4);
    EXPECT_TRUE(SameRect(s, Rect(2, 4, 2, 6)));
    EXPECT_TRUE(SameRect(Rect::OrderMinMax(Rect(10, 5, -5, -2)), Rect(5, 3, 5, 2)));
    EXPECT_TRUE(SameRect(Rect::MinMaxRect(1, 2, 4, 8), Rect(1, 2, 3, 6)));
    EXPECT_EQ(r.get_center().x, 5.0f);
    EXPECT_EQ(Rect(Vector2(1, 2), Vector2(3, 4)).get_max().y, 6.0f);
}

TEST(ScriptPlaneAndRay, ConstructionAndCasting)
{
    const Plane scaled(Vector3(0, 2, 0), Vector3(0, 3, 0));
    EXPECT_EQ(scaled.get_normal().y, 1.0f);
    EXPECT_EQ(scaled.get_distance(), -6.0f);
    EXPECT_EQ(scaled.GetDistanceToPoint(Vector3(0, 3, 0)), -3.0f);
    EXPECT_EQ(Plane(Vector3(0, 1, 0), Vector3(0, 3, 0)).GetDistanceToPoint(Vector3(0, 3, 0)), 0.0f);
    EXPECT_EQ(Plane(Vector3(0, 2, 0), 0.0f).GetDistanceToPoint(Vector3(0, 5, 0)), 5.0f);

    const Plane ground(Vector3(0, 1, 0), 0.0f);
    float enter = 99.0f;
    EXPECT_TRUE(ground.Raycast(Ray(Vector3(0, 10, 0), Vector3(0, -1, 0)), enter));
    EXPECT_EQ(enter, 10.0f);
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 10, 0), Vector3(0, 1, 0)), enter));
    EXPECT_EQ(enter, -10.0f);
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 10, 0), Vector3(1, 0, 0)), enter));
    EXPECT_EQ(enter, 0.0f);

    Ray zero(Vector3(1, 2, 3), Vector3(0, 0, 0));
    EXPECT_EQ(zero.GetPoint(50.0f).z, 3.0f);
    zero.set_direction(Vector3(0, 0, 5));
    EXPECT_EQ(zero.get_direction().z, 1.0f);
    EXPECT_EQ(ManagedText(Ray(Vector3(0, 1, 0), Vector3(0, 0, 2)).ToString().object()),
              "Ray from (0.0, 1.0, 0.0) along (0.0, 0.0, 1.0)");
}

TEST(ScriptKeyframeAndLayerMask, MembersAndNames)
{
    Keyframe key(1, 2);
    EXPECT_EQ(key.get_inTangent(), 0.0f);
    EXPECT_EQ(key.get_outTangent(), 0.0f);
    key.set_tangentMode(3);
    EXPECT_EQ(key.get_tangentMode(), 0);
    EXPECT_EQ(Keyframe(1, 2, 3, 4).get_outTangent(), 4.0f);

    GetTagManager()->RegisterDefaultLayer(8, "Hulls");
    auto names = scriptrt::Array<scriptrt::Ref<System::String>>::New(2);
    (*names)[0] = "NoSuchLayer"_s;
    (*names)[1] = "Hulls"_s;
    EXPECT_EQ(LayerMask::GetMask(names), 256);
    EXPECT_EQ(LayerMask::GetMask(scriptrt::Array<scriptrt::Ref<System::String>>::New(0)), 0);
    std::string paramName;
    try
    {
        LayerMask::GetMask(nullptr);
    }
    catch (scriptrt::Catch<System::ArgumentNullException> e)
    {
        paramName = ManagedText(e->get_ParamName().object());
    }
    EXPECT_EQ(paramName, "layerNames");
    {
        LogRecorder log;
        EXPECT_EQ(ManagedText(LayerMask::LayerToName(32).object()), "");
        EXPECT_EQ(log.Count("Layer index out of bounds"), 1u);
    }
    EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"_s), -1);
    const LayerMask mask = int32_t(0x80000001u);
    const int32_t back = mask;
    EXPECT_EQ(back, int32_t(0x80000001u));
    EXPECT_EQ(mask.get_value(), back);
}

TEST(ScriptHitRecords, TransformPrefersTheRigidBodyAndGoesNullWhenDestroyed)
{
    Physics2DTestScope physics2D;
    // 3D: a real box collider on a hull below a rigid body.
    GameObject& bodyObject = MakeGameObject("Body");
    GameObject& hullObject = MakeGameObject("Hull");
    static_cast<::Transform*>(hullObject.GetTransformComponent())
        ->SetParent(static_cast<::Transform*>(bodyObject.GetTransformComponent()), ::Transform::kLocalPositionStays);
    Component* nativeCollider = AddComponentOfClass(hullObject, TypeManager::Get().ClassNameToClassID("BoxCollider"));
    Component* nativeBody = AddComponentOfClass(bodyObject, TypeManager::Get().ClassNameToClassID("Rigidbody"));
    auto* collider = reinterpret_cast<Collider*>(WrapperOf(nativeCollider));
    auto* body = reinterpret_cast<Rigidbody*>(WrapperOf(nativeBody));
    // 2D: a polygon collider on a hull below a 2D rigid body.
    GameObject& hull2D = MakeGameObject("Hull2D");
    GameObject& body2DObject = MakeGameObject("Body2D");
    static_cast<::Transform*>(hull2D.GetTransformComponent())
        ->SetParent(static_cast<::Transform*>(body2DObject.GetTransformComponent()), ::Transform::kLocalPositionStays);
    AddComponentOfClass(body2DObject, TypeManager::Get().ClassNameToClassID("Rigidbody2D"));
    const Vector2f outline[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1)};
    auto* collider2D = reinterpret_cast<Collider2D*>(WrapperOf(&AddPolygonCollider2D(hull2D, outline, 3)));

    RaycastHit hit{};
    hit.m_Collider = scriptrt::Ref<Collider>(collider);
    RaycastHit2D hit2D{};
    hit2D.m_Collider = scriptrt::Ref<Collider2D>(collider2D);
    System::Object* bodyTransform = WrapperOf(bodyObject.GetTransformComponent());
    System::Object* hullTransform = WrapperOf(hullObject.GetTransformComponent());
    EXPECT_EQ(hit.get_rigidbody().object(), body);
    EXPECT_EQ(hit.get_transform().object(), bodyTransform);
    EXPECT_EQ(hit2D.get_transform().object(), WrapperOf(body2DObject.GetTransformComponent()));

    // Without a body the collider's own transform answers.
    DestroyObjectChecked(nativeBody, true);
    EXPECT_EQ(hit.get_transform().object(), hullTransform);

    DestroyGameObject(hullObject);
    DestroyGameObject(hull2D);
    EXPECT_FALSE(hit.get_rigidbody());
    EXPECT_FALSE(hit.get_transform());
    EXPECT_FALSE(hit2D.get_transform());
    EXPECT_FALSE(RaycastHit{}.get_transform());
    DestroyGameObject(bodyObject);
    DestroyGameObject(body2DObject);
}

TEST(ScriptHitRecords, AnArrayOfHitsKeepsItsCollidersAlive)
{
    const int32_t count = 1000;
    auto hits = scriptrt::Array<RaycastHit>::New(count);
    std::vector<uint32_t> weak(count);
    for (int32_t i = 0; i < count; ++i)
    {
        scriptrt::Ref<Collider> c = scriptrt::New<Collider>();
        (*hits)[i].m_Collider = c;
        (*hits)[i].m_FaceID = i;
        weak[i] = scriptrt::GCHandleNewWeak(c.object());
    }
    for (int32_t round = 0; round < 3; ++round)
    {
        // Garbage between collections, so freed memory would be reused if a collider were lost.
        for (int32_t i = 0; i < count; ++i)
            scriptrt::New<Collider>();
        scriptrt::GCCollect();
    }
    for (int32_t i = 0; i < count; ++i)
    {
        ASSERT_EQ(scriptrt::GCHandleGetTarget(weak[i]), (*hits)[i].m_Collider.object()) << i;
        ASSERT_EQ((*hits)[i].m_Collider.object()->GetClassInfo(), Collider::Class()) << i;
        EXPECT_EQ((*hits)[i].m_FaceID, i);
        scriptrt::GCHandleFree(weak[i]);
    }
}

TEST(ScriptTreePrototype, DefaultsAndFields)
{
    auto tree = QuellinEngine::TreePrototype::New();
    EXPECT_FALSE(tree->get_prefab());
    EXPECT_EQ(tree->get_bendFactor(), 0.0f);
    tree->set_bendFactor(0.5f);
    EXPECT_EQ(tree->get_bendFactor(), 0.5f);
}
