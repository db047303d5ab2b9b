#ifndef PLATFORM_DELAY_H
#define PLATFORM_DELAY_H

// Sleeps for the given number of milliseconds, also when signals arrive.
void delay(unsigned milliseconds);

#endif
