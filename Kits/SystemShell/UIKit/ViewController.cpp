#include "Kits/SystemShell/UIKit/ViewController.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "Kits/SystemShell/UIKit/Device.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace plat
{
namespace
{
uint64_t s_AttemptRotations = 0;

double RotationOf(int32_t orientation)
{
    switch (orientation)
    {
        case 2: return M_PI;
        case 3: return M_PI / 2;
        case 4: return -M_PI / 2;
        default: return 0;
    }
}

bool VersionAtLeast(int major)
{
    const std::string version = Device::systemVersion();
    return std::atoi(version.c_str()) >= major;
}
} // namespace

void ViewController::rotateInterface(int32_t orientation)
{
    const int32_t from = m_InterfaceOrientation;
    if (SystemIsIOS8OrLater())
    {
        // The transform that takes the current interface to the new one.
        const AffineTransform t = AffineTransform::rotation(RotationOf(from))
                                      .inverted()
                                      .concat(AffineTransform::rotation(RotationOf(orientation)));
        Size size = m_View ? m_View->bounds().size() : Size{};
        const bool fromLandscape = from == 3 || from == 4, toLandscape = orientation == 3 || orientation == 4;
        if (fromLandscape != toLandscape)
            size = {size.height, size.width};
        TransitionCoordinator coordinator(t);
        viewWillTransitionToSize(size, &coordinator);
        m_InterfaceOrientation = orientation;
    }
    else
    {
        willRotateToInterfaceOrientation(orientation, 0.0);
        m_InterfaceOrientation = orientation;
        didRotateFromInterfaceOrientation(from);
    }
}

void ViewController::attemptRotationToDeviceOrientation()
{
    ++s_AttemptRotations;
}

uint64_t ViewController::attemptRotationCount()
{
    return s_AttemptRotations;
}

bool SystemIsIOS8OrLater()
{
    return VersionAtLeast(8);
}

bool SystemIsIOS7OrLater()
{
    return VersionAtLeast(7);
}
} // namespace plat
