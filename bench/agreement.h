// Before anything is timed: every kernel set must leave the same frame as
// the reference, and every floor must draw what its operation draws, or the
// figures would be those of a different program.
#pragma once

#include "operations.h"

// Runs every operation of the stage once with every set and compares the
// canvas, the field and the all-home answer with the reference's, at full
// size; prints where a set departs. True when all agree.
bool CheckAgreement(const Contenders& contenders);

// Leaves the field as info's operation leaves it, for the floor, which may
// run first; and holds the floor's plots to the operation's: after the fade
// the floor only streams, so they must leave the operation's picture. Prints
// where they differ; true when they do not.
bool PrepareFloor(const MemoryFloors& floors, const OperationInfo& info);
