/* The samples' console program: portable C that every toolchain builds. It keeps a variable it
   never uses, which warning level 3 reports, and prints GREETING first when the build defines it. */
#include <stdio.h>

#include "mylib.h"

int main(void)
{
    int spare;
#ifdef GREETING
    printf("%s\n", GREETING);
#endif
    printf("Hello from the samples: 2 + 3 = %d (%s)\n", mylib_add(2, 3), mylib_name());
    return 0;
}
