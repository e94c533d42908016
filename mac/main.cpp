#include "mac/main_flow.h"

int main(int argc, char** argv) {
    return mac_launcher_main(argc, argv);
}
