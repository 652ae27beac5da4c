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
// A read that finds a living cached instance takes no monitor: the instance is published with a
// release store once found or created and read with an acquire load, so it is cheap enough to
// call on every use.
#include <atomic>
#include <cstddef>

#include "Game/Foundation/GameGenerics.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Object.h"

namespace Game
{
using scriptrt::Ref;

const scriptrt::ClassInfo* SceneSingletonDefinition();
const scriptrt::ClassInfo* LookupSingletonDefinition();
const scriptrt::ClassInfo* PersistentSingletonDefinition();

// The cached instance of one singleton type: written under the type's monitor, read without it.
// It lives in static storage, which the collector scans, so the plain pointer keeps the object.
class SingletonInstanceSlot
{
public:
    SingletonInstanceSlot& operator=(const Ref<QuellinEngine::Object>& value) noexcept
    {
        object_.store(value.get(), std::memory_order_release);
        return *this;
    }
    SingletonInstanceSlot& operator=(std::nullptr_t) noexcept
    {
        object_.store(nullptr, std::memory_order_release);
        return *this;
    }
    Ref<QuellinEngine::Object> Get() const noexcept { return object_.load(std::memory_order_acquire); }
    // The cached instance while its native object lives, else null.
    QuellinEngine::Object* Living() const noexcept
    {
        QuellinEngine::Object* object = object_.load(std::memory_order_acquire);
        return object != nullptr && QuellinEngine::Object::ScriptIsAlive(object) ? object : nullptr;
    }

private:
    std::atomic<QuellinEngine::Object*> object_{nullptr};
};

// The static storage of one closed singleton type.
struct SingletonStatics
{
    SingletonStatics(); // a new lock object, the quitting flag clear
    SingletonStatics(const SingletonStatics&) = delete;
    SingletonStatics& operator=(const SingletonStatics&) = delete;

    SingletonInstanceSlot instance;     // the cached instance once found or created
    Ref<System::Object> lockObject;     // the monitor of the search and creation
    std::atomic<bool> quitting = false; // once set, reads neither search nor create

    // The instance a read can hand out without the monitor, or null when the read must go the
    // slow way (nothing cached, the cached object destroyed, or the application quitting).
    QuellinEngine::Object* FastInstance() const noexcept
    {
        return quitting.load(std::memory_order_relaxed) ? nullptr : instance.Living();
    }
};

enum class SingletonKind
{
    Scene,
    Lookup,
    Persistent,
};

// The type-erased `Instance` procedure over one closed type's statics.
Ref<QuellinEngine::Object> ResolveSingleton(SingletonKind kind, SingletonStatics& statics, Ref<System::Type> type);

// The read every base shares: the cached instance without the monitor, else the full procedure.
template<class T>
Ref<T> ReadSingleton(SingletonKind kind, SingletonStatics& statics)
{
    if (QuellinEngine::Object* living = statics.FastInstance())
        return scriptrt::FromObject<T>(living); // cached only after it was found or created as a T
    return scriptrt::Cast<T>(ResolveSingleton(kind, statics, QuellinEngine::TypeObjectOf<T>()));
}

template<class T>
class SceneSingleton : public QuellinEngine::CodeBehaviour
{ // "SceneSingleton`1"
    SCRIPT_CLASS_TEMPLATE(SceneSingleton, QuellinEngine::CodeBehaviour);
    GAME_GENERIC_CLASS("SceneSingleton`1", &SceneSingletonDefinition, (T));

public:
    static SingletonStatics& S()
    {
        static SingletonStatics s;
        return s;
    }
    static Ref<T> get_Instance() { return ReadSingleton<T>(SingletonKind::Scene, S()); }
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
        static SingletonStatics s;
        return s;
    }
    static Ref<T> get_Instance() { return ReadSingleton<T>(SingletonKind::Lookup, S()); }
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
        static SingletonStatics s;
        return s;
    }
    static Ref<T> get_Instance() { return ReadSingleton<T>(SingletonKind::Persistent, S()); }
    void OnApplicationQuit() { S().quitting = true; }
};
} // namespace Game
