#pragma once
// Runtime state shared by the runtime's own .cpp files.
#include <cstdint>
#include <mutex>

#include "scriptrt/Class.h"

namespace scriptrt
{
class ClassBuilder;
}

namespace scriptrt::internal
{

// Runs a builder for `klass` and queues the class for linking.
void BuildWith(ClassInfo* klass, const char* image, void (*build)(ClassBuilder&));

// Guards late metadata changes (array classes, type objects, attribute instances, late enums).
std::recursive_mutex& MetadataMutex();

void InitializeCollector();

// Environment variable `name` as a whole decimal number (digits, an optional leading '-') in
// [min, max]. Unset or empty gives `fallback` silently; anything else (other characters, blanks,
// a value out of range or beyond 64 bits) logs one warning naming the variable, its text and the
// range, and gives `fallback`.
int64_t EnvironmentNumber(const char* name, int64_t min, int64_t max, int64_t fallback);
void AttachMainThread();
bool CurrentThreadAttached();
// Empties the calling thread's runs of cached objects (at its detach: a thread's runs are empty
// whenever it is not attached, which the allocation paths rely on).
void DropThreadObjectCache();
bool RuntimeStopped();

// Core classes whose storage the core library defines.
void BuildCoreClasses();
// The class library's members of a primitive class (by type code) and of System.Enum (Primitives.cpp).
void AddPrimitiveMembers(ClassBuilder& builder, uint8_t typeCode);
void AddEnumMembers(ClassBuilder& builder);
// Links a class built after Initialize (enums reached lazily).
void RegisterLateClass(ClassInfo* klass);
const Image* FindOrCreateImage(const char* name);

// Collected memory for an instance of `klass` (attachment check, stress tick, finaliser); null
// with a log line when refused.
void* AllocChecked(const ClassInfo* klass, size_t size, bool atomic);

// The instance of an attribute declaration, built on first request and kept for good.
System::Object* AttributeInstance(AttributeEntry& entry);

// A one-dimensional array of pointer-free elements whose elements are left as the collector hands
// them out (stale bytes), for buffers that track their own used length (StringBuilder).
System::Object* NewArrayUncleared(const ClassInfo* elementClass, int64_t length);

// Object creation without the attachment check (type objects, uncollectable instances).
System::Object* NewUncollectable(const ClassInfo* klass);

} // namespace scriptrt::internal
