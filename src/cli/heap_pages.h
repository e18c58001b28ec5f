#pragma once

namespace tower {

// Lets the heap that the replay's grids come from be backed by 2 MiB pages.
// A fresh 4 KiB page costs a fault on its first touch, and the grids of one
// image at N = 256 touch about eight hundred of them: more time than the
// levelling itself in a short run. Call before the work allocates, in the
// process that does it (not in a parent that forks workers: its heap would
// be copied into them page by page on their first writes); without
// transparent huge pages the heap simply stays as it was.
void UseLargePagesForTheHeap();

}  // namespace tower
