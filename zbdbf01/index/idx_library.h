// Start-up of the driver's index code: registers its message texts with the driver's string
// table, puts its maintenance into the storage's index hooks and the expression engine behind
// its key seam. Runs once; safe to call again.
#pragma once

void idxLibraryStart();
