/*
 * Runs the linked GoogleTest cases under a QCoreApplication, without a GUI.
 */
#include "TestMain.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    return runTests<QCoreApplication>(argc, argv);
}
