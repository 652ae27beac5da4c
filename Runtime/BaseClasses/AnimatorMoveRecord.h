#pragma once
// What an animator hands to "OnAnimatorMoveBuiltin" (kOnAnimatorMoveBuiltin): the root motion of
// one frame. Rigid bodies (2D and 3D) and character controllers apply it and set handled, so that
// the animator moves the transform itself only when no receiver did.
//
//     AnimatorMoveRecord move;
//     move.positionDelta = deltaPosition;
//     move.rotation = rootRotation;
//     MessageData data;
//     data.SetObject(nullptr, &move);
//     gameObject.SendMessageAny(kOnAnimatorMoveBuiltin, data);
//     if (!move.handled) ApplyToTransform(move);

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct AnimatorMoveRecord
{
    Vector3f positionDelta = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    // 1 keeps a body's own vertical motion (gravity), 0 takes the animation's.
    float gravityWeight = 0;
    bool handled = false;
};
