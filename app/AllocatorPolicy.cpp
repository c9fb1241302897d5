// The heap's threshold for mapping large buffers on their own.
#include "app/AllocatorPolicy.h"

#include <malloc.h>

void ReturnLargeBuffersToTheSystem()
{
    // A fixed threshold also turns off glibc's raising of it after each large buffer freed.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
}
