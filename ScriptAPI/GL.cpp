#include "ScriptAPI/GL.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void GL::Vertex3(float x, float y, float z)
{
    SCRIPT_ICALL("QuellinEngine.GL::Vertex3(System.Single,System.Single,System.Single)", void(float, float, float))
    (x, y, z);
}
void GL::Vertex(Vector3 v)
{
    SCRIPT_ICALL("QuellinEngine.GL::INTERNAL_CALL_Vertex(QuellinEngine.Vector3&)", void(Vector3*))(&v);
}
void GL::Color(QuellinEngine::Color c)
{
    SCRIPT_ICALL("QuellinEngine.GL::INTERNAL_CALL_Color(QuellinEngine.Color&)", void(QuellinEngine::Color*))(&c);
}
void GL::Begin(int32_t mode)
{
    SCRIPT_ICALL("QuellinEngine.GL::BeginInternal(System.Int32)", void(int32_t))(mode);
}
void GL::End()
{
    SCRIPT_ICALL("QuellinEngine.GL::End()", void())();
}
void GL::LoadOrtho()
{
    SCRIPT_ICALL("QuellinEngine.GL::LoadOrtho()", void())();
}
void GL::PushMatrix()
{
    SCRIPT_ICALL("QuellinEngine.GL::PushMatrix()", void())();
}
void GL::PopMatrix()
{
    SCRIPT_ICALL("QuellinEngine.GL::PopMatrix()", void())();
}
void GL::SetRevertBackfacing(bool revertBackFaces)
{
    SCRIPT_ICALL("QuellinEngine.GL::SetRevertBackfacing(System.Boolean)", void(bool))(revertBackFaces);
}
void GL::Clear(bool clearDepth, bool clearColor, QuellinEngine::Color backgroundColor, float depth)
{
    SCRIPT_ICALL("QuellinEngine.GL::INTERNAL_CALL_Internal_Clear(System.Boolean,System.Boolean,QuellinEngine.Color&,"
                 "System.Single)",
                 void(bool, bool, QuellinEngine::Color*, float))
    (clearDepth, clearColor, &backgroundColor, depth);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GL, "QuellinEngine");
