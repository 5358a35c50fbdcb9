// A process-wide random generator, shared by all threads under one lock.
#pragma once

// 0 to 32767. Seeded once, from the tick count, on the first call.
int Random();

// From low to high, both included (the two may come in either order).
int RandomInRange(int low, int high);
