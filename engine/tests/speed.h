// speed.h - the "speed" console command: rates of generation, make/unmake, the legality test
// and the evaluation on the current position.
#pragma once

void speed_test();
