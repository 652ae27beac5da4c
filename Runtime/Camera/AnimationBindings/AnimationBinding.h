#pragma once
// The interface through which the animation system reads and writes float properties of engine
// objects whose values live in shared records (lights, line parameters) or need follow-up work
// (rect transforms). A binding says which attribute names it handles, binds a curve to a target
// and then reads and writes the value by the curve's attribute hash.
//
//     GenericAnimationBinding binding = {};
//     if (lights.CreateBinding("m_Intensity", false, binding) &&
//         lights.BindToTarget(light, binding, curve) == kBoundFloat)
//         lights.WriteFloat(curve, 2.0f);
//
// Main thread only. Until the animation module builds its registry of bindings, nothing
// registers these: they are used by direct calls.

#include <cstdint>
#include <string>

class Object;

// The generic binding record: the attribute's hash and whether it names an object reference.
struct GenericAnimationBinding
{
    uint32_t attribute;
    uint8_t isObjectReference;
};

// A curve bound to one target.
struct BoundAnimationCurve
{
    uint32_t attribute;
    Object* target;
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
    virtual float ReadFloat(const BoundAnimationCurve& curve) const = 0;
    virtual void WriteFloat(const BoundAnimationCurve& curve, float value) const = 0;
    virtual void WriteObjectReference(const BoundAnimationCurve&, int32_t) const {}
    virtual int32_t ReadObjectReference(const BoundAnimationCurve&) const { return 0; }
    virtual bool CreateBinding(const char* attribute, bool isObjectReference,
                               GenericAnimationBinding& outBinding) const = 0;
    virtual int32_t BindToTarget(Object* target, const GenericAnimationBinding& binding,
                                 BoundAnimationCurve& outCurve) const = 0;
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
    float ReadFloat(const BoundAnimationCurve& curve) const override;
    void WriteFloat(const BoundAnimationCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference,
                       GenericAnimationBinding& outBinding) const override;
    int32_t BindToTarget(Object* target, const GenericAnimationBinding& binding,
                         BoundAnimationCurve& outCurve) const override;

private:
    int32_t Find(uint32_t hash) const;
    uint32_t m_Hashes[kPropertyCount];
};

// Line and trail renderers: every float attribute animates the width multiplier.
class LineParametersPropertyBinding : public IAnimationBinding
{
public:
    explicit LineParametersPropertyBinding(int32_t classID) : m_ClassID(classID) {}
    float ReadFloat(const BoundAnimationCurve& curve) const override;
    void WriteFloat(const BoundAnimationCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference,
                       GenericAnimationBinding& outBinding) const override;
    int32_t BindToTarget(Object* target, const GenericAnimationBinding& binding,
                         BoundAnimationCurve& outCurve) const override;

private:
    int32_t m_ClassID; // 120 line renderers, 96 trail renderers
};

// Rect transforms: the z of the local position, which the layout does not drive.
class RectTransformPropertyBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundAnimationCurve& curve) const override;
    void WriteFloat(const BoundAnimationCurve& curve, float value) const override;
    bool CreateBinding(const char* attribute, bool isObjectReference,
                       GenericAnimationBinding& outBinding) const override;
    int32_t BindToTarget(Object* target, const GenericAnimationBinding& binding,
                         BoundAnimationCurve& outCurve) const override;
    std::string AttributeNameQuery(const char* name) const override;
    std::string DefaultAttributeName() const override { return "m_LocalPosition.z"; }
};
