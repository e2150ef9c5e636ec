/*
 * Passes the command line to orvanta::test::runGuiTests and exits with its result.
 */
#include "support/GuiTestMain.h"

int main(int argc, char **argv)
{
    return orvanta::test::runGuiTests(argc, argv);
}
