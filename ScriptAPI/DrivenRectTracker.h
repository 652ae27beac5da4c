#pragma once
// QuellinEngine.DrivenRectTracker and DrivenTransformProperties: which rect-transform values a
// layout component drives. The player keeps no record: Add and Clear do nothing here; the marks
// state the driver's intent where it sets the values.
//
//     [[no_unique_address]] DrivenRectTracker tracker;   // empty: a member takes no room
//     tracker.Add(this, child, DrivenTransformProperties::AnchoredPositionX | DrivenTransformProperties::SizeDeltaX);
#include <cstdint>

#include "scriptrt/Enum.h"
#include "scriptrt/Ref.h"

namespace QuellinEngine
{
class Object;
class RectTransform;

enum class DrivenTransformProperties : int32_t
{
    None = 0,
    All = -1,
    AnchoredPositionX = 0x2,
    AnchoredPositionY = 0x4,
    AnchorMinX = 0x100,
    AnchorMinY = 0x200,
    AnchorMaxX = 0x400,
    AnchorMaxY = 0x800,
    SizeDeltaX = 0x1000,
    SizeDeltaY = 0x2000,
    Anchors = 0xF00,
};
SCRIPT_ENUM(DrivenTransformProperties, "QuellinEngine", None, All, AnchoredPositionX, AnchoredPositionY, AnchorMinX,
            AnchorMinY, AnchorMaxX, AnchorMaxY, SizeDeltaX, SizeDeltaY, Anchors);
inline DrivenTransformProperties operator|(DrivenTransformProperties a, DrivenTransformProperties b)
{
    return DrivenTransformProperties(int32_t(a) | int32_t(b));
}

struct DrivenRectTracker
{
    void Add(const scriptrt::Ref<Object>&, const scriptrt::Ref<RectTransform>&, DrivenTransformProperties) {}
    void Clear() {}
};
} // namespace QuellinEngine
