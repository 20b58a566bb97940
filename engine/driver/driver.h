// driver.h - start-up, configuration, the command loop and its console commands.
#pragma once

int driver_main(int argc, char** argv);
