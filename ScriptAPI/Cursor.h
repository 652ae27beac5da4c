#pragma once
// QuellinEngine.Cursor: whether the system pointer shows and whether it is locked. The screen
// manager owns both; the touch-screen player has no pointer, so it always shows and never locks.
//
//     if (Cursor::get_lockState() == CursorLockMode::Locked) ...   // pointer events stop
#include <cstdint>

#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
enum class CursorLockMode : int32_t
{
    None = 0,
    Locked = 1,
    Confined = 2,
};
SCRIPT_ENUM(CursorLockMode, "QuellinEngine", None, Locked, Confined);

class Cursor : public System::Object
{
    SCRIPT_CLASS(Cursor, System::Object);

public:
    static bool get_visible();
    static void set_visible(bool value);
    static CursorLockMode get_lockState();
    static void set_lockState(CursorLockMode value);
};
} // namespace QuellinEngine
