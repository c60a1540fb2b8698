// What the benchmark times: the operations of a frame, the contenders that
// run them (the reference kernels, every set this processor runs, and the
// memory floor), and which floor bounds which operation.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kernels.h"
#include "memory_floors.h"
#include "stage.h"

// What an operation cannot do without, and so the least it can cost here.
enum class Floor { kCanvas, kFrame, kStep, kSettledStep };

struct FloorInfo {
    Floor floor;
    const char* name;
    bool canvasPass;  // every pixel read and written, as the fade does
    bool fieldPass;   // every particle read, and each one on the canvas stored at its pixel
    bool fieldWrite;  // every particle written back too, as a step that moves them does
    const char* what;
};

struct OperationInfo {
    Operation op;
    const char* name;
    Floor floor;
    bool dense;  // measured in the dense scene too; the fade and a settled field do not depend on the flight
};

extern const OperationInfo kOperations[5];
extern const FloorInfo kFloors[4];

const OperationInfo& InfoOf(Operation op);
const FloorInfo& FloorOf(const OperationInfo& info);
bool Measures(Scene scene, const OperationInfo& info);

// Runs op on the stage with k's kernels; gives the homing step's all-home
// answer, false for the other operations.
bool Run(Operation op, const SceneKernels& k);
// Runs the floor of an operation on the stage.
void RunFloor(const MemoryFloors& floors, const FloorInfo& floor);
// The floor's field pass alone, the part that draws.
void RunFieldPass(const MemoryFloors& floors, const FloorInfo& floor);

// Who runs in a round: the reference kernels first, then every set this
// processor runs, the last of them the one the program runs; then the floor,
// where the processor runs the kernels the floors walk like.
struct Contenders {
    std::vector<const SceneKernels*> sets;
    const MemoryFloors* floors;  // null when there are none here
    size_t active;               // the index in sets of the program's set
};

Contenders FindContenders();
