// libFuzzer target: the stored forms of the 2D physics classes (the 2D settings, a 2D material, a
// 2D rigid body, the edge and polygon colliders). Arbitrary bytes are read into a fresh object of
// one class, by the binary read in either byte order or through the class's own type tree; the
// read must refuse the data or leave values the object can live with (its consistency check then
// runs), never touching memory outside the input.
//
// Input: one option byte (bits 0-2: the class, bit 3: swapped byte order, bit 4: type-tree read),
// then the record.

#include <cstdint>
#include <vector>

#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    if (size < 1)
        return 0;
    const RTTI* types[5] = {TypeOf<Physics2DSettings>(), TypeOf<PhysicsMaterial2D>(), TypeOf<Rigidbody2D>(),
                            TypeOf<EdgeCollider2D>(), TypeOf<PolygonCollider2D>()};
    const RTTI* type = types[(data[0] & 7) % 5];
    const bool swapped = (data[0] & 8) != 0;
    const bool throughTree = (data[0] & 16) != 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    Object* object = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    bool read;
    if (throughTree)
    {
        const TypeTree tree = TreeOf(*object);
        read = ReadThroughTree(*object, tree, bytes, swapped);
    }
    else
        read = ReadBytes(*object, bytes, swapped);
    if (read)
        object->CheckConsistency();
    Object::Destroy(object);
    return 0;
}
