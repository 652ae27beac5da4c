#pragma once
// LegacyBinding: the sampling half of the legacy Animation component. Rebuild turns the curves of
// the component's clips into one bound curve per distinct property below its game object (curves
// are the same property when path, class, attribute and script match) and gives every state the
// array of which of its clip's curves drives which bound curve; SampleAndApply evaluates the
// enabled states at their wrapped times, blends per property by layer and weight, adds the
// additive states on top and writes transforms, active flags, fields and material values.
//
//     LegacyBinding::SampleAndApply(component);    // from Animation::UpdateAnimation
//
// Binding types of LegacyBoundCurve:
//     1 local position, 2 local rotation, 3 local scale, 4 rotation from Euler degrees,
//     5 float field, 6 bool field, 7 game-object active flag, 8/9 material/sprite reference fields
//     (bound, never written), 10 material float, 11 one component of a material colour or vector,
//     12 one component of a texture's scale and offset; custom bindings keep their own kinds.
// For 10-12 the type word packs the kind (bits 0-3), the shader property (4-27) and the
// component (28-31).
//
// Other classes' properties bind through the binding registry (AnimationBindingRegistry.h): plain
// fields by their stored layout, the rest through the custom bindings registered for the class.
// Main thread only.

#include <cstdint>

#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"

class Animation;
class Object;
struct LegacyBoundCurve;

enum LegacyBindingType : uint32_t
{
    kLegacyUnbound = 0,
    kLegacyPosition = 1,
    kLegacyRotation = 2,
    kLegacyScale = 3,
    kLegacyEuler = 4,
    kLegacyFloatField = 5,
    kLegacyBoolField = 6,
    kLegacyGameObjectActive = 7,
    kLegacyMaterialField = 8,
    kLegacySpriteField = 9,
    kLegacyMaterialFloat = 10,
    kLegacyMaterialColor = 11,
    kLegacyMaterialScaleOffset = 12,
};

namespace LegacyBinding
{
void Rebuild(Animation& component);
// Empties the table and asks for a rebuild when a bound target no longer exists.
void Validate(Animation& component);
void SampleAndApply(Animation& component);
// Resolves a transform (class 4), game object (1) or material (21, on the renderer) property;
// for a material property also its shader property identifier.
bool BindProperty(int32_t classID, Object& target, const char* attribute, void*& outAddress, uint32_t& outType,
                  int32_t* outProperty = nullptr);
void ApplyFloat(const LegacyBoundCurve& bound, float value);
// H(path) ^ 4 ^ H(attribute), H the ELF hash over signed chars; results below 2 become 2.
uint32_t CurveIdentityHash(const char* path, const char* attribute);
} // namespace LegacyBinding

// Skinned mesh renderers: "blendShape.<channel name>" animates that channel's weight.
class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundCurve& curve) const override;
    void WriteFloat(const BoundCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& out) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& out) const override;
};

// Sprite renderers: "m_Color.r", ".g", ".b", ".a" animate one channel of the tint; the
// object-reference curve "m_Sprite" switches the sprite (answered with the sprite class 213).
class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundCurve& curve) const override;
    void WriteFloat(const BoundCurve& curve, float value) const override;
    void WriteObjectReference(const BoundCurve& curve, int32_t instanceID) const override;
    int32_t ReadObjectReference(const BoundCurve& curve) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& out) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& out) const override;
};
