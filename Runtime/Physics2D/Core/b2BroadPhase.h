#pragma once
// The broad-phase: one fat box per fixture child in a dynamic AABB tree, a buffer of proxies that
// moved, and candidate pairs around those proxies for the contact manager. The tree also
// answers box queries and ray casts.
//
//     b2PairFinder broadPhase;
//     int id = broadPhase.CreateProxy(box, userData);
//     broadPhase.MoveProxy(id, newBox, displacement);
//     broadPhase.EmitPairs(&callback);     // callback.AddPair(userDataA, userDataB)

#include "Runtime/Physics2D/Core/b2Shapes.h"

#include <algorithm>

constexpr int b2_nullNode = -1;

struct b2AabbTreeNode
{
    bool IsLeaf() const { return child1 == b2_nullNode; }
    b2Bounds aabb;
    void* userData;
    int32_t parentOrNext;
    int32_t child1;
    int32_t child2;
    int32_t height;
};

// An int32 stack with 256 entries inline that moves to the engine heap when it overflows.
class b2QueryStack
{
public:
    b2QueryStack() : m_stack(m_array), m_count(0), m_capacity(256) {}
    ~b2QueryStack()
    {
        if (m_stack != m_array)
            b2Free(m_stack);
    }
    b2QueryStack(const b2QueryStack&) = delete;
    b2QueryStack& operator=(const b2QueryStack&) = delete;
    void Push(int32_t value)
    {
        if (m_count == m_capacity)
        {
            int32_t* old = m_stack;
            m_capacity *= 2;
            m_stack = static_cast<int32_t*>(b2Alloc(m_capacity * sizeof(int32_t)));
            std::copy(old, old + m_count, m_stack);
            if (old != m_array)
                b2Free(old);
        }
        m_stack[m_count++] = value;
    }
    int32_t Pop() { return m_stack[--m_count]; }
    int GetCount() const { return m_count; }

private:
    int32_t* m_stack;
    int32_t m_array[256];
    int m_count;
    int m_capacity;
};

class b2AabbTree
{
public:
    b2AabbTree();
    ~b2AabbTree();
    b2AabbTree(const b2AabbTree&) = delete;
    b2AabbTree& operator=(const b2AabbTree&) = delete;

    int CreateProxy(const b2Bounds& aabb, void* userData);
    void DestroyProxy(int proxyId);
    bool MoveProxy(int proxyId, const b2Bounds& aabb, const b2Vector2& displacement);
    void* GetUserData(int proxyId) const { return m_nodes[proxyId].userData; }
    const b2Bounds& GetFatAABB(int proxyId) const { return m_nodes[proxyId].aabb; }

    // callback->QueryCallback(proxyId) -> bool (false ends the query).
    template<typename T>
    void Query(T* callback, const b2Bounds& aabb) const;
    // callback->RayCastCallback(input, proxyId) -> float (0 stops, > 0 clips, < 0 ignores).
    template<typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const;

    int GetHeight() const { return m_root == b2_nullNode ? 0 : m_nodes[m_root].height; }
    int GetRoot() const { return m_root; }
    int GetNodeCapacity() const { return m_nodeCapacity; }
    const b2AabbTreeNode& GetNode(int index) const { return m_nodes[index]; }
    // Walks the tree checking parents, heights and boxes; true when consistent.
    bool Validate() const;

private:
    int AllocateNode();
    void FreeNode(int node);
    void InsertLeaf(int node);
    void RemoveLeaf(int node);
    int Balance(int index);
    bool ValidateNode(int index) const;

    int32_t m_root;
    b2AabbTreeNode* m_nodes;
    int32_t m_nodeCount;
    int32_t m_nodeCapacity;
    int32_t m_freeList;
    uint32_t m_path;
    int32_t m_insertionCount;
};

template<typename T>
void b2AabbTree::Query(T* callback, const b2Bounds& aabb) const
{
    b2QueryStack stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        int nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2AabbTreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, aabb))
            continue;
        if (node->IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
                return;
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

template<typename T>
void b2AabbTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    b2Vector2 p1 = input.p1;
    b2Vector2 p2 = input.p2;
    b2Vector2 r = p2 - p1;
    r.Normalize();
    b2Vector2 v = b2Cross(1.0f, r);
    b2Vector2 abs_v = b2Abs(v);
    float maxFraction = input.maxFraction;
    b2Bounds segmentAABB;
    {
        b2Vector2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }
    b2QueryStack stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        int nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2AabbTreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;
        b2Vector2 c = node->aabb.GetCenter();
        b2Vector2 h = node->aabb.GetExtents();
        float separation = std::fabs(b2Dot(v, p1 - c)) - b2Dot(abs_v, h);
        if (separation > 0.0f)
            continue;
        if (node->IsLeaf())
        {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;
            float value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;
            if (value > 0.0f)
            {
                maxFraction = value;
                b2Vector2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = b2Min(p1, t);
                segmentAABB.upperBound = b2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

struct b2ProxyPair
{
    int32_t proxyIdA;
    int32_t proxyIdB;
};

class b2PairFinder
{
public:
    enum
    {
        e_nullProxy = -1
    };

    b2PairFinder();
    ~b2PairFinder();
    b2PairFinder(const b2PairFinder&) = delete;
    b2PairFinder& operator=(const b2PairFinder&) = delete;

    int CreateProxy(const b2Bounds& aabb, void* userData);
    void DestroyProxy(int proxyId);
    void MoveProxy(int proxyId, const b2Bounds& aabb, const b2Vector2& displacement);
    void TouchProxy(int proxyId) { BufferMove(proxyId); }
    const b2Bounds& GetFatAABB(int proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int proxyId) const { return m_tree.GetUserData(proxyId); }
    bool ProxiesOverlap(int proxyIdA, int proxyIdB) const
    {
        return b2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }
    int GetProxyCount() const { return m_proxyCount; }
    int GetMoveCount() const { return m_moveCount; }
    const b2AabbTree& GetTree() const { return m_tree; }

    // callback->AddPair(userDataA, userDataB) once for each distinct pair around moved proxies.
    template<typename T>
    void EmitPairs(T* callback);
    template<typename T>
    void Query(T* callback, const b2Bounds& aabb) const
    {
        m_tree.Query(callback, aabb);
    }
    template<typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const
    {
        m_tree.RayCast(callback, input);
    }

    bool QueryCallback(int proxyId);

private:
    void BufferMove(int proxyId);

    b2AabbTree m_tree;
    int32_t m_proxyCount;
    int32_t* m_moveBuffer;
    int32_t m_moveCapacity;
    int32_t m_moveCount;
    b2ProxyPair* m_pairBuffer;
    int32_t m_pairCapacity;
    int32_t m_pairCount;
    int32_t m_queryProxyId;
};

template<typename T>
void b2PairFinder::EmitPairs(T* callback)
{
    m_pairCount = 0;
    for (int i = 0; i < m_moveCount; ++i)
    {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == e_nullProxy)
            continue;
        m_tree.Query(this, m_tree.GetFatAABB(m_queryProxyId));
    }
    m_moveCount = 0;
    std::sort(m_pairBuffer, m_pairBuffer + m_pairCount, [](const b2ProxyPair& a, const b2ProxyPair& b) {
        return a.proxyIdA < b.proxyIdA || (a.proxyIdA == b.proxyIdA && a.proxyIdB < b.proxyIdB);
    });
    int i = 0;
    while (i < m_pairCount)
    {
        const b2ProxyPair* primaryPair = m_pairBuffer + i;
        callback->AddPair(m_tree.GetUserData(primaryPair->proxyIdA), m_tree.GetUserData(primaryPair->proxyIdB));
        ++i;
        while (i < m_pairCount)
        {
            const b2ProxyPair* pair = m_pairBuffer + i;
            if (pair->proxyIdA != primaryPair->proxyIdA || pair->proxyIdB != primaryPair->proxyIdB)
                break;
            ++i;
        }
    }
}
