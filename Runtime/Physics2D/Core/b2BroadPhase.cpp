#include "Runtime/Physics2D/Core/b2BroadPhase.h"

#include <cstring>

b2AabbTree::b2AabbTree()
{
    m_root = b2_nullNode;
    m_nodeCapacity = 16;
    m_nodeCount = 0;
    m_nodes = static_cast<b2AabbTreeNode*>(b2Alloc(m_nodeCapacity * sizeof(b2AabbTreeNode)));
    std::memset(m_nodes, 0, m_nodeCapacity * sizeof(b2AabbTreeNode));
    for (int i = 0; i < m_nodeCapacity - 1; ++i)
    {
        m_nodes[i].parentOrNext = i + 1;
        m_nodes[i].height = -1;
    }
    m_nodes[m_nodeCapacity - 1].parentOrNext = b2_nullNode;
    m_nodes[m_nodeCapacity - 1].height = -1;
    m_freeList = 0;
    m_path = 0;
    m_insertionCount = 0;
}

b2AabbTree::~b2AabbTree()
{
    b2Free(m_nodes);
}

int b2AabbTree::AllocateNode()
{
    if (m_freeList == b2_nullNode)
    {
        b2AabbTreeNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = static_cast<b2AabbTreeNode*>(b2Alloc(m_nodeCapacity * sizeof(b2AabbTreeNode)));
        std::memcpy(m_nodes, oldNodes, m_nodeCount * sizeof(b2AabbTreeNode));
        b2Free(oldNodes);
        for (int i = m_nodeCount; i < m_nodeCapacity - 1; ++i)
        {
            m_nodes[i].parentOrNext = i + 1;
            m_nodes[i].height = -1;
        }
        m_nodes[m_nodeCapacity - 1].parentOrNext = b2_nullNode;
        m_nodes[m_nodeCapacity - 1].height = -1;
        m_freeList = m_nodeCount;
    }
    int nodeId = m_freeList;
    m_freeList = m_nodes[nodeId].parentOrNext;
    m_nodes[nodeId].parentOrNext = b2_nullNode;
    m_nodes[nodeId].child1 = b2_nullNode;
    m_nodes[nodeId].child2 = b2_nullNode;
    m_nodes[nodeId].height = 0;
    m_nodes[nodeId].userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

void b2AabbTree::FreeNode(int nodeId)
{
    m_nodes[nodeId].parentOrNext = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

int b2AabbTree::CreateProxy(const b2Bounds& aabb, void* userData)
{
    int proxyId = AllocateNode();
    b2Vector2 r(b2_aabbExtension, b2_aabbExtension);
    m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
    m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
    m_nodes[proxyId].userData = userData;
    m_nodes[proxyId].height = 0;
    InsertLeaf(proxyId);
    return proxyId;
}

void b2AabbTree::DestroyProxy(int proxyId)
{
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

bool b2AabbTree::MoveProxy(int proxyId, const b2Bounds& aabb, const b2Vector2& displacement)
{
    if (m_nodes[proxyId].aabb.Contains(aabb))
        return false;
    RemoveLeaf(proxyId);
    b2Bounds b = aabb;
    b2Vector2 r(b2_aabbExtension, b2_aabbExtension);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;
    b2Vector2 d = b2_aabbMultiplier * displacement;
    if (d.x < 0.0f)
        b.lowerBound.x += d.x;
    else
        b.upperBound.x += d.x;
    if (d.y < 0.0f)
        b.lowerBound.y += d.y;
    else
        b.upperBound.y += d.y;
    m_nodes[proxyId].aabb = b;
    InsertLeaf(proxyId);
    return true;
}

void b2AabbTree::InsertLeaf(int leaf)
{
    ++m_insertionCount;
    if (m_root == b2_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parentOrNext = b2_nullNode;
        return;
    }
    b2Bounds leafAABB = m_nodes[leaf].aabb;
    int index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        int child1 = m_nodes[index].child1;
        int child2 = m_nodes[index].child2;
        float area = m_nodes[index].aabb.GetPerimeter();
        b2Bounds combinedAABB;
        combinedAABB.Combine(m_nodes[index].aabb, leafAABB);
        float combinedArea = combinedAABB.GetPerimeter();
        float cost = 2.0f * combinedArea;
        float inheritanceCost = 2.0f * (combinedArea - area);

        auto descendCost = [&](int child) {
            b2Bounds aabb;
            aabb.Combine(leafAABB, m_nodes[child].aabb);
            if (m_nodes[child].IsLeaf())
                return aabb.GetPerimeter() + inheritanceCost;
            return aabb.GetPerimeter() - m_nodes[child].aabb.GetPerimeter() + inheritanceCost;
        };
        float cost1 = descendCost(child1);
        float cost2 = descendCost(child2);
        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? child1 : child2;
    }
    int sibling = index;

    int oldParent = m_nodes[sibling].parentOrNext;
    int newParent = AllocateNode();
    m_nodes[newParent].parentOrNext = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    m_nodes[newParent].height = m_nodes[sibling].height + 1;
    if (oldParent != b2_nullNode)
    {
        if (m_nodes[oldParent].child1 == sibling)
            m_nodes[oldParent].child1 = newParent;
        else
            m_nodes[oldParent].child2 = newParent;
    }
    else
    {
        m_root = newParent;
    }
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parentOrNext = newParent;
    m_nodes[leaf].parentOrNext = newParent;

    index = m_nodes[leaf].parentOrNext;
    while (index != b2_nullNode)
    {
        index = Balance(index);
        int child1 = m_nodes[index].child1;
        int child2 = m_nodes[index].child2;
        m_nodes[index].height = 1 + std::max(m_nodes[child1].height, m_nodes[child2].height);
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
        index = m_nodes[index].parentOrNext;
    }
}

void b2AabbTree::RemoveLeaf(int leaf)
{
    if (leaf == m_root)
    {
        m_root = b2_nullNode;
        return;
    }
    int parent = m_nodes[leaf].parentOrNext;
    int grandParent = m_nodes[parent].parentOrNext;
    int sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;
    if (grandParent != b2_nullNode)
    {
        if (m_nodes[grandParent].child1 == parent)
            m_nodes[grandParent].child1 = sibling;
        else
            m_nodes[grandParent].child2 = sibling;
        m_nodes[sibling].parentOrNext = grandParent;
        FreeNode(parent);
        int index = grandParent;
        while (index != b2_nullNode)
        {
            index = Balance(index);
            int child1 = m_nodes[index].child1;
            int child2 = m_nodes[index].child2;
            m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
            m_nodes[index].height = 1 + std::max(m_nodes[child1].height, m_nodes[child2].height);
            index = m_nodes[index].parentOrNext;
        }
    }
    else
    {
        m_root = sibling;
        m_nodes[sibling].parentOrNext = b2_nullNode;
        FreeNode(parent);
    }
}

int b2AabbTree::Balance(int iA)
{
    b2AabbTreeNode* A = m_nodes + iA;
    if (A->IsLeaf() || A->height < 2)
        return iA;
    int iB = A->child1;
    int iC = A->child2;
    b2AabbTreeNode* B = m_nodes + iB;
    b2AabbTreeNode* C = m_nodes + iC;
    int balance = C->height - B->height;

    if (balance > 1)
    {
        int iF = C->child1;
        int iG = C->child2;
        b2AabbTreeNode* F = m_nodes + iF;
        b2AabbTreeNode* G = m_nodes + iG;
        C->child1 = iA;
        C->parentOrNext = A->parentOrNext;
        A->parentOrNext = iC;
        if (C->parentOrNext != b2_nullNode)
        {
            if (m_nodes[C->parentOrNext].child1 == iA)
                m_nodes[C->parentOrNext].child1 = iC;
            else
                m_nodes[C->parentOrNext].child2 = iC;
        }
        else
        {
            m_root = iC;
        }
        if (F->height > G->height)
        {
            C->child2 = iF;
            A->child2 = iG;
            G->parentOrNext = iA;
            A->aabb.Combine(B->aabb, G->aabb);
            C->aabb.Combine(A->aabb, F->aabb);
            A->height = 1 + std::max(B->height, G->height);
            C->height = 1 + std::max(A->height, F->height);
        }
        else
        {
            C->child2 = iG;
            A->child2 = iF;
            F->parentOrNext = iA;
            A->aabb.Combine(B->aabb, F->aabb);
            C->aabb.Combine(A->aabb, G->aabb);
            A->height = 1 + std::max(B->height, F->height);
            C->height = 1 + std::max(A->height, G->height);
        }
        return iC;
    }
    if (balance < -1)
    {
        int iD = B->child1;
        int iE = B->child2;
        b2AabbTreeNode* D = m_nodes + iD;
        b2AabbTreeNode* E = m_nodes + iE;
        B->child1 = iA;
        B->parentOrNext = A->parentOrNext;
        A->parentOrNext = iB;
        if (B->parentOrNext != b2_nullNode)
        {
            if (m_nodes[B->parentOrNext].child1 == iA)
                m_nodes[B->parentOrNext].child1 = iB;
            else
                m_nodes[B->parentOrNext].child2 = iB;
        }
        else
        {
            m_root = iB;
        }
        if (D->height > E->height)
        {
            B->child2 = iD;
            A->child1 = iE;
            E->parentOrNext = iA;
            A->aabb.Combine(C->aabb, E->aabb);
            B->aabb.Combine(A->aabb, D->aabb);
            A->height = 1 + std::max(C->height, E->height);
            B->height = 1 + std::max(A->height, D->height);
        }
        else
        {
            B->child2 = iE;
            A->child1 = iD;
            D->parentOrNext = iA;
            A->aabb.Combine(C->aabb, D->aabb);
            B->aabb.Combine(A->aabb, E->aabb);
            A->height = 1 + std::max(C->height, D->height);
            B->height = 1 + std::max(A->height, E->height);
        }
        return iB;
    }
    return iA;
}

bool b2AabbTree::ValidateNode(int index) const
{
    const b2AabbTreeNode& node = m_nodes[index];
    if (node.IsLeaf())
        return node.child2 == b2_nullNode && node.height == 0;
    int c1 = node.child1, c2 = node.child2;
    if (m_nodes[c1].parentOrNext != index || m_nodes[c2].parentOrNext != index)
        return false;
    if (node.height != 1 + std::max(m_nodes[c1].height, m_nodes[c2].height))
        return false;
    if (!node.aabb.Contains(m_nodes[c1].aabb) || !node.aabb.Contains(m_nodes[c2].aabb))
        return false;
    return ValidateNode(c1) && ValidateNode(c2);
}

bool b2AabbTree::Validate() const
{
    if (m_root == b2_nullNode)
        return true;
    return m_nodes[m_root].parentOrNext == b2_nullNode && ValidateNode(m_root);
}

// Broad-phase.

b2PairFinder::b2PairFinder()
{
    m_proxyCount = 0;
    m_pairCapacity = 16;
    m_pairCount = 0;
    m_pairBuffer = static_cast<b2ProxyPair*>(b2Alloc(m_pairCapacity * sizeof(b2ProxyPair)));
    m_moveCapacity = 16;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int32_t*>(b2Alloc(m_moveCapacity * sizeof(int32_t)));
    m_queryProxyId = e_nullProxy;
}

b2PairFinder::~b2PairFinder()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

int b2PairFinder::CreateProxy(const b2Bounds& aabb, void* userData)
{
    int proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2PairFinder::DestroyProxy(int proxyId)
{
    for (int i = 0; i < m_moveCount; ++i)
    {
        if (m_moveBuffer[i] == proxyId)
            m_moveBuffer[i] = e_nullProxy;
    }
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2PairFinder::MoveProxy(int proxyId, const b2Bounds& aabb, const b2Vector2& displacement)
{
    if (m_tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void b2PairFinder::BufferMove(int proxyId)
{
    if (m_moveCount == m_moveCapacity)
    {
        int32_t* oldBuffer = m_moveBuffer;
        m_moveCapacity *= 2;
        m_moveBuffer = static_cast<int32_t*>(b2Alloc(m_moveCapacity * sizeof(int32_t)));
        std::memcpy(m_moveBuffer, oldBuffer, m_moveCount * sizeof(int32_t));
        b2Free(oldBuffer);
    }
    m_moveBuffer[m_moveCount++] = proxyId;
}

bool b2PairFinder::QueryCallback(int proxyId)
{
    if (proxyId == m_queryProxyId)
        return true;
    if (m_pairCount == m_pairCapacity)
    {
        b2ProxyPair* oldBuffer = m_pairBuffer;
        m_pairCapacity *= 2;
        m_pairBuffer = static_cast<b2ProxyPair*>(b2Alloc(m_pairCapacity * sizeof(b2ProxyPair)));
        std::memcpy(m_pairBuffer, oldBuffer, m_pairCount * sizeof(b2ProxyPair));
        b2Free(oldBuffer);
    }
    m_pairBuffer[m_pairCount].proxyIdA = std::min(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = std::max(proxyId, m_queryProxyId);
    ++m_pairCount;
    return true;
}
