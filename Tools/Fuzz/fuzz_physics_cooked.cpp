// libFuzzer target: the physics kit's cooked mesh form. Arbitrary bytes become a kit convex or
// triangle mesh or are refused with one report; an accepted mesh is then cast against, so its
// vertices, indices and remap are used. Nothing may be read outside the input.
//
// Input: one option byte (bit 0: convex), then the cooked bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Kits/PhysicsKit/PhysicsKit.h"

namespace
{
struct Allocator : physkit::AllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* block) override { std::free(block); }
};
struct Quiet : physkit::ErrorCallback
{
    void reportError(int, const char*, const char*, int) override {}
};
// Reads only what the input holds.
struct Bytes : physkit::InputStream
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    Bytes(const uint8_t* d, size_t s) : data(d), size(s) {}
    uint32_t read(void* destination, uint32_t count) override
    {
        const size_t n = count < size - position ? count : size - position;
        std::memcpy(destination, data + position, n);
        position += n;
        return static_cast<uint32_t>(n);
    }
};

physkit::Physics* Kit()
{
    static Allocator allocator;
    static Quiet errors;
    static physkit::Physics* physics = [] {
        physkit::Foundation* foundation = physkit::CreateFoundation(physkit::kVersion, allocator, errors);
        return physkit::CreatePhysics(physkit::kVersion, *foundation, physkit::ToleranceScale());
    }();
    return physics;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    physkit::Physics* physics = Kit();
    Bytes stream(data + 1, size - 1);
    physkit::QueryHit hit;
    if (data[0] & 1)
    {
        if (physkit::ConvexMesh* mesh = physics->createConvexMesh(stream))
        {
            physkit::GeometryQuery::raycast(physkit::Vec3(0, 10, 0), physkit::Vec3(0, -1, 0), 100,
                                            physkit::Geometry::ConvexMeshGeometry(mesh), physkit::Pose(), hit);
            mesh->release();
        }
    }
    else if (physkit::TriangleMesh* mesh = physics->createTriangleMesh(stream))
    {
        physkit::GeometryQuery::raycast(physkit::Vec3(0, 10, 0), physkit::Vec3(0, -1, 0), 100,
                                        physkit::Geometry::TriangleMeshGeometry(mesh), physkit::Pose(), hit);
        mesh->release();
    }
    return 0;
}
