/*
 * Program entry: hands control to cpt::run and exits with status 0.
 */
#include "lib.h"

int main() {
    cpt::run();
}
