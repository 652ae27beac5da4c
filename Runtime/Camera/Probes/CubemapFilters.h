#pragma once
// Cubemap filters for reflection probes: a cross-fade of two cubemaps into a cube render texture,
// and the copy-and-blur chain that fills a probe's mip levels with ever blurrier images so that
// rougher surfaces sample blurrier mips. Both draw one screen-filling quad per face and mip with
// the hidden shaders "Hidden/CubeBlend", "Hidden/CubeCopy" and "Hidden/CubeBlur".
//
//     CubemapBlend(from, to, probeTexture, 0.25f);                 // all faces and mips
//     CubemapBlur(a, b, 1, 63, 1, 1, false);                        // mip 1 only
//     if (CubemapBlur(a, b, 1, 63, 2, -1, true) == 1) ...           // the rest; done
//
// The chain ping-pongs between two cube render textures of one size: odd mips are computed into
// B, even ones into A. PlanCubemapBlur lists the draws a call makes (tests read it). Main thread.

#include <cstdint>
#include <vector>

class GfxDevice;
class RenderTexture;
class Texture;

// One quad of the chain: kind 0 copies, 1 blurs; source and destination are A (false) or B.
struct CubemapFilterDraw
{
    int32_t kind;
    bool sourceIsB;
    bool destinationIsB;
    int32_t mip;
    int32_t face;
    float level; // the source mip level sampled
    float texel; // blur: the destination mip's texel size
};

struct CubemapBlurPlan
{
    std::vector<CubemapFilterDraw> draws;
    bool trilinearB = false; // B holds the whole chain afterwards
    int32_t result = 0;      // 1: the chain is complete (face 5 included)
};

// The draws of one CubemapBlur call on textures of width `width` (`same`: A and B are one texture).
CubemapBlurPlan PlanCubemapBlur(int32_t width, bool same, int32_t flags, int32_t faceMask, int32_t firstMip,
                                int32_t lastMip, bool finish);
// The fractional level of B the final pass samples for A's mip `mip` (roughness mip / 6).
float CubemapRoughnessLevel(int32_t width, int32_t mip);
// The weight a blend uses for `t`.
float CubemapBlendWeight(float t);

// False (without drawing) when the blend shader does not exist.
bool CubemapBlend(Texture* a, Texture* b, RenderTexture* destination, float t);
// -1 when A or B is null or a shader is missing; else 1 when this call completed the chain for
// face 5, else 0.
int32_t CubemapBlur(RenderTexture* a, RenderTexture* b, int32_t flags, int32_t faceMask, int32_t firstMip,
                    int32_t lastMip, bool finish);
// Drops the filter materials (their shaders are looked up again on the next call).
void ForgetCubemapFilterMaterials();
// Makes the target's mip and face active and draws the face's quad (the current pass applied,
// its properties uploaded) at depth `depth`.
void DrawCubeFaceQuad(GfxDevice& device, RenderTexture& target, int32_t mip, int32_t face, float depth);
