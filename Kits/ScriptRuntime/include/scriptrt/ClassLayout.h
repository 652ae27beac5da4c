#pragma once
// The registry's layout check, asked afterwards: the classes whose registered fields leave bytes
// of their object undescribed. Reflection, serialisation and the collector's precise scan cannot
// see such bytes, so the start-up warns of each and every test program fails on them.
#include <vector>

#include "scriptrt/Class.h"

namespace scriptrt
{
// Every class built so far whose registered fields do not tile its object (bytes no field covers,
// or two fields overlapping), in registration order; its `layoutProblem` names class and bytes.
// Empty before Initialize.
std::vector<const ClassInfo*> ClassesWithLayoutProblems();
} // namespace scriptrt
