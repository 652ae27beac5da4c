// The rect transform binding lives apart: the transform hierarchy's headers and the graphics
// device's types both name the odd-negative-scale flag.
#include <cstring>

#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"

namespace
{
RectTransform* TargetRect(const BoundCurve& curve)
{
    return curve.targetObject != nullptr ? dynamic_cast<RectTransform*>(curve.targetObject) : nullptr;
}
} // namespace

// ---- rect transforms -------------------------------------------------------------------------

bool RectTransformPropertyBinding::CreateBinding(const char* attribute, bool isObjectReference,
                                                 GenericBinding& outBinding) const
{
    if (isObjectReference || std::strcmp(attribute, "m_LocalPosition.z") != 0)
        return false;
    outBinding.attribute = AnimationAttributeHash("m_LocalPosition.z");
    return true;
}

int32_t RectTransformPropertyBinding::BindToTarget(Object*, const GenericBinding& binding, BoundCurve&) const
{
    static const uint32_t hash = AnimationAttributeHash("m_LocalPosition.z");
    return binding.attribute == hash ? kBoundFloat : kBoundNone;
}

float RectTransformPropertyBinding::ReadFloat(const BoundCurve& curve) const
{
    RectTransform* rect = TargetRect(curve);
    return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
}

void RectTransformPropertyBinding::WriteFloat(const BoundCurve& curve, float value) const
{
    RectTransform* rect = TargetRect(curve);
    if (rect == nullptr)
        return;
    Vector3f position = rect->GetLocalPosition();
    if (position.z == value)
        return;
    position.z = value;
    if (TransformHierarchy* hierarchy = rect->GetHierarchy())
        TransformHierarchy::SetLocalPositionWithoutNotification(*hierarchy, int32_t(rect->GetHierarchyIndex()),
                                                                position);
    // The after-load operation applies the transform and forces the rectangle update.
    rect->AwakeAfterLoad(16);
}

std::string RectTransformPropertyBinding::AttributeNameQuery(const char* name) const
{
    return std::strcmp(name, "m_LocalPosition.z") != 0 ? "m_LocalPosition.z" : "";
}
