#include "ScriptAPI/DetailPrototype.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(QuellinEngine::DetailPrototype, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Prototype),
               SCRIPT_PRIVATE_FIELD(m_PrototypeTexture), SCRIPT_PRIVATE_FIELD(m_MinWidth),
               SCRIPT_PRIVATE_FIELD(m_MaxWidth), SCRIPT_PRIVATE_FIELD(m_MinHeight), SCRIPT_PRIVATE_FIELD(m_MaxHeight),
               SCRIPT_PRIVATE_FIELD(m_NoiseSpread), SCRIPT_PRIVATE_FIELD(m_BendFactor),
               SCRIPT_PRIVATE_FIELD(m_HealthyColor), SCRIPT_PRIVATE_FIELD(m_DryColor),
               SCRIPT_PRIVATE_FIELD(m_RenderMode), SCRIPT_PRIVATE_FIELD(m_UsePrototypeMesh), SCRIPT_PROPERTY(prototype),
               SCRIPT_PROPERTY(prototypeTexture), SCRIPT_PROPERTY(minWidth), SCRIPT_PROPERTY(maxWidth),
               SCRIPT_PROPERTY(minHeight), SCRIPT_PROPERTY(maxHeight), SCRIPT_PROPERTY(noiseSpread),
               SCRIPT_PROPERTY(bendFactor), SCRIPT_PROPERTY(healthyColor), SCRIPT_PROPERTY(dryColor),
               SCRIPT_PROPERTY(renderMode), SCRIPT_PROPERTY(usePrototypeMesh), SCRIPT_CTOR());
