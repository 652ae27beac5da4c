#pragma once
// The recreation decision both surface records share: which of a record's buffers a request
// rebuilds, given the layer's new drawable size. The OpenGL ES and Metal records differ only in
// how they tell that their system buffers are missing and in the steps that rebuild them.
//
//     uint32_t width = 0, height = 0;                      // the layer's bounds x scale
//     const SurfaceRecreation plan = DecideSurfaceRecreation(surface, width, height, params,
//                                                            msaaSupported, systemBuffersMissing);
//     if (plan.system) ... if (plan.target) ... if (plan.depth) ... if (plan.engine) ...

#include "Classes/DisplaySurfaceGLES.h"

// Compares the request and the drawable size with the record's values, stores the new values in
// the record (a sample count of 0 while MSAA is unsupported; a rendering size of 0 or less is the
// drawable's) and answers what to rebuild: the system buffers when the drawable size changed or
// they are missing; the target buffers when the sample count, the texture cache, the drawable or
// the rendering size changed; the depth buffers on those changes and on a depth-setting change
// (a rebuilt target is a new colour attachment, so depth follows the cache too); the engine
// surfaces whenever the system or target buffers are rebuilt. An `srgb` change alone rebuilds
// nothing.
SurfaceRecreation DecideSurfaceRecreation(QuellinDisplaySurfaceBase& surface, uint32_t drawableWidth,
                                          uint32_t drawableHeight, const RenderingSurfaceParams& params,
                                          bool msaaSupported, bool systemBuffersMissing);
