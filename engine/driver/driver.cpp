// driver.cpp - start-up and the command loop.
#include "driver/driver.h"

int driver_main(int, char**)
{
    return 0;
}
