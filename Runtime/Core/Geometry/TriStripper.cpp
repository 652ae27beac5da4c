#include "Runtime/Core/Geometry/TriStripper.h"

#include <algorithm>

// BlockList ------------------------------------------------------------------------------

void BlockList::Append(uint32_t value)
{
    if (!m_Last || m_Last->used == m_Last->capacity)
    {
        const size_t bytes = m_Last ? (sizeof(Block) + m_Last->capacity * sizeof(uint32_t)) * 2 : 4096;
        Block* block = static_cast<Block*>(LabeledMalloc(bytes, alignof(Block), m_Label, 0, __FILE__, __LINE__));
        block->next = nullptr;
        block->capacity = (bytes - sizeof(Block)) / sizeof(uint32_t);
        block->used = 0;
        if (m_Last)
            m_Last->next = block;
        else
            m_First = block;
        m_Last = block;
    }
    m_Last->Values()[m_Last->used++] = value;
    ++m_Count;
}

void BlockList::Collect(dynamic_array<uint32_t>& out) const
{
    out.clear();
    if (m_Count == 0)
        return;
    out.resize_uninitialized(m_Count);
    size_t at = 0;
    for (const Block* block = m_First; block; block = block->next)
    {
        std::copy(block->Values(), block->Values() + block->used, out.data() + at);
        at += block->used;
    }
}

void BlockList::Clear()
{
    Block* block = m_First;
    while (block)
    {
        Block* next = block->next;
        LabeledFree(block, m_Label);
        block = next;
    }
    m_First = m_Last = nullptr;
    m_Count = 0;
}

// Stripifier -----------------------------------------------------------------------------

namespace
{
const uint32_t kNone = TriangleAdjacency::kNoNeighbour;
const uint32_t kTriangleMask = 0x3FFFFFFFu;

// Slot 0 is A-B, 1 is A-C, 2 is B-C.
const int kSlotVertices[3][2] = {{0, 1}, {0, 2}, {1, 2}};

int FindSlot(const TriangleAdjacency& t, uint32_t a, uint32_t b)
{
    for (int slot = 0; slot < 3; ++slot)
    {
        const uint32_t p = t.vertices[kSlotVertices[slot][0]];
        const uint32_t q = t.vertices[kSlotVertices[slot][1]];
        if ((p == a && q == b) || (p == b && q == a))
            return slot;
    }
    return -1;
}

bool HasDirectedEdge(const TriangleAdjacency& t, uint32_t x, uint32_t y)
{
    const uint32_t* v = t.vertices;
    return (v[0] == x && v[1] == y) || (v[2] == x && v[0] == y) || (v[1] == x && v[2] == y);
}

struct EdgeRecord
{
    uint32_t smaller;
    uint32_t larger;
    uint32_t triangle;
    int slot;
};
} // namespace

Stripifier::Stripifier() : m_Triangles(kMemDefault), m_Done(kMemDefault)
{
}

Stripifier::~Stripifier() = default;

bool Stripifier::Init(int triangleCount, const uint16_t* indices16, const uint32_t* indices32)
{
    m_Triangles.clear();
    if (triangleCount < 0 || static_cast<uint32_t>(triangleCount) > kTriangleMask || (!indices16 && !indices32))
        return false;

    m_Triangles.resize_uninitialized(triangleCount);
    dynamic_array<EdgeRecord> edges(kMemDefault);
    edges.reserve(static_cast<size_t>(triangleCount) * 3);
    for (int t = 0; t < triangleCount; ++t)
    {
        TriangleAdjacency& record = m_Triangles[t];
        for (int k = 0; k < 3; ++k)
        {
            record.vertices[k] = indices16 ? indices16[t * 3 + k] : indices32[t * 3 + k];
            record.links[k] = kNone;
        }
        for (int slot = 0; slot < 3; ++slot)
        {
            const uint32_t a = record.vertices[kSlotVertices[slot][0]];
            const uint32_t b = record.vertices[kSlotVertices[slot][1]];
            edges.push_back({std::min(a, b), std::max(a, b), static_cast<uint32_t>(t), slot});
        }
    }
    std::stable_sort(edges.begin(), edges.end(), [](const EdgeRecord& x, const EdgeRecord& y) {
        if (x.larger != y.larger)
            return x.larger < y.larger;
        if (x.smaller != y.smaller)
            return x.smaller < y.smaller;
        return x.triangle < y.triangle;
    });

    bool ok = true;
    for (size_t i = 0; ok && i < edges.size();)
    {
        size_t end = i + 1;
        while (end < edges.size() && edges[end].smaller == edges[i].smaller && edges[end].larger == edges[i].larger)
            ++end;
        if (end - i > 2)
        {
            ok = false; // non-manifold edge
        }
        else if (end - i == 2)
        {
            const uint32_t t0 = edges[i].triangle, t1 = edges[i + 1].triangle;
            const int s0 = FindSlot(m_Triangles[t0], edges[i].smaller, edges[i].larger);
            const int s1 = FindSlot(m_Triangles[t1], edges[i].smaller, edges[i].larger);
            if (s0 < 0 || s1 < 0)
            {
                ok = false;
            }
            else
            {
                m_Triangles[t0].links[s0] = t1 | (static_cast<uint32_t>(s1) << 30);
                m_Triangles[t1].links[s1] = t0 | (static_cast<uint32_t>(s0) << 30);
            }
        }
        i = end;
    }
    if (!ok)
        m_Triangles.clear_dealloc();
    return ok;
}

int Stripifier::Track(uint32_t triangle, uint32_t oldest, uint32_t middle, bool forward, uint32_t* outVertices,
                      uint32_t* outTriangles)
{
    outVertices[0] = oldest;
    outVertices[1] = middle;
    int length = 2;
    // Forward tracks need (newest, middle) in the next triangle's winding on the 1st, 3rd ...
    // step; backward tracks start with (middle, newest).
    bool newestFirst = forward;
    uint32_t f = triangle;
    for (;;)
    {
        const TriangleAdjacency& t = m_Triangles[f];
        const int oppositeOf = FindSlot(t, oldest, middle);
        // The vertex not on (oldest, middle): C for A-B, B for A-C, A for B-C.
        static const int kOpposite[3] = {2, 1, 0};
        const uint32_t newest = oppositeOf >= 0 ? t.vertices[kOpposite[oppositeOf]] : t.vertices[2];
        outVertices[length] = newest;
        outTriangles[length - 2] = f;
        ++length;
        m_Done[f] = 1;

        const int slot = FindSlot(t, middle, newest);
        if (slot < 0 || t.links[slot] == kNone)
            break;
        const uint32_t n = t.links[slot] & kTriangleMask;
        const uint32_t x = newestFirst ? newest : middle;
        const uint32_t y = newestFirst ? middle : newest;
        if (m_Done[n] || !HasDirectedEdge(m_Triangles[n], x, y))
            break;
        newestFirst = !newestFirst;
        f = n;
        oldest = middle;
        middle = newest;
    }
    return length;
}

int Stripifier::BuildBestStrip(uint32_t start)
{
    const TriangleAdjacency& t = m_Triangles[start];
    const uint32_t a = t.vertices[0], b = t.vertices[1], c = t.vertices[2];
    const uint32_t startEdges[3][2] = {{a, b}, {c, a}, {b, c}};

    int bestLength = 0, bestForward = 0;
    for (const uint32_t* edge : startEdges)
    {
        uint32_t* v = m_Candidate[1].data();
        uint32_t* tris = m_CandidateTriangles[1].data();
        const int l1 = Track(start, edge[0], edge[1], true, v, tris);
        std::reverse(v, v + l1);
        std::reverse(tris, tris + (l1 - 2));
        const int l2 = Track(start, v[l1 - 3], v[l1 - 2], false, v + (l1 - 3), tris + (l1 - 3));
        const int length = l1 + l2 - 3;
        // The private flags: undo this candidate's marks.
        for (int k = 0; k < length - 2; ++k)
            m_Done[tris[k]] = 0;
        if (length > bestLength)
        {
            bestLength = length;
            bestForward = l1;
            m_Candidate[0].swap(m_Candidate[1]);
            m_CandidateTriangles[0].swap(m_CandidateTriangles[1]);
        }
    }

    uint32_t* v = m_Candidate[0].data();
    for (int k = 0; k < bestLength - 2; ++k)
        m_Done[m_CandidateTriangles[0][k]] = 1;

    int length = bestLength;
    bool duplicateFirst = false;
    if (bestForward % 2 == 1)
    {
        if (length <= 4)
        {
            std::swap(v[1], v[2]);
        }
        else
        {
            std::reverse(v, v + length);
            duplicateFirst = (length - bestForward) % 2 == 1;
        }
    }
    if (duplicateFirst)
        m_StripVertices.Append(v[0]);
    for (int k = 0; k < length; ++k)
        m_StripVertices.Append(v[k]);
    m_StripLengths.Append(static_cast<uint32_t>(length + (duplicateFirst ? 1 : 0)));
    return bestLength - 2;
}

bool Stripifier::Compute(StripResult& result)
{
    result.stripCount = 0;
    result.lengths.clear();
    result.vertices.clear();
    m_StripLengths.Clear();
    m_StripVertices.Clear();

    const size_t count = m_Triangles.size();
    m_Done.resize_initialized(count, 0);
    for (size_t i = 0; i < count; ++i)
        m_Done[i] = 0;
    for (int k = 0; k < 2; ++k)
    {
        m_Candidate[k].resize_uninitialized(count + 5);
        m_CandidateTriangles[k].resize_uninitialized(count + 2);
    }

    dynamic_array<uint32_t> order(kMemDefault);
    order.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<uint32_t>(i);
    auto linkCount = [this](uint32_t t) {
        const uint32_t* links = m_Triangles[t].links;
        return (links[0] != kNone) + (links[1] != kNone) + (links[2] != kNone);
    };
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return linkCount(x) < linkCount(y); });

    size_t total = 0, cursor = 0;
    while (total < count && cursor < count)
    {
        const uint32_t t = order[cursor];
        if (m_Done[t])
        {
            ++cursor;
            continue;
        }
        total += BuildBestStrip(t);
    }
    ConnectAllStrips(result);
    return true;
}

void Stripifier::ConnectAllStrips(StripResult& result)
{
    dynamic_array<uint32_t> lengths(kMemDefault), vertices(kMemDefault);
    m_StripLengths.Collect(lengths);
    m_StripVertices.Collect(vertices);

    dynamic_array<uint32_t>& out = result.vertices;
    out.clear();
    out.reserve(vertices.size() + lengths.size() * 3);
    size_t at = 0;
    uint32_t previousLast = 0;
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        const uint32_t* s = vertices.data() + at;
        uint32_t length = lengths[i];
        at += length;
        if (length == 0)
            continue;
        size_t first = 0;
        if (!out.empty())
        {
            const bool odd = out.size() % 2 == 1;
            out.push_back(previousLast);
            out.push_back(s[0]);
            if (odd)
            {
                if (length > 1 && s[0] == s[1])
                    first = 1;
                else
                    out.push_back(s[0]);
            }
        }
        for (size_t k = first; k < length; ++k)
            out.push_back(s[k]);
        previousLast = s[length - 1];
    }
    result.stripCount = out.empty() ? 0 : 1;
    result.lengths.clear();
    if (!out.empty())
        result.lengths.push_back(static_cast<uint32_t>(out.size()));
}

// Entry points ---------------------------------------------------------------------------

bool Stripify(const uint32_t* indices, int indexCount, dynamic_array<uint32_t>& out)
{
    out.clear();
    if (indexCount <= 0 || !indices)
        return false;
    Stripifier stripifier;
    if (!stripifier.Init(indexCount / 3, nullptr, indices))
        return false;
    StripResult result;
    if (!stripifier.Compute(result))
        return false;
    out.clear_dealloc();
    out.reserve(result.vertices.size());
    out.assign(result.vertices.begin(), result.vertices.end());
    return true;
}

int CountTrianglesInStrip(const uint16_t* strip, int indexCount)
{
    int count = 0;
    for (int t = 0; t + 2 < indexCount; ++t)
    {
        const uint16_t a = strip[t], b = strip[t + 1], c = strip[t + 2];
        if (a != b && b != c && a != c)
            ++count;
    }
    return count;
}

namespace
{
template<typename T>
void DestripifyInto(const uint16_t* strip, int indexCount, T* out)
{
    for (int t = 0; t + 2 < indexCount; ++t)
    {
        const uint16_t a = strip[t], b = strip[t + 1], c = strip[t + 2];
        if (a == b || b == c || a == c)
            continue;
        *out++ = (t & 1) ? b : a;
        *out++ = (t & 1) ? a : b;
        *out++ = c;
    }
}

template<typename T>
void DestripifyAppend(const uint16_t* strip, int indexCount, dynamic_array<T>& out)
{
    const size_t previous = out.size();
    out.resize_uninitialized(previous + 3 * static_cast<size_t>(CountTrianglesInStrip(strip, indexCount)));
    DestripifyInto(strip, indexCount, out.data() + previous);
}
} // namespace

void Destripify(const uint16_t* strip, int indexCount, uint16_t* out)
{
    DestripifyInto(strip, indexCount, out);
}
void Destripify(const uint16_t* strip, int indexCount, uint32_t* out)
{
    DestripifyInto(strip, indexCount, out);
}
void DestripifyToArray(const uint16_t* strip, int indexCount, dynamic_array<uint16_t>& out)
{
    DestripifyAppend(strip, indexCount, out);
}
void DestripifyToArray(const uint16_t* strip, int indexCount, dynamic_array<uint32_t>& out)
{
    DestripifyAppend(strip, indexCount, out);
}
