#include "Game/BattleFlow/SaveConsoleCommands.h"

#include "Game/BattleFlow/GameSetupModel.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

Ref<String> SaveConsoleCommands::Saves()
{
    return String::Concat("\n"_s, AppBootstrap::BuildConsoleReport()->text);
}

Ref<String> SaveConsoleCommands::DeleteSaves()
{
    Ref<IBattleSaveService> service = ServiceContainer::Resolve<IBattleSaveService>();
    if (service == nullptr)
        return "no battle save service: nothing deleted"_s;
    service->DeleteAll();
    return "every resumable battle deleted"_s;
}
} // namespace Game

SCRIPT_REFLECT(Game::SaveConsoleCommands, "Game",
               SCRIPT_METHOD(Saves, SCRIPT_ATTR(CommandConsole::ConsoleCommandAttribute, "saves"_s)),
               SCRIPT_METHOD(DeleteSaves, SCRIPT_ATTR(CommandConsole::ConsoleCommandAttribute, "deletesaves"_s)));
