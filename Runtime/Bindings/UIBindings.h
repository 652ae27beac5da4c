#pragma once
// The canvas manager's call of the script side's will-render event
// (QuellinEngine.Canvas.SendWillRenderCanvases), installed at start-up when scripting runs.

void SendWillRenderCanvasesToScript();

// The rect transform's call of the script side's reapply event
// (QuellinEngine.RectTransform.SendReapplyDrivenProperties), installed the same way.
class RectTransform;
void SendReapplyDrivenPropertiesToScript(RectTransform& transform);
