#include "Kits/Tess/Tess.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
void* DefaultAlloc(void*, unsigned int size)
{
    return std::malloc(size);
}
void* DefaultRealloc(void*, void* ptr, unsigned int size)
{
    return std::realloc(ptr, size);
}
void DefaultFree(void*, void* ptr)
{
    std::free(ptr);
}

// Growable array of trivially copyable values on the tessellator's allocator.
template<typename T>
class Buffer
{
public:
    explicit Buffer(const TESSalloc* alloc) : m_Alloc(alloc) {}
    ~Buffer()
    {
        if (m_Data)
            m_Alloc->memfree(m_Alloc->userData, m_Data);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    bool push_back(const T& value)
    {
        if (m_Size == m_Capacity && !reserve(m_Capacity ? m_Capacity * 2 : 64))
            return false;
        m_Data[m_Size++] = value;
        return true;
    }
    bool resize(size_t size)
    {
        if (size > m_Capacity && !reserve(size))
            return false;
        m_Size = size;
        return true;
    }
    bool reserve(size_t capacity)
    {
        if (capacity <= m_Capacity)
            return true;
        if (capacity * sizeof(T) > 0xFFFFFFFFu)
            return false;
        void* fresh = m_Alloc->memrealloc(m_Alloc->userData, m_Data, static_cast<unsigned int>(capacity * sizeof(T)));
        if (!fresh)
            return false;
        m_Data = static_cast<T*>(fresh);
        m_Capacity = capacity;
        return true;
    }
    void clear() { m_Size = 0; }
    size_t size() const { return m_Size; }
    T* data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    const TESSalloc* m_Alloc;
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
} // namespace

struct TESStesselator
{
    explicit TESStesselator(const TESSalloc& inAlloc)
        : alloc(inAlloc)
        , input(&alloc)
        , contourSizes(&alloc)
        , coords(&alloc)
        , combined(&alloc)
        , emitted(&alloc)
        , contourStarts(&alloc)
        , remap(&alloc)
        , vertices(&alloc)
        , vertexIndices(&alloc)
        , elements(&alloc)
    {
    }

    TESSalloc alloc;
    GLUtesselator* glu = nullptr;

    // Contours as added: x, y, z per vertex, and the vertex count of each contour.
    Buffer<float> input;
    Buffer<int> contourSizes;

    // One run: the doubles GLU reads (alive until the end call), vertices created at crossings,
    // and the vertex ids GLU emitted (triangles, or loops delimited by contourStarts).
    Buffer<double> coords;
    Buffer<double> combined;
    Buffer<int> emitted;
    Buffer<int> contourStarts;
    Buffer<int> remap;
    bool failed = false;

    Buffer<TESSreal> vertices;
    Buffer<TESSindex> vertexIndices;
    Buffer<TESSindex> elements;
    int vertexCount = 0;
    int elementCount = 0;
};

namespace
{
// Vertex ids travel through GLU as id + 1 so that no vertex is a null pointer.
void* IdToData(int id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id) + 1);
}
int DataToId(void* data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data) - 1);
}

void GLAPIENTRY OnBegin(GLenum type, void* user)
{
    TESStesselator* tess = static_cast<TESStesselator*>(user);
    if (type == GL_LINE_LOOP && !tess->contourStarts.push_back(static_cast<int>(tess->emitted.size())))
        tess->failed = true;
}

void GLAPIENTRY OnVertex(void* data, void* user)
{
    TESStesselator* tess = static_cast<TESStesselator*>(user);
    if (!tess->emitted.push_back(DataToId(data)))
        tess->failed = true;
}

void GLAPIENTRY OnEnd(void*)
{
}

// Registering it makes GLU emit plain triangles (no fans or strips).
void GLAPIENTRY OnEdgeFlag(GLboolean, void*)
{
}

void GLAPIENTRY OnCombine(GLdouble position[3], void* vertexData[4], GLfloat weight[4], void** outData, void* user)
{
    TESStesselator* tess = static_cast<TESStesselator*>(user);
    const size_t inputCount = tess->coords.size() / 3;
    const int id = static_cast<int>(inputCount + tess->combined.size() / 3);
    if (!tess->combined.push_back(position[0]) || !tess->combined.push_back(position[1]) ||
        !tess->combined.push_back(position[2]))
    {
        tess->failed = true;
    }
    *outData = IdToData(id);
}

void GLAPIENTRY OnError(GLenum, void* user)
{
    static_cast<TESStesselator*>(user)->failed = true;
}

typedef void(GLAPIENTRY* Callback)();

void ClearOutputs(TESStesselator* tess)
{
    tess->vertices.clear();
    tess->vertexIndices.clear();
    tess->elements.clear();
    tess->vertexCount = 0;
    tess->elementCount = 0;
}

bool FindNeighbour(TESStesselator* tess, int polySize, int triangleCount, int self, int a, int b, int& out)
{
    // Another triangle holding the directed edge b -> a.
    TESSindex* elems = tess->elements.data();
    for (int t = 0; t < triangleCount; ++t)
    {
        if (t == self)
            continue;
        const TESSindex* tri = elems + static_cast<size_t>(t) * polySize * 2;
        for (int k = 0; k < 3; ++k)
        {
            if (tri[k] == b && tri[(k + 1) % 3] == a)
            {
                out = t;
                return true;
            }
        }
    }
    return false;
}

bool Finish(TESStesselator* tess, int elementType, int polySize, int vertexSize)
{
    const size_t inputCount = tess->coords.size() / 3;
    const size_t totalIds = inputCount + tess->combined.size() / 3;
    if (!tess->remap.resize(totalIds))
        return false;
    std::fill(tess->remap.data(), tess->remap.data() + totalIds, -1);

    // Boundary loops keep every emitted vertex (a pinch point may lie on two loops); polygons
    // share their vertices, numbered in order of first use.
    const bool loops = elementType == TESS_BOUNDARY_CONTOURS;
    for (size_t i = 0; i < tess->emitted.size(); ++i)
    {
        const int id = tess->emitted[i];
        if (id < 0 || static_cast<size_t>(id) >= totalIds)
            return false;
        if (!loops && tess->remap[id] >= 0)
            continue;
        tess->remap[id] = tess->vertexCount++;
        const double* p =
            static_cast<size_t>(id) < inputCount ? &tess->coords[id * 3] : &tess->combined[(id - inputCount) * 3];
        for (int c = 0; c < vertexSize; ++c)
        {
            if (!tess->vertices.push_back(static_cast<TESSreal>(p[c])))
                return false;
        }
        if (!tess->vertexIndices.push_back(static_cast<size_t>(id) < inputCount ? id : TESS_UNDEF))
            return false;
    }

    if (loops)
    {
        const size_t loopCount = tess->contourStarts.size();
        for (size_t i = 0; i < loopCount; ++i)
        {
            const size_t start = tess->contourStarts[i];
            const size_t end = i + 1 < loopCount ? tess->contourStarts[i + 1] : tess->emitted.size();
            if (end == start)
                continue;
            if (!tess->elements.push_back(static_cast<TESSindex>(start)) ||
                !tess->elements.push_back(static_cast<TESSindex>(end - start)))
                return false;
            ++tess->elementCount;
        }
        return true;
    }

    const int triangleCount = static_cast<int>(tess->emitted.size() / 3);
    const int stride = elementType == TESS_CONNECTED_POLYGONS ? polySize * 2 : polySize;
    if (!tess->elements.resize(static_cast<size_t>(triangleCount) * stride))
        return false;
    TESSindex* out = tess->elements.data();
    for (int t = 0; t < triangleCount; ++t)
    {
        TESSindex* poly = out + static_cast<size_t>(t) * stride;
        std::fill(poly, poly + stride, static_cast<TESSindex>(TESS_UNDEF));
        for (int k = 0; k < 3; ++k)
            poly[k] = tess->remap[tess->emitted[t * 3 + k]];
    }
    if (elementType == TESS_CONNECTED_POLYGONS)
    {
        for (int t = 0; t < triangleCount; ++t)
        {
            TESSindex* poly = out + static_cast<size_t>(t) * stride;
            for (int k = 0; k < 3; ++k)
            {
                int neighbour;
                if (FindNeighbour(tess, polySize, triangleCount, t, poly[k], poly[(k + 1) % 3], neighbour))
                    poly[polySize + k] = neighbour;
            }
        }
    }
    tess->elementCount = triangleCount;
    return true;
}
} // namespace

TESStesselator* tessNewTess(TESSalloc* alloc)
{
    TESSalloc use = {&DefaultAlloc, &DefaultRealloc, &DefaultFree, nullptr};
    if (alloc && alloc->memalloc && alloc->memrealloc && alloc->memfree)
        use = *alloc;
    void* memory = use.memalloc(use.userData, sizeof(TESStesselator));
    if (!memory)
        return nullptr;
    TESStesselator* tess = new (memory) TESStesselator(use);
    tess->glu = gluNewTess();
    if (!tess->glu)
    {
        tessDeleteTess(tess);
        return nullptr;
    }
    gluTessCallback(tess->glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&OnBegin));
    gluTessCallback(tess->glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&OnVertex));
    gluTessCallback(tess->glu, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&OnEnd));
    gluTessCallback(tess->glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&OnEdgeFlag));
    gluTessCallback(tess->glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&OnCombine));
    gluTessCallback(tess->glu, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&OnError));
    return tess;
}

void tessDeleteTess(TESStesselator* tess)
{
    if (!tess)
        return;
    if (tess->glu)
        gluDeleteTess(tess->glu);
    TESSalloc alloc = tess->alloc;
    tess->~TESStesselator();
    alloc.memfree(alloc.userData, tess);
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (!tess || !pointer || count <= 0 || size < 2 || size > 3 || stride < 0)
        return;
    const unsigned char* src = static_cast<const unsigned char*>(pointer);
    const size_t start = tess->input.size();
    if (!tess->input.resize(start + static_cast<size_t>(count) * 3))
    {
        tess->input.resize(start);
        tess->failed = true;
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        float v[3] = {0.0f, 0.0f, 0.0f};
        std::memcpy(v, src + static_cast<size_t>(i) * stride, sizeof(float) * size);
        std::memcpy(&tess->input[start + static_cast<size_t>(i) * 3], v, sizeof(v));
    }
    if (!tess->contourSizes.push_back(count))
        tess->failed = true;
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal)
{
    if (!tess)
        return 0;
    ClearOutputs(tess);
    tess->coords.clear();
    tess->combined.clear();
    tess->emitted.clear();
    tess->contourStarts.clear();

    bool ok = !tess->failed && polySize >= 3 && (vertexSize == 2 || vertexSize == 3) &&
              windingRule >= TESS_WINDING_ODD && windingRule <= TESS_WINDING_ABS_GEQ_TWO &&
              elementType >= TESS_POLYGONS && elementType <= TESS_BOUNDARY_CONTOURS;
    tess->failed = false;

    const size_t vertexTotal = tess->input.size() / 3;
    if (ok && vertexTotal > 0x3FFFFFFF)
        ok = false;
    if (ok && !tess->coords.resize(vertexTotal * 3))
        ok = false;
    for (size_t i = 0; ok && i < vertexTotal * 3; ++i)
    {
        const float v = tess->input[i];
        if (!std::isfinite(v))
            ok = false;
        else
            tess->coords[i] = v;
    }

    if (ok)
    {
        static const GLenum kRules[] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE,
                                        GLU_TESS_WINDING_NEGATIVE, GLU_TESS_WINDING_ABS_GEQ_TWO};
        gluTessProperty(tess->glu, GLU_TESS_WINDING_RULE, kRules[windingRule]);
        gluTessProperty(tess->glu, GLU_TESS_BOUNDARY_ONLY, elementType == TESS_BOUNDARY_CONTOURS ? GL_TRUE : GL_FALSE);
        if (normal)
            gluTessNormal(tess->glu, normal[0], normal[1], normal[2]);
        else if (vertexSize == 2)
            gluTessNormal(tess->glu, 0.0, 0.0, 1.0);
        else
            gluTessNormal(tess->glu, 0.0, 0.0, 0.0);

        gluTessBeginPolygon(tess->glu, tess);
        size_t next = 0;
        for (size_t c = 0; c < tess->contourSizes.size(); ++c)
        {
            gluTessBeginContour(tess->glu);
            for (int i = 0; i < tess->contourSizes[c]; ++i, ++next)
                gluTessVertex(tess->glu, &tess->coords[next * 3], IdToData(static_cast<int>(next)));
            gluTessEndContour(tess->glu);
        }
        gluTessEndPolygon(tess->glu);
        ok = !tess->failed && Finish(tess, elementType, polySize, vertexSize);
    }

    tess->input.clear();
    tess->contourSizes.clear();
    tess->failed = false;
    if (!ok)
    {
        ClearOutputs(tess);
        return 0;
    }
    return 1;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return tess ? tess->vertexCount : 0;
}
const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess ? tess->vertices.data() : nullptr;
}
const TESSindex* tessGetVertexIndices(TESStesselator* tess)
{
    return tess ? tess->vertexIndices.data() : nullptr;
}
int tessGetElementCount(TESStesselator* tess)
{
    return tess ? tess->elementCount : 0;
}
const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess ? tess->elements.data() : nullptr;
}
