#include "Runtime/Core/Math/Vector3.h"

void OrthoNormalize(Vector3f* inOutA, Vector3f* inOutB)
{
    Vector3f& a = *inOutA;
    Vector3f& b = *inOutB;

    float lengthA = Magnitude(a);
    if (lengthA > 0.00001f)
        a /= lengthA;
    else
        a = Vector3f(1.0f, 0.0f, 0.0f);

    b -= a * Dot(a, b);
    float lengthB = Magnitude(b);
    if (lengthB < 0.00001f)
        b = OrthoNormalVectorFast(a);
    else
        b /= lengthB;
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
    {
        float length = std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z / length, n.y / length);
    }
    float sqrLength = n.x * n.x + n.y * n.y;
    if (!(sqrLength > 0.0f))
        return Vector3f(1.0f, 0.0f, 0.0f);
    float length = std::sqrt(sqrLength);
    return Vector3f(-n.y / length, n.x / length, 0.0f);
}

Vector3f NormalizeRobust(const Vector3f& v, float& outInvLength)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::fabs(v[i]) > 0.00001f ? v[i] : 0.0f;

    int largest = 0;
    if (std::fabs(c[1]) > std::fabs(c[0]))
        largest = 1;
    if (std::fabs(c[2]) > std::fabs(c[largest]))
        largest = 2;

    // Zero (or NaN): no direction to keep.
    if (!(std::fabs(c[largest]) > 0.0f))
    {
        outInvLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    int p = (largest + 1) % 3;
    int q = (largest + 2) % 3;
    // Ratios over the magnitude of the largest component, so the signs of p and q are kept.
    double big = c[largest];
    double pc = c[p] / std::fabs(big);
    double qc = c[q] / std::fabs(big);
    double s = 1.0 / std::sqrt(pc * pc + qc * qc + 1.0);

    Vector3f result;
    result[largest] = big < 0.0 ? float(-s) : float(s);
    result[p] = float(pc * s);
    result[q] = float(qc * s);
    outInvLength = float(s / std::fabs(big));
    return result;
}

Vector3f NormalizeRobust(const Vector3f& v)
{
    float invLength;
    return NormalizeRobust(v, invLength);
}
