// The update swap, written once for both launchers over their actions
// (own_java_actions.h): look, ask next_swap_step (swap_table.h), act, note,
// and look again, so that a start killed at any instruction is finished or
// undone by the next one.
#pragma once

#include "common/own_java_actions.h"

// The swap of a ready Java.new and its try-out (`may_swap`), the trial count
// (`may_count`), and every repair a killed start left, in the table's order.
void run_own_java_swap(const OwnJavaActions& actions, bool may_swap, bool may_count);
