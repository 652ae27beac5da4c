// Native halves of the script API's math: quaternion construction and interpolation, matrix
// inverse, transpose and TRS, box containment, frustum planes and the box-against-planes test,
// and Mathf's colour-space conversions and Perlin noise.
//
// Sections: [Quaternion] [Matrix4x4] [Bounds] [GeometryUtility] [Mathf] [registration]
// Value types arrive by address and results leave through the last address; the script and
// engine layouts are the same (Vector3 = Vector3f, Quaternion = Quaternionf, Matrix4x4 =
// Matrix4x4f column-major, Bounds = AABB, Plane = Plane). Degenerate inputs give the identity or
// float results (NaN, infinities), never a trap; only a zero look direction is logged.
#include "Runtime/Bindings/RegisterInternalCalls.h"

#include <cmath>
#include <cstdint>

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "scriptrt/Array.h"

namespace
{
float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// ---- [Quaternion] -----------------------------------------------------------------------------

void Quaternion_AngleAxis(float angle, const Vector3f* axis, Quaternionf* result)
{
    const Vector3f a = *axis;
    const float length = Magnitude(a);
    if (length > 1e-6f)
    {
        const float half = angle / 360.0f * 2.0f * 3.14159265f * 0.5f;
        const Vector3f v = a * std::sin(half) / length;
        *result = Quaternionf(v.x, v.y, v.z, std::cos(half));
    }
    else
        *result = Quaternionf::identity();
}

void Quaternion_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* result)
{
    *result = FromToRotation(*from, *to);
}

void Quaternion_LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* result)
{
    const Vector3f f = *forward;
    Quaternionf q = Quaternionf::identity();
    if (!LookRotationToQuaternion(f, *up, &q))
    {
        const float length = Magnitude(f);
        if (length > 1e-5f)
            q = MatrixToQuaternion(FromToRotationMatrix(Vector3f(0.0f, 0.0f, 1.0f), f / length));
        else
            LogMessage("Look rotation viewing vector is zero", 0, "", 0, kLogModeLog, 0);
    }
    *result = q;
}

void Quaternion_Slerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = Slerp(*a, *b, Clamp01(t));
}

void Quaternion_SlerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = Slerp(*a, *b, t);
}

void Quaternion_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    t = Clamp01(t);
    const Quaternionf from = *a;
    Quaternionf to = *b;
    if (Dot(from, to) < 0.0f)
        to = -to;
    *result = Normalize(from + (to - from) * t);
}

void Quaternion_Inverse(const Quaternionf* rotation, Quaternionf* result)
{
    // The conjugate: scripts pass unit quaternions, and dividing by the squared length would
    // turn a zero quaternion into NaN.
    *result = Conjugate(*rotation);
}

void Quaternion_Internal_ToEulerRad(const Quaternionf* rotation, Vector3f* result)
{
    const Quaternionf q = *rotation;
    const float length = Magnitude(q);
    const Quaternionf unit = length < 1e-5f ? Quaternionf::identity() : q / length;
    *result = QuaternionToEuler(unit, kOrderZXY);
}

void Quaternion_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* result)
{
    *result = EulerToQuaternion(*euler, kOrderZXY);
}

// ---- [Matrix4x4] ------------------------------------------------------------------------------

void Matrix4x4_Inverse(const Matrix4x4f* matrix, Matrix4x4f* result)
{
    // A singular matrix leaves the zero matrix, which is what scripts get.
    const Matrix4x4f copy = *matrix;
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(copy, inverse);
    *result = inverse;
}

void Matrix4x4_Transpose(const Matrix4x4f* matrix, Matrix4x4f* result)
{
    Matrix4x4f copy = *matrix;
    copy.Transpose();
    *result = copy;
}

void Matrix4x4_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale, Matrix4x4f* result)
{
    Matrix4x4f m;
    m.SetTRS(*position, *rotation, *scale);
    *result = m;
}

// ---- [Bounds] ---------------------------------------------------------------------------------

bool Bounds_Internal_Contains(const AABB* bounds, const Vector3f* point)
{
    return bounds->Contains(*point);
}

// ---- [GeometryUtility] ------------------------------------------------------------------------

void GeometryUtility_Internal_ExtractPlanes(ScriptingArrayPtr planes, const Matrix4x4f* matrix)
{
    // Checked before anything is written: a shorter array must not be written past its end.
    if (planes == nullptr)
        RaiseArgumentNullException("planes");
    const int64_t length = ScriptingArrayLengthSafe(planes);
    if (length < kPlaneFrustumCount)
        RaiseArgumentException("The planes array must hold at least 6 planes, it holds %lld",
                               static_cast<long long>(length));
    Plane extracted[kPlaneFrustumCount];
    ExtractProjectionPlanes(*matrix, extracted);
    Plane* out = static_cast<Plane*>(ScriptingArrayElementPtr(planes, 0, sizeof(Plane)));
    for (int i = 0; i < kPlaneFrustumCount; ++i)
        out[i] = extracted[i];
}

bool GeometryUtility_TestPlanesAABB(ScriptingArrayPtr planes, const AABB* bounds)
{
    // Scripts call this once per object per frame: the array is read through the runtime's inline
    // accessors rather than the out-of-line element calls, which cost more than the test itself.
    if (planes == nullptr)
        return true; // no planes
    // Plane[] holds the engine's planes by layout.
    auto* array = reinterpret_cast<scriptrt::Array<Plane>*>(planes);
    const int64_t length = array->get_LongLength();
    if (length <= 0)
        return true;
    // TestPlanesAABB tests every plane in order whatever the count (up to 31 through its mask,
    // beyond that all of them); done here in line, as one call less per box counts in culling.
    const Plane* plane = array->data();
    const AABB& box = *bounds;
    for (int64_t i = 0; i < length; ++i)
        if (IsAABBOutsidePlane(box, plane[i]))
            return false;
    return true;
}

// ---- [Mathf] ----------------------------------------------------------------------------------

float Mathf_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}

float Mathf_PerlinNoise(float x, float y)
{
    return PerlinNoiseScriptValue(x, y);
}

static_assert(sizeof(Plane) == 16 && sizeof(AABB) == 24 && sizeof(Matrix4x4f) == 64 && sizeof(Quaternionf) == 16,
              "script value types are copied by layout");
} // namespace

// ---- [registration] ---------------------------------------------------------------------------

void RegisterMathInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Quaternion::INTERNAL_CALL_AngleAxis", &Quaternion_AngleAxis);
    RegisterInternalCall("QuellinEngine.Quaternion::INTERNAL_CALL_FromToRotation", &Quaternion_FromToRotation);
    RegisterInternalCall("QuellinEngine.Quaternion::INTERNAL_CALL_LookRotation", &Quaternion_LookRotation);
    RegisterInternalCall("QuellinEngine.Quaternion::INTERNAL_CALL_Slerp", &Quaternion_Slerp);
    RegisterInternalCall("QuellinEngine.Quaternion::INTERNAL_CALL_SlerpUnclamped", &Quaternion_SlerpUnclamped);
    RegisterInternalCall("QuellinEngine.Quaternion::INTERNAL_CALL_Lerp", &Quaternion_Lerp);
    RegisterInternalCall("QuellinEngine.Quaternion::INTERNAL_CALL_Inverse", &Quaternion_Inverse);
    RegisterInternalCall("QuellinEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
                         &Quaternion_Internal_ToEulerRad);
    RegisterInternalCall("QuellinEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
                         &Quaternion_Internal_FromEulerRad);

    RegisterInternalCall("QuellinEngine.Matrix4x4::INTERNAL_CALL_Inverse", &Matrix4x4_Inverse);
    RegisterInternalCall("QuellinEngine.Matrix4x4::INTERNAL_CALL_Transpose", &Matrix4x4_Transpose);
    RegisterInternalCall("QuellinEngine.Matrix4x4::INTERNAL_CALL_TRS", &Matrix4x4_TRS);

    RegisterInternalCall("QuellinEngine.Bounds::INTERNAL_CALL_Internal_Contains", &Bounds_Internal_Contains);

    RegisterInternalCall("QuellinEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",
                         &GeometryUtility_Internal_ExtractPlanes);
    RegisterInternalCall("QuellinEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
                         &GeometryUtility_TestPlanesAABB);

    RegisterInternalCall("QuellinEngine.Mathf::GammaToLinearSpace", &Mathf_GammaToLinearSpace);
    RegisterInternalCall("QuellinEngine.Mathf::LinearToGammaSpace", &Mathf_LinearToGammaSpace);
    RegisterInternalCall("QuellinEngine.Mathf::PerlinNoise", &Mathf_PerlinNoise);
}
