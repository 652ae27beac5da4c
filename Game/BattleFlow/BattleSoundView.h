#pragma once
// BattleSoundView: the battle heard. The battle set-up adds it to the battle manager; the
// manager's and the units' sound calls reach the sound-group hub through it (a named group, 2D,
// at full volume; a fade over kFadeSeconds), a unit destroyed sinks with the "Sinking" group, a
// ship of this device warned at the battle area's edge sounds the "Alarm" group
// where it lies, and leaving the battle fades the loops that would otherwise go on in the menu.
// The music: the battle playlist when the battle scene wakes, the menu playlist at the game over
// and on the way back to the menu, each a cross-fade, and only when a music player exists.
//
//     BattleSoundView::Attach(manager);         // once per battle: a second call adds nothing
//     BattleSoundView::SwitchMusic(BattleSoundView::BattlePlaylist());
//
// The view draws no random numbers and calls nothing of the battle back, so a battle sounds the
// same and plays the same with it or without it. With the preference "BattleSoundLog" set (as
// -BattleSoundLog 1 for one run), every call the hub takes is written as a "[sound] " line.
#include "Game/BattleFlow/IBattleView.h"

namespace Game
{
class BattleManager;

class BattleSoundView : public System::Object, public IBattleView
{
    SCRIPT_CLASS(BattleSoundView, System::Object);

public:
    struct Statics
    {
        Ref<BattleManager> attachedTo; // the manager that has a sound view
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static constexpr float kFadeSeconds = 1.5f;

    static Ref<System::String> BattlePlaylist();
    static Ref<System::String> MenuPlaylist();
    static Ref<System::String> SinkingGroup();
    // Heard when one of this device's ships ends a move beyond the battle area's edge: a second
    // move out takes it out of the battle.
    static Ref<System::String> AreaWarningGroup();
    static Ref<System::String> LogKey();
    // Whether the run asked for the "[sound] " lines.
    static bool LogRequested();

    // Adds a sound view to `manager` unless it has one.
    static void Attach(Ref<BattleManager> manager);
    // Cross-fades the music to `playlist` when a music player exists.
    static void SwitchMusic(Ref<System::String> playlist);

    void PlaySound(Ref<System::String> soundGroup) override;
    void FadeSound(Ref<System::String> soundGroup) override;
    void ShowUnitText(Ref<GameObject> unit, Ref<System::String> term) override;
    void ShowAreaWarning(Ref<GameObject> unit, bool warned) override;
    void ShowLoadingIndicator() override;
};
} // namespace Game
