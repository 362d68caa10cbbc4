// Start-up of the driver's index code: registers its message texts with the driver's string
// table and puts its maintenance into the storage's index hooks. Runs once; safe to call again.
#pragma once

void idxLibraryStart();
