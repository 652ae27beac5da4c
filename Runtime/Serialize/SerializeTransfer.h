#pragma once
// Everything a class's .cpp needs to instantiate its Transfer body for every transfer kind
// (see SerializeUtility.h for the declaration side).

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"
