#include "provisioning/swap.h"

#include "common/own_java_swap.h"
#include "provisioning/own_java_actions.h"

namespace {

void run_swap(bool may_swap, bool may_count) {
    static WinOwnJava own; // PATH_CAPACITY units: large for a stack
    locate_own_java(&own);
    run_own_java_swap(win_own_java_actions(&own), may_swap, may_count);
}

} // namespace

void apply_staged_java() {
    run_swap(true, false);
}

void count_swap_start() {
    run_swap(false, true);
}
