// What the benchmark says: the times and ratios of every measurement, and the
// guards (guards.h) with their ratios and verdicts. The ratios to the
// reference, which is bound by its arithmetic and not by memory, move with
// the load, and are printed beside the guards as figures only.
#pragma once

#include <vector>

#include "timing.h"

void PrintLegend(const Contenders& contenders);
void PrintRatios(const Contenders& contenders, const std::vector<Measurement>& measurements);
// Prints every guard whose operation was measured, with its ratio, whether
// it holds and, as a figure, how many times faster than the reference the set
// is; true when no guard fails.
bool CheckGuards(const Contenders& contenders, const std::vector<Measurement>& measurements);
