/*
 * Passes the process arguments to the application's entry point and returns its exit code.
 */
#include "BrennowStart/AppDelegate.h"

int main(int argc, char** argv)
{
    return AppDelegate::applicationMain(argc, argv);
}
