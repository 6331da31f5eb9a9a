// The report routine's variables, shared by the routine and the benchmark that runs its pixel loop.
#pragma once

#include "libzv/src/storage/mem_static.h"
#include "libzv/src/strings/zvs.h"

#include <cstdint>

// The routine's variables: null until its first entry, then in the static block (strings: a permanent
// descriptor). Program thread only.
inline int32_t *__LONG_SCR = nullptr;
inline int32_t *__LONG_IMG = nullptr;
inline zvs *__STRING_FILENAME = nullptr;
inline int32_t *__LONG_W = nullptr;
inline int32_t *__LONG_H = nullptr;
inline int32_t *__LONG_X = nullptr;
inline int32_t *__LONG_Y = nullptr;
inline uint32_t *__ULONG_PIXELCOLOR = nullptr;
inline int64_t *__INTEGER64_SUMR = nullptr;
inline int64_t *__INTEGER64_SUMG = nullptr;
inline int64_t *__INTEGER64_SUMB = nullptr;
inline int64_t *__INTEGER64_PIXELCOUNT = nullptr;
inline double *__DOUBLE_AVGR = nullptr;
inline double *__DOUBLE_AVGG = nullptr;
inline double *__DOUBLE_AVGB = nullptr;
inline double *__DOUBLE_DECR = nullptr;
inline double *__DOUBLE_DECG = nullptr;
inline double *__DOUBLE_DECB = nullptr;
inline double *__DOUBLE_AVGINTENSITY255 = nullptr;
inline double *__DOUBLE_AVGINTENSITY = nullptr;

namespace report_detail {
template <typename T> inline void new_static_variable(T *&variable) {
    if (variable) return;
    variable = static_cast<T *>(mem_static_malloc(sizeof(T)));
    *variable = T(0);
}

inline void new_string_variable(zvs *&variable) {
    if (!variable) variable = zvs_new(0, 0);
}

} // namespace report_detail

// Creates each variable that does not exist yet, zero-filled, in the order of their declarations above.
inline void report_variables_create() {
    using report_detail::new_static_variable;
    using report_detail::new_string_variable;
    new_static_variable(__LONG_SCR);
    new_static_variable(__LONG_IMG);
    new_string_variable(__STRING_FILENAME);
    new_static_variable(__LONG_W);
    new_static_variable(__LONG_H);
    new_static_variable(__LONG_X);
    new_static_variable(__LONG_Y);
    new_static_variable(__ULONG_PIXELCOLOR);
    new_static_variable(__INTEGER64_SUMR);
    new_static_variable(__INTEGER64_SUMG);
    new_static_variable(__INTEGER64_SUMB);
    new_static_variable(__INTEGER64_PIXELCOUNT);
    new_static_variable(__DOUBLE_AVGR);
    new_static_variable(__DOUBLE_AVGG);
    new_static_variable(__DOUBLE_AVGB);
    new_static_variable(__DOUBLE_DECR);
    new_static_variable(__DOUBLE_DECG);
    new_static_variable(__DOUBLE_DECB);
    new_static_variable(__DOUBLE_AVGINTENSITY255);
    new_static_variable(__DOUBLE_AVGINTENSITY);
}
