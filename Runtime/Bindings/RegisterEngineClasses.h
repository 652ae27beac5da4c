#pragma once
// The build's list of native classes, registered once by the engine start-up before any object
// exists: first the built-in non-object type names of serialization, then one class registration
// each, in a fixed order. The order fixes registration only; the type manager numbers the classes
// by hierarchy afterwards (TypeManager::InitializeAllTypes).
//
//     RegisterEngineClasses();
//     TypeManager::Get().InitializeAllTypes();
//
// The list keeps every class of the engine's full build; classes whose native side does not exist
// yet stay in it without a registration function, so what is missing can be listed.

#include <cstddef>

void RegisterEngineClasses();

// Classes whose native side sits above the bindings (the player's managers): their rows call the
// registration the engine start-up installs here before RegisterEngineClasses; until then (null)
// the row registers nothing.
struct PlayerClassRegistrations
{
    void (*timeManager)() = nullptr;
    void (*inputManager)() = nullptr;
};
void SetPlayerClassRegistrations(const PlayerClassRegistrations& registrations);

struct EngineClassRegistration
{
    const char* className;
    void (*registerClass)(); // null: the class is not part of this build yet
};
// The class list in registration order (the built-in type names come before it).
const EngineClassRegistration* GetEngineClassRegistrations(size_t* count);
