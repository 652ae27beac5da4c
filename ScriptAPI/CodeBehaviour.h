#pragma once
// QuellinEngine.CodeBehaviour: the base of game logic components; the native side creates and
// binds them. Invokes call a method by name after a delay (and again every repeat rate);
// coroutines step an enumerator over several frames.
//
//     InvokeRepeating("Fire"_s, 0.1f, 0.2f);
//     StartCoroutine(Reload());
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Coroutine.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class CodeBehaviour : public Behaviour
{
    SCRIPT_CLASS(CodeBehaviour, Behaviour);

public:
    void Invoke(scriptrt::Ref<System::String> methodName, float time);
    void InvokeRepeating(scriptrt::Ref<System::String> methodName, float time, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(scriptrt::Ref<System::String> methodName);
    bool IsInvoking();
    bool IsInvoking(scriptrt::Ref<System::String> methodName);

    scriptrt::Ref<Coroutine> StartCoroutine(scriptrt::Ref<System::Collections::IEnumerator> routine);
    scriptrt::Ref<Coroutine> StartCoroutine(scriptrt::Ref<System::String> methodName);
    scriptrt::Ref<Coroutine> StartCoroutine(scriptrt::Ref<System::String> methodName,
                                            scriptrt::Ref<System::Object> value);
    void StopCoroutine(scriptrt::Ref<System::Collections::IEnumerator> routine);
    void StopCoroutine(scriptrt::Ref<Coroutine> routine);
    void StopCoroutine(scriptrt::Ref<System::String> methodName);
    void StopAllCoroutines();

    // Debug.Log for behaviours: the message at log type Log.
    static void print(scriptrt::Ref<System::Object> message);

    bool get_useGUILayout();
    void set_useGUILayout(bool value);
};
} // namespace QuellinEngine
