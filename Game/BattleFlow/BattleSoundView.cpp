#include "Game/BattleFlow/BattleSoundView.h"

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/AirStrikeController.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using SoundGroups::MusicPlayer;
using SoundGroups::SoundGroupHub;
using System::String;

Ref<String> BattleSoundView::BattlePlaylist()
{
    return "Battle"_s;
}

Ref<String> BattleSoundView::MenuPlaylist()
{
    return "Menu"_s;
}

Ref<String> BattleSoundView::SinkingGroup()
{
    return "Sinking"_s;
}

Ref<String> BattleSoundView::AreaWarningGroup()
{
    return "Alarm"_s;
}

Ref<String> BattleSoundView::LogKey()
{
    return "BattleSoundLog"_s;
}

bool BattleSoundView::LogRequested()
{
    using QuellinEngine::PlayerPrefs;
    if (!PlayerPrefs::HasKey(LogKey()))
        return false;
    // Given as text for one run (-BattleSoundLog 1), or stored as a number.
    Ref<String> text = PlayerPrefs::GetString(LogKey(), nullptr);
    if (text == nullptr)
        return PlayerPrefs::GetInt(LogKey(), 0) != 0;
    const std::string value = text->ToUTF8();
    return !value.empty() && value != "0";
}

void BattleSoundView::Attach(Ref<BattleManager> manager)
{
    if (manager == nullptr || S().attachedTo.object() == manager.object())
        return;
    S().attachedTo = manager;
    SoundGroupHub::S().logCalls = LogRequested();
    manager->AddView(Ref<IBattleView>(BattleSoundView::New()));
}

void BattleSoundView::SwitchMusic(Ref<String> playlist)
{
    // The battle scene's first sound call: the log starts with it.
    SoundGroupHub::S().logCalls = LogRequested();
    if (MusicPlayer::PlayerCount() > 0)
        MusicPlayer::SwitchPlaylist(playlist);
}

void BattleSoundView::PlaySound(Ref<String> soundGroup)
{
    SoundGroupHub::Play(soundGroup, 1.0f);
}

void BattleSoundView::FadeSound(Ref<String> soundGroup)
{
    SoundGroupHub::FadeOut(soundGroup, kFadeSeconds);
}

void BattleSoundView::ShowUnitText(Ref<GameObject> unit, Ref<String> term)
{
    if (unit != nullptr && String::Equals(term, "UnitDestroyed"_s))
        SoundGroupHub::PlayAt(SinkingGroup(), 1.0f, unit->get_transform()->get_position());
}

void BattleSoundView::ShowAreaWarning(Ref<GameObject> unit, bool warned)
{
    if (warned)
        SoundGroupHub::Play(AreaWarningGroup(), 1.0f);
}

void BattleSoundView::ShowLoadingIndicator()
{
    // The scene goes: its loops must not sound on in the next one.
    SoundGroupHub::FadeOut(ShipHull::EngineSound(), kFadeSeconds);
    SoundGroupHub::FadeOut(AirStrikeController::FlightSound(), kFadeSeconds);
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleSoundView, "Game", SCRIPT_METHOD(Attach), SCRIPT_METHOD(SwitchMusic),
               SCRIPT_IMPLEMENTS(Game::IBattleView));
