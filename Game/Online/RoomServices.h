#pragma once
// The room phase's screens and panels as the match manager reaches them: the room view (the
// roster's rows and the host's controls), the online flow (the room's settings on the menu side,
// the level load), the chat panel and the chat's word filter. Their owners register them in
// OnlineServices when they start; a missing one is skipped (its first skip logged once).
#include <cstdint>

#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;
class MapRow;

class IRoomView : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IRoomView);

public:
    virtual void RebuildRows() = 0;
    virtual void ClearRows() = 0;
    virtual void RefreshStartButton() = 0;
    virtual void SetRoomFlag(bool on) = 0;
    virtual void SetRowSide(int32_t index, int32_t side) = 0;
    virtual void ShowHostControls() = 0;
    // The room's settings as the host chose them, on a guest's view: the fleet points, the rounds
    // and the level.
    virtual void ShowMatchOption(int32_t option) = 0;
    virtual void ShowMatchValue(int32_t value) = 0;
    virtual void ShowLevel(Ref<MapRow> level) = 0;
};

class IRoomFlow : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IRoomFlow);

public:
    virtual void BeginOnlineSetup() = 0;
    virtual void SetRoomFlag(bool on) = 0;
    virtual void SetMatchOption(int32_t option) = 0;
    virtual int32_t get_MatchOption() = 0;
    virtual void SetMatchValue(int32_t value) = 0;
    // The value the host sends with the room's settings.
    virtual int32_t get_MatchValue() = 0;
    virtual void SelectLevelByName(Ref<System::String> levelName) = 0;
    virtual void SetPlayerSide(int32_t entryIndex, int32_t side) = 0;
    // Every fleet is in: load the selected level on this device.
    virtual void BeginHosting() = 0;
};

class IChatPanel : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IChatPanel);

public:
    virtual void AddLine(Ref<System::String> text, Ref<System::String> nickname, bool local) = 0;
    virtual void ClearLines() = 0;
    // Opens (the layout of the current mode, the input emptied) or closes the panel.
    virtual void Show(bool shown) = 0;
    // Shows or hides the message area; kept while the panel is closed.
    virtual void SetVisible(bool visible) = 0;
};

// One row of the online player list (a leaderboard page): name, points, level, rank title and
// whether it is this player.
class PlayerSummary : public System::Object
{
    SCRIPT_CLASS(PlayerSummary, System::Object);

public:
    Ref<System::String> name;
    int32_t points;
    int32_t level;
    Ref<System::String> rankTitle;
    bool own;
    void ctor() {}
    // What a summary row shows: the name, the number (the points), the level, the caption (the
    // rank title) and the flag (the player's own row).
    Ref<System::String> get_displayName() { return name; }
    int32_t get_number() { return points; }
    int32_t get_level() { return level; }
    Ref<System::String> get_caption() { return rankTitle; }
    bool get_flag() { return own; }
};

// The panel that shows the player list, a page at a time.
class IPlayerSummaryList : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IPlayerSummaryList);

public:
    virtual void Populate(Ref<System::Collections::Generic::List<Ref<PlayerSummary>>> page) = 0;
};

class IWordFilter : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IWordFilter);

public:
    virtual bool get_IsReady() = 0;
    virtual Ref<System::String> Censor(Ref<System::String> text) = 0;
};
} // namespace Game
