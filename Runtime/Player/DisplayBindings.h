#pragma once
// The internal calls of QuellinEngine.Display: the size queries reach the shell's displays (which
// make a display's surface at its first query), and the relative mouse position, which this
// platform answers as (0, 0) on display 0. The engine start-up registers them.
//
//     RegisterDisplayInternalCalls();

void RegisterDisplayInternalCalls();
