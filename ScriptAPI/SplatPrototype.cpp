#include "ScriptAPI/SplatPrototype.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::SplatPrototype, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Texture),
               SCRIPT_PRIVATE_FIELD(m_NormalMap), SCRIPT_PRIVATE_FIELD(m_TileSize), SCRIPT_PRIVATE_FIELD(m_TileOffset),
               SCRIPT_PRIVATE_FIELD(m_SpecularMetallic), SCRIPT_PRIVATE_FIELD(m_Smoothness), SCRIPT_PROPERTY(texture),
               SCRIPT_PROPERTY(normalMap), SCRIPT_PROPERTY(tileSize), SCRIPT_PROPERTY(tileOffset), SCRIPT_CTOR());
