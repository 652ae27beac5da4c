#pragma once
// CopySerializedObject: gives one object the serialized state of another object of the same
// class, through the binary transfers. Hierarchy links (a component's game object, a transform's
// parent and children, a game object's component list) are left as the destination had them,
// and references are copied as they are (they still name the source's targets).
//
//     if (CopySerializedObject(*templateShip, *ship))
//         ...                                   // ship now holds templateShip's fields
//
// The destination then runs its consistency check and its after-load step (mode 0).

class Object;

// False (with the error "Source and Destination Types do not match") when the classes differ, or
// when the class's layout depends on the instance and the two layouts differ; the destination is
// then unchanged. False too when the data could not be written or read back.
bool CopySerializedObject(Object& source, Object& destination);
