#pragma once
// TouchSimulator: touches made from the desktop's mouse and from the input script, handed to the
// touch forwarders as a view's touch handlers would hand them: each change with the event's
// complete set of touches (the ending ones included), previous locations filled in.
//
//     TouchSimulator touches;
//     touches.setViewSize(750, 1334);               // the view's pixels (the units of x and y)
//     touches.mouseDown(100, 200, false, now);      // left button: one touch
//     touches.mouseMove(110, 200, now + 0.016);
//     touches.mouseUp(110, 200, now + 0.032);
//     touches.begin(7, 300, 400, now);               // a scripted finger, by its own id
//
// Mouse touches and scripted touches use separate identities. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"

class TouchSimulator
{
public:
    void setViewSize(float width, float height);

    // A scripted finger. A finger id already down, or not down for a move or an end, is refused
    // (false) and nothing is forwarded.
    bool begin(uint64_t finger, float x, float y, double time);
    bool move(uint64_t finger, float x, float y, double time);
    bool end(uint64_t finger, float x, float y, double time);

    // The mouse: the left button's press, drag and release are one touch; with `mirror` (Ctrl) a
    // second touch mirrors it about the view's centre until the release.
    void mouseDown(float x, float y, bool mirror, double time);
    void mouseMove(float x, float y, double time);
    void mouseUp(float x, float y, double time);
    // Focus lost while the button is held: the mouse's touches are cancelled.
    void focusLost(double time);

    size_t activeCount() const { return m_Active.size(); }

private:
    static constexpr uint64_t kScriptedBit = 1ull << 62;
    static constexpr uint64_t kMirrorBit = 1ull << 61;

    QuellinTouchRecord* find(uint64_t identifier);
    QuellinTouchRecord make(uint64_t identifier, float x, float y, double time) const;
    // Updates the listed touches and forwards them with the complete set; touches that ended or
    // were cancelled leave the set afterwards.
    void forward(int32_t phase, const std::vector<QuellinTouchRecord>& changed);

    std::vector<QuellinTouchRecord> m_Active;
    float m_ViewWidth = 0.0f;
    float m_ViewHeight = 0.0f;
    bool m_MouseDown = false;
    bool m_Mirror = false;
    uint64_t m_MouseSequence = 0;
};
