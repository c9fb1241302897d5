// How the program's heap treats large buffers over a session of days.
#pragma once

// Buffers of half a megabyte and more are mapped on their own and go back to the system when freed,
// instead of staying in the heap as free space once the allocator has raised its own threshold: the
// text of a long flood passes through such buffers (the widget's document, the spool's pieces), and
// the memory of the program stays flat. Called once, before the first window.
void ReturnLargeBuffersToTheSystem();
