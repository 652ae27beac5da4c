#pragma once
// The sound layer's intrusive lists: circular and doubly linked, each node inside the object it
// links (with a pointer back to it), so joining and leaving allocate nothing. A node is in at most
// one list; joining a list first leaves the one it is in.
//
//     SoundListNode<Channel> link{this};
//     SoundList<Channel> registry;
//     registry.PushBack(link);
//     for (SoundListNode<Channel>* n = registry.First(); n != registry.End();) { Channel* c = n->owner; n = n->next;
//     ... }

#include <cstddef>

template<class T>
struct SoundListNode
{
    explicit SoundListNode(T* owner_ = nullptr) : owner(owner_) {}
    SoundListNode(const SoundListNode&) = delete;
    SoundListNode& operator=(const SoundListNode&) = delete;
    ~SoundListNode() { Unlink(); }

    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }

    SoundListNode* prev = this;
    SoundListNode* next = this;
    T* owner;
};

template<class T>
class SoundList
{
public:
    SoundList() = default;
    SoundList(const SoundList&) = delete;
    SoundList& operator=(const SoundList&) = delete;
    ~SoundList()
    {
        while (!Empty())
            m_Root.next->Unlink();
    }

    bool Empty() const { return m_Root.next == &m_Root; }
    void PushBack(SoundListNode<T>& node)
    {
        node.Unlink();
        node.prev = m_Root.prev;
        node.next = &m_Root;
        m_Root.prev->next = &node;
        m_Root.prev = &node;
    }
    SoundListNode<T>* First() { return m_Root.next; }
    SoundListNode<T>* End() { return &m_Root; }
    size_t Size() const
    {
        size_t count = 0;
        for (const SoundListNode<T>* n = m_Root.next; n != &m_Root; n = n->next)
            ++count;
        return count;
    }
    bool Contains(const SoundListNode<T>& node) const
    {
        for (const SoundListNode<T>* n = m_Root.next; n != &m_Root; n = n->next)
            if (n == &node)
                return true;
        return false;
    }

private:
    SoundListNode<T> m_Root;
};
