#include "ScriptAPI/CodeBehaviour.h"

#include "ScriptAPI/Debug.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
using scriptrt::Ref;
using System::String;
using System::Collections::IEnumerator;

void CodeBehaviour::Invoke(Ref<String> methodName, float time)
{
    SCRIPT_ICALL("QuellinEngine.CodeBehaviour::Invoke(System.String,System.Single)",
                 void(CodeBehaviour*, String*, float))
    (this, methodName.get(), time);
}

void CodeBehaviour::InvokeRepeating(Ref<String> methodName, float time, float repeatRate)
{
    SCRIPT_ICALL("QuellinEngine.CodeBehaviour::InvokeRepeating(System.String,System.Single,System.Single)",
                 void(CodeBehaviour*, String*, float, float))
    (this, methodName.get(), time, repeatRate);
}

void CodeBehaviour::CancelInvoke()
{
    SCRIPT_ICALL("QuellinEngine.CodeBehaviour::Internal_CancelInvokeAll()", void(CodeBehaviour*))(this);
}

void CodeBehaviour::CancelInvoke(Ref<String> methodName)
{
    SCRIPT_ICALL("QuellinEngine.CodeBehaviour::CancelInvoke(System.String)", void(CodeBehaviour*, String*))
    (this, methodName.get());
}

bool CodeBehaviour::IsInvoking()
{
    return SCRIPT_ICALL("QuellinEngine.CodeBehaviour::Internal_IsInvokingAll()", bool(CodeBehaviour*))(this);
}

bool CodeBehaviour::IsInvoking(Ref<String> methodName)
{
    return SCRIPT_ICALL("QuellinEngine.CodeBehaviour::IsInvoking(System.String)",
                        bool(CodeBehaviour*, String*))(this, methodName.get());
}

Ref<Coroutine> CodeBehaviour::StartCoroutine(Ref<IEnumerator> routine)
{
    return SCRIPT_ICALL("QuellinEngine.CodeBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",
                        Coroutine * (CodeBehaviour*, System::Object*))(this, routine.object());
}

Ref<Coroutine> CodeBehaviour::StartCoroutine(Ref<String> methodName)
{
    return StartCoroutine(methodName, Ref<System::Object>());
}

Ref<Coroutine> CodeBehaviour::StartCoroutine(Ref<String> methodName, Ref<System::Object> value)
{
    return SCRIPT_ICALL("QuellinEngine.CodeBehaviour::StartCoroutine(System.String,System.Object)",
                        Coroutine * (CodeBehaviour*, String*, System::Object*))(this, methodName.get(), value.object());
}

void CodeBehaviour::StopCoroutine(Ref<IEnumerator> routine)
{
    SCRIPT_ICALL("QuellinEngine.CodeBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)",
                 void(CodeBehaviour*, System::Object*))
    (this, routine.object());
}

void CodeBehaviour::StopCoroutine(Ref<Coroutine> routine)
{
    SCRIPT_ICALL("QuellinEngine.CodeBehaviour::StopCoroutine_Auto(QuellinEngine.Coroutine)",
                 void(CodeBehaviour*, Coroutine*))
    (this, routine.get());
}

void CodeBehaviour::StopCoroutine(Ref<String> methodName)
{
    SCRIPT_ICALL("QuellinEngine.CodeBehaviour::StopCoroutine(System.String)", void(CodeBehaviour*, String*))
    (this, methodName.get());
}

void CodeBehaviour::StopAllCoroutines()
{
    SCRIPT_ICALL("QuellinEngine.CodeBehaviour::StopAllCoroutines()", void(CodeBehaviour*))(this);
}

void CodeBehaviour::print(scriptrt::Ref<System::Object> message)
{
    Debug::Log(message);
}

bool CodeBehaviour::get_useGUILayout()
{
    return SCRIPT_ICALL("QuellinEngine.CodeBehaviour::get_useGUILayout()", bool(CodeBehaviour*))(this);
}

void CodeBehaviour::set_useGUILayout(bool value)
{
    SCRIPT_ICALL("QuellinEngine.CodeBehaviour::set_useGUILayout(System.Boolean)", void(CodeBehaviour*, bool))
    (this, value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(
    QuellinEngine::CodeBehaviour, "QuellinEngine", SCRIPT_METHOD(Invoke), SCRIPT_METHOD(InvokeRepeating),
    SCRIPT_METHOD_SIG(CancelInvoke, void()), SCRIPT_METHOD_SIG(CancelInvoke, void(scriptrt::Ref<System::String>)),
    SCRIPT_METHOD_SIG(IsInvoking, bool()), SCRIPT_METHOD_SIG(IsInvoking, bool(scriptrt::Ref<System::String>)),
    SCRIPT_METHOD_SIG(StartCoroutine,
                      scriptrt::Ref<QuellinEngine::Coroutine>(scriptrt::Ref<System::Collections::IEnumerator>)),
    SCRIPT_METHOD_SIG(StartCoroutine, scriptrt::Ref<QuellinEngine::Coroutine>(scriptrt::Ref<System::String>)),
    SCRIPT_METHOD_SIG(StartCoroutine, scriptrt::Ref<QuellinEngine::Coroutine>(scriptrt::Ref<System::String>,
                                                                              scriptrt::Ref<System::Object>)),
    SCRIPT_METHOD_SIG(StopCoroutine, void(scriptrt::Ref<System::Collections::IEnumerator>)),
    SCRIPT_METHOD_SIG(StopCoroutine, void(scriptrt::Ref<QuellinEngine::Coroutine>)),
    SCRIPT_METHOD_SIG(StopCoroutine, void(scriptrt::Ref<System::String>)), SCRIPT_METHOD(StopAllCoroutines),
    SCRIPT_PROPERTY(useGUILayout), SCRIPT_METHOD(print));
