#pragma once
// EdgeCollider2D: an open line strip. Its points, offset and transformed into the body's space,
// become one chain shape on one fixture; consecutive points closer than a small tolerance merge.
//
//     edge->SetPoints(points, count);     // fewer than 2 points: refused, false

#include "Runtime/Physics2D/Collider2D.h"

class EdgeCollider2D : public Collider2D
{
    QUELLIN_OBJECT_CLASS(EdgeCollider2D, Collider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void CreateShapes(Rigidbody2D* ignore) override;
    void SetPolygon2D(const Polygon2D& polygon) override;

    bool SetPoints(const Vector2f* points, int count);
    const dynamic_array<Vector2f>& GetPoints() const { return m_Points; }

private:
    dynamic_array<Vector2f> m_Points;
};

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}

void RegisterClass_EdgeCollider2D();
