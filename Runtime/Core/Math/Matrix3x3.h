#pragma once
// Matrix3x3f: 9 floats in column-major order; element (row r, column c) is m_Data[r + 3c].
// Vectors are columns multiplied on the right (v' = M · v).
//
//     Matrix3x3f r = EulerToMatrix(Vector3f(0.1f, 0.2f, 0.3f));   // radians, Ry · Rx · Rz
//     Vector3f v = r.MultiplyVector3(Vector3f(0, 0, 1));
//     if (!r.Invert()) ...                                          // all zeros when singular

#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    // Arguments row by row.
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    explicit Matrix3x3f(const Matrix4x4f& m) { FromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    Vector3f GetColumn(int column) const
    {
        return Vector3f(m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]);
    }
    void SetColumn(int column, const Vector3f& v)
    {
        m_Data[column * 3] = v.x;
        m_Data[column * 3 + 1] = v.y;
        m_Data[column * 3 + 2] = v.z;
    }

    // The upper-left 3×3 of m.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // Inverse through the 4×4 Gauss-Jordan inverse; false and all zeros when singular.
    bool Invert();
    Matrix3x3f& Transpose();
    // this = this × b
    Matrix3x3f& Multiply(const Matrix3x3f& b);

    Vector3f MultiplyVector3(const Vector3f& v) const;
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const;

    bool operator==(const Matrix3x3f& o) const;

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

// Euler angles in radians; builds Ry(y) · Rx(x) · Rz(z) (rotation order 4).
Matrix3x3f EulerToMatrix(const Vector3f& angles);

// The rotation that turns the unit vector from into the unit vector to.
Matrix3x3f FromToRotationMatrix(const Vector3f& from, const Vector3f& to);

// Orthonormal basis whose z column looks along forward. False (and the identity) for a forward
// shorter than 1e-5 or parallel to up; false with out untouched when the basis is not orthonormal.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);
