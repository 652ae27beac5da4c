#include "ScriptAPI/Matrix4x4.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::Matrix4x4, "QuellinEngine", SCRIPT_FIELD(m00), SCRIPT_FIELD(m10), SCRIPT_FIELD(m20),
               SCRIPT_FIELD(m30), SCRIPT_FIELD(m01), SCRIPT_FIELD(m11), SCRIPT_FIELD(m21), SCRIPT_FIELD(m31),
               SCRIPT_FIELD(m02), SCRIPT_FIELD(m12), SCRIPT_FIELD(m22), SCRIPT_FIELD(m32), SCRIPT_FIELD(m03),
               SCRIPT_FIELD(m13), SCRIPT_FIELD(m23), SCRIPT_FIELD(m33), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Matrix4x4) == 64, "Matrix4x4 keeps the engine's layout");
