#include "greet.h"

const char* greet_message(void)
{
    return "Greetings from Greet.dll";
}
