#pragma once
// The game's singleton bases: a manager class derives from one of them with itself as the type
// argument and is reached from any script through its static `get_Instance`.
//
//     class HarbourMaster : public SceneSingleton<HarbourMaster> { ... };
//     HarbourMaster::get_Instance()->OpenGates();
//
// - SceneSingleton<T>: finds the instance in the loaded scenes; with none, creates one on a new
//   game object named "(singleton) Game.HarbourMaster" that lives as long as the scene.
// - PersistentSingleton<T>: the same, and a created object survives scene loads.
// - LookupSingleton<T>: only finds; with none it logs an error on every read and gives null.
//
// The first read after the cached instance was destroyed (by a scene load) searches again. With
// more than one object of T loaded, the search logs one error and uses the first found. Once the
// application quits (OnApplicationQuit) every read logs a warning and gives null. A per-type
// monitor serialises the search and creation; it is released on every exit, exceptions included.
#include "Game/Foundation/GameGenerics.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Object.h"

namespace Game
{
using scriptrt::Ref;

const scriptrt::ClassInfo* SceneSingletonDefinition();
const scriptrt::ClassInfo* LookupSingletonDefinition();
const scriptrt::ClassInfo* PersistentSingletonDefinition();

// The static storage of one closed singleton type.
struct SingletonStatics
{
    Ref<QuellinEngine::Object> instance; // the cached instance once found or created
    Ref<System::Object> lockObject;      // the monitor of the search and creation
    bool quitting = false;               // once set, reads neither search nor create
};

enum class SingletonKind
{
    Scene,
    Lookup,
    Persistent,
};

// The type-erased `Instance` procedure over one closed type's statics.
Ref<QuellinEngine::Object> ResolveSingleton(SingletonKind kind, SingletonStatics& statics, Ref<System::Type> type);
// The static initialiser: a new lock object, the quitting flag clear.
SingletonStatics MakeSingletonStatics();

template<class T>
class SceneSingleton : public QuellinEngine::CodeBehaviour
{ // "SceneSingleton`1"
    SCRIPT_CLASS_TEMPLATE(SceneSingleton, QuellinEngine::CodeBehaviour);
    GAME_GENERIC_CLASS("SceneSingleton`1", &SceneSingletonDefinition, (T));

public:
    static SingletonStatics& S()
    {
        static SingletonStatics s = MakeSingletonStatics();
        return s;
    }
    static Ref<T> get_Instance()
    {
        return scriptrt::Cast<T>(ResolveSingleton(SingletonKind::Scene, S(), QuellinEngine::TypeObjectOf<T>()));
    }
    // The quit handler: sent by the engine by name when the application quits.
    void OnApplicationQuit() { S().quitting = true; }
};

template<class T>
class LookupSingleton : public QuellinEngine::CodeBehaviour
{ // "LookupSingleton`1"
    SCRIPT_CLASS_TEMPLATE(LookupSingleton, QuellinEngine::CodeBehaviour);
    GAME_GENERIC_CLASS("LookupSingleton`1", &LookupSingletonDefinition, (T));

public:
    static SingletonStatics& S()
    {
        static SingletonStatics s = MakeSingletonStatics();
        return s;
    }
    static Ref<T> get_Instance()
    {
        return scriptrt::Cast<T>(ResolveSingleton(SingletonKind::Lookup, S(), QuellinEngine::TypeObjectOf<T>()));
    }
    void OnApplicationQuit() { S().quitting = true; }
};

template<class T>
class PersistentSingleton : public QuellinEngine::CodeBehaviour
{ // "PersistentSingleton`1"
    SCRIPT_CLASS_TEMPLATE(PersistentSingleton, QuellinEngine::CodeBehaviour);
    GAME_GENERIC_CLASS("PersistentSingleton`1", &PersistentSingletonDefinition, (T));

public:
    static SingletonStatics& S()
    {
        static SingletonStatics s = MakeSingletonStatics();
        return s;
    }
    static Ref<T> get_Instance()
    {
        return scriptrt::Cast<T>(ResolveSingleton(SingletonKind::Persistent, S(), QuellinEngine::TypeObjectOf<T>()));
    }
    void OnApplicationQuit() { S().quitting = true; }
};
} // namespace Game
