#pragma once
// Checks of a 2D collider's source entry that its reader would let pass: a coordinate of a point
// or of the offset beyond the float range reads as an infinity, which the collider would quietly
// turn into (0, 0). The builder names it instead.
//
//     {"class": "EdgeCollider2D", "m_Points": [{"x": 0, "y": 0}, {"x": 1e39, "y": 0}]}
//     -> "objects[0].components[0].m_Points[1].x: 1e+39 is no finite point coordinate"
#include <string>

#include "Runtime/Serialize/Json/JsonTempAllocator.h"

// `className`: the entry's engine class; only EdgeCollider2D and PolygonCollider2D are checked.
// Returns "<member path>: <reason>" under `entryPath`, empty when the entry passes. Members of
// other kinds are left to the reader's own messages.
std::string CheckPhysics2DComponentSource(const std::string& className, const JsonValue& entry,
                                          const std::string& entryPath);
