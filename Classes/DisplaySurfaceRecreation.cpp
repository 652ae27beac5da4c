#include "Classes/DisplaySurfaceRecreation.h"

SurfaceRecreation DecideSurfaceRecreation(QuellinDisplaySurfaceBase& s, uint32_t w, uint32_t h,
                                          const RenderingSurfaceParams& p, bool msaa, bool systemBuffersMissing)
{
    const bool systemChanged = s.systemWidth != w || s.systemHeight != h;
    const bool targetChanged = (p.renderWidth > 0 && s.targetWidth != uint32_t(p.renderWidth)) ||
                               (p.renderHeight > 0 && s.targetHeight != uint32_t(p.renderHeight)) ||
                               (p.renderWidth <= 0 && s.targetWidth != s.systemWidth) ||
                               (p.renderHeight <= 0 && s.targetHeight != s.systemHeight);
    const bool msaaChanged = msaa && s.sampleCount != p.sampleCount;
    const bool cacheChanged = s.useTextureCache != p.useTextureCache;
    const bool depthChanged = s.noDepthStencil != p.noDepthStencil;

    s.noDepthStencil = p.noDepthStencil;
    s.systemWidth = w;
    s.systemHeight = h;
    s.targetWidth = p.renderWidth > 0 ? uint32_t(p.renderWidth) : w;
    s.targetHeight = p.renderHeight > 0 ? uint32_t(p.renderHeight) : h;
    s.sampleCount = msaa ? p.sampleCount : 0;
    s.useTextureCache = p.useTextureCache;
    s.srgb = p.srgb;

    SurfaceRecreation plan;
    plan.system = systemChanged || systemBuffersMissing;
    plan.target = msaaChanged || cacheChanged || systemChanged || targetChanged;
    plan.depth = msaaChanged || depthChanged || systemChanged || targetChanged || cacheChanged;
    plan.engine = plan.system || plan.target;
    return plan;
}
