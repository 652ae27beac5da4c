#pragma once
// The attribute's earlier header: RequireComponent is RequiredComponentAttribute.
#include "ScriptAPI/RequiredComponentAttribute.h"
