#pragma once
// PersistentUiRoot: placed in the menu scene, it keeps the game's interface objects for the whole
// run. The first one activates its Objects, survives scene loads and, three frames after it woke
// (once every bound behaviour of its scene has woken), sets the application state 1, which starts
// every bound behaviour once. A root of a later load of the scene destroys its own object at once.
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Array.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class PersistentUiRoot : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PersistentUiRoot, QuellinEngine::CodeBehaviour);

public:
    Ref<scriptrt::Array<Ref<QuellinEngine::GameObject>>> Objects;

    static bool get_HasInstance() { return S().hasInstance; }
    static void set_HasInstance(bool value) { S().hasInstance = value; }

    void Awake();
    Ref<System::Collections::IEnumerator> StartUp();

    struct Statics
    {
        bool hasInstance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
};
} // namespace Game
