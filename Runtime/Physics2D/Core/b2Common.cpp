#include "Runtime/Physics2D/Core/b2Common.h"

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/time.h>

float b2_polygonRadius = 0.01f;
float b2_velocityThreshold = 1.0f;
float b2_maxLinearCorrection = 0.2f;
float b2_maxAngularCorrection = 0.13962635f;
float b2_maxTranslation = 100.0f;
float b2_maxTranslationSquared = 10000.0f;
float b2_maxRotation = 157.07964f;
float b2_maxRotationSquared = 24674.012f;
float b2_baumgarte = 0.2f;
float b2_toiBaumgarte = 0.75f;
float b2_timeToSleep = 0.5f;
float b2_linearSleepTolerance = 0.01f;
float b2_angularSleepTolerance = 0.03490659f;

void b2ApplyTunables(const b2TunableSettings& s)
{
    const float kDegToRad = 0.017453292f;
    b2_polygonRadius = s.minPenetrationForPenalty;
    b2_velocityThreshold = s.velocityThreshold;
    b2_maxLinearCorrection = s.maxLinearCorrection;
    b2_maxAngularCorrection = s.maxAngularCorrection * kDegToRad;
    // A distance per step: the step time does not enter.
    b2_maxTranslation = s.maxTranslationSpeed;
    b2_maxTranslationSquared = b2_maxTranslation * b2_maxTranslation;
    b2_maxRotation = s.maxRotationSpeed * kDegToRad;
    b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
    b2_baumgarte = s.baumgarteScale;
    b2_toiBaumgarte = s.baumgarteTimeOfImpactScale;
    b2_timeToSleep = s.timeToSleep;
    b2_linearSleepTolerance = s.linearSleepTolerance;
    b2_angularSleepTolerance = s.angularSleepTolerance * kDegToRad;
}

void b2ResetTunables()
{
    b2_polygonRadius = 0.01f;
    b2_velocityThreshold = 1.0f;
    b2_maxLinearCorrection = 0.2f;
    b2_maxAngularCorrection = 0.13962635f;
    b2_maxTranslation = 100.0f;
    b2_maxTranslationSquared = 10000.0f;
    b2_maxRotation = 157.07964f;
    b2_maxRotationSquared = 24674.012f;
    b2_baumgarte = 0.2f;
    b2_toiBaumgarte = 0.75f;
    b2_timeToSleep = 0.5f;
    b2_linearSleepTolerance = 0.01f;
    b2_angularSleepTolerance = 0.03490659f;
}

void* b2Alloc(size_t size)
{
    return LabeledMalloc(size, 16, kMemPhysics2D, 0, __FILE__, __LINE__);
}

void b2Free(void* p)
{
    LabeledFree(p, kMemPhysics2D);
}

void b2Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

b2Vector3 b2Matrix33::Solve33(const b2Vector3& b) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    b2Vector3 x;
    x.x = det * b2Dot(b, b2Cross(ey, ez));
    x.y = det * b2Dot(ex, b2Cross(b, ez));
    x.z = det * b2Dot(ex, b2Cross(ey, b));
    return x;
}

b2Vector2 b2Matrix33::Solve22(const b2Vector2& b) const
{
    float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
        det = 1.0f / det;
    return b2Vector2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

void b2Matrix33::GetInverse22(b2Matrix33* M) const
{
    float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    M->ex.x = det * d;
    M->ey.x = -det * b;
    M->ex.z = 0.0f;
    M->ex.y = -det * c;
    M->ey.y = det * a;
    M->ey.z = 0.0f;
    M->ez.x = 0.0f;
    M->ez.y = 0.0f;
    M->ez.z = 0.0f;
}

void b2Matrix33::GetSymInverse33(b2Matrix33* M) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    float a22 = ey.y, a23 = ez.y;
    float a33 = ez.z;
    M->ex.x = det * (a22 * a33 - a23 * a23);
    M->ex.y = det * (a13 * a23 - a12 * a33);
    M->ex.z = det * (a12 * a23 - a13 * a22);
    M->ey.x = M->ex.y;
    M->ey.y = det * (a11 * a33 - a13 * a13);
    M->ey.z = det * (a13 * a12 - a11 * a23);
    M->ez.x = M->ex.z;
    M->ez.y = M->ey.z;
    M->ez.z = det * (a11 * a22 - a12 * a12);
}

void b2MotionSweep::GetTransform(b2Pose* xf, float beta) const
{
    xf->p = (1.0f - beta) * c0 + beta * c;
    float angle = (1.0f - beta) * a0 + beta * a;
    xf->q.Set(angle);
    xf->p -= b2Mul(xf->q, localCenter);
}

void b2MotionSweep::Advance(float alpha)
{
    float beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 += beta * (c - c0);
    a0 += beta * (a - a0);
    alpha0 = alpha;
}

void b2MotionSweep::Normalize()
{
    const float twoPi = 2.0f * b2_pi;
    float d = twoPi * std::floor(a0 / twoPi);
    a0 -= d;
    a -= d;
}

void b2Bounds::Combine(const b2Bounds& a, const b2Bounds& b)
{
    lowerBound = b2Min(a.lowerBound, b.lowerBound);
    upperBound = b2Max(a.upperBound, b.upperBound);
}

// The block allocator.

const int b2SmallBlockPool::s_blockSizes[kBlockSizeCount] = {16,  32,  64,  96,  128, 160, 192,
                                                             224, 256, 320, 384, 448, 512, 640};

namespace
{
uint8_t s_sizeMap[b2SmallBlockPool::kMaxBlockSize + 1];
bool s_sizeMapReady = false;
} // namespace

b2SmallBlockPool::b2SmallBlockPool()
{
    m_chunkSpace = kChunkArrayIncrement;
    m_chunkCount = 0;
    m_chunks = static_cast<Chunk*>(b2Alloc(m_chunkSpace * sizeof(Chunk)));
    std::memset(m_chunks, 0, m_chunkSpace * sizeof(Chunk));
    std::memset(m_freeLists, 0, sizeof(m_freeLists));
    if (!s_sizeMapReady)
    {
        int j = 0;
        s_sizeMap[0] = 0;
        for (int i = 1; i <= kMaxBlockSize; ++i)
        {
            if (i > s_blockSizes[j])
                ++j;
            s_sizeMap[i] = static_cast<uint8_t>(j);
        }
        s_sizeMapReady = true;
    }
}

b2SmallBlockPool::~b2SmallBlockPool()
{
    for (int i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    b2Free(m_chunks);
}

void* b2SmallBlockPool::Allocate(int size)
{
    if (size <= 0)
        return nullptr;
    if (size > kMaxBlockSize)
        return b2Alloc(size);
    int index = s_sizeMap[size];
    if (Block* block = m_freeLists[index])
    {
        m_freeLists[index] = block->next;
        return block;
    }
    if (m_chunkCount == m_chunkSpace)
    {
        Chunk* oldChunks = m_chunks;
        m_chunkSpace += kChunkArrayIncrement;
        m_chunks = static_cast<Chunk*>(b2Alloc(m_chunkSpace * sizeof(Chunk)));
        std::memcpy(m_chunks, oldChunks, m_chunkCount * sizeof(Chunk));
        std::memset(m_chunks + m_chunkCount, 0, kChunkArrayIncrement * sizeof(Chunk));
        b2Free(oldChunks);
    }
    Chunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<Block*>(b2Alloc(kChunkSize));
    int blockSize = s_blockSizes[index];
    chunk->blockSize = blockSize;
    int blockCount = kChunkSize / blockSize;
    char* base = reinterpret_cast<char*>(chunk->blocks);
    for (int i = 0; i < blockCount - 1; ++i)
        reinterpret_cast<Block*>(base + blockSize * i)->next = reinterpret_cast<Block*>(base + blockSize * (i + 1));
    reinterpret_cast<Block*>(base + blockSize * (blockCount - 1))->next = nullptr;
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

void b2SmallBlockPool::Free(void* p, int size)
{
    if (size <= 0 || p == nullptr)
        return;
    if (size > kMaxBlockSize)
    {
        b2Free(p);
        return;
    }
    int index = s_sizeMap[size];
    Block* block = static_cast<Block*>(p);
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}

// The stack allocator.

b2ScratchStack::~b2ScratchStack()
{
    // Entries left over (a caller's missing Free) still hand their heap blocks back.
    while (m_entryCount > 0)
    {
        Entry& entry = m_entries[--m_entryCount];
        if (entry.usedMalloc)
            b2Free(entry.data);
    }
}

void* b2ScratchStack::Allocate(int size)
{
    // Blocks are kept 16-byte aligned so that arrays of pointers and floats share the buffer.
    int rounded = (size + 15) & ~15;
    Entry* entry = m_entries + m_entryCount;
    entry->size = rounded;
    if (m_index + rounded > kStackSize)
    {
        entry->data = static_cast<char*>(b2Alloc(rounded > 0 ? rounded : 16));
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += rounded;
    }
    m_allocation += rounded;
    if (m_allocation > m_maxAllocation)
        m_maxAllocation = m_allocation;
    ++m_entryCount;
    return entry->data;
}

void b2ScratchStack::Free(void* p)
{
    Entry* entry = m_entries + m_entryCount - 1;
    (void)p;
    if (entry->usedMalloc)
        b2Free(p);
    else
        m_index -= entry->size;
    m_allocation -= entry->size;
    --m_entryCount;
}

void b2Stopwatch::Reset()
{
    timeval t;
    gettimeofday(&t, nullptr);
    m_start_sec = t.tv_sec;
    m_start_usec = t.tv_usec;
}

float b2Stopwatch::GetMilliseconds() const
{
    timeval t;
    gettimeofday(&t, nullptr);
    return static_cast<float>((t.tv_sec - m_start_sec) * 1000 + (t.tv_usec - m_start_usec) * 0.001);
}
