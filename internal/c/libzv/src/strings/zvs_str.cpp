// Number text into temporary strings. Each result is a heap temporary made with the room its type
// needs; its length is then set to the characters produced.
#include "libzv/src/strings/zvs_str.h"

#include "libzv/src/errors/error_handle.h"
#include "libzv/src/strings/number_text.h"
#include "libzv/src/strings/zvs.h"

#include <cstring>

namespace {

template <typename T> zvs *signed_position_text(T v, int32_t room) {
    char text[number_text_room];
    int32_t n = number_text(text, v);
    zvs *t = zvs_new(room, 1);
    memcpy(t->chars, text, size_t(n));
    t->length = n;
    return t;
}

zvs *plain_text(const char *text, int32_t n) {
    if (n == number_text_bad_digits) {
        error(5);
        return zvs_new_txt("");
    }
    if (n == number_text_too_long) {
        error(51);
        return zvs_new(0, 1);
    }
    zvs *t = zvs_new(32, 1);
    memcpy(t->chars, text, size_t(n));
    t->length = n;
    return t;
}

template <typename T> zvs *plain_integer(T v) {
    char text[number_text_room];
    return plain_text(text, number_text_plain(text, v));
}

template <typename T> zvs *plain_floating(T v, int32_t digits, int32_t passed) {
    char text[number_text_room];
    return plain_text(text, number_text_plain(text, v, digits, passed));
}

} // namespace

zvs *zvs_str(int64_t v) {
    return signed_position_text(v, 20);
}
zvs *zvs_str(int32_t v) {
    return signed_position_text(v, 11);
}
zvs *zvs_str(int16_t v) {
    return signed_position_text(v, 6);
}
zvs *zvs_str(int8_t v) {
    return signed_position_text(v, 4);
}
zvs *zvs_str(uint64_t v) {
    return signed_position_text(v, 21);
}
zvs *zvs_str(uint32_t v) {
    return signed_position_text(v, 11);
}
zvs *zvs_str(uint16_t v) {
    return signed_position_text(v, 6);
}
zvs *zvs_str(uint8_t v) {
    return signed_position_text(v, 4);
}
zvs *zvs_str(float v) {
    return signed_position_text(v, 16);
}
zvs *zvs_str(double v) {
    return signed_position_text(v, 32);
}
zvs *zvs_str(long double v) {
    return signed_position_text(v, 32);
}

zvs *zvs__tostr(int64_t v, int32_t, int32_t) {
    return plain_integer(v);
}
zvs *zvs__tostr(int32_t v, int32_t, int32_t) {
    return plain_integer(v);
}
zvs *zvs__tostr(int16_t v, int32_t, int32_t) {
    return plain_integer(v);
}
zvs *zvs__tostr(int8_t v, int32_t, int32_t) {
    return plain_integer(v);
}
zvs *zvs__tostr(uint64_t v, int32_t, int32_t) {
    return plain_integer(v);
}
zvs *zvs__tostr(uint32_t v, int32_t, int32_t) {
    return plain_integer(v);
}
zvs *zvs__tostr(uint16_t v, int32_t, int32_t) {
    return plain_integer(v);
}
zvs *zvs__tostr(uint8_t v, int32_t, int32_t) {
    return plain_integer(v);
}
zvs *zvs__tostr(float v, int32_t digits, int32_t passed) {
    return plain_floating(v, digits, passed);
}
zvs *zvs__tostr(double v, int32_t digits, int32_t passed) {
    return plain_floating(v, digits, passed);
}
zvs *zvs__tostr(long double v, int32_t digits, int32_t passed) {
    return plain_floating(v, digits, passed);
}
