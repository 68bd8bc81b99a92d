// main.cpp -- the filterhost executable.
#include "commands.h"
#include "output_guard.h"

int main(int argc, char **argv) {
    filterhost::guardSignals();
    return filterhost::runFilterhost(argc, argv);
}
