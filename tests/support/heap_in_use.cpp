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

std::string json_array_of(const std::string& element, int count) {
    std::string text = "[" + element;
    text.reserve(text.size() + count * (element.size() + 1) + 1);
    for (int i = 1; i < count; i++) text += "," + element;
    return text + "]";
}
