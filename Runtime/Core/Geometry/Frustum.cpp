#include "Runtime/Core/Geometry/Frustum.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"

void GetFrustumPointsFromInverseMatrix(const Matrix4x4f& inverse, Vector3f outCorners[8])
{
    static const float kNdc[8][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
    };
    for (int i = 0; i < 8; ++i)
    {
        float out[4];
        for (int r = 0; r < 4; ++r)
        {
            out[r] = inverse.Get(r, 0) * kNdc[i][0] + inverse.Get(r, 1) * kNdc[i][1] + inverse.Get(r, 2) * kNdc[i][2] +
                     inverse.Get(r, 3);
        }
        if (std::fabs(out[3]) > 1e-7f)
            outCorners[i] = Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
        else
            outCorners[i] = Vector3f::zero();
    }
}

void GetFrustumSlicePoints(const Vector3f corners[8], Vector3f outSlice[8], float nearFraction, float farFraction)
{
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        outSlice[i] = f * nearFraction + n * (1.0f - nearFraction);
        outSlice[i + 4] = f * farFraction + n * (1.0f - farFraction);
    }
}

bool ClipPolygonAgainstPlane(int count, const Vector3f* points, const Plane& plane, uint8_t& outCount,
                             Vector3f* outPoints, int& inOutAddedCount, Vector3f* addedPoints)
{
    outCount = 0;
    if (count < 3)
        return false;
    int emitted = 0;
    auto emit = [&](const Vector3f& p) {
        if (emitted < 255)
            outPoints[emitted++] = p;
    };
    auto added = [&](const Vector3f& p) {
        if (addedPoints)
            addedPoints[inOutAddedCount] = p;
        ++inOutAddedCount;
    };
    bool currentOutside = plane.GetDistanceToPoint(points[0]) < 0.0f;
    for (int k = 0; k < count; ++k)
    {
        const int next = (k + 1) % count;
        const bool nextOutside = plane.GetDistanceToPoint(points[next]) < 0.0f;
        Vector3f crossing;
        if (!currentOutside && !nextOutside)
        {
            emit(points[next]);
        }
        else if (!currentOutside && nextOutside)
        {
            if (IntersectSegmentPlane(points[k], points[next], plane, crossing))
            {
                emit(crossing);
                added(crossing);
            }
        }
        else if (currentOutside && !nextOutside)
        {
            if (IntersectSegmentPlane(points[k], points[next], plane, crossing))
            {
                emit(crossing);
                added(crossing);
            }
            emit(points[next]);
        }
        currentOutside = nextOutside;
    }
    outCount = static_cast<uint8_t>(emitted);
    return emitted > 0;
}

void CalculateProjectedPolygonsBounds(const Vector3f* points, const uint8_t* counts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& matrix, MinMaxAABB& inOutBounds)
{
    Vector3f clipped[384];
    const Vector3f* polygon = points;
    for (int i = 0; i < polygonCount; ++i)
    {
        const int count = counts[i];
        uint8_t clippedCount = 0;
        int added = 0;
        ClipPolygonAgainstPlane(count, polygon, plane, clippedCount, clipped, added, nullptr);
        polygon += count;
        for (int k = 0; k < clippedCount; ++k)
        {
            const Vector3f& p = clipped[k];
            const float w = matrix.Get(3, 0) * p.x + matrix.Get(3, 1) * p.y + matrix.Get(3, 2) * p.z + matrix.Get(3, 3);
            Vector3f projected = Vector3f::zero();
            if (std::fabs(w) > 1e-7f)
            {
                for (int r = 0; r < 3; ++r)
                {
                    projected[r] =
                        (matrix.Get(r, 0) * p.x + matrix.Get(r, 1) * p.y + matrix.Get(r, 2) * p.z + matrix.Get(r, 3)) /
                        w;
                }
            }
            inOutBounds.Encapsulate(projected);
        }
    }
    inOutBounds.m_Min.x = std::fmax(inOutBounds.m_Min.x, -1.0f);
    inOutBounds.m_Min.y = std::fmax(inOutBounds.m_Min.y, -1.0f);
    inOutBounds.m_Max.x = std::fmin(inOutBounds.m_Max.x, 1.0f);
    inOutBounds.m_Max.y = std::fmin(inOutBounds.m_Max.y, 1.0f);
}

void CalculateSpotLightPyramid(const Matrix4x4f& matrix, Vector3f outPoints[5], float range, float coneFactor)
{
    const float h = range / coneFactor;
    outPoints[0] = matrix.GetPosition();
    outPoints[1] = matrix.MultiplyPoint3(Vector3f(-h, -h, range));
    outPoints[2] = matrix.MultiplyPoint3(Vector3f(h, -h, range));
    outPoints[3] = matrix.MultiplyPoint3(Vector3f(h, h, range));
    outPoints[4] = matrix.MultiplyPoint3(Vector3f(-h, h, range));
}

namespace
{
// Faces packed back to back with a byte count each. Six four-point faces grow by at most one
// point per clip, and an added face holds at most two points per face clipped: far below this.
struct FaceBuffer
{
    enum
    {
        kMaxFaces = 16,
        kMaxPoints = 1024
    };
    Vector3f points[kMaxPoints];
    uint8_t counts[kMaxFaces];
    int faceCount = 0;
    int pointCount = 0;
};

// Where the ray from p along dir leaves the box, or false when it misses.
bool ExitPoint(const Vector3f& p, const Vector3f& dir, const MinMaxAABB& box, Vector3f& out)
{
    float entry = 0.0f, exit = 1e30f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float c = dir[axis];
        if (std::fabs(c) <= 1e-10f)
        {
            if (!(box.m_Min[axis] <= p[axis] && p[axis] <= box.m_Max[axis]))
                return false;
            continue;
        }
        float t1 = (box.m_Min[axis] - p[axis]) / c;
        float t2 = (box.m_Max[axis] - p[axis]) / c;
        if (t1 > t2)
        {
            const float swap = t1;
            t1 = t2;
            t2 = swap;
        }
        entry = std::fmax(entry, t1);
        exit = std::fmin(exit, t2);
    }
    if (exit < entry)
        return false;
    if (exit >= 0.0f)
        out = p + dir * exit;
    else if (entry >= 0.0f)
        out = p + dir * entry;
    else
        return false;
    return true;
}
} // namespace

void ClipFrustumToBoundsAndExtrude(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& bounds,
                                   dynamic_array<Vector3f>& inOutPoints)
{
    static const int kFaces[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2},
    };
    const Plane boxPlanes[6] = {
        Plane(0, 1, 0, -bounds.m_Min.y), Plane(0, -1, 0, bounds.m_Max.y), Plane(1, 0, 0, -bounds.m_Min.x),
        Plane(-1, 0, 0, bounds.m_Max.x), Plane(0, 0, 1, -bounds.m_Min.z), Plane(0, 0, -1, bounds.m_Max.z),
    };

    FaceBuffer buffers[2];
    FaceBuffer* current = &buffers[0];
    FaceBuffer* next = &buffers[1];
    for (const int* face : kFaces)
    {
        for (int k = 0; k < 4; ++k)
            current->points[current->pointCount++] = corners[face[k]];
        current->counts[current->faceCount++] = 4;
    }

    Vector3f added[FaceBuffer::kMaxPoints];
    for (int planeIndex = 0; planeIndex < 6; ++planeIndex)
    {
        next->faceCount = 0;
        next->pointCount = 0;
        int addedCount = 0;
        const Vector3f* face = current->points;
        for (int f = 0; f < current->faceCount; ++f)
        {
            const int count = current->counts[f];
            // Room for the worst case of a non-convex point order; never reached by real faces.
            const bool room = next->faceCount < FaceBuffer::kMaxFaces - 1 &&
                              next->pointCount + count * 2 + 1 <= FaceBuffer::kMaxPoints &&
                              addedCount + count * 2 <= FaceBuffer::kMaxPoints;
            uint8_t outCount = 0;
            if (room && ClipPolygonAgainstPlane(count, face, boxPlanes[planeIndex], outCount,
                                                next->points + next->pointCount, addedCount, added))
            {
                next->counts[next->faceCount++] = outCount;
                next->pointCount += outCount;
            }
            face += count;
        }
        if (planeIndex < 5 && addedCount > 0 && addedCount <= 255 && next->faceCount < FaceBuffer::kMaxFaces &&
            next->pointCount + addedCount <= FaceBuffer::kMaxPoints)
        {
            for (int k = 0; k < addedCount; ++k)
                next->points[next->pointCount + k] = added[k];
            next->pointCount += addedCount;
            next->counts[next->faceCount++] = static_cast<uint8_t>(addedCount);
        }
        FaceBuffer* swap = current;
        current = next;
        next = swap;
    }

    if (current->faceCount == 0)
        return;
    const Vector3f towardsLight = -lightDirection;
    const Vector3f* face = current->points;
    for (int f = 0; f < current->faceCount; ++f)
    {
        for (int k = 0; k < current->counts[f]; ++k)
        {
            const Vector3f& p = face[k];
            inOutPoints.push_back(p);
            Vector3f exit;
            if (ExitPoint(p, towardsLight, bounds, exit))
                inOutPoints.push_back(exit);
        }
        face += current->counts[f];
    }
}

namespace
{
float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of the 4×4 matrix with the given rows, expanded along the last column.
float Det4(const float m[4][4])
{
    float sum = 0.0f;
    for (int row = 0; row < 4; ++row)
    {
        float minor[9];
        int n = 0;
        for (int r = 0; r < 4; ++r)
        {
            if (r == row)
                continue;
            minor[n++] = m[r][0];
            minor[n++] = m[r][1];
            minor[n++] = m[r][2];
        }
        const float cofactor =
            Det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
        sum += ((row + 3) % 2 == 0 ? 1.0f : -1.0f) * m[row][3] * cofactor;
    }
    return sum;
}

bool WithinSphere(const Vector3f& p, const Vector3f& center, float sqrRadius)
{
    return SqrMagnitude(p - center) <= sqrRadius;
}
} // namespace

bool CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    float m[4][4];
    float sq[4];
    for (int i = 0; i < 4; ++i)
        sq[i] = SqrMagnitude(points[i]);

    for (int i = 0; i < 4; ++i)
    {
        m[i][0] = points[i].x;
        m[i][1] = points[i].y;
        m[i][2] = points[i].z;
        m[i][3] = 1.0f;
    }
    const float a = Det4(m);
    if (a == 0.0f || !std::isfinite(a))
    {
        outCenter = (points[0] + points[1] + points[2] + points[3]) * 0.25f;
        outRadius = std::numeric_limits<float>::infinity();
        return false;
    }
    float d[3];
    for (int column = 0; column < 3; ++column)
    {
        float replaced[4][4];
        for (int i = 0; i < 4; ++i)
        {
            for (int k = 0; k < 4; ++k)
                replaced[i][k] = m[i][k];
            replaced[i][column] = sq[i];
        }
        d[column] = Det4(replaced);
    }
    float rows[4][4];
    for (int i = 0; i < 4; ++i)
    {
        rows[i][0] = sq[i];
        rows[i][1] = points[i].x;
        rows[i][2] = points[i].y;
        rows[i][3] = points[i].z;
    }
    const float c = Det4(rows);
    outCenter = Vector3f(d[0], d[1], d[2]) * 0.5f / a;
    outRadius = std::sqrt(SqrMagnitude(outCenter) - c / a);
    return true;
}

bool CalculateFrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f& a = corners[0];
    const Vector3f& b = corners[3];
    const Vector3f& c = corners[5];
    const Vector3f& d = corners[7];

    Vector3f center = (c + d) * 0.5f;
    float sqrRadius = SqrMagnitude(c - center);
    if (WithinSphere(a, center, sqrRadius) && WithinSphere(b, center, sqrRadius))
    {
        outCenter = center;
        outRadius = std::sqrt(sqrRadius);
        return true;
    }
    center = (a + b) * 0.5f;
    sqrRadius = SqrMagnitude(a - center);
    if (WithinSphere(c, center, sqrRadius) && WithinSphere(d, center, sqrRadius))
    {
        outCenter = center;
        outRadius = std::sqrt(sqrRadius);
        return true;
    }
    const Vector3f four[4] = {a, b, c, d};
    return CalculateCircumsphere(four, outCenter, outRadius);
}
