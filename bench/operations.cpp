/*
 * Ties each operation to the kernels it calls and to the memory floor it is measured against. Run
 * and RunFloor act on the global stage in whatever state it is, so their callers restore it first.
 * An operation's entry leads through FloorOf to a floor, whose flags choose the passes to run.
 * FindContenders fixes the order of the sets that the timing and the report index by.
 */
#include "operations.h"

#include "reference_kernels.h"

// FloorOf indexes this table by the value of Floor, so the rows must stay in the order of that
// enum.
const FloorInfo kFloors[4] = {
    {Floor::kCanvas, "canvas", true, false, false, "every pixel read and written"},
    {Floor::kFrame, "canvas+field+plots", true, true, true,
     "the same, then every particle read and written, and each particle on the canvas\n"
     "                        storing its colour at its pixel, in index order: what a frame must do"},
    {Floor::kStep, "field+plots", false, true, true,
     "the field and the plots alone: what a homing step must do"},
    {Floor::kSettledStep, "field_read+plots", false, true, false,
     "every particle read, and the plots: what a homing step must do when no particle moves"},
};

// InfoOf indexes this table by the value of Operation, so the rows must stay in the order of that
// enum: kHomingSettled has the value 4 and is the last row.
const OperationInfo kOperations[5] = {
    {Operation::kFade, "fade", Floor::kCanvas, false},
    {Operation::kFreeFrame, "free_frame", Floor::kFrame, true},
    {Operation::kHeldFrame, "held_frame", Floor::kFrame, true},
    {Operation::kHomingInFlight, "homing_in_flight", Floor::kStep, true},
    {Operation::kHomingSettled, "homing_settled", Floor::kSettledStep, false},
};

const OperationInfo& InfoOf(Operation op) {
    return kOperations[static_cast<int>(op)];
}

const FloorInfo& FloorOf(const OperationInfo& info) {
    return kFloors[static_cast<int>(info.floor)];
}

// The light scene takes all five operations, the dense one the three marked dense.
bool Measures(Scene scene, const OperationInfo& info) {
    return scene == Scene::kLight || info.dense;
}

bool Run(Operation op, const SceneKernels& k) {
    switch (op) {
        case Operation::kFade:
            k.fadeCanvas(stage.canvas);
            break;
        case Operation::kFreeFrame:
            k.fadeCanvas(stage.canvas);
            k.stepAttraction(stage.field, stage.canvas, stage.freeX, stage.freeY, false);
            break;
        case Operation::kHeldFrame:
            k.fadeCanvas(stage.canvas);
            k.stepAttraction(stage.field, stage.canvas, stage.heldX, stage.heldY, true);
            break;
        // Both run the same kernel and differ only in the state the stage was given beforehand.
        // There is no fade, so the step is measured alone.
        case Operation::kHomingInFlight:
        case Operation::kHomingSettled:
            return k.stepHoming(stage.field, stage.canvas);
    }
    return false;
}

void RunFieldPass(const MemoryFloors& floors, const FloorInfo& floor) {
    if (floor.fieldPass) floors.plotField(stage.field, stage.canvas, floor.fieldWrite);
}

void RunFloor(const MemoryFloors& floors, const FloorInfo& floor) {
    // The canvas goes first, as in the operations that fade and then step.
    if (floor.canvasPass) floors.rewriteCanvas(stage.canvas);
    RunFieldPass(floors, floor);
}

Contenders FindContenders() {
    Contenders c;
    c.sets.push_back(&kReferenceKernels);
    const KernelList list = RunnableKernels();
    c.sets.insert(c.sets.end(), list.sets, list.sets + list.count);
    // The last set is the program's. With the reference and two more sets this is 2; with an empty
    // list it is 0, the reference itself.
    c.active = c.sets.size() - 1;
    c.floors = RunnableMemoryFloors();
    return c;
}
