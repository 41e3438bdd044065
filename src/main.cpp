/*
 * Hands the arguments to the dispatcher, whose result becomes the exit code.
 */
#include "App/Dispatch.h"

int main(int argc, char** argv) {
    return Dispatch::run(argc, argv);
}
