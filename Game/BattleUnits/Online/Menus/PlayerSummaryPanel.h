#pragma once
// PlayerSummaryPanel and PlayerSummaryRow: the menu screen with the scrollable list of player
// summaries (the online players' leaderboard rows): per entry a row with the name, the points, the
// localized level with the rank icon of that level, the rank title and a marker that is on for
// the player's own row. The match manager's list loading hands each loaded page here (the panel
// is the online services' player list while it lives).
//
//     panel->Reload();                 // rows cleared, the list from its first page
//     panel->Populate(page);           // one row per entry, in order; the previous rows go
//
// A menu screen panel: the navigator shows and hides it through SetVisible. Main thread only.
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "Game/Online/RoomServices.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
class Text;
class RawImage;
} // namespace QuellinEngine::UI

namespace Game
{
class PlayerSummaryRow : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(PlayerSummaryRow, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> numberText;
    Ref<QuellinEngine::UI::Text> levelText;
    Ref<QuellinEngine::UI::RawImage> rankIcon;
    Ref<QuellinEngine::UI::Text> captionText;
    Ref<QuellinEngine::GameObject> flagOnObject;
    Ref<QuellinEngine::GameObject> flagOffObject;
    Ref<PlayerSummary> summary;

    void Bind(Ref<PlayerSummary> entry);
    // The localized level format; "{0}" stands for the level.
    static Ref<System::String> LevelFormatTerm();
    static Ref<System::String> LevelText(int32_t level);
};

class PlayerSummaryPanel : public MenuScreenPanel, public IPlayerSummaryList
{
    SCRIPT_CLASS(PlayerSummaryPanel, MenuScreenPanel);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;

    Ref<QuellinEngine::GameObject> rowPrefab;
    Ref<QuellinEngine::Component> rowsParent;
    Ref<List<Ref<QuellinEngine::GameObject>>> rows;

    void Awake();
    void OnDestroy();
    void SetVisible(bool visible, int32_t code) override;
    void OnBack();
    void Reload();
    void LoadMore();
    void ClearRows();
    void Populate(Ref<List<Ref<PlayerSummary>>> entries) override;

    // The player list registered before this panel woke, given back when it goes.
    Ref<IPlayerSummaryList> previousList;
};
} // namespace Game
