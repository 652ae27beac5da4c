#include "Runtime/Core/Math/Matrix4x4.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/VectorKernels.h"

constinit const Matrix4x4f Matrix4x4f::identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// ---------------------------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------------------------

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::Copy(const Matrix4x4f& from)
{
    std::memmove(m_Data, from.m_Data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetAxesAndPosition(Vector3f::zero(), x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    *this = Matrix4x4f(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, 0, 0, 0, 1);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetAxesAndPosition(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    *this = Matrix4x4f(x.x, y.x, z.x, p.x, x.y, y.y, z.y, p.y, x.z, y.z, z.z, p.z, 0, 0, 0, 1);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    *this = Matrix4x4f(s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    *this = Matrix4x4f(1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z, 0, 0, 0, 1);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix4x4(rotation, *this);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    QuaternionToMatrix4x4(rotation, *this);
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= scale.x;
        Get(r, 1) *= scale.y;
        Get(r, 2) *= scale.z;
    }
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix4x4(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    float halfAngle = fovy * 0.5f / 360.0f * 2.0f * kPI;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    float deltaZ = zNear - zFar;
    std::fill(m_Data, m_Data + 16, 0.0f);
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::fill(m_Data, m_Data + 16, 0.0f);
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    std::fill(m_Data, m_Data + 16, 0.0f);
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (right + left) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    if (Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f)
    {
        // Orthographic: only the depth mapping changes.
        Get(2, 2) = -2.0f / (newFar - newNear);
        Get(2, 3) = -(newNear + newFar) / (newFar - newNear);
        return *this;
    }

    // Recover the frustum's extents at the old near plane and cut it at the new one.
    float width = 2.0f * oldNear / Get(0, 0);
    float height = 2.0f * oldNear / Get(1, 1);
    float gx = Get(0, 2) + 1.0f;
    float gy = Get(1, 2) + 1.0f;
    float k = newNear / oldNear;
    return SetFrustum(width * (gx * 0.5f - 1.0f) * k, width * gx * 0.5f * k, height * gy * 0.5f * k,
                      height * (gy * 0.5f - 1.0f) * k, newNear, newFar);
}

// ---------------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------------

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) = Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z + Get(r, 3);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4(this, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& b)
{
    MultiplyMatrices4x4(*this, b);
    return *this;
}

bool Matrix4x4f::Invert_Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Gauss-Jordan on [in | identity]; rows are swapped to bring the largest remaining
    // magnitude of each column onto the diagonal.
    float w[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            w[r][c] = in.Get(r, c);
            w[r][c + 4] = r == c ? 1.0f : 0.0f;
        }

    for (int column = 0; column < 4; ++column)
    {
        int pivot = column;
        float best = std::fabs(w[column][column]);
        for (int r = column + 1; r < 4; ++r)
        {
            float candidate = std::fabs(w[r][column]);
            if (candidate > best)
            {
                best = candidate;
                pivot = r;
            }
        }
        if (w[pivot][column] == 0.0f)
        {
            std::fill(out.m_Data, out.m_Data + 16, 0.0f);
            return false;
        }
        if (pivot != column)
            for (int c = 0; c < 8; ++c)
                std::swap(w[pivot][c], w[column][c]);

        float inverse = 1.0f / w[column][column];
        for (int c = 0; c < 8; ++c)
            w[column][c] *= inverse;

        for (int r = 0; r < 4; ++r)
        {
            if (r == column)
                continue;
            float factor = w[r][column];
            if (factor == 0.0f)
                continue;
            for (int c = 0; c < 8; ++c)
                w[r][c] -= factor * w[column][c];
        }
    }

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = w[r][c + 4];
    return true;
}

bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);
    const Vector3f t = in.GetPosition();

    // Positive and negative triple products summed apart, then added.
    const float terms[6] = {m00 * m11 * m22,  m10 * m21 * m02,  m20 * m01 * m12,
                            -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12};
    float positive = 0.0f, negative = 0.0f;
    for (float term : terms)
    {
        if (term >= 0.0f)
            positive += term;
        else
            negative += term;
    }
    float det = positive + negative;

    if (!(double(det * det) >= 1e-25))
    {
        std::fill(out.m_Data, out.m_Data + 16, 0.0f);
        return false;
    }

    Matrix4x4f r;
    r.Get(0, 0) = (m11 * m22 - m12 * m21) / det;
    r.Get(0, 1) = (m02 * m21 - m01 * m22) / det;
    r.Get(0, 2) = (m01 * m12 - m02 * m11) / det;
    r.Get(1, 0) = (m12 * m20 - m10 * m22) / det;
    r.Get(1, 1) = (m00 * m22 - m02 * m20) / det;
    r.Get(1, 2) = (m02 * m10 - m00 * m12) / det;
    r.Get(2, 0) = (m10 * m21 - m11 * m20) / det;
    r.Get(2, 1) = (m01 * m20 - m00 * m21) / det;
    r.Get(2, 2) = (m00 * m11 - m01 * m10) / det;
    for (int row = 0; row < 3; ++row)
        r.Get(row, 3) = -(r.Get(row, 0) * t.x + r.Get(row, 1) * t.y + r.Get(row, 2) * t.z);
    r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
    return true;
}

float Matrix4x4f::GetDeterminant() const
{
    // Leibniz expansion: the 24 signed products of one element per row and column, in double.
    int columns[4] = {0, 1, 2, 3};
    double sum = 0.0;
    do
    {
        int inversions = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                if (columns[i] > columns[j])
                    ++inversions;
        double product = double(Get(0, columns[0])) * double(Get(1, columns[1])) * double(Get(2, columns[2])) *
                         double(Get(3, columns[3]));
        sum += (inversions & 1) ? -product : product;
    } while (std::next_permutation(columns, columns + 4));
    return float(sum);
}

bool Matrix4x4f::CompareApproximately(const Matrix4x4f& other, float tolerance) const
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(m_Data[i] - other.m_Data[i]) <= tolerance))
            return false;
    return true;
}

int Matrix4x4f::ComputeScaleType(float tolerance) const
{
    float lengths[3] = {SqrMagnitude(GetAxisX()), SqrMagnitude(GetAxisY()), SqrMagnitude(GetAxisZ())};
    float minLength = std::min(lengths[0], std::min(lengths[1], lengths[2]));
    float maxLength = std::max(lengths[0], std::max(lengths[1], lengths[2]));
    if (minLength >= 1.0f - tolerance && maxLength <= 1.0f + tolerance)
        return 0;
    if (minLength != 0.0f && 1.0f + tolerance > std::sqrt(maxLength) / std::sqrt(minLength))
        return 1;
    return 2;
}

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const
{
    return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                    m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                    m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                    m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                    m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    Vector3f r = MultiplyPoint3(p);
    float w = m_Data[3] * p.x + m_Data[7] * p.y + m_Data[11] * p.z + m_Data[15];
    if (w == 0.0f)
    {
        out = r;
        return false;
    }
    out = r / w;
    return true;
}

bool Matrix4x4f::operator==(const Matrix4x4f& o) const
{
    for (int i = 0; i < 16; ++i)
        if (m_Data[i] != o.m_Data[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Products and point transforms
// ---------------------------------------------------------------------------------------------

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    MultiplyMatrices4x4Neon(&a, &b, &out);
}

void MultiplyMatrices4x4(Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f temp;
    MultiplyMatrices4x4Neon(&a, &b, &temp);
    CopyMatrix4x4(&temp, &a);
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f r;
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 3; ++c)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
        r.Get(row, 3) =
            a.Get(row, 0) * b.Get(0, 3) + a.Get(row, 1) * b.Get(1, 3) + a.Get(row, 2) * b.Get(2, 3) + a.Get(row, 3);
    }
    r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    out = r;
}

namespace
{
template<bool kTranslate>
void TransformPointsStrided(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                            int count)
{
    const float* d = m.m_Data;
    const char* src = reinterpret_cast<const char*>(in);
    char* dst = reinterpret_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        float v[3];
        std::memcpy(v, src, sizeof(v));
        float r[3];
        for (int k = 0; k < 3; ++k)
        {
            r[k] = d[k] * v[0] + d[4 + k] * v[1] + d[8 + k] * v[2];
            if (kTranslate)
                r[k] += d[12 + k];
        }
        std::memcpy(dst, r, sizeof(r));
    }
}
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count)
{
    TransformPointsStrided<false>(m, in, inStride, out, outStride, count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count)
{
    TransformPointsStrided<true>(m, in, inStride, out, outStride, count);
}
