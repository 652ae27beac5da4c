#pragma once
// QuellinEngine.Matrix4x4: sixteen float32 in column-major order (mRC is row R, column C).
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Matrix4x4
{
    SCRIPT_STRUCT(Matrix4x4);
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
};
} // namespace QuellinEngine
