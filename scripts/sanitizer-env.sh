# Sourced by the scripts that run sanitized programs: a memory or undefined
# behaviour fault ends the program with a report and a failing status.
# Leak checking is off: a coroutine that waits for a page or a reply that never
# comes (a test that ends first, a router torn down with pages open) keeps its
# frame, and those reports would drown the faults.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=0:check_initialization_order=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
