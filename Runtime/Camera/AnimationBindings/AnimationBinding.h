#pragma once
// The interface through which the animation system reads and writes properties of engine objects
// that it cannot reach by address: values that live in shared records (lights, line parameters),
// need follow-up work (rect transforms, blend shapes) or are object references (sprites,
// materials). A subsystem registers its binding with the animation module for a class
// (IAnimation::RegisterCustomBinding); the binding says which attribute names it handles, binds a
// curve to a target and then reads and writes the value through the bound curve.
//
//     GenericBinding binding = {};
//     BoundCurve curve;
//     curve.targetObject = light;
//     if (lights.CreateBinding("m_Intensity", false, binding) &&
//         lights.BindToTarget(light, binding, curve) == kBoundFloat)
//         lights.WriteFloat(curve, 2.0f);
//
// Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

class Object;
class IAnimationBinding;

// The binding of one animated property, as clips store it: the CRC-32 of the path below the
// animated root, of the attribute (or, for a custom binding, what the binding made of it), the
// script of a script-behaviour property, the class, the custom binding type (0 none) and whether
// the curve holds object references.
struct GenericBinding
{
    DECLARE_SERIALIZE(GenericBinding)
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
};

// A curve bound to one target: the address of a float or bool field (kinds 5 and 6), or a value
// the custom binding keeps (an attribute hash, a channel index), the bound kind (0 unbound, 5 float
// field, 6 bool field, 7 game-object active state, 9 script object field, other values a custom
// binding's kind), the custom binding and the target object.
struct BoundCurve
{
    union
    {
        void* targetAddress = nullptr;
        uint64_t customValue;
    };
    int32_t bindType = 0;
    const IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
};

enum : int32_t
{
    kBoundNone = -1,
    kBoundBool = 100001,
    kBoundFloat = 100002,
};

// The reflected CRC-32 of the name's bytes (initial value all ones, result complemented).
uint32_t AnimationAttributeHash(const char* name);

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float ReadFloat(const BoundCurve& curve) const = 0;
    virtual void WriteFloat(const BoundCurve& curve, float value) const = 0;
    virtual void WriteObjectReference(const BoundCurve&, int32_t) const {}
    virtual int32_t ReadObjectReference(const BoundCurve&) const { return 0; }
    // True when the binding handles the attribute; it fills (and may rewrite) out.attribute.
    virtual bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& out) const = 0;
    // kBoundNone, kBoundFloat, kBoundBool or, for an object reference, the referenced class;
    // fills the curve's value (the curve comes with its target object and kind set).
    virtual int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& outCurve) const = 0;
    virtual std::string AttributeNameQuery(const char*) const { return std::string(); }
    virtual std::string DefaultAttributeName() const { return std::string(); }
};

// Lights: colour channels, cookie size, draw halo (a boolean), intensity, range, the four shadow
// settings and the spot angle.
class LightPropertyBinding : public IAnimationBinding
{
public:
    enum
    {
        kPropertyCount = 13
    };
    LightPropertyBinding();
    float ReadFloat(const BoundCurve& curve) const override;
    void WriteFloat(const BoundCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& outBinding) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& outCurve) const override;

private:
    int32_t Find(uint32_t hash) const;
    uint32_t m_Hashes[kPropertyCount];
};

// Line and trail renderers: every float attribute animates the width multiplier.
class LineParametersPropertyBinding : public IAnimationBinding
{
public:
    explicit LineParametersPropertyBinding(int32_t classID) : m_ClassID(classID) {}
    float ReadFloat(const BoundCurve& curve) const override;
    void WriteFloat(const BoundCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& outBinding) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& outCurve) const override;

private:
    int32_t m_ClassID; // 120 line renderers, 96 trail renderers
};

// Rect transforms: the z of the local position, which the layout does not drive.
class RectTransformPropertyBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundCurve& curve) const override;
    void WriteFloat(const BoundCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& outBinding) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& outCurve) const override;
    std::string AttributeNameQuery(const char* name) const override;
    std::string DefaultAttributeName() const override { return "m_LocalPosition.z"; }
};

// Renderers' material references ("m_Materials.Array.data[n]" object-reference curves; the
// bound value is the material index, the answer the material class 21).
class RendererAnimationBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundCurve&) const override { return 0.0f; }
    void WriteFloat(const BoundCurve&, float) const override {}
    void WriteObjectReference(const BoundCurve& curve, int32_t instanceID) const override;
    int32_t ReadObjectReference(const BoundCurve& curve) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& outBinding) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& outCurve) const override;
};

// Renderers' material property values ("material._Color.r", "material._Glossiness"), written into
// the renderer's own property sheet so that a shared material stays untouched. The attribute keeps
// the 28-bit hash of the property name (bits 0-27), the component (bits 28-29), whether the
// component was named as a colour channel r, g, b or a (bit 30) and, for a whole float property,
// bit 31. The bound value is the interned property name with those four bits above it.
class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundCurve& curve) const override;
    void WriteFloat(const BoundCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& outBinding) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& outCurve) const override;
};

// Renderers' receive-shadows flag ("m_ReceiveShadows"), a bit of the renderer's flags.
class RendererReceiveShadowsBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundCurve& curve) const override;
    void WriteFloat(const BoundCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& outBinding) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& outCurve) const override;
};

// Registers, when the animation module's interface object exists, the bindings of this library's
// classes: Renderer (25) 21, 22 and 26, Light (108) 25, RectTransform (224) 28, LineRenderer (120) 29,
// TrailRenderer (96) 30.
void RegisterRendererAnimationBindings();
