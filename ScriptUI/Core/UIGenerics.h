#pragma once
// Class records of the UI library's generic types, in its own image whatever image includes the
// header. Each open type ("OrderedHashList`1") is registered once in a .cpp through
// UI_GENERIC_DEFINITION; each closed type builds its record on first use from the open one.
#include "scriptrt/Collections.h"
#include "scriptrt/GenericClass.h"

#define QUELLIN_UI_IMAGE "QuellinEngine.UI.dll"

// A closed generic class of the UI library, namespace "QuellinEngine.UI".
#define UI_GENERIC_CLASS(NAME, DEF, ARGS, ...) \
    SCRIPT_REFLECT_TEMPLATE_IN(QUELLIN_UI_IMAGE, "QuellinEngine.UI", NAME, DEF, ARGS __VA_OPT__(, ) __VA_ARGS__)

// The open record FUNCTION() of generic class NAME deriving PARENT (namespace scope, one .cpp).
#define UI_GENERIC_DEFINITION(FUNCTION, NAME, PARENT)                                                               \
    namespace                                                                                                       \
    {                                                                                                               \
    constinit ::scriptrt::ClassInfo SCRIPTRT_CAT(g_uiDefinitionOf_, FUNCTION){};                                    \
    void SCRIPTRT_CAT(BuildUIDefinitionOf_, FUNCTION)(::scriptrt::ClassBuilder & b)                                 \
    {                                                                                                               \
        ::scriptrt::BuildGenericDefinition(b, &SCRIPTRT_CAT(g_uiDefinitionOf_, FUNCTION), "QuellinEngine.UI", NAME, \
                                           QUELLIN_UI_IMAGE, &PARENT::Class);                                       \
    }                                                                                                               \
    ::scriptrt::Registrar SCRIPTRT_CAT(g_uiDefinitionRegistrar_,                                                    \
                                       FUNCTION)(&SCRIPTRT_CAT(g_uiDefinitionOf_, FUNCTION),                        \
                                                 &SCRIPTRT_CAT(BuildUIDefinitionOf_, FUNCTION), QUELLIN_UI_IMAGE);  \
    }                                                                                                               \
    const ::scriptrt::ClassInfo* FUNCTION()                                                                         \
    {                                                                                                               \
        return &SCRIPTRT_CAT(g_uiDefinitionOf_, FUNCTION);                                                          \
    }
