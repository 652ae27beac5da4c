// Camera: the target size, float and integer pixel rectangles, the valid-to-render test and the
// conversions between world, screen and viewport coordinates.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// Truncation toward minus infinity as the pixel snapping does it.
int32_t FloorToInt(float t)
{
    return t >= 0.0f ? static_cast<int32_t>(t) : static_cast<int32_t>(t - 0.99999994f);
}

// A negative float converted to unsigned has no defined value: the edge is clamped to 0.
int32_t EdgeToInt(float t)
{
    if (!(t > 0.0f))
        return 0;
    if (t >= 2147483647.0f)
        return 2147483647;
    return static_cast<int32_t>(t);
}
} // namespace

RectInt RectfToRectInt(const Rectf& rect)
{
    RectInt out;
    out.x = FloorToInt(rect.x + 0.5f);
    out.y = FloorToInt(rect.y + 0.5f);
    out.width = EdgeToInt(rect.x + rect.width + 0.5f) - out.x;
    out.height = EdgeToInt(rect.y + rect.height + 0.5f) - out.y;
    return out;
}

void Camera::GetTargetSize(int32_t& width, int32_t& height) const
{
    width = height = 0;
    const CameraTargetTextures& textures = GetCameraTargetTextures();
    if (m_TargetTexture.GetInstanceID() != 0)
    {
        if (textures.getSize != nullptr)
            textures.getSize(m_TargetTexture.GetInstanceID(), width, height);
        return;
    }
    if (m_TargetColorBuffers[0] != nullptr)
    {
        width = m_TargetColorBuffers[0]->width;
        height = m_TargetColorBuffers[0]->height;
        return;
    }
    const CameraHooks& hooks = GetCameraHooks();
    if (m_TargetDisplay != 0 && hooks.getDisplayRenderingSize != nullptr &&
        hooks.getDisplayRenderingSize(m_TargetDisplay, width, height))
        return;
    if (hooks.getScreenSize != nullptr)
        hooks.getScreenSize(width, height);
}

Rectf Camera::GetScreenViewportRect() const
{
    int32_t w = 0, h = 0;
    GetTargetSize(w, h);
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const Rectf& r = m_NormalizedViewPortRect;
    const float x = W * r.x, y = H * r.y, width = W * r.width, height = H * r.height;
    const float cx = std::max(x, 0.0f), cy = std::max(y, 0.0f);
    return Rectf(cx, cy, std::max(0.0f, std::min(x + width, W) - cx), std::max(0.0f, std::min(y + height, H) - cy));
}

RectInt Camera::GetScreenViewportRectInt() const
{
    return RectfToRectInt(GetScreenViewportRect());
}

void Camera::SetScreenViewportRect(const Rectf& rect)
{
    int32_t w = 0, h = 0;
    GetTargetSize(w, h);
    if (w > 0 && h > 0)
        m_NormalizedViewPortRect = Rectf(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
    else
        m_NormalizedViewPortRect = Rectf(0, 0, 0, 0);
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

Rectf Camera::GetCameraTargetRect() const
{
    const int32_t current = m_CurrentTargetTexture;
    if (current != 0 && current != m_TargetTexture.GetInstanceID() && current != m_TargetBufferOwners[0])
    {
        // An intermediate texture: the whole of it.
        int32_t w = 0, h = 0;
        const CameraTargetTextures& textures = GetCameraTargetTextures();
        if (textures.getSize != nullptr)
            textures.getSize(current, w, h);
        return Rectf(0, 0, static_cast<float>(w), static_cast<float>(h));
    }
    return GetScreenViewportRect();
}

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    if (r.width <= 1e-5f || r.height <= 1e-5f)
        return false;
    if (r.x >= 1.0f || r.x + r.width <= 0.0f)
        return false;
    if (r.y >= 1.0f || r.y + r.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    if (!m_Orthographic)
    {
        if (m_NearClip <= 0.0f || std::fabs(m_FieldOfView) < 1e-6f)
            return false;
    }
    else if (std::fabs(m_OrthographicSize) < 1e-6f)
        return false;
    return true;
}

// ---- conversions -------------------------------------------------------------------------------

namespace
{
// The last few results of a pure function of `Key`, kept per thread (each user's own
// thread_local instance) and compared as bytes: the same bytes give the same result. The search
// starts after the entry used last: a frame asks for the same keys in the same order, so the one
// asked for is usually the next one kept. No two entries hold the same key, so where the search
// starts changes no answer.
template<class Key, class Value, int N>
class KeptResults
{
public:
    template<class Make>
    const Value& Get(const Key& key, Make make)
    {
        const int count = m_Count;
        int i = m_Last;
        for (int step = 0; step < count; ++step)
        {
            if (++i >= count)
                i = 0;
            if (std::memcmp(&m_Entries[i].key, &key, sizeof(Key)) == 0)
            {
                m_Last = i;
                return m_Entries[i].value;
            }
        }
        if (count < N)
            i = m_Count++;
        else
        {
            i = m_Next;
            m_Next = (m_Next + 1) % N;
        }
        m_Last = i;
        Entry& entry = m_Entries[i];
        entry.key = key;
        make(key, entry.value);
        return entry.value;
    }

private:
    struct Entry
    {
        Key key;
        Value value;
    };
    Entry m_Entries[N];
    int m_Count = 0; // entries 0 .. m_Count - 1 are in use
    int m_Next = 0;  // the one replaced next once all are in use
    int m_Last = 0;
};

// The inverse of a camera matrix. Screen rays are cast every frame through the same few cameras,
// whose matrices rarely change: the last few inverses are kept by their matrix (an inverse
// depends on nothing else); a frame asks for each camera's clip matrix, then its view matrix.
const Matrix4x4f& CachedInverse(const Matrix4x4f& matrix)
{
    thread_local KeptResults<Matrix4x4f, Matrix4x4f, 8> s_Inverses;
    return s_Inverses.Get(matrix,
                          [](const Matrix4x4f& m, Matrix4x4f& inverse) { Matrix4x4f::Invert_Full(m, inverse); });
}

Vector3f Forward(Camera& camera)
{
    // The camera-to-world matrix is the inverse of the world-to-camera one.
    const Matrix4x4f& cameraToWorld = CachedInverse(camera.GetWorldToCameraMatrix());
    return -cameraToWorld.GetAxisZ();
}

// The point under (x, y) at clip depth 0.95 and its depth `e` along the camera's forward axis; false
// when the unprojection fails. `inverse` is the inverse of the camera's world-to-clip matrix,
// `forward` its Forward and `position` its position.
bool UnprojectDepthPoint(const Matrix4x4f& inverse, const Vector3f& forward, const Vector3f& position, const RectInt& r,
                         float x, float y, Vector3f& P, float& e)
{
    const float nx = (x - r.x) * 2.0f / r.width - 1.0f;
    const float ny = (y - r.y) * 2.0f / r.height - 1.0f;
    const float qx = inverse.Get(0, 0) * nx + inverse.Get(0, 1) * ny + inverse.Get(0, 2) * 0.95f + inverse.Get(0, 3);
    const float qy = inverse.Get(1, 0) * nx + inverse.Get(1, 1) * ny + inverse.Get(1, 2) * 0.95f + inverse.Get(1, 3);
    const float qz = inverse.Get(2, 0) * nx + inverse.Get(2, 1) * ny + inverse.Get(2, 2) * 0.95f + inverse.Get(2, 3);
    const float qw = inverse.Get(3, 0) * nx + inverse.Get(3, 1) * ny + inverse.Get(3, 2) * 0.95f + inverse.Get(3, 3);
    if (std::fabs(qw) <= 1e-7f)
        return false;
    P = Vector3f(qx / qw, qy / qw, qz / qw);
    e = Dot(P - position, forward);
    return !(std::fabs(e) < 1e-6f);
}

// The world point at `distance` along the camera's forward axis, from UnprojectDepthPoint's answer.
Vector3f AtDistance(const Matrix4x4f& inverse, const Vector3f& forward, const Vector3f& position, const Vector3f& P,
                    float e, float distance)
{
    const bool perspective = inverse.Get(3, 0) != 0.0f || inverse.Get(3, 1) != 0.0f || inverse.Get(3, 2) != 0.0f ||
                             inverse.Get(3, 3) != 1.0f;
    if (perspective)
        return position + (P - position) * (distance / e);
    return P - forward * (e - distance);
}

bool Unproject(Camera& camera, const RectInt& r, float x, float y, float distance, Vector3f& out)
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(camera.GetWorldToClipMatrix(), inverse);
    const Vector3f forward = Forward(camera);
    const Vector3f position = camera.GetPosition();
    Vector3f P;
    float e = 0.0f;
    if (!UnprojectDepthPoint(inverse, forward, position, r, x, y, P, e))
        return false;
    out = AtDistance(inverse, forward, position, P, e, distance);
    return true;
}
} // namespace

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* outVisible)
{
    const RectInt R = GetScreenViewportRectInt();
    const Matrix4x4f& m = GetWorldToClipMatrix();
    const float cx = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float cy = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float cw = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(cw) <= 1e-7f)
    {
        if (outVisible != nullptr)
            *outVisible = false;
        return Vector3f(0, 0, 0);
    }
    if (outVisible != nullptr)
        *outVisible = true;
    const float x = R.x + (cx / cw + 1.0f) * R.width * 0.5f;
    const float y = R.y + (cy / cw + 1.0f) * R.height * 0.5f;
    const float z = Dot(p - GetPosition(), Forward(*this));
    return Vector3f(x, y, z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p)
{
    const Vector3f s = WorldToScreenPoint(p);
    const Rectf F = GetScreenViewportRect();
    return Vector3f((s.x - F.x) / F.width, (s.y - F.y) / F.height, s.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf F = GetScreenViewportRect();
    return Vector3f((p.x - F.x) / F.width, (p.y - F.y) / F.height, p.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p)
{
    const Rectf F = GetScreenViewportRect();
    return ScreenToWorldPoint(Vector3f(F.x + p.x * F.width, F.y + p.y * F.height, p.z));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p)
{
    Vector3f out;
    if (!Unproject(*this, GetScreenViewportRectInt(), p.x, p.y, p.z, out))
        return Vector3f(0, 0, 0);
    return out;
}

Ray Camera::ScreenPointToRay(const Vector2f& p)
{
    return ScreenPointToRay(p, GetScreenViewportRect());
}

namespace
{
// Everything a screen ray is made from. Compared as bytes: the same bytes give the same ray.
struct ScreenRayInputs
{
    Matrix4x4f worldToClip;
    Matrix4x4f worldToCamera;
    Vector3f position;
    Vector2f point;
    RectInt rect;
    float nearClip;
    int32_t orthographic;
};
static_assert(sizeof(ScreenRayInputs) == 2 * sizeof(Matrix4x4f) + 11 * sizeof(float), "no padding between fields");

Ray MakeScreenRay(const ScreenRayInputs& in)
{
    // Both ends lie on the line through one unprojected point: the inverse, forward axis and that
    // point are found once.
    const Matrix4x4f& inverse = CachedInverse(in.worldToClip);
    // The camera-to-world matrix is the inverse of the world-to-camera one.
    const Vector3f forward = -CachedInverse(in.worldToCamera).GetAxisZ();
    const Vector3f& position = in.position;
    Vector3f P;
    float e = 0.0f;
    if (!UnprojectDepthPoint(inverse, forward, position, in.rect, in.point.x, in.point.y, P, e))
        return Ray(position, Vector3f(0, 0, 1));
    const Vector3f origin = AtDistance(inverse, forward, position, P, e, in.nearClip);
    if (in.orthographic != 0)
        return Ray(origin, Normalize(forward));
    const Vector3f far = AtDistance(inverse, forward, position, P, e, in.nearClip + 1000.0f);
    return Ray(origin, Normalize(far - origin));
}

// The last few screen rays with what they were made from. The mouse dispatch asks every frame
// for the pointer's ray through each camera; while neither the pointer nor the camera moves the
// ray is the one of the frame before.
const Ray& KeptScreenRay(const ScreenRayInputs& in)
{
    thread_local KeptResults<ScreenRayInputs, Ray, 4> s_Rays;
    return s_Rays.Get(in, [](const ScreenRayInputs& inputs, Ray& ray) { ray = MakeScreenRay(inputs); });
}
} // namespace

Ray Camera::ScreenPointToRay(const Vector2f& p, const Rectf& screenViewportRect)
{
    ScreenRayInputs in;
    in.worldToClip = GetWorldToClipMatrix();
    in.worldToCamera = GetWorldToCameraMatrix();
    // A walk of the transform hierarchy.
    in.position = GetPosition();
    in.point = p;
    in.rect = RectfToRectInt(screenViewportRect);
    in.nearClip = m_NearClip;
    in.orthographic = m_Orthographic ? 1 : 0;
    return KeptScreenRay(in);
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& p)
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(GetProjectionMatrix(), inverse);
    const float v[4] = {2.0f * p.x - 1.0f, 2.0f * p.y - 1.0f, 2.0f * (p.z - m_NearClip) / m_FarClip - 1.0f, 1.0f};
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] =
            inverse.Get(r, 0) * v[0] + inverse.Get(r, 1) * v[1] + inverse.Get(r, 2) * v[2] + inverse.Get(r, 3) * v[3];
    if (std::fabs(out[3]) <= 1e-7f)
        return Vector3f(0, 0, p.z);
    return Vector3f(out[0] / out[3], out[1] / out[3], p.z);
}

float Camera::GetFrustumWidthAtFar()
{
    const Rectf F = GetScreenViewportRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(F.x, F.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(F.x + F.width, F.y, m_FarClip));
    return Magnitude(right - left);
}
