#pragma once
// PolygonCollider2D: one or more closed paths. The paths, offset and transformed into the body's
// space, are tessellated (odd winding, so nested paths are holes) into convex pieces of at most
// eight vertices; each acceptable piece becomes a polygon shape on a fixture of its own.
//
//     polygon->GetPolygon().SetPath(0, points);
//     polygon->Refresh();                 // sanitise and rebuild

#include <vector>

#include "Runtime/Core/Geometry/Polygon2D.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Physics2D/Collider2D.h"

class b2PolygonShape;

// The stored form of a Polygon2D: "m_Paths", a vector of point vectors.
struct Polygon2DTransfer
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(Polygon2DTransfer, "Polygon2D")
    Polygon2D::Paths* paths;
};
template<class TransferFunction>
void Polygon2DTransfer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(*paths, "m_Paths");
}

class PolygonCollider2D : public Collider2D
{
    QUELLIN_OBJECT_CLASS(PolygonCollider2D, Collider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    PolygonCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    // A component added from code starts as a pentagon of radius 1 about the origin (sprite
    // outlines and renderer bounds are not available to it here).
    void AwakeAfterLoad(int32_t mode) override;
    void ResetForNewComponent();
    void CreateShapes(Rigidbody2D* ignore) override;
    void SetPolygon2D(const Polygon2D& polygon) override;
    virtual Polygon2D& GetPolygon() { return m_Polygon; }

    void Refresh();
    // Convex pieces of the paths under the matrix (offset applied first).
    static void Decompose(const Polygon2D& polygon, const Vector2f& offset, const Matrix4x4f& matrix,
                          std::vector<b2PolygonShape>& out);
    static bool IsValidPolygon(const Vector2f* points, int count);

private:
    static void InitializeClass();
    Polygon2D m_Polygon;
};

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Polygon2DTransfer points{&m_Polygon.GetPaths()};
    transfer.Transfer(points, "m_Points");
}

void RegisterClass_PolygonCollider2D();
