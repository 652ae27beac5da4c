#include "Runtime/Core/Math/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// Reference forms written out term by term, one std::fma wherever the kernels fuse.
void RefMultiply(const float* a, const float* b, float* out)
{
    for (int j = 0; j < 4; ++j)
        for (int r = 0; r < 4; ++r)
        {
            float v = a[r] * b[4 * j];
            v = std::fma(a[4 + r], b[4 * j + 1], v);
            v = std::fma(a[8 + r], b[4 * j + 2], v);
            v = std::fma(a[12 + r], b[4 * j + 3], v);
            out[4 * j + r] = v;
        }
}

void RefPositionRounded(const float* m, const float* p, float* out)
{
    for (int k = 0; k < 3; ++k)
    {
        float v = std::fma(m[k], p[0], m[12 + k]);
        float y = m[4 + k] * p[1];
        float z = m[8 + k] * p[2];
        v = v + y;
        out[k] = v + z;
    }
}

void RefPositionFused(const float* m, const float* p, float* out)
{
    for (int k = 0; k < 3; ++k)
    {
        float v = std::fma(m[k], p[0], m[12 + k]);
        v = std::fma(m[4 + k], p[1], v);
        out[k] = std::fma(m[8 + k], p[2], v);
    }
}

void RefDirection(const float* m, const float* n, float* out)
{
    for (int k = 0; k < 3; ++k)
    {
        float v = m[k] * n[0];
        v = std::fma(m[4 + k], n[1], v);
        out[k] = std::fma(m[8 + k], n[2], v);
    }
}

// Unfused form of the same product, to show that the data tells fused from unfused apart.
void UnfusedMultiply(const float* a, const float* b, float* out)
{
    for (int j = 0; j < 4; ++j)
        for (int r = 0; r < 4; ++r)
        {
            float v = a[r] * b[4 * j];
            float t1 = a[4 + r] * b[4 * j + 1];
            v = v + t1;
            float t2 = a[8 + r] * b[4 * j + 2];
            v = v + t2;
            float t3 = a[12 + r] * b[4 * j + 3];
            out[4 * j + r] = v + t3;
        }
}

class KernelData
{
public:
    explicit KernelData(unsigned seed) : m_Random(seed) {}

    // Mixed magnitudes make products whose rounding shows.
    float Next()
    {
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::uniform_int_distribution<int> exponent(-6, 6);
        return std::ldexp(value(m_Random), exponent(m_Random));
    }
    void Fill(float* data, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            data[i] = Next();
    }
    Matrix4x4f NextMatrix()
    {
        Matrix4x4f m;
        Fill(m.m_Data, 16);
        return m;
    }
    void FillBytes(std::vector<unsigned char>& bytes)
    {
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        {
            float f = Next();
            std::memcpy(&bytes[i], &f, 4);
        }
    }
    int NextIndex(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_Random); }

private:
    std::mt19937 m_Random;
};

const unsigned char kCanary = 0xCD;
const size_t kCanaryBytes = 64;

// Destination with canary bytes after the used part.
struct Destination
{
    std::vector<unsigned char> bytes;
    size_t used;
    explicit Destination(size_t usedBytes) : bytes(usedBytes + kCanaryBytes, kCanary), used(usedBytes) {}
    unsigned char* data() { return bytes.data(); }
    bool CanariesIntact() const
    {
        for (size_t i = used; i < bytes.size(); ++i)
            if (bytes[i] != kCanary)
                return false;
        return true;
    }
};
}

// Every test runs on both paths: the processor's FMA instructions (where present) and the
// portable scalar code.
class VectorKernels : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { SetVectorKernelsScalarOnlyForTesting(GetParam()); }
    void TearDown() override { SetVectorKernelsScalarOnlyForTesting(false); }
};

INSTANTIATE_TEST_SUITE_P(Paths, VectorKernels, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Scalar" : "Native"; });

TEST_P(VectorKernels, MultiplyMatchesFusedReferenceAndDiffersFromUnfused)
{
    KernelData data(1);
    int unfusedDifferences = 0;
    for (int trial = 0; trial < 200; ++trial)
    {
        Matrix4x4f a = data.NextMatrix(), b = data.NextMatrix(), out;
        float expected[16], unfused[16];
        RefMultiply(a.m_Data, b.m_Data, expected);
        UnfusedMultiply(a.m_Data, b.m_Data, unfused);
        MultiplyMatrices4x4Neon(&a, &b, &out);
        ASSERT_EQ(0, std::memcmp(out.m_Data, expected, 64)) << "trial " << trial;
        unfusedDifferences += std::memcmp(unfused, expected, 64) != 0;
    }
    EXPECT_GT(unfusedDifferences, 0) << "test data cannot tell fused from unfused";
}

TEST_P(VectorKernels, MultiplyWithOutputAliasingAnInput)
{
    KernelData data(2);
    Matrix4x4f a = data.NextMatrix(), b = data.NextMatrix();
    float expected[16];
    RefMultiply(a.m_Data, b.m_Data, expected);

    Matrix4x4f outIsA = a;
    MultiplyMatrices4x4Neon(&outIsA, &b, &outIsA);
    EXPECT_EQ(0, std::memcmp(outIsA.m_Data, expected, 64));

    Matrix4x4f outIsB = b;
    MultiplyMatrices4x4Neon(&a, &outIsB, &outIsB);
    EXPECT_EQ(0, std::memcmp(outIsB.m_Data, expected, 64));

    // a × a in place.
    Matrix4x4f square = a;
    float expectedSquare[16];
    RefMultiply(a.m_Data, a.m_Data, expectedSquare);
    MultiplyMatrices4x4Neon(&square, &square, &square);
    EXPECT_EQ(0, std::memcmp(square.m_Data, expectedSquare, 64));
}

TEST_P(VectorKernels, MatrixArraysAndTriplesIncludingInPlace)
{
    KernelData data(3);
    const size_t count = 9;
    std::vector<Matrix4x4f> a(count), b(count);
    for (size_t i = 0; i < count; ++i)
    {
        a[i] = data.NextMatrix();
        b[i] = data.NextMatrix();
    }
    Matrix4x4f m = data.NextMatrix();

    std::vector<Matrix4x4f> products(count), triples(count);
    for (size_t i = 0; i < count; ++i)
    {
        RefMultiply(a[i].m_Data, b[i].m_Data, products[i].m_Data);
        float t[16];
        RefMultiply(m.m_Data, a[i].m_Data, t);
        RefMultiply(t, b[i].m_Data, triples[i].m_Data);
    }

    std::vector<Matrix4x4f> out(count + 1);
    std::memset(static_cast<void*>(out.data()), kCanary, out.size() * sizeof(Matrix4x4f));
    MultiplyMatrixArrays4x4Neon(a.data(), b.data(), out.data(), count);
    EXPECT_EQ(0, std::memcmp(out.data(), products.data(), count * 64));
    const unsigned char* tail = reinterpret_cast<const unsigned char*>(&out[count]);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(kCanary, tail[i]);

    MultiplyMatrixTriplesNeon(&m, a.data(), b.data(), out.data(), count);
    EXPECT_EQ(0, std::memcmp(out.data(), triples.data(), count * 64));

    // The skinning code passes one array as both a and out.
    std::vector<Matrix4x4f> inPlace = a;
    MultiplyMatrixTriplesNeon(&m, inPlace.data(), b.data(), inPlace.data(), count);
    EXPECT_EQ(0, std::memcmp(inPlace.data(), triples.data(), count * 64));

    std::vector<Matrix4x4f> inPlaceB = b;
    MultiplyMatrixTriplesNeon(&m, a.data(), inPlaceB.data(), inPlaceB.data(), count);
    EXPECT_EQ(0, std::memcmp(inPlaceB.data(), triples.data(), count * 64));
}

TEST_P(VectorKernels, TransposeInPlaceAndCopy)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(i);
    TransposeMatrix4x4(&m, &m);
    const float expected[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    EXPECT_EQ(0, std::memcmp(m.m_Data, expected, 64));

    Matrix4x4f copy;
    CopyMatrix4x4(&m, &copy);
    EXPECT_EQ(0, std::memcmp(copy.m_Data, expected, 64));
}

// Every one of the 18 table entries against the reference, with canaries after the last record.
TEST_P(VectorKernels, VertexStreamVariantsAreBitExact)
{
    KernelData data(4);
    for (int attributes = 0; attributes < 3; ++attributes)
        for (int extra = 0; extra <= 20; extra += 4)
            for (size_t vertexCount : {size_t(1), size_t(2), size_t(13)})
            {
                SCOPED_TRACE(testing::Message()
                             << "attributes " << attributes << " extra " << extra << " vertices " << vertexCount);
                const size_t stride = 48; // room for position, normal and unrelated bytes
                std::vector<unsigned char> source(vertexCount * stride), extraSource(vertexCount * stride),
                    tangentSource(vertexCount * stride);
                data.FillBytes(source);
                data.FillBytes(extraSource);
                data.FillBytes(tangentSource);
                Matrix4x4f matrix = data.NextMatrix();

                const size_t record = 12 + (attributes >= 1 ? 12 : 0) + extra + (attributes == 2 ? 16 : 0);
                Destination expected(vertexCount * record);
                unsigned char* e = expected.data();
                for (size_t i = 0; i < vertexCount; ++i)
                {
                    const unsigned char* v = &source[i * stride];
                    float in[6], out[4];
                    std::memcpy(in, v, 24);
                    if (attributes == 0)
                        RefPositionRounded(matrix.m_Data, in, out);
                    else
                        RefPositionFused(matrix.m_Data, in, out);
                    std::memcpy(e, out, 12);
                    e += 12;
                    if (attributes >= 1)
                    {
                        RefDirection(matrix.m_Data, in + 3, out);
                        std::memcpy(e, out, 12);
                        e += 12;
                    }
                    std::memcpy(e, &extraSource[i * stride], extra);
                    e += extra;
                    if (attributes == 2)
                    {
                        float t[4];
                        std::memcpy(t, &tangentSource[i * stride], 16);
                        RefDirection(matrix.m_Data, t, out);
                        out[3] = t[3];
                        std::memcpy(e, out, 16);
                        e += 16;
                    }
                }

                Destination actual(vertexCount * record);
                TransformVertexStreamFunc kernel = GetTransformVertexStreamKernel(attributes, extra);
                ASSERT_EQ(kernel, TransformVertexStreamKernels[6 * attributes + extra / 4]);
                kernel(source.data(), source.data() + vertexCount * stride, extraSource.data(), &matrix, actual.data(),
                       stride, tangentSource.data());
                EXPECT_EQ(0, std::memcmp(actual.data(), expected.data(), expected.used));
                EXPECT_TRUE(actual.CanariesIntact());
            }
}

TEST_P(VectorKernels, VertexStreamInPlaceAndDegenerateRanges)
{
    KernelData data(5);
    const size_t count = 16;
    std::vector<float> points(count * 3);
    data.Fill(points.data(), points.size());
    Matrix4x4f matrix = data.NextMatrix();
    std::vector<float> expected(points.size());
    for (size_t i = 0; i < count; ++i)
        RefPositionRounded(matrix.m_Data, &points[i * 3], &expected[i * 3]);

    TransformVertexStreamKernels[0](points.data(), points.data() + points.size(), nullptr, &matrix, points.data(), 12,
                                    nullptr);
    EXPECT_EQ(0, std::memcmp(points.data(), expected.data(), points.size() * 4));

    // A zero stride or an empty/inverted range writes nothing and returns.
    Destination untouched(0);
    TransformVertexStreamKernels[6](points.data(), points.data() + 6, nullptr, &matrix, untouched.data(), 0, nullptr);
    TransformVertexStreamKernels[6](points.data(), points.data(), nullptr, &matrix, untouched.data(), 24, nullptr);
    TransformVertexStreamKernels[6](points.data() + 6, points.data(), nullptr, &matrix, untouched.data(), 24, nullptr);
    EXPECT_TRUE(untouched.CanariesIntact());

    EXPECT_EQ(nullptr, GetTransformVertexStreamKernel(3, 0));
    EXPECT_EQ(nullptr, GetTransformVertexStreamKernel(0, 24));
    EXPECT_EQ(nullptr, GetTransformVertexStreamKernel(1, 6));
}

TEST_P(VectorKernels, SpriteVariantsAreBitExact)
{
    KernelData data(6);
    const uint32_t color = 0x11223344u;
    const size_t sizes[3] = {24, 36, 52};
    for (int variant = 0; variant < 3; ++variant)
        for (size_t vertexCount : {size_t(1), size_t(5)})
        {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " vertices " << vertexCount);
            std::vector<unsigned char> source(vertexCount * 20);
            data.FillBytes(source);
            Matrix4x4f matrix = data.NextMatrix();

            Destination expected(vertexCount * sizes[variant]);
            unsigned char* e = expected.data();
            for (size_t i = 0; i < vertexCount; ++i)
            {
                float in[5], p[3];
                std::memcpy(in, &source[i * 20], 20);
                RefPositionRounded(matrix.m_Data, in, p);
                std::memcpy(e, p, 12);
                e += 12;
                if (variant >= 1)
                {
                    const float n[3] = {-matrix.m_Data[8], -matrix.m_Data[9], -matrix.m_Data[10]};
                    std::memcpy(e, n, 12);
                    e += 12;
                }
                std::memcpy(e, &color, 4);
                std::memcpy(e + 4, in + 3, 8);
                e += 12;
                if (variant == 2)
                {
                    const float t[4] = {matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], -1.0f};
                    std::memcpy(e, t, 16);
                    e += 16;
                }
            }

            Destination actual(vertexCount * sizes[variant]);
            TransformSpriteVerticesKernels[variant](source.data(), source.data() + source.size(), &matrix,
                                                    actual.data(), color);
            EXPECT_EQ(0, std::memcmp(actual.data(), expected.data(), expected.used));
            EXPECT_TRUE(actual.CanariesIntact());
        }
}

TEST_P(VectorKernels, SpriteWithIdentityKeepsPositions)
{
    const float source[5] = {1.5f, -2.0f, 3.25f, 0.25f, 0.75f};
    unsigned char out[52];
    TransformSpriteVerticesKernels[2](source, source + 5, &Matrix4x4f::identity, out, 0xFFFFFFFFu);
    float f[13];
    std::memcpy(f, out, 12);
    std::memcpy(f + 3, out + 12, 12);
    std::memcpy(f + 6, out + 28, 8);
    std::memcpy(f + 8, out + 36, 16);
    const float expected[12] = {1.5f, -2.0f, 3.25f, -0.0f, -0.0f, -1.0f, 0.25f, 0.75f, 1.0f, 0.0f, 0.0f, -1.0f};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], f[i]) << i;
}

namespace
{
void RefSkin(int bones, int attributes, const Matrix4x4f* matrices, const unsigned char* source,
             const unsigned char* influences, size_t vertexCount, unsigned char* out)
{
    const size_t record = attributes == 0 ? 12 : attributes == 1 ? 24 : 40;
    const size_t influenceSize = bones == 1 ? 4 : bones * 8;
    for (size_t i = 0; i < vertexCount; ++i)
    {
        const unsigned char* inf = influences + i * influenceSize;
        float b[16];
        if (bones == 1)
        {
            int32_t index;
            std::memcpy(&index, inf, 4);
            std::memcpy(b, matrices[index].m_Data, 64);
        }
        else
        {
            float w[4];
            int32_t idx[4];
            std::memcpy(w, inf, bones * 4);
            std::memcpy(idx, inf + bones * 4, bones * 4);
            for (int e = 0; e < 16; ++e)
            {
                float v = matrices[idx[0]].m_Data[e] * w[0];
                for (int n = 1; n < bones; ++n)
                    v = std::fma(matrices[idx[n]].m_Data[e], w[n], v);
                b[e] = v;
            }
        }
        float in[10], r[10];
        std::memcpy(in, source + i * record, record);
        for (int k = 0; k < 3; ++k)
        {
            float v = b[k] * in[0];
            v = std::fma(b[4 + k], in[1], v);
            v = std::fma(b[8 + k], in[2], v);
            r[k] = v + b[12 + k];
        }
        if (attributes >= 1)
            RefDirection(b, in + 3, r + 3);
        if (attributes == 2)
        {
            RefDirection(b, in + 6, r + 6);
            r[9] = in[9];
        }
        std::memcpy(out + i * record, r, record);
    }
}
}

TEST_P(VectorKernels, SkinningVariantsAreBitExact)
{
    KernelData data(7);
    const int kMatrixCount = 8;
    std::vector<Matrix4x4f> matrices(kMatrixCount);
    for (Matrix4x4f& m : matrices)
        m = data.NextMatrix();

    const int boneCounts[3] = {1, 2, 4};
    for (int b = 0; b < 3; ++b)
        for (int attributes = 0; attributes < 3; ++attributes)
            for (size_t vertexCount : {size_t(1), size_t(11)})
            {
                const int bones = boneCounts[b];
                SCOPED_TRACE(testing::Message()
                             << "bones " << bones << " attributes " << attributes << " vertices " << vertexCount);
                const size_t record = attributes == 0 ? 12 : attributes == 1 ? 24 : 40;
                const size_t influenceSize = bones == 1 ? 4 : bones * 8;
                std::vector<unsigned char> source(vertexCount * record), influences(vertexCount * influenceSize);
                data.FillBytes(source);
                for (size_t i = 0; i < vertexCount; ++i)
                {
                    unsigned char* inf = &influences[i * influenceSize];
                    for (int n = 0; n < bones; ++n)
                    {
                        int32_t index = data.NextIndex(kMatrixCount);
                        if (bones == 1)
                            std::memcpy(inf, &index, 4);
                        else
                        {
                            float w = data.Next(); // used as given, not normalised
                            std::memcpy(inf + n * 4, &w, 4);
                            std::memcpy(inf + bones * 4 + n * 4, &index, 4);
                        }
                    }
                }

                Destination expected(vertexCount * record);
                RefSkin(bones, attributes, matrices.data(), source.data(), influences.data(), vertexCount,
                        expected.data());
                Destination actual(vertexCount * record);
                SkinVerticesFunc kernel = GetSkinVerticesKernel(bones, attributes >= 1, attributes == 2);
                ASSERT_EQ(kernel, SkinVerticesKernels[b][attributes]);
                kernel(matrices.data(), source.data(), source.data() + source.size(), influences.data(), actual.data());
                EXPECT_EQ(0, std::memcmp(actual.data(), expected.data(), expected.used));
                EXPECT_TRUE(actual.CanariesIntact());
            }

    EXPECT_EQ(nullptr, GetSkinVerticesKernel(3, true, false));
    EXPECT_EQ(nullptr, GetSkinVerticesKernel(2, false, true));
}

TEST_P(VectorKernels, FourBonesWithUnitFirstWeightEqualOneBone)
{
    KernelData data(8);
    std::vector<Matrix4x4f> matrices(4);
    for (Matrix4x4f& m : matrices)
        m = data.NextMatrix();
    float vertex[6];
    data.Fill(vertex, 6);

    struct
    {
        float weights[4];
        int32_t indices[4];
    } four = {{1.0f, 0.0f, 0.0f, 0.0f}, {2, 0, 3, 1}};
    int32_t one = 2;

    float fromFour[6], fromOne[6];
    GetSkinVerticesKernel(4, true, false)(matrices.data(), vertex, vertex + 6, &four, fromFour);
    GetSkinVerticesKernel(1, true, false)(matrices.data(), vertex, vertex + 6, &one, fromOne);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fromOne[i], fromFour[i]) << i;
}
