#include "Classes/TouchSimulator.h"

#include <algorithm>

#include "Classes/QuellinView.h"

void TouchSimulator::setViewSize(float width, float height)
{
    m_ViewWidth = width;
    m_ViewHeight = height;
}

QuellinTouchRecord* TouchSimulator::find(uint64_t identifier)
{
    for (QuellinTouchRecord& touch : m_Active)
        if (touch.identifier == identifier)
            return &touch;
    return nullptr;
}

QuellinTouchRecord TouchSimulator::make(uint64_t identifier, float x, float y, double time) const
{
    QuellinTouchRecord touch{identifier, 0, x, y, time, 1};
    touch.previousX = x;
    touch.previousY = y;
    touch.viewWidth = m_ViewWidth;
    touch.viewHeight = m_ViewHeight;
    return touch;
}

void TouchSimulator::forward(int32_t phase, const std::vector<QuellinTouchRecord>& changed)
{
    std::vector<QuellinTouchRecord> updated;
    for (const QuellinTouchRecord& change : changed)
    {
        QuellinTouchRecord* touch = find(change.identifier);
        if (touch == nullptr)
        {
            m_Active.push_back(change);
            touch = &m_Active.back();
        }
        else
        {
            touch->previousX = touch->x;
            touch->previousY = touch->y;
            touch->x = change.x;
            touch->y = change.y;
            touch->timestamp = change.timestamp;
        }
        touch->phase = phase;
        updated.push_back(*touch);
    }
    const std::vector<QuellinTouchRecord> all = m_Active;
    switch (phase)
    {
        case 0: ForwardTouchesBegan(updated, all); break;
        case 1: ForwardTouchesMoved(updated, all); break;
        case 3: ForwardTouchesEnded(updated, all); break;
        default: ForwardTouchesCancelled(updated, all); break;
    }
    if (phase == 3 || phase == 4)
        for (const QuellinTouchRecord& touch : updated)
            m_Active.erase(
                std::remove_if(m_Active.begin(), m_Active.end(),
                               [&](const QuellinTouchRecord& t) { return t.identifier == touch.identifier; }),
                m_Active.end());
}

bool TouchSimulator::begin(uint64_t finger, float x, float y, double time)
{
    const uint64_t identifier = kScriptedBit | finger;
    if (find(identifier) != nullptr)
        return false;
    forward(0, {make(identifier, x, y, time)});
    return true;
}

bool TouchSimulator::move(uint64_t finger, float x, float y, double time)
{
    const uint64_t identifier = kScriptedBit | finger;
    if (find(identifier) == nullptr)
        return false;
    forward(1, {make(identifier, x, y, time)});
    return true;
}

bool TouchSimulator::end(uint64_t finger, float x, float y, double time)
{
    const uint64_t identifier = kScriptedBit | finger;
    if (find(identifier) == nullptr)
        return false;
    forward(3, {make(identifier, x, y, time)});
    return true;
}

void TouchSimulator::mouseDown(float x, float y, bool mirror, double time)
{
    if (m_MouseDown)
        return;
    m_MouseDown = true;
    m_Mirror = mirror;
    ++m_MouseSequence;
    std::vector<QuellinTouchRecord> changed{make(m_MouseSequence, x, y, time)};
    if (m_Mirror)
        changed.push_back(make(kMirrorBit | m_MouseSequence, m_ViewWidth - x, m_ViewHeight - y, time));
    forward(0, changed);
}

void TouchSimulator::mouseMove(float x, float y, double time)
{
    if (!m_MouseDown)
        return;
    std::vector<QuellinTouchRecord> changed{make(m_MouseSequence, x, y, time)};
    if (m_Mirror)
        changed.push_back(make(kMirrorBit | m_MouseSequence, m_ViewWidth - x, m_ViewHeight - y, time));
    forward(1, changed);
}

void TouchSimulator::mouseUp(float x, float y, double time)
{
    if (!m_MouseDown)
        return;
    m_MouseDown = false;
    std::vector<QuellinTouchRecord> changed{make(m_MouseSequence, x, y, time)};
    if (m_Mirror)
        changed.push_back(make(kMirrorBit | m_MouseSequence, m_ViewWidth - x, m_ViewHeight - y, time));
    forward(3, changed);
}

void TouchSimulator::focusLost(double time)
{
    if (!m_MouseDown)
        return;
    m_MouseDown = false;
    std::vector<QuellinTouchRecord> changed;
    for (const uint64_t identifier : {m_MouseSequence, kMirrorBit | m_MouseSequence})
        if (const QuellinTouchRecord* touch = find(identifier))
        {
            QuellinTouchRecord cancel = *touch;
            cancel.timestamp = time;
            changed.push_back(cancel);
        }
    if (!changed.empty())
        forward(4, changed);
}
