#pragma once
// What the GL layer's tests share: a clean capability record, the one Mesa context of the
// program (surfaceless, OpenGL ES 3), and two fixtures: a GL layer on the recording fake, and
// one started on Mesa.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGl.h"

void ResetGlesCaps();

// The program's ES 3 context, made current on the calling thread; null when Mesa refuses.
plat::GLContext* MesaContext();

// Replaces the process command line for the scope (the switches the GL layer reads).
class ScopedCommandLine
{
public:
    explicit ScopedCommandLine(std::vector<std::string> switches);
    ~ScopedCommandLine();
};

// A GL layer whose entry points come from the fake, at ES 3.0, with caching on; the
// capabilities are those of a plain ES 3.0 device unless a test changes them first.
class FakeGlesTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs InitCachedState and forgets the calls it made.
    void StartCaching();

    FakeGl fake;
    GlesApi api;
};

// A GL layer started on Mesa (requested level 2) with its cache initialised.
class MesaGlesTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<GlesApi> api;
};
