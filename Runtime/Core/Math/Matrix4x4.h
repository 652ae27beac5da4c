#pragma once
// Matrix4x4f: 16 floats in column-major order; element (row r, column c) is m_Data[r + 4c].
// Points are column vectors multiplied on the right (p' = M · p); the translation is column 3
// (elements 12, 13, 14) and affine matrices have the bottom row (0, 0, 0, 1).
//
//     Matrix4x4f world;
//     world.SetTRS(position, rotation, scale);
//     Matrix4x4f worldToLocal;
//     if (!Matrix4x4f::InvertAffine(world, worldToLocal)) ...   // all zeros when singular
//     Matrix4x4f proj;
//     proj.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);    // degrees; clip depth -1 … 1
//     MultiplyMatrices4x4(proj, view, viewProj);                  // viewProj = proj × view

#include <cstddef>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class Matrix3x3f;
struct Quaternionf;

class Matrix4x4f
{
public:
    float m_Data[16];

    // Stored row by row ("e00", "e01", ... "e33"; eRC is row R, column C), unlike memory.
    static const char* GetTypeString() { return "Matrix4x4f"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Data[0], "e00");
        transfer.Transfer(m_Data[4], "e01");
        transfer.Transfer(m_Data[8], "e02");
        transfer.Transfer(m_Data[12], "e03");
        transfer.Transfer(m_Data[1], "e10");
        transfer.Transfer(m_Data[5], "e11");
        transfer.Transfer(m_Data[9], "e12");
        transfer.Transfer(m_Data[13], "e13");
        transfer.Transfer(m_Data[2], "e20");
        transfer.Transfer(m_Data[6], "e21");
        transfer.Transfer(m_Data[10], "e22");
        transfer.Transfer(m_Data[14], "e23");
        transfer.Transfer(m_Data[3], "e30");
        transfer.Transfer(m_Data[7], "e31");
        transfer.Transfer(m_Data[11], "e32");
        transfer.Transfer(m_Data[15], "e33");
    }

    Matrix4x4f() = default;
    // Arguments row by row.
    constexpr Matrix4x4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                         float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m_Data{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33}
    {
    }
    explicit Matrix4x4f(const Matrix3x3f& m) { FromMatrix3x3(m); }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    const float* GetPtr() const { return m_Data; }
    float* GetPtr() { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    Vector4f GetColumn(int column) const
    {
        return Vector4f(m_Data[column * 4], m_Data[column * 4 + 1], m_Data[column * 4 + 2], m_Data[column * 4 + 3]);
    }
    Vector4f GetRow(int row) const { return Vector4f(m_Data[row], m_Data[row + 4], m_Data[row + 8], m_Data[row + 12]); }
    void SetPosition(const Vector3f& v)
    {
        m_Data[12] = v.x;
        m_Data[13] = v.y;
        m_Data[14] = v.z;
    }

    // Setters: each writes all 16 elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& Copy(const Matrix4x4f& from);
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetAxesAndPosition(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    // Vertical field of view in degrees; right-handed view space looking down -z, clip depth -1 … 1.
    Matrix4x4f& SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Note the order: top before bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    // Moves the near and far planes of an existing projection, keeping the frustum's shape.
    Matrix4x4f& AdjustDepthRange(float oldNear, float newNear, float newFar);

    // this = this × diag(s, 1)
    Matrix4x4f& Scale(const Vector3f& s);
    // this = this × translation(t)
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();
    Matrix4x4f& operator*=(const Matrix4x4f& b);

    // General inverse (Gauss-Jordan with partial pivoting); in and out may be the same matrix.
    // A zero pivot gives false and an all-zero out.
    static bool Invert_Full(const Matrix4x4f& in, Matrix4x4f& out);
    // Inverse of an affine matrix; false and all zeros when det(3×3)² is below 1e-25.
    static bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);

    float GetDeterminant() const;
    bool CompareApproximately(const Matrix4x4f& other, float tolerance) const;
    // 0 no scale, 1 uniform scale, 2 non-uniform scale (of the 3×3 columns).
    int ComputeScaleType(float tolerance) const;

    Vector3f MultiplyPoint3(const Vector3f& p) const;
    Vector3f MultiplyVector3(const Vector3f& v) const;
    // Divides by w; a w of 0 gives false and the undivided point.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;

    bool operator==(const Matrix4x4f& o) const;

    static const Matrix4x4f identity;
};

// out = a × b (out may be a or b).
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// a = a × b
void MultiplyMatrices4x4(Matrix4x4f& a, const Matrix4x4f& b);
// Affine product: the 3×3 parts multiplied, translation a3×3 · b.t + a.t, bottom row (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// Strided transforms of float triples (strides in bytes; input and output may be the same
// array). 3x3: no translation; 3x4: with translation. Nothing for a count of 0 or less.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride,
                        int count);
