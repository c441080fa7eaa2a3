#pragma once

// Number of heap allocations made through operator new so far in this process.
long allocation_count();
