/*
 * Builds on the lower folder: high() gives low() + 1, so 2.
 */
#include "high/High.h"

#include "low/Low.h"

int high()
{
    return low() + 1;
}
