/* The samples' console program: portable C that every toolchain builds. */
#include <stdio.h>

#include "mylib.h"

int main(void)
{
    printf("Hello from the samples: 2 + 3 = %d (%s)\n", mylib_add(2, 3), mylib_name());
    return 0;
}
