#pragma once
// TouchScreenKeyboard: a script's request for the system's on-screen keyboard. Creating one hands
// the request to the shell at once and marks a show as pending; the shell's next display-link
// tick (QuellinUpdateKeyboard) shows it. The text and the state are read back from the shell
// whenever a script asks; the engine never sees the keys.
//
//     TouchScreenKeyboard* keyboard = new TouchScreenKeyboard("name", 0, true, false, false, false, "");
//     QuellinUpdateKeyboard();                     // the shell shows it
//     if (keyboard->GetDone()) text = keyboard->GetText();
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Strings/EngineString.h"

class TouchScreenKeyboard
{
public:
    // Types 0 default, 1 ASCII capable, 2 numbers and punctuation, 3 URL, 4 number pad, 5 phone
    // pad, 6 name phone pad, 7 e-mail address (others pass to the shell unchanged).
    TouchScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                        bool alert, const char* placeholder);

    EngineString GetText() const;
    void SetText(const char* text);
    // Shows (true) or hides (false) the shell's keyboard.
    void SetActive(bool active);
    bool GetActive() const;
    bool GetDone() const;
    bool GetWasCanceled() const;

    // Platform-wide: the input field above the keyboard hidden where the keyboard type allows.
    static bool GetHideInput();
    static void SetHideInput(bool hidden);
    // The screen pixels the keyboard and its input cover (y from the top); zero while hidden.
    static Rectf GetArea();
    static bool GetVisible();
    // A non-additive scene load hides the keyboard first.
    static void HideKeyboard();

    // A request made since the last tick waits to be shown.
    static bool IsShowPending();

private:
    int32_t m_KeyboardType;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
    EngineString m_Placeholder;
};

// The shell's keyboard functions (the seam's ShellKeyboard* calls), installed by the player's
// start-up. Without them (programs that start the engine without a shell) requests go nowhere
// and every query answers false, "" or zero.
struct KeyboardShellLink
{
    void (*setParams)(int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                      const char* text, const char* placeholder) = nullptr;
    void (*show)() = nullptr;
    void (*hide)() = nullptr;
    void (*setText)(const char* text) = nullptr;
    const char* (*getText)() = nullptr;
    bool (*isActive)() = nullptr;
    bool (*isDone)() = nullptr;
    bool (*wasCanceled)() = nullptr;
    void (*setInputHidden)(bool hidden) = nullptr;
    bool (*isInputHidden)() = nullptr;
    void (*getArea)(float* x, float* y, float* width, float* height) = nullptr;
};
void SetKeyboardShellLink(const KeyboardShellLink& link);

void RegisterTouchScreenKeyboardInternalCalls();
