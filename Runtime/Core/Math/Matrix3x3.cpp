#include "Runtime/Core/Math/Matrix3x3.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <utility>

constinit const Matrix3x3f Matrix3x3f::identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
constinit const Matrix3x3f Matrix3x3f::zero(0, 0, 0, 0, 0, 0, 0, 0, 0);

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f full;
    full.FromMatrix3x3(*this);
    bool ok = Matrix4x4f::Invert_Full(full, full);
    FromMatrix4x4(full);
    return ok;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f& Matrix3x3f::Multiply(const Matrix3x3f& b)
{
    Matrix3x3f result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = Get(r, 0) * b.Get(0, c) + Get(r, 1) * b.Get(1, c) + Get(r, 2) * b.Get(2, c);
    *this = result;
    return *this;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                    m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                    m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
}

Vector3f Matrix3x3f::MultiplyVector3Transpose(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                    m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                    m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
}

bool Matrix3x3f::operator==(const Matrix3x3f& o) const
{
    for (int i = 0; i < 9; ++i)
        if (m_Data[i] != o.m_Data[i])
            return false;
    return true;
}

Matrix3x3f EulerToMatrix(const Vector3f& v)
{
    float cx = std::cos(v.x), sx = std::sin(v.x);
    float cy = std::cos(v.y), sy = std::sin(v.y);
    float cz = std::cos(v.z), sz = std::sin(v.z);
    return Matrix3x3f(cy * cz + sx * sy * sz, sx * sy * cz - cy * sz, cx * sy, cx * sz, cx * cz, -sx,
                      sx * cy * sz - sy * cz, sx * cy * cz + sy * sz, cx * cy);
}

Matrix3x3f FromToRotationMatrix(const Vector3f& from, const Vector3f& to)
{
    const double kThreshold = 1.0 - double(1e-6f);
    float d = Dot(from, to);

    if (double(d) > kThreshold)
        return Matrix3x3f::identity;

    if (double(d) < -kThreshold)
    {
        // Half turn about an axis perpendicular to from: X with its part along from removed,
        // or Y when from lies (almost) on X.
        Vector3f axis = (from.y * from.y + from.z * from.z < 1e-6f) ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        axis -= from * Dot(axis, from);
        axis = Normalize(axis);
        Matrix3x3f m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.Get(r, c) = 2.0f * axis[r] * axis[c] - (r == c ? 1.0f : 0.0f);
        return m;
    }

    Vector3f v = Cross(from, to);
    float k = (1.0f - d) / Dot(v, v);
    float hxy = k * v.x * v.y, hxz = k * v.x * v.z, hyz = k * v.y * v.z;
    return Matrix3x3f(d + k * v.x * v.x, hxy - v.z, hxz + v.y, hxy + v.z, d + k * v.y * v.y, hyz - v.x, hxz - v.y,
                      hyz + v.x, d + k * v.z * v.z);
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out)
{
    float forwardLength = Magnitude(forward);
    if (!(forwardLength >= 0.00001f))
    {
        out->SetIdentity();
        return false;
    }
    Vector3f z = forward / forwardLength;
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    if (!(xLength >= 0.00001f))
    {
        out->SetIdentity();
        return false;
    }
    x /= xLength;
    Vector3f y = Cross(z, x);
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) <= 1e-6f))
        return false;

    out->SetColumn(0, x);
    out->SetColumn(1, y);
    out->SetColumn(2, z);
    return true;
}
