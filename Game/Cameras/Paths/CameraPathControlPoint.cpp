// Camera-path control points: frames, handles and copying.
#include "Game/Cameras/Paths/CameraPathControlPoint.h"

#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using System::String;

CameraPathColours::Statics::Statics()
    : colours{Color(0.6f, 0, 0, 1),    Color(0, 0.5f, 0, 1),       Color(0, 0.2f, 0, 1),
              Color(0, 0, 0.6f, 1),    Color(0.6f, 0.6f, 0.6f, 1), Color(0.2f, 0.2f, 0.2f, 1),
              Color(0, 0.3f, 0.8f, 1), Color(0.5f, 0.1f, 0.5f, 1), Color(0.8f, 0.1f, 0.8f, 1)}
{
}

CameraPathColours::Statics& CameraPathColours::S()
{
    static Statics s;
    return s;
}

Color CameraPathColours::Get(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return Color(0, 0, 0, 1);
    return S().colours[slot];
}

void CameraPathControlPoint::ctor()
{
    givenName = String::Empty();
    customName = String::Empty();
    fullName = String::Empty();
    normal = Vector3(0, 0, 1);
}

void CameraPathControlPoint::Frame(Quaternion& rotation, Vector3& origin)
{
    Ref<QuellinEngine::Transform> t = get_transform();
    rotation = t->get_rotation();
    origin = t->get_position();
}

Vector3 CameraPathControlPoint::get_localPosition()
{
    return get_transform()->get_rotation() * position;
}

void CameraPathControlPoint::set_localPosition(Vector3 value)
{
    position = Quaternion::Inverse(get_transform()->get_rotation()) * value;
}

Vector3 CameraPathControlPoint::get_worldPosition()
{
    return ToWorld(position);
}

void CameraPathControlPoint::set_worldPosition(Vector3 value)
{
    position = ToStored(value);
}

Vector3 CameraPathControlPoint::ToWorld(Vector3 stored)
{
    Quaternion r;
    Vector3 t;
    Frame(r, t);
    return r * stored + t;
}

Vector3 CameraPathControlPoint::ToStored(Vector3 world)
{
    Quaternion r;
    Vector3 t;
    Frame(r, t);
    return Quaternion::Inverse(r) * (world - t);
}

Vector3 CameraPathControlPoint::get_forwardHandle()
{
    return get_transform()->get_rotation() * (forwardOffset + position);
}

void CameraPathControlPoint::set_forwardHandle(Vector3 value)
{
    forwardOffset = Quaternion::Inverse(get_transform()->get_rotation()) * value - position;
}

Vector3 CameraPathControlPoint::get_forwardHandleWorld()
{
    return ToWorld(forwardOffset + position);
}

void CameraPathControlPoint::set_forwardHandleWorld(Vector3 value)
{
    forwardOffset = ToStored(value) - position;
}

Vector3 CameraPathControlPoint::get_forwardHandleOffset()
{
    return get_transform()->get_rotation() * forwardOffset;
}

void CameraPathControlPoint::set_forwardHandleOffset(Vector3 value)
{
    forwardOffset = Quaternion::Inverse(get_transform()->get_rotation()) * value;
}

Vector3 CameraPathControlPoint::get_backwardHandle()
{
    return get_transform()->get_rotation() * (EffectiveBackwardOffset() + position);
}

void CameraPathControlPoint::set_backwardHandle(Vector3 value)
{
    Vector3 d = Quaternion::Inverse(get_transform()->get_rotation()) * value - position;
    if (splitHandles)
        backwardOffset = d;
    else
        forwardOffset = d * -1.0f;
}

Vector3 CameraPathControlPoint::get_backwardHandleWorld()
{
    return ToWorld(EffectiveBackwardOffset() + position);
}

void CameraPathControlPoint::set_backwardHandleWorld(Vector3 value)
{
    Vector3 d = ToStored(value) - position;
    if (splitHandles)
        backwardOffset = d;
    else
        forwardOffset = d * -1.0f;
}

void CameraPathControlPoint::set_splitHandles(bool value)
{
    if (value != splitHandles)
        backwardOffset = forwardOffset * -1.0f;
    splitHandles = value;
}

void CameraPathControlPoint::set_normal(Vector3 value)
{
    if (value == Vector3::get_zero())
        return;
    normal = value.get_normalized();
}

Ref<String> CameraPathControlPoint::get_displayName()
{
    if (!String::IsNullOrEmpty(customName))
        return customName;
    return givenName;
}

void CameraPathControlPoint::CopyTo(Ref<CameraPathControlPoint> target)
{
    target->customName = customName;
    target->index = index;
    target->percentage = percentage;
    target->normalisedPercentage = normalisedPercentage;
    target->set_worldPosition(get_worldPosition());
    target->set_splitHandles(splitHandles);
    target->set_forwardHandleWorld(get_forwardHandleWorld());
    target->set_backwardHandleWorld(get_backwardHandleWorld());
}
} // namespace Game

SCRIPT_REFLECT(Game::CameraPathColours, "Game");
SCRIPT_REFLECT(Game::CameraPathControlPoint, "Game", SCRIPT_FIELD(givenName), SCRIPT_FIELD(customName),
               SCRIPT_FIELD(fullName), SCRIPT_FIELD(position), SCRIPT_FIELD(splitHandles), SCRIPT_FIELD(forwardOffset),
               SCRIPT_FIELD(backwardOffset), SCRIPT_FIELD(normal), SCRIPT_FIELD(index), SCRIPT_FIELD(percentage),
               SCRIPT_FIELD(normalisedPercentage), SCRIPT_METHOD(CopyTo));
