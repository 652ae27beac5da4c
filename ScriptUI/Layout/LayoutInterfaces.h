#pragma once
// The layout contracts. A source reports minimum, preferred and flexible sizes per axis (a
// negative size is not set); a driver sets rect transforms, a group driver its children's, a
// self driver its own; an exclusion asks the parent group to leave its object out.
//
//     float width = LayoutQuery::PreferredWidth(child);   // resolves every source on the child
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine::UI
{
class ILayoutSource : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILayoutSource);

public:
    // Children before parents, all horizontal measuring before any horizontal arranging.
    virtual void MeasureHorizontal() = 0;
    // After the whole subtree's horizontal arranging: heights may depend on final widths.
    virtual void MeasureVertical() = 0;
    virtual float get_minWidth() = 0;
    virtual float get_preferredWidth() = 0;
    virtual float get_flexibleWidth() = 0;
    virtual float get_minHeight() = 0;
    virtual float get_preferredHeight() = 0;
    virtual float get_flexibleHeight() = 0;
    // The higher priority's set value wins over other sources on the same object.
    virtual int32_t get_priority() = 0;
};

class ILayoutDriver : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILayoutDriver);

public:
    virtual void ArrangeHorizontal() = 0;
    virtual void ArrangeVertical() = 0;
};

// Positions and sizes the children of its object.
class ILayoutGroupDriver : public ILayoutDriver
{
    SCRIPT_INTERFACE(ILayoutGroupDriver);
};

// Sets its own object's rect transform; run before the other drivers on that object.
class ILayoutSelfDriver : public ILayoutDriver
{
    SCRIPT_INTERFACE(ILayoutSelfDriver);
};

class ILayoutExclusion : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILayoutExclusion);

public:
    virtual bool get_excludeFromLayout() = 0;
};
} // namespace QuellinEngine::UI
