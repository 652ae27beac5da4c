#include "Runtime/Player/TouchInput.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/GUIEventQueue.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/ScreenManager.h"

namespace
{
// Two cache lines each: a slot's index scales to its address with a shift.
struct alignas(64) TouchSlot
{
    TouchRecord record;
    bool held;      // a system touch owns the slot
    uint64_t touch; // its identity
    uint32_t frameStamp;
    double lastEventTime;
    int32_t deferredPhase; // 0, or an end that arrived in the frame the touch began
    uint64_t eventStamp;   // the last ProcessTouchEvents call that found the slot for a changed touch
};

inline bool IsFinished(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

TouchSlot s_Slots[kMaxTouchCount];
int32_t s_UsedCount = 0;
TouchRecord s_FrameRecords[kMaxTouchCount];
uint32_t s_FrameCount = 0;
// Read by the accelerometer's thread too.
std::atomic<uint32_t> s_InputFrame{1};

std::vector<const void*> s_IgnoredViews;
std::vector<const void*> s_MainViewViews;
const void* s_MainView = nullptr;
float s_MainViewWidth = 0.0f;
float s_MainViewHeight = 0.0f;

GameControllerPollFunction* s_ControllerPoll = nullptr;

// Mouse emulation's memory between updates.
uint32_t s_PreviousActive = 0;
Vector2f s_PreviousEmulatedPosition{0.0f, 0.0f};
bool s_PreviousPressed[2] = {false, false};

// Acceleration store.
std::mutex s_AccelerationMutex;
Vector3f s_Acceleration{0.0f, 0.0f, 0.0f};
std::vector<AccelerationEvent> s_AccelerationEvents;
double s_PreviousSampleTime = -1.0;
uint32_t s_SampleFrame = 0;
MotionState s_Motion;
LocationState s_Location;
HeadingState s_Heading;

bool Contains(const std::vector<const void*>& views, const void* view)
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

void Remove(std::vector<const void*>& views, const void* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void ScreenSize(float& width, float& height)
{
    width = 0.0f;
    height = 0.0f;
    if (const ScreenManager* screen = GetScreenManager())
    {
        width = static_cast<float>(screen->GetWidth());
        height = static_cast<float>(screen->GetHeight());
    }
}

// A view point to screen pixels (origin bottom left): the view's bounds map onto the screen. A
// view as large as the screen maps its points unchanged (x, and y from the bottom). The choices
// depend on the sizes only, so they are made once per view size (an event's touches nearly always
// share one view) and each point then costs at most a division per axis.
struct ViewToScreen
{
    // The three ways a view maps: sizes are missing (the view's units stay), the view is as large
    // as the screen (y flips), or the view is scaled onto the screen.
    enum Kind
    {
        kUnchanged,
        kFlipY,
        kScaled,
    };
    uint64_t sizeBits; // the bits of the view sizes the choices were made for, width then height
    float w, h, vw, vh;
    Kind kind;
    bool sameX, sameY;

    // A record's two view sizes, read as one word.
    static uint64_t SizeBits(const QuellinTouchRecord& touch)
    {
        static_assert(offsetof(QuellinTouchRecord, viewHeight) == offsetof(QuellinTouchRecord, viewWidth) + 4,
                      "the view sizes lie side by side");
        uint64_t bits;
        std::memcpy(&bits, &touch.viewWidth, sizeof(bits));
        return bits;
    }
    static uint64_t SizeBits(float viewW, float viewH)
    {
        const float sizes[2] = {viewW, viewH};
        uint64_t bits;
        std::memcpy(&bits, sizes, sizeof(bits));
        return bits;
    }

    void Set(float viewW, float viewH, float screenWidth, float screenHeight)
    {
        sizeBits = SizeBits(viewW, viewH);
        w = screenWidth > 0.0f ? screenWidth : viewW;
        h = screenHeight > 0.0f ? screenHeight : viewH;
        vw = viewW > 0.0f ? viewW : w;
        vh = viewH > 0.0f ? viewH : h;
        sameX = vw == w;
        sameY = vh == h;
        if (!(w > 0.0f) || !(h > 0.0f))
            kind = kUnchanged;
        else
            kind = sameX && sameY ? kFlipY : kScaled;
    }
    // Whether the choices hold for a view of this size, compared bit for bit: the sizes that equal
    // without sharing bits (zeros of either sign) both count as no size, and a NaN size is measured
    // again with the same result.
    bool Fits(const QuellinTouchRecord& touch) const { return SizeBits(touch) == sizeBits; }
    template<Kind K>
    Vector2f Map(float x, float y) const
    {
        if constexpr (K == kUnchanged)
            return Vector2f(x, y);
        else if constexpr (K == kFlipY)
            return Vector2f(x, h - y);
        else
            return Vector2f(sameX ? x : w * (x / vw), sameY ? h - y : h * (1.0f - y / vh));
    }
};

// The frame's sums (delta time and movement) and the tap count start again from the event that
// resets the slot: the caller writes them right after.
inline void ResetSlot(TouchSlot& slot, int32_t phase)
{
    TouchRecord& record = slot.record;
    record.phase = phase;
    slot.deferredPhase = 0;
    record.pressure = 1.0f;
    record.maximumPossiblePressure = 1.0f;
    record.altitudeAngle = 0.0f;
    record.azimuthAngle = 0.0f;
}

inline bool SlotMatches(const TouchSlot& slot, uint64_t touch, uint32_t frame)
{
    return slot.touch == touch && slot.held && !IsFinished(slot.deferredPhase) &&
           (slot.frameStamp < frame || !IsFinished(slot.record.phase));
}

// Counts ProcessTouchEvents calls (slots keep the call that last found them).
uint64_t s_EventStamp = 0;

// `hint` is where the search starts: events list their touches in the order they took slots, so
// the slot after the last one found is usually the next one wanted.
inline TouchSlot* FindSlot(uint64_t touch, uint32_t frame, int32_t& hint)
{
    // The same scan as from slot 0 (at most one slot can match), started at the hint. The hinted
    // slot itself is tried first on its own, the common case kept free of the wrapping scan.
    const int32_t used = s_UsedCount;
    const int32_t start = hint < used ? hint : 0;
    if (used > 0 && SlotMatches(s_Slots[start], touch, frame))
    {
        hint = start + 1;
        return &s_Slots[start];
    }
    for (int32_t n = 1, i = start + 1 == used ? 0 : start + 1; n < used; ++n)
    {
        if (SlotMatches(s_Slots[i], touch, frame))
        {
            hint = i + 1;
            return &s_Slots[i];
        }
        if (++i == used)
            i = 0;
    }
    for (int32_t i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (!slot.held)
        {
            slot.held = true;
            slot.touch = touch;
            s_UsedCount = std::max(s_UsedCount, i + 1);
            return &slot;
        }
    }
    return nullptr;
}

// Whether the event lists the touch; `cursor` carries the position after the last one found, as
// the event usually lists the touches in slot order.
inline bool IsInSet(uint64_t touch, const QuellinTouchRecord* all, int32_t allCount, int32_t& cursor)
{
    int32_t i = cursor < allCount ? cursor : 0;
    for (int32_t n = 0; n < allCount; ++n)
    {
        if (all[i].identifier == touch)
        {
            cursor = i + 1;
            return true;
        }
        if (++i == allCount)
            i = 0;
    }
    return false;
}

// One changed touch, its view mapped the `K` way (a compile-time choice: the mapping is the same for
// nearly every touch of an event, and choosing it per coordinate costs more than the update). With
// `Moved` the phase is known to be kTouchMoved, the usual event, and its tests fold away.
template<ViewToScreen::Kind K, bool Moved>
void ProcessOne(int32_t anyPhase, const QuellinTouchRecord& touch, uint32_t frame, uint64_t stamp,
                const ViewToScreen& toScreen, int32_t& hint, int32_t& stamped)
{
    const int32_t phase = Moved ? int32_t(kTouchMoved) : anyPhase;
    TouchSlot* const found = FindSlot(touch.identifier, frame, hint);
    if (found == nullptr)
    {
        LogErrorMessage("Out of free touches!");
        return;
    }
    TouchSlot& slot = *found;
    // Counts the distinct slots this call found (a touch listed twice finds its slot twice).
    stamped += slot.eventStamp != stamp;
    slot.eventStamp = stamp;
    TouchRecord& record = slot.record;
    // A reset slot starts the frame's sums from this event (written once below, not zeroed and
    // then added to).
    bool reset = false;
    if (phase == kTouchBegan)
    {
        slot.lastEventTime = touch.timestamp;
        ResetSlot(slot, phase);
        reset = true;
    }
    else if (slot.frameStamp < frame)
    {
        ResetSlot(slot, phase);
        reset = true;
    }
    else if (IsFinished(phase))
    {
        if (record.phase == kTouchBegan)
            slot.deferredPhase = phase;
        else
            record.phase = phase;
    }
    else if (phase == kTouchMoved && record.phase == kTouchStationary)
        record.phase = kTouchMoved;

    record.type = touch.type;
    const Vector2f previous = toScreen.Map<K>(touch.previousX, touch.previousY);
    const Vector2f position = toScreen.Map<K>(touch.x, touch.y);
    record.position = position;
    record.rawPosition = Vector2f(touch.x, touch.y);
    const Vector2f moved(position.x - previous.x, position.y - previous.y);
    if (reset)
        record.deltaPosition = moved;
    else
        record.deltaPosition = Vector2f(record.deltaPosition.x + moved.x, record.deltaPosition.y + moved.y);
    record.radius = touch.majorRadius;
    record.radiusVariance = touch.majorRadiusTolerance;
    record.tapCount = touch.tapCount;
    // Written on values (not std::max's references) the clamp compiles without a branch. The sum
    // needs no clamp: it starts from zero and only ever adds these non-negative, non-NaN amounts.
    const float sinceLast = static_cast<float>(touch.timestamp - slot.lastEventTime);
    const float elapsed = sinceLast > 0.0f ? sinceLast : 0.0f;
    record.deltaTime = (reset ? 0.0f : record.deltaTime) + elapsed;
    slot.lastEventTime = touch.timestamp < 0.0 ? 0.0 : touch.timestamp;
    slot.frameStamp = frame;
    // Pressure only where the device measures it: stylus touches (no force-touch screen here).
    if (touch.type == kTouchStylus)
    {
        record.pressure = touch.force;
        record.maximumPossiblePressure = touch.maximumPossibleForce;
    }
}

// What one ProcessTouchEvents call carries from touch to touch: where the next slot search starts,
// and how many distinct slots it has found.
struct EventCursor
{
    int32_t hint = 0;
    int32_t stamped = 0;
};

// The touches from `begin` on whose views have the size `toScreen` was set for (at least the first):
// returns where that run ends.
template<ViewToScreen::Kind K>
const QuellinTouchRecord* ProcessRunOf(int32_t phase, const QuellinTouchRecord* begin, const QuellinTouchRecord* end,
                                       uint32_t frame, uint64_t stamp, const ViewToScreen& toScreen,
                                       EventCursor& cursor)
{
    // The cursor lives in registers for the run.
    int32_t hint = cursor.hint;
    int32_t stamped = cursor.stamped;
    const QuellinTouchRecord* touch = begin;
    if (phase == kTouchMoved)
    {
        do
            ProcessOne<K, true>(phase, *touch, frame, stamp, toScreen, hint, stamped);
        while (++touch != end && toScreen.Fits(*touch));
    }
    else
    {
        do
            ProcessOne<K, false>(phase, *touch, frame, stamp, toScreen, hint, stamped);
        while (++touch != end && toScreen.Fits(*touch));
    }
    cursor.hint = hint;
    cursor.stamped = stamped;
    return touch;
}

const QuellinTouchRecord* ProcessRun(int32_t phase, const QuellinTouchRecord* begin, const QuellinTouchRecord* end,
                                     uint32_t frame, uint64_t stamp, const ViewToScreen& toScreen, EventCursor& cursor)
{
    switch (toScreen.kind)
    {
        case ViewToScreen::kUnchanged:
            return ProcessRunOf<ViewToScreen::kUnchanged>(phase, begin, end, frame, stamp, toScreen, cursor);
        case ViewToScreen::kFlipY:
            return ProcessRunOf<ViewToScreen::kFlipY>(phase, begin, end, frame, stamp, toScreen, cursor);
        case ViewToScreen::kScaled: break;
    }
    return ProcessRunOf<ViewToScreen::kScaled>(phase, begin, end, frame, stamp, toScreen, cursor);
}

void QueueGUIEvent(int32_t type, int32_t button, const Vector2f& position, const Vector2f& delta, int32_t clicks)
{
    InputEvent event(0);
    event.type = type;
    event.button = button;
    event.mousePosition = position;
    event.delta = delta;
    event.pressure = 1.0f;
    event.clickCount = clicks;
    GetGUIEventQueue().Push(event);
}
} // namespace

void ProcessTouchEvents(int32_t phase, const QuellinTouchRecord* changed, int32_t changedCount,
                        const QuellinTouchRecord* all, int32_t allCount)
{
    const uint32_t frame = s_InputFrame;
    float screenWidth = 0.0f, screenHeight = 0.0f;
    ScreenSize(screenWidth, screenHeight);
    EventCursor eventCursor;
    const uint64_t stamp = ++s_EventStamp;
    // Without view sets (the usual case) no touch needs its view looked up, and the touches run
    // through one loop per mapping for as long as their views keep one size.
    const bool viewSets = !s_IgnoredViews.empty() || !s_MainViewViews.empty();
    ViewToScreen toScreen;
    for (int32_t i = 0; i < changedCount;)
    {
        if (viewSets)
        {
            const QuellinTouchRecord& touch = changed[i++];
            float viewWidth = touch.viewWidth;
            float viewHeight = touch.viewHeight;
            if (touch.view != nullptr)
            {
                if (Contains(s_IgnoredViews, touch.view))
                    continue;
                // Touches on a view of the main-view set are measured against the main view.
                if (touch.view != s_MainView && Contains(s_MainViewViews, touch.view))
                {
                    viewWidth = s_MainViewWidth;
                    viewHeight = s_MainViewHeight;
                }
            }
            toScreen.Set(viewWidth, viewHeight, screenWidth, screenHeight);
            ProcessRun(phase, &touch, &touch + 1, frame, stamp, toScreen, eventCursor);
            continue;
        }
        toScreen.Set(changed[i].viewWidth, changed[i].viewHeight, screenWidth, screenHeight);
        i = int32_t(ProcessRun(phase, changed + i, changed + changedCount, frame, stamp, toScreen, eventCursor) -
                    changed);
    }
    // A tracked touch the event no longer lists lost its end on the way: cancel it. When the event
    // lists exactly the changed touches (every finger moved), a slot found for one of them is
    // listed, and only the others need looking up.
    bool changedAreAll = changedCount == allCount;
    if (changedAreAll && changed != all)
        for (int32_t i = 0; i < changedCount && changedAreAll; ++i)
            changedAreAll = changed[i].identifier == all[i].identifier;
    // Slots are only found below the used count, so when this call found as many distinct slots as
    // are in use, every one of them is listed and none needs looking at.
    const int32_t used = s_UsedCount;
    if (changedAreAll && eventCursor.stamped == used)
        return;
    int32_t cursor = 0;
    for (int32_t i = 0; i < used; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (changedAreAll && slot.eventStamp == stamp)
            continue;
        if (slot.held && !IsFinished(slot.record.phase) && !IsFinished(slot.deferredPhase) &&
            !IsInSet(slot.touch, all, allCount, cursor))
        {
            slot.record.phase = kTouchCanceled;
            LogErrorMessage("Stale touch detected!");
        }
    }
}

void SetViewTouchProcessing(const void* view, int32_t mode)
{
    if (view == nullptr)
        return;
    Remove(s_IgnoredViews, view);
    Remove(s_MainViewViews, view);
    if (mode == 0)
        s_IgnoredViews.push_back(view);
    else if (mode == 1)
        s_MainViewViews.push_back(view);
}

void SetMainTouchView(const void* view, float width, float height)
{
    s_MainView = view;
    s_MainViewWidth = width;
    s_MainViewHeight = height;
}

void ClearTouchSlots()
{
    s_UsedCount = 0;
    s_FrameCount = 0;
    for (int32_t i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        slot = TouchSlot{};
        slot.record.fingerId = i;
        slot.record.phase = kTouchCanceled;
    }
}

void ResetTouchInput()
{
    s_InputFrame = 1;
    ClearTouchSlots();
    ClearAccelerationEvents();
    s_PreviousActive = 0;
    s_PreviousEmulatedPosition = Vector2f(0.0f, 0.0f);
    s_PreviousPressed[0] = s_PreviousPressed[1] = false;
}

void UpdateTouchFrame()
{
    const uint32_t frame = s_InputFrame;
    // One pass: each slot's deferred end or stationary phase, its snapshot entry, then its release
    // (each step reads only its own slot, so the order of the steps per slot is the order overall).
    TouchRecord* out = s_FrameRecords;
    int32_t highest = -1;
    const int32_t used = s_UsedCount;
    for (int32_t i = 0; i < used; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        if (!slot.held)
        {
            slot.touch = 0;
            continue;
        }
        if (slot.frameStamp < frame && !IsFinished(slot.record.phase))
        {
            if (IsFinished(slot.deferredPhase))
            {
                slot.record.phase = slot.deferredPhase;
                slot.deferredPhase = 0;
            }
            else
                slot.record.phase = kTouchStationary;
            slot.record.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.frameStamp = frame;
        }
        *out++ = slot.record;
        if (IsFinished(slot.record.phase))
        {
            slot.held = false;
            slot.touch = 0;
        }
        else
            highest = i;
    }
    s_FrameCount = uint32_t(out - s_FrameRecords);
    // Only the frame number itself is shared (the sampler compares it under its own lock), so the
    // store needs no full fence: a sequentially consistent store would drain every slot write
    // still on its way to memory.
    s_InputFrame.store(frame + 1, std::memory_order_release);
    s_UsedCount = highest + 1;
    if (InputManager* input = GetInputManager())
        input->SimulateMouseWithTouches(0);
    if (s_ControllerPoll != nullptr)
        s_ControllerPoll();
}

void ShutdownTouchInput()
{
    ClearTouchSlots();
    ClearAccelerationEvents();
    s_IgnoredViews.clear();
    s_MainViewViews.clear();
}

uint32_t GetTouchCount()
{
    return s_FrameCount;
}

const TouchRecord* GetTouchFrame()
{
    return s_FrameRecords;
}

uint32_t GetActiveTouchCount()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < s_FrameCount; ++i)
        if (!IsFinished(s_FrameRecords[i].phase) && s_FrameRecords[i].type != kTouchIndirect)
            ++count;
    return count;
}

uint32_t GetTouchInputFrame()
{
    return s_InputFrame;
}

void SetGameControllerPoll(GameControllerPollFunction* poll)
{
    s_ControllerPoll = poll;
}

bool InputManager::GetTouch(int32_t index, TouchRecord& out) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= s_FrameCount)
        return false;
    out = s_FrameRecords[index];
    return true;
}

void InputManager::SimulateMouseWithTouches(int32_t display)
{
    const uint32_t active = GetActiveTouchCount();
    bool pressed[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        pressed[i] = i < active;
        if (!m_SimulateMouseWithTouches)
            continue;
        if (i < active)
            SetKeyState(kKeyCodeMouse0 + static_cast<int32_t>(i), true);
        else if (i < s_PreviousActive)
            SetKeyState(kKeyCodeMouse0 + static_cast<int32_t>(i), false);
    }
    s_PreviousActive = active;

    const uint32_t count = GetTouchCount();
    Vector2f sum(0.0f, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
        if (s_FrameRecords[i].type != kTouchIndirect)
        {
            sum.x += s_FrameRecords[i].position.x;
            sum.y += s_FrameRecords[i].position.y;
        }
    if (count > 0)
    {
        const Vector2f position(sum.x / static_cast<float>(count), sum.y / static_cast<float>(count));
        m_MousePosition = position;
        m_MouseDelta = Vector2f(position.x - s_PreviousEmulatedPosition.x, position.y - s_PreviousEmulatedPosition.y);
        m_ScrollDelta = Vector2f(0.0f, 0.0f);
        s_PreviousEmulatedPosition = position;
    }

    float screenWidth = 0.0f, screenHeight = 0.0f;
    ScreenSize(screenWidth, screenHeight);
    const Vector2f guiPosition(m_MousePosition.x, screenHeight - m_MousePosition.y);
    int32_t clicks = 1;
    for (uint32_t i = 0; i < active && i < count; ++i)
        clicks = std::max(clicks, s_FrameRecords[i].tapCount);
    const double moved = double(m_MouseDelta.x) * m_MouseDelta.x + double(m_MouseDelta.y) * m_MouseDelta.y +
                         double(m_ScrollDelta.x) * m_ScrollDelta.x + double(m_ScrollDelta.y) * m_ScrollDelta.y;
    (void)display;
    if (moved > 1e-6)
    {
        int32_t type = InputEvent::kMouseMove;
        int32_t button = 0;
        if (pressed[0] && s_PreviousPressed[0])
            type = InputEvent::kMouseDrag;
        if (pressed[1] && s_PreviousPressed[1])
        {
            type = InputEvent::kMouseDrag;
            button = 1;
        }
        QueueGUIEvent(type, button, guiPosition, m_MouseDelta, clicks);
    }
    for (int32_t button = 0; button < 2; ++button)
    {
        if (pressed[button] == s_PreviousPressed[button])
            continue;
        QueueGUIEvent(pressed[button] ? InputEvent::kMouseDown : InputEvent::kMouseUp, button, guiPosition,
                      m_MouseDelta, clicks);
        if (!pressed[button])
        {
            // A release also tells the GUI that the pointer left: a mouse-up nowhere.
            InputEvent away(0);
            away.type = InputEvent::kMouseUp;
            away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
            GetGUIEventQueue().Push(away);
        }
        s_PreviousPressed[button] = pressed[button];
    }
}

// ---- Motion sensors ---------------------------------------------------------------------------------

void ClearAccelerationEvents()
{
    std::lock_guard<std::mutex> lock(s_AccelerationMutex);
    s_AccelerationEvents.clear();
    s_Acceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

void AddAccelerationEvent(const Vector3f& acceleration, double timestamp)
{
    std::unique_lock<std::mutex> lock(s_AccelerationMutex);
    if (s_SampleFrame < s_InputFrame)
    {
        s_AccelerationEvents.clear();
        s_Acceleration = Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (s_AccelerationEvents.size() < static_cast<size_t>(kMaxAccelerationEvents))
    {
        const float dt = s_PreviousSampleTime > 0.0 ? static_cast<float>(timestamp - s_PreviousSampleTime) : 0.0f;
        s_AccelerationEvents.push_back(AccelerationEvent{acceleration, dt});
    }
    s_Acceleration = acceleration;
    s_PreviousSampleTime = timestamp;
    s_SampleFrame = s_InputFrame;
}

Vector3f GetAcceleration()
{
    std::lock_guard<std::mutex> lock(s_AccelerationMutex);
    return s_Acceleration;
}

std::vector<AccelerationEvent> GetAccelerationEvents()
{
    std::lock_guard<std::mutex> lock(s_AccelerationMutex);
    return s_AccelerationEvents;
}

void SetGyroRotationRate(const Vector3f& value)
{
    s_Motion.rotationRate = value;
}

void SetGyroRotationRateUnbiased(const Vector3f& value)
{
    s_Motion.rotationRateUnbiased = value;
}

void SetGravity(const Vector3f& value)
{
    s_Motion.gravity = value;
}

void SetUserAcceleration(const Vector3f& value)
{
    s_Motion.userAcceleration = value;
}

void SetAttitude(float x, float y, float z, float w)
{
    s_Motion.attitude[0] = x;
    s_Motion.attitude[1] = y;
    s_Motion.attitude[2] = z;
    s_Motion.attitude[3] = w;
}

const MotionState& GetMotionState()
{
    return s_Motion;
}

void StoreLocation(const LocationState& location)
{
    s_Location = location;
    s_Location.valid = true;
}

const LocationState& GetLocation()
{
    return s_Location;
}

void StoreHeading(const HeadingState& heading)
{
    s_Heading = heading;
    s_Heading.valid = true;
}

const HeadingState& GetHeading()
{
    return s_Heading;
}

namespace
{
bool (*s_MultipleTouchQuery)() = nullptr;
}

void SetMultipleTouchQuery(bool (*query)())
{
    s_MultipleTouchQuery = query;
}

bool GetPlatformFeatureValue()
{
    // Asked once: the view keeps its setting for the run.
    static const bool s_MultipleTouch = s_MultipleTouchQuery == nullptr || s_MultipleTouchQuery();
    return s_MultipleTouch;
}

bool GetPlatformOnceValue()
{
    // The platform's touches carry no pressure.
    static const bool s_Pressure = false;
    return s_Pressure;
}
