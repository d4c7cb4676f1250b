// How the window's process hands memory back. Called once at the start of
// every program that shows the window, before anything is allocated for it.
// Any thread, once.
#pragma once

namespace orvato {

// Pictures of a few megabytes (the software renderer makes some 70 MB of them
// while the alarm log is shown) go back to the system when freed. glibc raises
// its threshold for mapping a block on its own after the first such block is
// freed, so later ones come from the heap, whose top it rarely can return: the
// alarm log visited twice left 70 MB resident for the rest of the session.
void returnLargeBlocksWhenFreed();

} // namespace orvato
