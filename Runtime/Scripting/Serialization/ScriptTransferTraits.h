#pragma once
// Which transfer kind a handler template is instantiated for; the handlers of every kind share one
// body and branch on these at compile time.

#include <type_traits>

class BinaryWriteTransfer;
template<bool kSwap>
class BinaryReadTransfer;
class TypeTreeBuildTransfer;
class TypeTreeReadTransfer;
class ReferenceRemapTransfer;

template<class Transfer>
constexpr bool kIsWrite = std::is_same_v<Transfer, BinaryWriteTransfer>;
template<class Transfer>
constexpr bool kIsBinaryRead =
    std::is_same_v<Transfer, BinaryReadTransfer<false>> || std::is_same_v<Transfer, BinaryReadTransfer<true>>;
template<class Transfer>
constexpr bool kIsBuild = std::is_same_v<Transfer, TypeTreeBuildTransfer>;
template<class Transfer>
constexpr bool kIsTreeRead = std::is_same_v<Transfer, TypeTreeReadTransfer>;
template<class Transfer>
constexpr bool kIsRemap = std::is_same_v<Transfer, ReferenceRemapTransfer>;
