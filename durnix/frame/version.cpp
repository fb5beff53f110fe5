/*
 * Answers a caller's query for the interface version with a constant.
 */
#include "durnix/durnix.h"

DURNIX_API int32_t DurnixVersion(void) { return 1; }
