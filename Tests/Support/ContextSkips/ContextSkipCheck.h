#pragma once
// The drawn tests skip when Mesa gives no OpenGL ES context or device ("no surfaceless Mesa
// context"), so that a machine without Mesa runs the rest of the suite; but then a machine that
// lost its Mesa passes them all unseen. With CI=true in the environment such a skip fails the test
// instead, with the skip's reason: CI has Mesa, and a missing context there is a fault to see.
// Every test program runs the check (quellin_tests links it into each); the tests' own
// `GTEST_SKIP() << "no surfaceless Mesa context"` stays as it is.

#include <string>

// Whether a skip's message says that the test found no OpenGL ES context or device: it starts
// with "no " and names Mesa or OpenGL ES, and a context or a device ("no surfaceless Mesa
// context", "no OpenGL ES device on Mesa"). A missing feature of a context that exists ("no
// OpenGL ES 3.1", "no geometry shaders on this context") is not.
bool IsMissingContextSkip(const std::string& message);

// Whether a missing context fails the test: CI=true in the environment.
bool MissingContextFailsTheTest();
