// main.cpp -- the filterhost executable.
#include "commands.h"

int main(int argc, char **argv)
{
    return filterhost::runFilterhost(argc, argv);
}
