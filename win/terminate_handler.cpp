// The handler the C++ runtime calls when an exception reaches no handler.
// The launchers throw none, but the runtime's own default names the
// exception's type, which links its whole symbol demangler (some 45 KB) into
// each program. Defined here, in an object of the program itself, it takes
// the place of the runtime's; it ends the process as that one does.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx
