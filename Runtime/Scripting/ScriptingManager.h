#pragma once
// ScriptingManager: what the engine knows about the loaded script assemblies. The one instance
// is the `CodeManager` in global manager slot 5; it maps native classes to their script classes
// and back, and answers lookups by assembly, namespace and name.
//
//     ScriptingClassPtr klass = FindScriptingClass("QuellinEngine.dll", "QuellinEngine", "Component");
//     ScriptingClassPtr inner = FindScriptingClassByPath("Game.dll", "Game", "Fleet/Order");
//     ScriptingClassPtr must = FindScriptingClassOrReport("QuellinEngine.dll", "QuellinEngine", "Object");  // logs a
//     miss ScriptingClassPtr forType =
//     GetScriptingManager()->GetScriptingClassOfRuntimeTypeIndex(type->runtimeTypeIndex);
//
// Threads that arrive from other components (the audio mixer, system callbacks) attach for as
// long as they touch script code, at most 4 at a time:
//
//     if (ScriptingAttachThread(ScriptingDomainGet()) != nullptr) { ...; ScriptingDetachCurrentThread(); }
//
// Main thread only, except the attached-thread table.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Scripting/ScriptingApi.h"

// Classes and methods of the core library the bridge uses.
struct CoreScriptingClasses
{
    ScriptingImagePtr engineImage; // the image of the engine's "Object" class
    ScriptingClassPtr enumClass, object, string, int32, single, doubleClass, sbyte, byte, charClass, intPtr, uint16,
        uint32, uint64, int16, int64, boolean, multicastDelegate, dateTime;
    ScriptingClassPtr iEnumerator, hashtable, arrayList, iList, iDictionary;
    ScriptingMethodPtr iEnumerator_MoveNext, iEnumerator_get_Current, iDisposable_Dispose;
    ScriptingClassPtr floatArray;
};

class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // The assemblies to load, in order (empty names are skipped).
    void SetAssemblyNames(const std::vector<EngineString>& names) { m_AssemblyNames = names; }
    const std::vector<EngineString>& GetAssemblyNames() const { return m_AssemblyNames; }
    // Opens every named assembly; an assembly that cannot be opened leaves a null image.
    void LoadAssemblies();
    int AssemblyIndex(ScriptingImagePtr image) const;    // -1 when absent
    ScriptingImagePtr GetAssemblyImage(int index) const; // null outside the list
    int GetAssemblyCount() const { return static_cast<int>(m_AssemblyImages.size()); }

    // "mscorlib.dll" is the core library; else the first loaded image whose name is the
    // requested one, or whose file name without extension is.
    ScriptingClassPtr GetClass(const char* assembly, const char* nameSpace, const char* name) const;

    // Fills the core classes record from the core library.
    void FillCoreClasses();
    const CoreScriptingClasses& GetCoreClasses() const { return m_CoreClasses; }

    // Rebuilds the class-by-native-type array and the sorted (class, native type) pairs from the
    // registered native types; needs the common scripting classes.
    void RebuildNativeTypeTables();
    // The script class standing for a runtime type index (its own or its nearest ancestor's).
    ScriptingClassPtr GetScriptingClassOfRuntimeTypeIndex(uint32_t runtimeTypeIndex) const;
    // The native type an engine script class stands for; null when it stands for none.
    const RTTI* GetNativeTypeOfScriptingClass(ScriptingClassPtr klass) const;
    // The native type "CodeBehaviour", when registered (binding treats it apart).
    const RTTI* GetCodeBehaviourType() const { return m_CodeBehaviourType; }

protected:
    std::vector<EngineString> m_AssemblyNames;

private:
    struct ClassTypePair
    {
        ScriptingClassPtr klass;
        const RTTI* type;
    };

    std::vector<ScriptingImagePtr> m_AssemblyImages;
    CoreScriptingClasses m_CoreClasses;
    std::vector<ScriptingClassPtr> m_ClassByRuntimeTypeIndex;
    std::vector<ClassTypePair> m_NativeTypeByClass; // sorted by class address, keys unique
    const RTTI* m_CodeBehaviourType;
};

// The manager in global manager slot 5, or null.
ScriptingManager* GetScriptingManager();

// Lookups; all return null on failure, and only the *OrReport forms log.
ScriptingClassPtr ScriptingManagerGetClass(const ScriptingManager* manager, const char* assembly, const char* nameSpace,
                                           const char* name);
ScriptingClassPtr FindScriptingClass(const char* assembly, const char* nameSpace, const char* name);
// "Outer/Inner" walks the nested classes by exact name.
ScriptingClassPtr FindScriptingClassByPath(const char* assembly, const char* nameSpace, const char* name);
// Logs "Unable to find type [%s]%s.%s" on a miss.
ScriptingClassPtr FindScriptingClassOrReport(const char* assembly, const char* nameSpace, const char* name);
// Any parameter count.
ScriptingMethodPtr FindScriptingMethodByPath(const char* assembly, const char* nameSpace, const char* className,
                                             const char* methodName);
// Logs "Unable to find method %s in [%s]%s.%s" on a miss.
ScriptingMethodPtr FindScriptingMethodByPathOrReport(const char* assembly, const char* nameSpace, const char* className,
                                                     const char* methodName);

// Attribute queries, answered by the engine's managed "AttributeHelperEngine". The cache
// argument is the managed-attribute manager's record (not read).
ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(void* cache, ScriptingClassPtr klass);
ScriptingArrayPtr GetRequiredComponents(void* cache, ScriptingClassPtr klass); // type objects, or null
int32_t GetDefaultExecutionOrderFor(void* cache, ScriptingClassPtr klass);     // 0 when it throws

// The attached-thread table (4 entries). Attaching again raises the thread's count; a fifth
// thread gets null and must not call script code.
ScriptingThreadPtr ScriptingAttachThread(ScriptingDomainPtr domain);
// False when the calling thread has no entry; the thread detaches when its count reaches 0.
bool ScriptingDetachCurrentThread();

// Keeps the calling thread attached for the guard's lifetime when it was not attached already.
class ScriptingThreadAttachScope
{
public:
    ScriptingThreadAttachScope();
    ~ScriptingThreadAttachScope();
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;
    // False when the table was full: the thread must not touch managed memory.
    bool IsAttached() const { return m_Attached; }

private:
    bool m_Attached;
    bool m_AttachedHere;
};
