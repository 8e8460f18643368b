/* The load of the line to the unit on the port, part of the library's flat C interface
 * (exported with the rest). Apart from tessaro.h: only the few places that watch the line
 * include it. */
#ifndef TESSARO_LINE_H
#define TESSARO_LINE_H

#include "tessaro.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Answers that came after their request had given up (behind the stream on a line that
 * cannot carry it, or from a slow device) and were thrown away unused, since the last
 * call; the count starts again at 0. */
TESSARO_API int32_t get_modbus_late_answers(void);

#ifdef __cplusplus
}
#endif

#endif
