#include "Game/BattleFlow/Notices/ProgressNotices.h"

#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Widgets/FadePanel.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using QuellinEngine::UI::Graphic;
using System::String;
using Tweening::Ease;
using Tweening::Tweens;

namespace
{
Ref<String> Decimal(int32_t value)
{
    return scriptrt::Box(value)->ToString();
}

Ref<String> Translate(Ref<String> term)
{
    return Localization::LocalizationManager::GetTranslation(term);
}

void SetText(const Ref<QuellinEngine::UI::Text>& text, Ref<String> value)
{
    if (text != nullptr)
        text->set_text(value);
}

Ref<Tweening::Tween> ColorTween(Ref<Graphic> graphic, Color end, float duration)
{
    return Tweens::ToColor(Ref<Tweening::ColorGetter>(scriptrt::Lambda([graphic] { return graphic->get_color(); })),
                           Ref<Tweening::ColorSetter>(scriptrt::Lambda([graphic](Color c) {
                               if (graphic) // a graphic destroyed during the tween is left alone
                                   graphic->set_color(c);
                           })),
                           end, duration);
}
} // namespace

// ---------------------------------------------------------------- RankProgressBar

void RankProgressBar::ctor()
{
    fullSize = Vector2{1000.0f, 40.0f};
    emptySize = Vector2{0.0f, 40.0f};
    rank = 1;
}

void RankProgressBar::Start()
{
    if (rankText != nullptr)
    {
        rankTextTransform = rankText->get_transform();
        rankText->set_text(Decimal(rank));
    }
}

void RankProgressBar::Show(int32_t newRank, float reached)
{
    rank = newRank;
    progress = reached;
    // The delegates are made once: a notice after every battle need not allocate them anew.
    if (onFilled == nullptr)
    {
        onFilled = scriptrt::Bind<&RankProgressBar::PlayRankChange>(this);
        highlightGetter = scriptrt::Bind<&RankProgressBar::HighlightColor>(this);
        highlightSetter = scriptrt::Bind<&RankProgressBar::SetHighlightColor>(this);
    }
    if (bar != nullptr)
        Tweens::SizeDelta(bar, fullSize, kFillSeconds)->SetDelay(fillDelay)->OnComplete(onFilled);
    if (highlight != nullptr)
    {
        Color lit = highlight->get_color();
        lit.a = 1.0f;
        Tweens::ToColor(highlightGetter, highlightSetter, lit, kBlinkSpeed)
            ->SetSpeedBased(true)
            ->SetLoops(kBlinkLoops, Tweening::LoopType::Yoyo);
    }
}

Color RankProgressBar::HighlightColor()
{
    return highlight != nullptr ? highlight->get_color() : Color(0.0f, 0.0f, 0.0f, 0.0f);
}

void RankProgressBar::SetHighlightColor(Color value)
{
    if (highlight) // a graphic destroyed during the blink is left alone
        highlight->set_color(value);
}

void RankProgressBar::PlayRankChange()
{
    if (bar != nullptr)
        bar->set_sizeDelta(emptySize);
    if (rankText != nullptr)
    {
        rankText->set_text(Decimal(rank));
        if (rankTextTransform == nullptr)
            rankTextTransform = rankText->get_transform();
        const Vector3 own = rankTextTransform->get_localScale();
        rankTextTransform->set_localScale(Vector3{kPopScale, kPopScale, kPopScale});
        Tweens::Scale(rankTextTransform, own, kPopSeconds)->SetEase(Ease::OutExpo);
        const Color ownColor = rankText->get_color();
        rankText->set_color(flashColor);
        ColorTween(rankText, ownColor, kFlashSeconds);
    }
    if (progress > 0.0f && bar != nullptr)
        Tweens::SizeDelta(bar, Vector2{progress * fullSize.x, fullSize.y}, kFillSeconds);
    QuellinEngine::Debug::Log(String::Concat("Rank bar: rank "_s, Decimal(rank), " reached"_s));
}

// ---------------------------------------------------------------- ProgressNoticeQueue

Ref<String> ProgressNoticeQueue::TitleTerm()
{
    return "Notice_AchievementTitle"_s;
}
Ref<String> ProgressNoticeQueue::MissingAchievementTerm()
{
    return "Notice_AchievementMissing"_s;
}
Ref<String> ProgressNoticeQueue::TitleSeparator()
{
    return ": "_s;
}
Ref<String> ProgressNoticeQueue::AchievementIconFolder()
{
    return "AchievementIcons/"_s;
}
Ref<String> ProgressNoticeQueue::DefaultAchievementIcon()
{
    return "AchievementIcons/Default"_s;
}

float ProgressNoticeQueue::RankProgress(int32_t points, int32_t lo, int32_t hi)
{
    if (hi == lo)
        return 1.0f;
    return float(points - lo) / float(hi - lo);
}

void ProgressNoticeQueue::Awake()
{
    notices = System::Collections::Generic::List<ProgressNotice>::New();
    SetText(captionText, ""_s);
    SetText(titleText, ""_s);
    QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
    if (!subscribed)
    {
        AchievementManager::add_AchievementUnlocked(scriptrt::Bind<&ProgressNoticeQueue::OnAchievementUnlocked>(this));
        subscribed = true;
    }
}

void ProgressNoticeQueue::OnDestroy()
{
    if (subscribed)
        AchievementManager::remove_AchievementUnlocked(
            scriptrt::Bind<&ProgressNoticeQueue::OnAchievementUnlocked>(this));
    subscribed = false;
}

void ProgressNoticeQueue::OnAchievementUnlocked(Ref<Achievement> achievement)
{
    if (achievement != nullptr)
        EnqueueAchievement(int32_t(achievement->Id));
}

void ProgressNoticeQueue::EnqueueRankUp(int32_t rankIndex)
{
    notices->Add(ProgressNotice{0, rankIndex, -1});
}

void ProgressNoticeQueue::EnqueueAchievement(int32_t achievementId)
{
    notices->Add(ProgressNotice{1, -1, achievementId});
}

int32_t ProgressNoticeQueue::get_Count()
{
    return notices != nullptr ? notices->get_Count() : 0;
}

void ProgressNoticeQueue::ShowCurrent()
{
    if (cursor < get_Count())
    {
        current = notices->get_Item(cursor);
        if (current.isAchievement == 1)
            ShowAchievementPanel(true);
        else
            ShowRankPanel(true);
        return;
    }
    cursor = 0;
    if (notices != nullptr)
        notices->Clear();
    ShowRankPanel(false);
    ShowAchievementPanel(false);
}

void ProgressNoticeQueue::ShowNext()
{
    ++cursor;
    ShowCurrent();
}

void ProgressNoticeQueue::HideAll()
{
    ShowRankPanel(false);
    ShowAchievementPanel(false);
}

void ProgressNoticeQueue::Detach()
{
    get_transform()->SetParent(nullptr, true);
}

void ProgressNoticeQueue::ShowLevelUp(int32_t oldLevel, int32_t newLevel)
{
    if (Ref<RankProgressBar> bar = Bar())
        bar->set_Rank(oldLevel);
    EnqueueRankUp(newLevel);
}

Ref<RankProgressBar> ProgressNoticeQueue::Bar()
{
    if (!rankBar && rankPanel != nullptr)
        rankBar = rankPanel->GetComponentInChildren<RankProgressBar>(true);
    return rankBar;
}

void ProgressNoticeQueue::FadeOutPanel(Ref<GameObject> panel)
{
    if (panel == nullptr || !panel->get_activeSelf())
        return;
    if (Ref<FadePanel> fade = panel->GetComponent<FadePanel>(); fade != nullptr && panel->get_activeInHierarchy())
        fade->FadeOut();
    else
        panel->SetActive(false); // nothing to fade: the panel goes at once
}

void ProgressNoticeQueue::ShowRankPanel(bool show)
{
    if (!show)
    {
        FadeOutPanel(rankPanel);
        return;
    }
    if (rankPanel != nullptr && !rankPanel->get_activeSelf())
        rankPanel->SetActive(true);
    FadeOutPanel(achievementPanel);
    const int32_t lo = AchievementManager::GetPointsForLevel(current.rankIndex);
    const int32_t points = ProfileStore::get_Instance()->get_Points();
    const int32_t hi = AchievementManager::GetPointsForLevel(current.rankIndex + 1);
    if (Ref<RankProgressBar> bar = Bar())
        bar->Show(current.rankIndex, RankProgress(points, lo, hi));
}

void ProgressNoticeQueue::ShowAchievementPanel(bool show)
{
    if (!show)
    {
        FadeOutPanel(achievementPanel);
        return;
    }
    if (achievementPanel != nullptr && !achievementPanel->get_activeSelf())
        achievementPanel->SetActive(true);
    FadeOutPanel(rankPanel);
    Ref<Achievement> found = AchievementManager::get_Instance()->GetAchievement(AchievementId(current.achievementId));
    if (found == nullptr)
    {
        SetText(titleText, Translate(MissingAchievementTerm()));
        return;
    }
    Ref<String> name = Translate(found->Title);
    SetText(titleText, String::Concat(Translate(TitleTerm()), TitleSeparator(), name));
    SetText(nameText, name);
    SetText(descriptionText, Translate(found->Description));
    if (iconImage != nullptr)
    {
        Ref<QuellinEngine::Texture2D> icon = QuellinEngine::Resources::Load<QuellinEngine::Texture2D>(
            String::Concat(AchievementIconFolder(), Decimal(current.achievementId)));
        if (icon == nullptr)
            icon = QuellinEngine::Resources::Load<QuellinEngine::Texture2D>(DefaultAchievementIcon());
        iconImage->set_texture(icon);
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::ProgressNotice, "Game", SCRIPT_FIELD(isAchievement), SCRIPT_FIELD(rankIndex),
               SCRIPT_FIELD(achievementId));
SCRIPT_REFLECT(Game::RankProgressBar, "Game", SCRIPT_FIELD(highlight), SCRIPT_FIELD(progress), SCRIPT_FIELD(fullSize),
               SCRIPT_FIELD(emptySize), SCRIPT_FIELD(bar), SCRIPT_FIELD(rankText), SCRIPT_FIELD(fillDelay),
               SCRIPT_FIELD(flashColor), SCRIPT_FIELD(rankTextTransform), SCRIPT_FIELD(rank),
               SCRIPT_PRIVATE_FIELD(onFilled), SCRIPT_PRIVATE_FIELD(highlightGetter),
               SCRIPT_PRIVATE_FIELD(highlightSetter), SCRIPT_METHOD(set_Rank), SCRIPT_METHOD(get_Rank),
               SCRIPT_METHOD(Show), SCRIPT_METHOD(PlayRankChange));
SCRIPT_REFLECT(Game::ProgressNoticeQueue, "Game", SCRIPT_FIELD(rankPanel), SCRIPT_FIELD(achievementPanel),
               SCRIPT_FIELD(captionText), SCRIPT_FIELD(titleText), SCRIPT_FIELD(nameText),
               SCRIPT_FIELD(descriptionText), SCRIPT_FIELD(iconImage), SCRIPT_FIELD(notices), SCRIPT_FIELD(current),
               SCRIPT_FIELD(cursor), SCRIPT_METHOD(EnqueueRankUp), SCRIPT_METHOD(EnqueueAchievement),
               SCRIPT_METHOD(get_Count), SCRIPT_METHOD(ShowCurrent), SCRIPT_METHOD(ShowNext), SCRIPT_METHOD(HideAll),
               SCRIPT_METHOD(Detach), SCRIPT_METHOD(ShowLevelUp), SCRIPT_METHOD(ShowRankPanel),
               SCRIPT_METHOD(ShowAchievementPanel), SCRIPT_METHOD(OnAchievementUnlocked),
               SCRIPT_PRIVATE_FIELD(subscribed), SCRIPT_PRIVATE_FIELD(rankBar));
