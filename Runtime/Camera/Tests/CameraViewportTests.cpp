// Camera viewport: pixel rectangles and their rounding, the target size, validity and the
// coordinate conversions.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"

namespace
{
struct CameraObject
{
    CameraObject() : go(MakeCameraObject("Camera", &camera)) {}
    ~CameraObject() { DestroyObject(go); }
    Transform& transform() { return *static_cast<Transform*>(go->GetTransformComponent()); }
    GameObject* go;
    Camera* camera;
};

TEST(CameraViewport, RectfToRectIntRoundsEdgesAndClampsNegativeOnes)
{
    struct Case
    {
        Rectf rect;
        RectInt want;
    };
    const Case cases[] = {
        {Rectf(10.4f, 20.6f, 99.5f, 50.2f), {10, 21, 100, 50}}, // right edge 110, top edge 71
        {Rectf(-2.6f, 0, 1, 1), {-3, 0, 3, 1}},                 // right edge -1.1 becomes 0
        {Rectf(-10, -10, 2, 2), {-10, -10, 10, 10}},            // both maximum edges negative
        {Rectf(0, 0, 0, 0), {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const RectInt got = RectfToRectInt(c.rect);
        EXPECT_EQ(c.want, got) << c.rect.x << " " << c.rect.y << " " << c.rect.width << " " << c.rect.height;
    }
}

TEST(CameraViewport, PixelRectanglesComeFromTheTargetSizeAndAreClippedToIt)
{
    ScreenScope screen(800, 600);
    struct Case
    {
        Rectf normalized;
        RectInt want;
    };
    const Case cases[] = {
        {Rectf(0, 0, 1, 1), {0, 0, 800, 600}},
        {Rectf(0.5f, 0.5f, 1, 1), {400, 300, 400, 300}},
        {Rectf(-0.25f, 0, 0.5f, 1), {0, 0, 200, 600}},
        {Rectf(0, 0, 0.5f, 1), {0, 0, 400, 600}},
    };
    CameraObject o;
    for (const Case& c : cases)
    {
        o.camera->SetNormalizedViewportRect(c.normalized);
        EXPECT_EQ(c.want, o.camera->GetScreenViewportRectInt());
    }
    // The implicit aspect follows the pixel rectangle.
    o.camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    EXPECT_FLOAT_EQ(400.0f / 600.0f, o.camera->GetAspect());
    o.camera->SetScreenViewportRect(Rectf(80, 60, 400, 300));
    EXPECT_FLOAT_EQ(0.1f, o.camera->GetNormalizedViewportRect().x);
    EXPECT_FLOAT_EQ(0.5f, o.camera->GetNormalizedViewportRect().width);
}

TEST(CameraViewport, ATargetDisplayWithoutAKnownSizeUsesTheScreen)
{
    ScreenScope screen(640, 480);
    CameraObject o;
    o.camera->SetTargetDisplay(1);
    EXPECT_EQ((RectInt{0, 0, 640, 480}), o.camera->GetScreenViewportRectInt());
    CameraHooks hooks = GetCameraHooks();
    hooks.getDisplayRenderingSize = [](int32_t display, int32_t& w, int32_t& h) {
        w = 1920;
        h = 1080;
        return display == 1;
    };
    SetCameraHooks(hooks);
    EXPECT_EQ((RectInt{0, 0, 1920, 1080}), o.camera->GetScreenViewportRectInt());
}

TEST(CameraViewport, DegenerateViewportsAndClipRangesAreNotValidToRender)
{
    struct Case
    {
        const char* what;
        Rectf rect;
        float nearPlane, farPlane;
        bool valid;
    };
    const Case cases[] = {
        {"default", Rectf(0, 0, 1, 1), 0.3f, 1000, true},
        {"width 0.00001", Rectf(0, 0, 0.00001f, 1), 0.3f, 1000, false},
        {"x = 1", Rectf(1, 0, 1, 1), 0.3f, 1000, false},
        {"right edge at 0", Rectf(-1, 0, 1, 1), 0.3f, 1000, false},
        {"height 0", Rectf(0, 0, 1, 0), 0.3f, 1000, false},
        {"near = far", Rectf(0, 0, 1, 1), 5, 5, false},
        {"near 0 perspective", Rectf(0, 0, 1, 1), 0, 10, false},
    };
    for (const Case& c : cases)
    {
        CameraObject o;
        o.camera->SetNormalizedViewportRect(c.rect);
        o.camera->SetNear(c.nearPlane);
        o.camera->SetFar(c.farPlane);
        EXPECT_EQ(c.valid, o.camera->IsValidToRender()) << c.what;
    }
}

TEST(CameraViewport, ConversionsBetweenWorldScreenAndViewport)
{
    ScreenScope screen(800, 600);
    CameraObject o;
    o.transform().SetPosition(Vector3f(1, 2, 3));
    // The camera's own position lies on its plane: no screen point.
    bool visible = true;
    const Vector3f own = o.camera->WorldToScreenPoint(Vector3f(1, 2, 3), &visible);
    EXPECT_FALSE(visible);
    EXPECT_EQ(Vector3f(0, 0, 0), own);

    // Straight ahead (the camera looks along +z of the world): the centre of the screen.
    const Vector3f ahead = o.camera->WorldToScreenPoint(Vector3f(1, 2, 13));
    EXPECT_NEAR(400.0f, ahead.x, 1e-3f);
    EXPECT_NEAR(300.0f, ahead.y, 1e-3f);
    EXPECT_NEAR(10.0f, ahead.z, 1e-4f);
    const Vector3f viewport = o.camera->WorldToViewportPoint(Vector3f(1, 2, 13));
    EXPECT_NEAR(0.5f, viewport.x, 1e-5f);

    // Back from the screen at the same distance: the same world point.
    const Vector3f back = o.camera->ScreenToWorldPoint(ahead);
    EXPECT_NEAR(1.0f, back.x, 1e-3f);
    EXPECT_NEAR(13.0f, back.z, 1e-3f);
    const Vector3f corner = o.camera->ViewportToWorldPoint(Vector3f(1, 1, 10));
    EXPECT_GT(corner.x, 1.0f);
    EXPECT_GT(corner.y, 2.0f);

    // Rays do not depend on the screen point's z.
    const Ray a = o.camera->ScreenPointToRay(Vector2f(100, 200));
    EXPECT_NEAR(1.0f, Magnitude(a.direction), 1e-5f);
    EXPECT_GT(a.direction.z, 0.0f);
}

TEST(CameraViewport, OrthographicRaysAreParallelToTheForwardAxis)
{
    ScreenScope screen(800, 600);
    CameraObject o;
    o.camera->SetOrthographic(true);
    for (const Vector2f& p : {Vector2f(0, 0), Vector2f(800, 600), Vector2f(123, 456)})
    {
        const Ray ray = o.camera->ScreenPointToRay(p);
        EXPECT_NEAR(1.0f, ray.direction.z, 1e-5f);
        EXPECT_NEAR(0.3f, ray.origin.z, 1e-4f); // on the near plane
    }
}
// A screen ray unprojects its point once through the camera's kept inverse; after every change that
// moves or reshapes the view it must still start where the point unprojects afresh to the near
// plane, and (in perspective) point at where it unprojects 1000 further.
TEST(CameraViewport, ScreenRaysFollowEveryChangeOfTheView)
{
    ScreenScope screen(800, 600);
    CameraObject o;
    Camera& camera = *o.camera;
    const Vector2f point(123, 456);
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const Ray ray = camera.ScreenPointToRay(point);
        const Vector3f origin = camera.ScreenToWorldPoint(Vector3f(point.x, point.y, camera.GetNear()));
        EXPECT_EQ(ray.origin.x, origin.x);
        EXPECT_EQ(ray.origin.y, origin.y);
        EXPECT_EQ(ray.origin.z, origin.z);
        if (camera.GetOrthographic())
            return;
        const Vector3f far = camera.ScreenToWorldPoint(Vector3f(point.x, point.y, camera.GetNear() + 1000.0f));
        const Vector3f direction = Normalize(far - origin);
        EXPECT_EQ(ray.direction.x, direction.x);
        EXPECT_EQ(ray.direction.y, direction.y);
        EXPECT_EQ(ray.direction.z, direction.z);
    };
    check("initial");
    o.transform().SetPosition(Vector3f(3, -2, 7));
    check("moved");
    o.transform().SetRotation(EulerToQuaternion(Vector3f(0.3f, -0.8f, 0.1f)));
    check("turned");
    camera.SetFov(35.0f);
    check("field of view");
    camera.SetNear(2.5f);
    check("near plane");
    camera.SetOrthographic(true);
    check("orthographic");
    camera.SetOrthographicSize(12.0f);
    check("orthographic size");
    camera.SetOrthographic(false);
    check("perspective again");
    Matrix4x4f view;
    view.SetTranslate(Vector3f(-1, 4, 2));
    camera.SetWorldToCameraMatrix(view);
    check("own world-to-camera matrix");
    Matrix4x4f projection;
    projection.SetPerspective(70.0f, 1.5f, 0.5f, 300.0f);
    camera.SetProjectionMatrix(projection);
    check("own projection");
    camera.ResetWorldToCameraMatrix();
    camera.ResetProjectionMatrix();
    check("reset");
    o.transform().SetPosition(Vector3f(0, 0, 0));
    check("moved back");
}

// Screen rays are kept with what they were made from: a kept ray must be the one the point
// unprojects to afresh after each change of one of its inputs alone (the pointer, the pixel
// rectangle, the near plane, the projection kind, the position under a fixed view matrix), for
// two cameras asking in turn, and past the few rays kept.
TEST(CameraViewport, KeptScreenRaysAreThoseOfTheirInputs)
{
    ScreenScope screen(800, 600);
    CameraObject a, b;
    b.transform().SetPosition(Vector3f(1, 2, 3));
    Vector2f point(123, 456);
    auto fresh = [](Camera& camera, const Vector2f& p) {
        const Vector3f origin = camera.ScreenToWorldPoint(Vector3f(p.x, p.y, camera.GetNear()));
        if (camera.GetOrthographic())
            return Ray(origin, Normalize(-camera.GetCameraToWorldMatrix().GetAxisZ()));
        const Vector3f far = camera.ScreenToWorldPoint(Vector3f(p.x, p.y, camera.GetNear() + 1000.0f));
        return Ray(origin, Normalize(far - origin));
    };
    auto same = [](const Ray& x, const Ray& y) {
        return x.origin.x == y.origin.x && x.origin.y == y.origin.y && x.origin.z == y.origin.z &&
               x.direction.x == y.direction.x && x.direction.y == y.direction.y && x.direction.z == y.direction.z;
    };
    const struct
    {
        const char* change;
        std::function<void()> apply;
    } cases[] = {
        {"none", [] {}},
        {"pointer", [&] { point = Vector2f(124, 456); }},
        {"pointer back", [&] { point = Vector2f(123, 456); }},
        {"pixel rectangle", [&] { a.camera->SetNormalizedViewportRect(Rectf(0.1f, 0, 0.9f, 1)); }},
        {"near plane", [&] { a.camera->SetNear(0.7f); }},
        {"orthographic", [&] { a.camera->SetOrthographic(true); }},
        {"perspective", [&] { a.camera->SetOrthographic(false); }},
        {"own view matrix",
         [&] {
             Matrix4x4f view;
             view.SetTranslate(Vector3f(-1, 4, 2));
             a.camera->SetWorldToCameraMatrix(view);
         }},
        // The view matrix stays: only the position the ray's ends are measured from moves.
        {"moved under its own view matrix", [&] { a.transform().SetPosition(Vector3f(0, 0, 5)); }},
        {"moved back", [&] { a.transform().SetPosition(Vector3f(0, 0, 0)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        c.apply();
        for (int round = 0; round < 2; ++round) // made, then kept
        {
            EXPECT_TRUE(same(a.camera->ScreenPointToRay(point), fresh(*a.camera, point)));
            EXPECT_TRUE(same(b.camera->ScreenPointToRay(point), fresh(*b.camera, point)));
            EXPECT_TRUE(same(a.camera->ScreenPointToRay(point, a.camera->GetScreenViewportRect()),
                             a.camera->ScreenPointToRay(point)));
        }
    }
    // More points in turn than rays are kept.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 7; ++i)
        {
            const Vector2f p(100.0f + 50.0f * i, 300.0f);
            EXPECT_TRUE(same(a.camera->ScreenPointToRay(p), fresh(*a.camera, p))) << i;
        }
}

} // namespace
