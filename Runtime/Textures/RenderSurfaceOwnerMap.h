#pragma once
// RenderSurfaceOwnerMap: which render texture owns a device surface, so the active target the
// device reports can be turned back into its texture in constant time. Filled when a render
// texture creates its surfaces, emptied when it destroys them. Main thread only.

class RenderTexture;
struct RenderSurfaceBase;

namespace RenderSurfaceOwnerMap
{
// Records (or overwrites) the owner of `surface`; null surfaces are ignored.
void Insert(const RenderSurfaceBase* surface, RenderTexture* owner);
void Remove(const RenderSurfaceBase* surface);
// The owner, or null.
RenderTexture* Find(const RenderSurfaceBase* surface);
int Count();
} // namespace RenderSurfaceOwnerMap
