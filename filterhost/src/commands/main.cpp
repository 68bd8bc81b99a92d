// main.cpp -- the filterhost executable.
#include "commands.h"
#include "output_guard.h"
#include "sandbox.h"

int main(int argc, char **argv) {
    filterhost::guardSignals();
    // The program owns its allocator (sandbox.h).
    filterhost::sandbox::limits().readiesHeap = true;
    return filterhost::runFilterhost(argc, argv);
}
