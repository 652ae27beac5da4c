#include "Runtime/BaseClasses/Tests/ComponentRulesTestClasses.h"

#include <pthread.h>

#include <mutex>

#include "Runtime/BaseClasses/ObjectDestruction.h"

namespace rules_test
{
IMPLEMENT_ABSTRACT_OBJECT_CLASS(Renderer, 601, "")
IMPLEMENT_OBJECT_CLASS(MeshRenderer, 602, "")
IMPLEMENT_OBJECT_CLASS(SpriteRenderer, 603, "")
IMPLEMENT_OBJECT_CLASS(MeshFilter, 604, "")
IMPLEMENT_OBJECT_CLASS(TextMesh, 605, "")
IMPLEMENT_OBJECT_CLASS(Rigidbody, 606, "")
IMPLEMENT_OBJECT_CLASS(Rigidbody2D, 607, "")
IMPLEMENT_ABSTRACT_OBJECT_CLASS(Collider, 608, "")
IMPLEMENT_OBJECT_CLASS(BoxCollider, 609, "")
IMPLEMENT_OBJECT_CLASS(SphereCollider, 610, "")
IMPLEMENT_ABSTRACT_OBJECT_CLASS(Collider2D, 611, "")
IMPLEMENT_OBJECT_CLASS(Canvas, 612, "")
IMPLEMENT_OBJECT_CLASS(Camera, 613, "")
IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioBehaviour, 614, "")
IMPLEMENT_OBJECT_CLASS(AudioSource, 615, "")
IMPLEMENT_OBJECT_CLASS(AudioListener, 616, "")
IMPLEMENT_OBJECT_CLASS(AudioEchoFilter, 617, "")
IMPLEMENT_OBJECT_CLASS(Material, 618, "")
IMPLEMENT_OBJECT_CLASS(AssetBundle, 619, "")
IMPLEMENT_OBJECT_CLASS(DestructorProbe, 620, "")
// Registered under the script behaviour class's own name and identifier.
RTTI FakeCodeBehaviour::s_TypeRecord = {
    nullptr, nullptr, "CodeBehaviour", "", 114, 0, RTTI::kUndefinedRuntimeTypeIndex, 0, false, false};
TypeRegistrationRecord FakeCodeBehaviour::GetTypeRegistrationRecord()
{
    return MakeTypeRegistrationRecord<FakeCodeBehaviour, false>(114, "", nullptr, nullptr, nullptr, "CodeBehaviour");
}
void RegisterClass_FakeCodeBehaviour()
{
    TypeManager::Get().RegisterType(FakeCodeBehaviour::GetTypeRegistrationRecord());
}

bool FakeCodeBehaviour::s_DestroyOnAssign = false;

namespace
{
std::mutex s_ProbeLock;
std::vector<std::string> s_ProbeThreads;

const FakeScriptClass* AsFake(ScriptClassRef klass)
{
    return static_cast<const FakeScriptClass*>(klass);
}

bool GetScriptStatus(ScriptClassRef klass, int32_t* status, bool* editor, EngineString* name)
{
    const FakeScriptClass* fake = AsFake(klass);
    if (!fake->hasScript)
        return false;
    *status = fake->status;
    *editor = fake->editorScript;
    *name = EngineString(fake->name.c_str());
    return true;
}

ScriptClassRef ClassDisallowingMultiple(ScriptClassRef klass)
{
    // The topmost marked class of the chain.
    const FakeScriptClass* found = nullptr;
    for (const FakeScriptClass* each = AsFake(klass); each != nullptr; each = each->base)
        if (each->disallowMultiple)
            found = each;
    return found;
}

void RequiredComponents(ScriptClassRef klass, dynamic_array<ScriptRequirement>& out)
{
    for (const FakeScriptClass* type : AsFake(klass)->required)
        out.push_back(ScriptRequirement{type, type->nativeType, type->nativeType ? nullptr : type});
}

ScriptClassRef BehaviourScriptClass(const Component& behaviour)
{
    return static_cast<const FakeCodeBehaviour&>(behaviour).script;
}

ScriptClassRef ScriptClassOfNativeType(const RTTI* type)
{
    for (const FakeScriptClass* each : FakeScripts())
        if (each->nativeType != nullptr && RTTI::IsDerivedFrom(type, each->nativeType))
            return each;
    return nullptr;
}

bool DerivedFrom(ScriptClassRef klass, ScriptClassRef base)
{
    for (const FakeScriptClass* each = AsFake(klass); each != nullptr; each = each->base)
        if (each == base)
            return true;
    return false;
}

void ClassName(ScriptClassRef klass, bool qualified, EngineString& out)
{
    const FakeScriptClass* fake = AsFake(klass);
    std::string text = qualified && !fake->nameSpace.empty() ? fake->nameSpace + "." + fake->name : fake->name;
    out = EngineString(text.c_str());
}

void AssignScript(Component& behaviour, ScriptClassRef klass)
{
    static_cast<FakeCodeBehaviour&>(behaviour).script = AsFake(klass);
    if (FakeCodeBehaviour::s_DestroyOnAssign)
        DestroyObjectChecked(&behaviour, true);
}

void BehaviourScriptName(const Component& behaviour, EngineString& out)
{
    const FakeScriptClass* script = static_cast<const FakeCodeBehaviour&>(behaviour).script;
    out = EngineString(script ? script->name.c_str() : "");
}

bool BehaviourBeingDestroyed(const Component& behaviour)
{
    return static_cast<const FakeCodeBehaviour&>(behaviour).beingDestroyed;
}

ScriptClassRef FindByName(const char* name)
{
    for (const FakeScriptClass* each : FakeScripts())
        if (each->nativeType == nullptr && each->name == name)
            return each;
    return nullptr;
}

// Type objects of the fake script side are the fake classes themselves; a null-named one has no
// class, "CodeBehaviour" is the base, a native type is an engine type.
int32_t ResolveType(ScriptingObjectPtr typeObject, ScriptClassRef* klass, EngineString* name)
{
    const FakeScriptClass* fake = reinterpret_cast<const FakeScriptClass*>(typeObject);
    if (fake->name.empty())
        return kScriptTypeNoClass;
    if (fake->name == "CodeBehaviour" && fake->base == nullptr)
        return kScriptTypeBehaviourBase;
    *name = EngineString(fake->name.c_str());
    if (fake->nativeType != nullptr || !fake->nameSpace.empty())
        return kScriptTypeOther;
    *klass = fake;
    return kScriptTypeBehaviourClass;
}

// Stands for the managed object: the native pointer itself.
ScriptingObjectPtr ManagedObject(Object& object)
{
    return reinterpret_cast<ScriptingObjectPtr>(&object);
}

void BeforeDestroy(Component& component)
{
    if (!component.IsDerivedFrom<FakeCodeBehaviour>())
        return;
    FakeCodeBehaviour& behaviour = static_cast<FakeCodeBehaviour&>(component);
    behaviour.beingDestroyed = true;
    if (behaviour.onDestroy != nullptr)
        behaviour.onDestroy(behaviour);
}

const ComponentScriptHooks kHooks = {
    .getScriptStatus = &GetScriptStatus,
    .getClassDisallowingMultiple = &ClassDisallowingMultiple,
    .getRequiredComponents = &RequiredComponents,
    .getBehaviourScriptClass = &BehaviourScriptClass,
    .getScriptClassOfNativeType = &ScriptClassOfNativeType,
    .isScriptClassDerivedFrom = &DerivedFrom,
    .getScriptClassName = &ClassName,
    .assignScript = &AssignScript,
    .getBehaviourScriptName = &BehaviourScriptName,
    .isBehaviourBeingDestroyed = &BehaviourBeingDestroyed,
    .findScriptClassByName = &FindByName,
    .resolveScriptType = &ResolveType,
    .getManagedObject = &ManagedObject,
    .beforeDestroyComponent = &BeforeDestroy,
};
} // namespace

DestructorProbe::~DestructorProbe()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    std::lock_guard<std::mutex> guard(s_ProbeLock);
    s_ProbeThreads.push_back(name);
}

std::vector<std::string> DestructorProbe::ThreadNames()
{
    std::lock_guard<std::mutex> guard(s_ProbeLock);
    return s_ProbeThreads;
}

void DestructorProbe::Clear()
{
    std::lock_guard<std::mutex> guard(s_ProbeLock);
    s_ProbeThreads.clear();
}

const ComponentScriptHooks& FakeScriptHooks()
{
    return kHooks;
}

std::vector<const FakeScriptClass*>& FakeScripts()
{
    static std::vector<const FakeScriptClass*> scripts;
    return scripts;
}

void RegisterComponentRulesTestClasses()
{
    RegisterClass_Renderer();
    RegisterClass_MeshRenderer();
    RegisterClass_SpriteRenderer();
    RegisterClass_MeshFilter();
    RegisterClass_TextMesh();
    RegisterClass_Rigidbody();
    RegisterClass_Rigidbody2D();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    RegisterClass_SphereCollider();
    RegisterClass_Collider2D();
    RegisterClass_Canvas();
    RegisterClass_Camera();
    RegisterClass_AudioBehaviour();
    RegisterClass_AudioSource();
    RegisterClass_AudioListener();
    RegisterClass_AudioEchoFilter();
    RegisterClass_Material();
    RegisterClass_AssetBundle();
    RegisterClass_DestructorProbe();
    RegisterClass_FakeCodeBehaviour();
}
} // namespace rules_test
