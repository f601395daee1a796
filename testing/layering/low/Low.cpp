/*
 * Supplies the constant 1 that high() in high/High.cpp adds to.
 */
#include "low/Low.h"

int low()
{
    return 1;
}
