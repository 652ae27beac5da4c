#pragma once
// BehaviourListNode: the intrusive link a behaviour owns for each update manager it may join,
// and BehaviourList, a circular list with a sentinel head. A node is in at most one list at a
// time; unlinking it joins its neighbours and leaves it with null links.
//
//     BehaviourList list;
//     list.push_back(behaviour->m_UpdateNode);
//     for (BehaviourListNode* n = list.first(); n != list.end(); n = n->next()) n->GetData()->...;

class Behaviour;

class BehaviourListNode
{
public:
    explicit BehaviourListNode(Behaviour* owner = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Data(owner) {}
    // A destroyed node never stays linked.
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }
    // Links this (unlinked) node just before `where`.
    void InsertBefore(BehaviourListNode& where)
    {
        m_Prev = where.m_Prev;
        m_Next = &where;
        where.m_Prev->m_Next = this;
        where.m_Prev = this;
    }

    BehaviourListNode* next() const { return m_Next; }
    BehaviourListNode* prev() const { return m_Prev; }
    Behaviour* GetData() const { return m_Data; }
    void SetData(Behaviour* owner) { m_Data = owner; }

private:
    friend class BehaviourList;
    BehaviourListNode* m_Prev;
    BehaviourListNode* m_Next;
    Behaviour* m_Data;
};

class BehaviourList
{
public:
    BehaviourList() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    // Leaves the nodes still linked with null links, so that unlinking them later is harmless.
    ~BehaviourList() { DetachAll(); }
    BehaviourList(const BehaviourList&) = delete;
    BehaviourList& operator=(const BehaviourList&) = delete;

    bool empty() const { return m_Head.m_Next == &m_Head; }
    BehaviourListNode* first() const { return m_Head.m_Next; }
    const BehaviourListNode* end() const { return &m_Head; }

    // Unlinks the node from wherever it is and links it at the tail.
    void push_back(BehaviourListNode& node)
    {
        node.RemoveFromList();
        node.InsertBefore(m_Head);
    }

    // Moves every node of `other`, in order, to the tail of this list.
    void splice_back(BehaviourList& other)
    {
        if (other.empty())
            return;
        BehaviourListNode* firstMoved = other.m_Head.m_Next;
        BehaviourListNode* lastMoved = other.m_Head.m_Prev;
        other.m_Head.m_Prev = other.m_Head.m_Next = &other.m_Head;
        firstMoved->m_Prev = m_Head.m_Prev;
        m_Head.m_Prev->m_Next = firstMoved;
        lastMoved->m_Next = &m_Head;
        m_Head.m_Prev = lastMoved;
    }

    void DetachAll()
    {
        BehaviourListNode* node = m_Head.m_Next;
        while (node != &m_Head)
        {
            BehaviourListNode* following = node->m_Next;
            node->m_Prev = node->m_Next = nullptr;
            node = following;
        }
        m_Head.m_Prev = m_Head.m_Next = &m_Head;
    }

private:
    BehaviourListNode m_Head;
};
