#pragma once
// The script-class layout check every test program runs (cmake's quellin_tests links it in): a
// GoogleTest environment that, after the program's last test, fails naming each script class
// whose registered fields leave bytes of its object undescribed (or overlap). Such bytes are
// invisible to reflection, serialisation and the collector's precise scan, so a test class is held
// to the same rule as the engine's own; register the member (SCRIPT_FIELD or SCRIPT_PRIVATE_FIELD,
// with SCRIPT_NONSERIALIZED for what only the class itself keeps).
//
// Only classes the program built are checked: a program that never starts the script runtime has
// nothing to check.

// A class a test registers incomplete on purpose, to test the layout check itself: the check of its
// program leaves it out. Call at static initialisation, with the class's full name:
//
//     const bool s_Probe = ExpectScriptClassLayoutProblem("Probe.MissingField");
bool ExpectScriptClassLayoutProblem(const char* fullName);
