#pragma once
// The collision geometry fixtures attach to bodies: circle, edge, convex polygon (up to 8
// vertices), chain (an open polyline of segments) and capsule (a segment swept by a radius).
//
//     b2PolygonShape box;
//     b2Vector2 points[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
//     box.Set(points, 4);
//     b2MassProperties mass;
//     box.ComputeMassProperties(&mass, 1.0f);   // mass 4, centre (0, 0)
//
// Edges, polygons and chains carry a skin radius starting at the polygon radius tunable; for
// circles and capsules the radius is the real one.

#include "Runtime/Physics2D/Core/b2Common.h"

struct b2RayCastInput
{
    b2Vector2 p1, p2;
    float maxFraction;
};

struct b2RayCastOutput
{
    b2Vector2 normal;
    float fraction;
};

class b2Shape
{
public:
    enum Type
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_capsule = 4,
        e_typeCount = 5
    };

    virtual ~b2Shape() {}
    virtual b2Shape* Clone(b2SmallBlockPool* allocator) const = 0;
    virtual int GetPartCount() const = 0;
    virtual bool ContainsPoint(const b2Pose& xf, const b2Vector2& p) const = 0;
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf,
                         int childIndex) const = 0;
    virtual void ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int childIndex) const = 0;
    virtual void ComputeMassProperties(b2MassProperties* massData, float density) const = 0;

    Type GetType() const { return m_type; }

    Type m_type;
    float m_radius;
};

class b2CircleShape : public b2Shape
{
public:
    b2CircleShape()
    {
        m_type = e_circle;
        m_radius = 0.0f;
        m_p.SetZero();
    }
    b2Shape* Clone(b2SmallBlockPool* allocator) const override;
    int GetPartCount() const override { return 1; }
    bool ContainsPoint(const b2Pose& xf, const b2Vector2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int childIndex) const override;
    void ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int childIndex) const override;
    void ComputeMassProperties(b2MassProperties* massData, float density) const override;

    b2Vector2 m_p;
};

class b2EdgeShape : public b2Shape
{
public:
    b2EdgeShape()
    {
        m_type = e_edge;
        m_radius = b2_polygonRadius;
        m_vertex0.SetZero();
        m_vertex1.SetZero();
        m_vertex2.SetZero();
        m_vertex3.SetZero();
        m_hasVertex0 = m_hasVertex3 = false;
    }
    void Set(const b2Vector2& v1, const b2Vector2& v2)
    {
        m_vertex1 = v1;
        m_vertex2 = v2;
        m_hasVertex0 = m_hasVertex3 = false;
    }
    b2Shape* Clone(b2SmallBlockPool* allocator) const override;
    int GetPartCount() const override { return 1; }
    bool ContainsPoint(const b2Pose& xf, const b2Vector2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int childIndex) const override;
    void ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int childIndex) const override;
    void ComputeMassProperties(b2MassProperties* massData, float density) const override;

    b2Vector2 m_vertex1, m_vertex2;
    b2Vector2 m_vertex0, m_vertex3;
    bool m_hasVertex0, m_hasVertex3;
};

class b2PolygonShape : public b2Shape
{
public:
    b2PolygonShape()
    {
        m_type = e_polygon;
        m_radius = b2_polygonRadius;
        m_count = 0;
        m_centroid.SetZero();
    }
    // Convex hull of at most the first 8 points; degenerate input gives the 2x2 fallback box.
    void Set(const b2Vector2* points, int count);
    void SetAsBox(float hx, float hy);
    void SetAsBox(float hx, float hy, const b2Vector2& center, float angle);
    // A two-vertex slab from a to b (normals n and -n), used with a skin radius.
    void SetAsSegment(const b2Vector2& a, const b2Vector2& b);

    b2Shape* Clone(b2SmallBlockPool* allocator) const override;
    int GetPartCount() const override { return 1; }
    bool ContainsPoint(const b2Pose& xf, const b2Vector2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int childIndex) const override;
    void ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int childIndex) const override;
    void ComputeMassProperties(b2MassProperties* massData, float density) const override;

    b2Vector2 m_centroid;
    b2Vector2 m_vertices[b2_maxPolygonVertices];
    b2Vector2 m_normals[b2_maxPolygonVertices];
    int32_t m_count;

private:
    void SetFallbackBox();
};

class b2ChainShape : public b2Shape
{
public:
    b2ChainShape()
    {
        m_type = e_chain;
        m_radius = b2_polygonRadius;
        m_vertices = nullptr;
        m_count = 0;
        m_prevVertex.SetZero();
        m_nextVertex.SetZero();
        m_hasPrevVertex = m_hasNextVertex = false;
    }
    ~b2ChainShape() override;
    b2ChainShape(const b2ChainShape&) = delete;
    b2ChainShape& operator=(const b2ChainShape&) = delete;

    void CreateChain(const b2Vector2* points, int count);
    void GetChildEdge(b2EdgeShape* edge, int index) const;

    b2Shape* Clone(b2SmallBlockPool* allocator) const override;
    int GetPartCount() const override { return m_count - 1; }
    bool ContainsPoint(const b2Pose& xf, const b2Vector2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int childIndex) const override;
    void ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int childIndex) const override;
    void ComputeMassProperties(b2MassProperties* massData, float density) const override;

    b2Vector2* m_vertices;
    int32_t m_count;
    b2Vector2 m_prevVertex, m_nextVertex;
    bool m_hasPrevVertex, m_hasNextVertex;
};

class b2CapsuleShape : public b2Shape
{
public:
    b2CapsuleShape()
    {
        m_type = e_capsule;
        m_radius = 0.0f;
        m_vertex1.SetZero();
        m_vertex2.SetZero();
    }
    // Fills the two cap centres and the middle part: the rectangle between the caps spanning the
    // full width, or nothing when the caps coincide.
    void Set(const b2Vector2& v1, const b2Vector2& v2, float radius);
    bool HasMiddle() const { return m_middle.m_count > 0; }

    b2Shape* Clone(b2SmallBlockPool* allocator) const override;
    int GetPartCount() const override { return 1; }
    bool ContainsPoint(const b2Pose& xf, const b2Vector2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf, int childIndex) const override;
    void ComputeBounds(b2Bounds* aabb, const b2Pose& xf, int childIndex) const override;
    void ComputeMassProperties(b2MassProperties* massData, float density) const override;

    // The ray cast of a capsule with the given cap centres and radius (the radius-aware casts
    // of rounded polygons and chains use it too).
    static bool RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Pose& xf,
                               const b2Vector2& v1, const b2Vector2& v2, float radius);
    static bool CapsuleContains(const b2Vector2& localPoint, const b2Vector2& v1, const b2Vector2& v2, float radius);

    b2Vector2 m_vertex1, m_vertex2;
    b2PolygonShape m_middle;
};

// Frees a shape made by Clone (destructor, then the block of its class).
void b2DestroyShape(b2Shape* shape, b2SmallBlockPool* allocator);
int b2ShapeSize(b2Shape::Type type);
