// The test program replaces operator new with one that counts, so a test can
// see whether a frame allocates.
#pragma once

long AllocationCount();
