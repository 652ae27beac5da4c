#include "Tools/ContentBuilder/Tests/SceneFixtureClasses.h"

SCRIPT_REFLECT(SceneFixture::Crew, "SceneFixture", SCRIPT_FIELD(level), SCRIPT_FIELD(captain), SCRIPT_FIELD(available),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(SceneFixture::Ship, "SceneFixture", SCRIPT_FIELD(typeId), SCRIPT_FIELD(crew), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(SceneFixture::EveryField, "SceneFixture", SCRIPT_FIELD(flag), SCRIPT_FIELD(count), SCRIPT_FIELD(ratio),
               SCRIPT_FIELD(label), SCRIPT_FIELD(hull), SCRIPT_FIELD(hullByNumber), SCRIPT_FIELD(v2), SCRIPT_FIELD(v3),
               SCRIPT_FIELD(v4), SCRIPT_FIELD(heading), SCRIPT_FIELD(tint), SCRIPT_FIELD(hits), SCRIPT_FIELD(numbers),
               SCRIPT_FIELD(empty), SCRIPT_FIELD(ratios), SCRIPT_FIELD(names), SCRIPT_FIELD(hulls),
               SCRIPT_FIELD(points), SCRIPT_FIELD(tints), SCRIPT_FIELD(data), SCRIPT_FIELD(ships), SCRIPT_FIELD(target),
               SCRIPT_FIELD(targetTransform), SCRIPT_FIELD(peer), SCRIPT_FIELD(slots));
SCRIPT_REFLECT(SceneFixture::NotABehaviour, "SceneFixture", SCRIPT_FIELD(value));
