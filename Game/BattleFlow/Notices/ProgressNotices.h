#pragma once
// ProgressNoticeQueue and RankProgressBar: the notices shown after a battle or when an achievement
// unlocks, one after another.
//
//     ProgressNoticeQueue::get_Instance()->EnqueueRankUp(4);
//     ProgressNoticeQueue::get_Instance()->ShowCurrent();    // the rank panel, its bar filling
//     ProgressNoticeQueue::get_Instance()->ShowNext();       // the next notice, or both hidden
//
// The queue is persistent (it survives scene loads) and holds the notices in arrival order; the
// achievement manager's unlocked event queues achievements, the battle HUD queues rank-ups and
// shows the first notice at game over. Stepping past the last notice empties the queue and hides
// both panels; the cursor counts within the current queue only.
//
// The rank panel's bar shows how far the profile's points are between the thresholds of the rank
// reached and the next one: it fills to the full size after `fillDelay`, the highlight blinking,
// then pops the new rank number with a colour flash and grows to the reached fraction. Two ranks
// of the same threshold count as the next one reached (the bar stays full, never NaN).
//
// Achievement notices show the translated title term, a separator and the achievement's name, its
// name and description, and the icon under AchievementIconFolder() followed by the achievement's
// id in decimal (DefaultAchievementIcon() when there is none). An id the achievement manager does
// not know shows only the missing-achievement title. Main thread only.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine::UI
{
class Graphic;
class Text;
class RawImage;
} // namespace QuellinEngine::UI

namespace Game
{
class Achievement;

struct ProgressNotice
{
    SCRIPT_STRUCT(ProgressNotice);
    int32_t isAchievement; // 0 rank-up, 1 achievement
    int32_t rankIndex;     // -1 for an achievement
    int32_t achievementId; // -1 for a rank-up
};

class RankProgressBar : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RankProgressBar, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kFillSeconds = 1.0f;
    static constexpr float kPopSeconds = 1.0f;
    static constexpr float kPopScale = 2.0f;
    static constexpr float kFlashSeconds = 2.0f;
    static constexpr float kBlinkSpeed = 0.2f; // alpha per second
    static constexpr int32_t kBlinkLoops = 4;

    Ref<QuellinEngine::UI::Graphic> highlight;
    float progress;
    QuellinEngine::Vector2 fullSize;
    QuellinEngine::Vector2 emptySize;
    Ref<QuellinEngine::RectTransform> bar;
    Ref<QuellinEngine::UI::Text> rankText;
    float fillDelay;
    QuellinEngine::Color flashColor;
    Ref<QuellinEngine::Transform> rankTextTransform;
    int32_t rank;

    void ctor();
    void Start();
    void set_Rank(int32_t value) { rank = value; }
    int32_t get_Rank() { return rank; }
    void Show(int32_t newRank, float reached);
    void PlayRankChange();
    QuellinEngine::Color HighlightColor();
    void SetHighlightColor(QuellinEngine::Color value);

private:
    Ref<Tweening::TweenCallback> onFilled;
    Ref<Tweening::ColorGetter> highlightGetter;
    Ref<Tweening::ColorSetter> highlightSetter;
};

class ProgressNoticeQueue : public PersistentSingleton<ProgressNoticeQueue>
{
    SCRIPT_CLASS(ProgressNoticeQueue, PersistentSingleton<ProgressNoticeQueue>);

public:
    Ref<QuellinEngine::GameObject> rankPanel;
    Ref<QuellinEngine::GameObject> achievementPanel;
    Ref<QuellinEngine::UI::Text> captionText;
    Ref<QuellinEngine::UI::Text> titleText;
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> descriptionText;
    Ref<QuellinEngine::UI::RawImage> iconImage;
    Ref<System::Collections::Generic::List<ProgressNotice>> notices;
    ProgressNotice current;
    int32_t cursor;

    static Ref<System::String> TitleTerm();
    static Ref<System::String> MissingAchievementTerm();
    static Ref<System::String> TitleSeparator();
    static Ref<System::String> AchievementIconFolder();
    static Ref<System::String> DefaultAchievementIcon();
    // (points - lo) / (hi - lo) as floats; 1 when the two thresholds are equal.
    static float RankProgress(int32_t points, int32_t lo, int32_t hi);

    void Awake();
    void OnDestroy();
    void EnqueueRankUp(int32_t rankIndex);
    void EnqueueAchievement(int32_t achievementId);
    int32_t get_Count();
    void ShowCurrent();
    void ShowNext();
    void HideAll();
    // Out of its parent, keeping its world position: before a scene change takes the parent.
    void Detach();
    // The battle's level-up: the bar starts at the old rank, a rank-up for the new one is queued.
    void ShowLevelUp(int32_t oldLevel, int32_t newLevel);
    void ShowRankPanel(bool show);
    void ShowAchievementPanel(bool show);
    void OnAchievementUnlocked(Ref<Achievement> achievement);

private:
    void FadeOutPanel(Ref<QuellinEngine::GameObject> panel);
    Ref<RankProgressBar> Bar();
    bool subscribed;
    Ref<RankProgressBar> rankBar;
};
} // namespace Game
