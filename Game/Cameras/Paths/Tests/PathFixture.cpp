// The camera-path tests' scene helpers.
#include "Game/Cameras/Paths/Tests/PathFixture.h"

#include "ScriptAPI/Random.h"
#include "scriptrt/Reflect.h"

namespace PathTest
{
using System::String;

void PathMessageReceiver::Record(Ref<String> call)
{
    if (calls == nullptr)
        calls = System::Collections::Generic::List<Ref<String>>::New();
    calls->Add(call);
}
void PathMessageReceiver::Ping()
{
    Record("Ping()"_s);
}
void PathMessageReceiver::TakeFloat(float value)
{
    Record("TakeFloat("_s + value + ")"_s);
}
void PathMessageReceiver::TakeInt(int32_t value)
{
    Record("TakeInt("_s + value + ")"_s);
}
void PathMessageReceiver::TakeText(Ref<String> value)
{
    Record("TakeText("_s + value + ")"_s);
}

void PathScene::SetUp()
{
    world.Start(false);
    QuellinEngine::Random::set_seed(106);
    objects = System::Collections::Generic::List<Ref<GameObject>>::New();
}

void PathScene::TearDown()
{
    for (int32_t i = 0; i < objects->get_Count(); ++i)
        if (objects->get_Item(i) != nullptr)
            QuellinEngine::Object::DestroyImmediate(objects->get_Item(i));
    objects = nullptr;
    world.Stop();
}

Ref<GameObject> PathScene::Track(Ref<GameObject> object)
{
    objects->Add(object);
    return object;
}

Ref<CameraPath> PathScene::NewPath(std::initializer_list<Vector3> points, CameraPathInterpolation mode, bool loop,
                                   Vector3 origin)
{
    Ref<GameObject> object = Track(GameObject::New("TestPath"_s));
    object->get_transform()->set_position(origin);
    object->SetActive(false);
    Ref<CameraPath> path = object->AddComponent<CameraPath>();
    path->initialised = true; // as a stored path: no default square
    path->interpolation = mode;
    path->loop = loop;
    object->SetActive(true);
    for (Vector3 p : points)
        path->AddPoint(p);
    return path;
}

Ref<CameraPath> PathScene::NewDefaultPath()
{
    Ref<GameObject> object = Track(GameObject::New("DefaultPath"_s));
    return object->AddComponent<CameraPath>();
}

Ref<CameraPathAnimator> PathScene::NewAnimator(Ref<CameraPath> path, bool autoPlay)
{
    Ref<GameObject> object = path->get_gameObject();
    Ref<GameObject> moved = Track(GameObject::New("Moved"_s));
    const bool wasActive = object->get_activeSelf();
    object->SetActive(false);
    Ref<CameraPathAnimator> animator = object->AddComponent<CameraPathAnimator>();
    animator->movedObject = moved->get_transform();
    animator->autoPlay = autoPlay;
    object->SetActive(wasActive);
    return animator;
}

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
} // namespace PathTest

SCRIPT_REFLECT(PathTest::PathMessageReceiver, "PathTest", SCRIPT_FIELD(calls), SCRIPT_METHOD(Ping),
               SCRIPT_METHOD(TakeFloat), SCRIPT_METHOD(TakeInt), SCRIPT_METHOD(TakeText), SCRIPT_METHOD(Record));
