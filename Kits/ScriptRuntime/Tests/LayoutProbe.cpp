// A class registered with a field missing, in an image of its own, for the layout check's test.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "LayoutProbe.dll"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "Tests/Support/LayoutCheck/LayoutCheck.h"

namespace Probe
{
class MissingField : public System::Object
{
    SCRIPT_CLASS(MissingField, System::Object);

public:
    int32_t registered;
    scriptrt::Ref<System::String> forgotten; // not in SCRIPT_REFLECT
    int32_t alsoRegistered;
};
} // namespace Probe

SCRIPT_REFLECT(Probe::MissingField, "Probe", SCRIPT_FIELD(registered), SCRIPT_FIELD(alsoRegistered));

namespace
{
// Incomplete on purpose: the program's layout check leaves it to the tests that look at it.
const bool s_ProbeExpected = ExpectScriptClassLayoutProblem("Probe.MissingField");
} // namespace
