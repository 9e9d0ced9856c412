// The heap's own count: glibc's under a plain build, the sanitizer allocator's under ASan.
#include "support/heap_in_use.h"

#include <malloc.h>

#include "runtime/core/sanitizer.h"

#ifdef QLM_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

size_t heap_in_use() {
#ifdef QLM_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}
