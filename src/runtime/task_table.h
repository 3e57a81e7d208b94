// The task table's entries as the runner's own files change them.
#pragma once

#include "runtime/task.h"

// The entry at index; index must be below the high-water mark.
TaskSlot& TaskSlotAt(int index);

// The time limit of a command in seconds (0: none) and the setting that gave it.
int TaskTimeLimit();
const std::string& TaskTimeLimitSetting();
