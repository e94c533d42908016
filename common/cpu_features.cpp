#include "common/cpu_features.h"

#if CPU_FEATURES_X86
#include <cpuid.h>

namespace {

// CPUID itself: __builtin_cpu_supports would link the compiler's whole CPU
// model table into each program, some kilobytes.
bool ask_pclmul() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_PCLMUL) != 0;
}

bool ask_bmi2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_BMI2) != 0;
}

// Asked once at start-up; false (the portable paths) for anything that
// asks before that.
const bool kPclmul = ask_pclmul();
const bool kBmi2 = ask_bmi2();

} // namespace

bool cpu_has_pclmul() {
    return kPclmul;
}

bool cpu_has_bmi2() {
    return kBmi2;
}
#endif
