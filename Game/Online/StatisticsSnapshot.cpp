#include "Game/Online/StatisticsSnapshot.h"

#include "ScriptAPI/JsonUtility.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void StatisticsSnapshot::ctor(Ref<ProfileStatistics> statistics)
{
    Json = QuellinEngine::JsonUtility::ToJson(statistics);
}
} // namespace Game

SCRIPT_REFLECT(Game::StatisticsSnapshot, "Game", SCRIPT_FIELD(Json), SCRIPT_SERIALIZABLE,
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<Game::ProfileStatistics>)));
