#pragma once
// The fixed vocabularies of the animation core: the human name table (fingers, phalanges, finger
// degrees of freedom, the 24 human bones and 52 muscles) and the node plug table of names the
// evaluation graph passes between nodes, each with its CRC-32. Both are read-only; any thread may
// read them. The accessors trust their index.

#include <cstdint>

namespace torvik
{
enum
{
    kFingerCount = 5,
    kPhalangeCount = 3,
    kFingerDoFCount = 4,
    kHumanBoneCount = 24,
    kMuscleNameCount = 52,
    kPlugNameCount = 103,
};

const char* FingerName(uint32_t index);
const char* PhalangeName(uint32_t index);
const char* FingerDoFName(uint32_t index);
const char* HumanBoneName(uint32_t index);
const char* MuscleName(uint32_t index);

struct PlugName
{
    uint32_t hash;
    const char* name;
};
// The 103 plug names with their hashes, built on the first call (concurrent first calls build it
// once).
const PlugName* GetPlugNameTable();
uint32_t GetPlugNameHash(uint32_t index);

enum
{
    kGravityWeightPlug = 43,
};
} // namespace torvik
