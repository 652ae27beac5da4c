// libFuzzer target: the stored forms of the 3D physics classes (the physics manager, a rigid
// body, a physic material and the box, sphere and capsule colliders). Arbitrary bytes are read
// into a fresh object of one class, in either byte order; the read must refuse the data or leave
// values the object can live with, never touching memory outside the input.
//
// Input: one option byte (bits 0-2: the class, bit 3: swapped byte order), then the record.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    if (size < 1)
        return 0;
    const RTTI* types[6] = {TypeOf<PhysicsManager>(), TypeOf<Rigidbody>(),      TypeOf<PhysicMaterial>(),
                            TypeOf<BoxCollider>(),    TypeOf<SphereCollider>(), TypeOf<CapsuleCollider>()};
    const RTTI* type = types[(data[0] & 7) % 6];
    const bool swapped = (data[0] & 8) != 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    Object* object = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    ReadBytes(*object, bytes, swapped);
    Object::Destroy(object);
    return 0;
}
