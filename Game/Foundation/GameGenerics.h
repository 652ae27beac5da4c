#pragma once
// Class records of the game's generic types. Each open type ("SceneSingleton`1") is registered
// once in a .cpp through GAME_GENERIC_DEFINITION; each closed type builds its record on first use
// from the open one:
//
//     template<class T>
//     class Holder : public System::Object
//     {
//         SCRIPT_CLASS_TEMPLATE(Holder, System::Object);
//         GAME_GENERIC_CLASS("Holder`1", &HolderDefinition, (T));
//     };
//     // Holder.cpp
//     GAME_GENERIC_DEFINITION(HolderDefinition, "Holder`1", System::Object);
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"

// A closed generic class of the game's image, namespace "Game".
#define GAME_GENERIC_CLASS(NAME, DEF, ARGS, ...) \
    SCRIPT_REFLECT_TEMPLATE_IN(SCRIPTRT_IMAGE, "Game", NAME, DEF, ARGS __VA_OPT__(, ) __VA_ARGS__)

// A closed generic delegate of the game's image, namespace "Game".
#define GAME_GENERIC_DELEGATE_CLASS(NAME, DEF, ARGS)                                                  \
    SCRIPTRT_INFLATED_CLASS(SCRIPTRT_IMAGE, ::scriptrt::ClassKind::Delegate, DEF, ARGS,               \
                            ::scriptrt::detail::BuildClass<Self>(b, "Game", NAME, SCRIPTRT_IMAGE, 0); \
                            ::scriptrt::detail::AddInvoke<Self>(b); storage.delegateFromMethod = &Self::FromMethod)

// The open record FUNCTION() of generic class NAME ("Name`N") deriving PARENT (at namespace scope
// in one .cpp; FUNCTION is declared in the class's header).
#define GAME_GENERIC_DEFINITION(FUNCTION, NAME, PARENT)                                                               \
    namespace                                                                                                         \
    {                                                                                                                 \
    constinit ::scriptrt::ClassInfo SCRIPTRT_CAT(g_definitionOf_, FUNCTION){};                                        \
    void SCRIPTRT_CAT(BuildDefinitionOf_, FUNCTION)(::scriptrt::ClassBuilder & b)                                     \
    {                                                                                                                 \
        ::scriptrt::BuildGenericDefinition(b, &SCRIPTRT_CAT(g_definitionOf_, FUNCTION), "Game", NAME, SCRIPTRT_IMAGE, \
                                           &PARENT::Class);                                                           \
    }                                                                                                                 \
    ::scriptrt::Registrar SCRIPTRT_CAT(g_definitionRegistrar_, FUNCTION)(&SCRIPTRT_CAT(g_definitionOf_, FUNCTION),    \
                                                                         &SCRIPTRT_CAT(BuildDefinitionOf_, FUNCTION), \
                                                                         SCRIPTRT_IMAGE);                             \
    }                                                                                                                 \
    const ::scriptrt::ClassInfo* FUNCTION()                                                                           \
    {                                                                                                                 \
        return &SCRIPTRT_CAT(g_definitionOf_, FUNCTION);                                                              \
    }
