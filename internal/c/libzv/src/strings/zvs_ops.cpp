// String operations of the program: substrings, trimming, case, character codes, comparisons, searching,
// and the statements that change a string's characters in place.
#include "libzv/src/strings/zvs.h"

#include "libzv/src/errors/error_handle.h"

#include <cstring>

namespace {

// A temporary the operation may change in place instead of copying.
bool reusable_in_place(const zvs *s) {
    return s->is_temp && !s->is_fixed && !s->is_readonly && !s->is_cmem;
}

// count characters of s from offset start: s itself when that is all of it, s narrowed in place when it
// may be, else a new temporary copy (s is then released when it was a temporary).
zvs *substring(zvs *s, int32_t start, int32_t count) {
    if (start == 0 && count == s->length) return s;
    if (reusable_in_place(s)) {
        s->chars += start;
        s->length = count;
        return s;
    }
    zvs *t = zvs_new(count, 1); // may move s's characters: read them afterwards
    memcpy(t->chars, s->chars + start, size_t(count));
    if (s->is_temp) zvs_free(s);
    return t;
}

// s itself when it may be changed, else a new temporary copy of it.
zvs *writable_copy(zvs *s) {
    if (reusable_in_place(s)) return s;
    zvs *t = zvs_new(s->length, 1);
    memcpy(t->chars, s->chars, size_t(s->length));
    if (s->is_temp) zvs_free(s);
    return t;
}

int32_t clamp_count(int32_t count, int32_t length) {
    return count < 0 ? 0 : count > length ? length : count;
}

// -1, 0 or 1 as left sorts before, equal to or after right; fold_case compares A-Z as a-z.
int32_t compare(const zvs *left, const zvs *right, bool fold_case) {
    int32_t common = left->length < right->length ? left->length : right->length;
    for (int32_t i = 0; i < common; i++) {
        uint8_t a = left->chars[i], b = right->chars[i];
        if (fold_case) {
            if (a >= 'A' && a <= 'Z') a |= 0x20;
            if (b >= 'A' && b <= 'Z') b |= 0x20;
        }
        if (a != b) return a < b ? -1 : 1;
    }
    return left->length == right->length ? 0 : left->length < right->length ? -1 : 1;
}

int32_t truth(bool b) {
    return b ? -1 : 0;
}

// Position (1-based) of search in s at or after start, 0 when absent.
int32_t find_from(const zvs *s, const zvs *search, int32_t start) {
    for (int64_t i = start - 1; i + search->length <= s->length; i++)
        if (memcmp(s->chars + i, search->chars, size_t(search->length)) == 0) return int32_t(i + 1);
    return 0;
}

} // namespace

zvs *zvs_left(zvs *s, int32_t count) {
    return substring(s, 0, clamp_count(count, s->length));
}

zvs *zvs_right(zvs *s, int32_t count) {
    int32_t n = clamp_count(count, s->length);
    return substring(s, s->length - n, n);
}

zvs *func_mid(zvs *s, int32_t start, int32_t count, int32_t passed) {
    int64_t from = start, n;
    if (passed & 1) {
        n = count;
        if (from < 1) {
            n -= 1 - from;
            from = 1;
        }
        if (n <= 0 || from > s->length) return substring(s, 0, 0);
        if (from + n - 1 > s->length) n = s->length - from + 1;
    } else {
        if (from < 1) from = 1;
        if (from > s->length) return substring(s, 0, 0);
        n = s->length - from + 1;
    }
    return substring(s, int32_t(from - 1), int32_t(n));
}

zvs *zvs_ltrim(zvs *s) {
    int32_t i = 0;
    while (i < s->length && s->chars[i] == ' ') i++;
    return substring(s, i, s->length - i);
}

zvs *zvs_rtrim(zvs *s) {
    int32_t n = s->length;
    while (n > 0 && s->chars[n - 1] == ' ') n--;
    return substring(s, 0, n);
}

zvs *zvs__trim(zvs *s) {
    return zvs_rtrim(zvs_ltrim(s));
}

zvs *zvs_ucase(zvs *s) {
    if (s->length == 0) return s;
    s = writable_copy(s);
    for (int32_t i = 0; i < s->length; i++)
        if (s->chars[i] >= 'a' && s->chars[i] <= 'z') s->chars[i] &= uint8_t(~0x20);
    return s;
}

zvs *zvs_lcase(zvs *s) {
    if (s->length == 0) return s;
    s = writable_copy(s);
    for (int32_t i = 0; i < s->length; i++)
        if (s->chars[i] >= 'A' && s->chars[i] <= 'Z') s->chars[i] |= 0x20;
    return s;
}

zvs *func_chr(int32_t code) {
    if (code < 0 || code > 255) {
        error(5);
        return zvs_new(0, 1);
    }
    zvs *t = zvs_new(1, 1);
    t->chars[0] = uint8_t(code);
    return t;
}

zvs *func_string(int32_t count, int32_t code) {
    zvs *t = zvs_new(count > 0 ? count : 0, 1);
    memset(t->chars, code & 0xFF, size_t(t->length));
    return t;
}

zvs *func_space(int32_t count) {
    return func_string(count, ' ');
}

int32_t zvs_asc(zvs *s) {
    if (s->length == 0) {
        error(5);
        return 0;
    }
    return s->chars[0];
}

int32_t zvs_asc(zvs *s, int32_t position) {
    if (position < 1 || position > s->length) {
        error(5);
        return 0;
    }
    return s->chars[position - 1];
}

int32_t zvs_equal(zvs *l, zvs *r) {
    return truth(compare(l, r, false) == 0);
}
int32_t zvs_notequal(zvs *l, zvs *r) {
    return truth(compare(l, r, false) != 0);
}
int32_t zvs_lessthan(zvs *l, zvs *r) {
    return truth(compare(l, r, false) < 0);
}
int32_t zvs_greaterthan(zvs *l, zvs *r) {
    return truth(compare(l, r, false) > 0);
}
int32_t zvs_lessorequal(zvs *l, zvs *r) {
    return truth(l->length == 0 || compare(l, r, false) <= 0);
}
int32_t zvs_greaterorequal(zvs *l, zvs *r) {
    return truth(r->length == 0 || compare(l, r, false) >= 0);
}
int32_t func__str_compare(zvs *l, zvs *r) {
    return compare(l, r, false);
}
int32_t func__str_nc_compare(zvs *l, zvs *r) {
    return compare(l, r, true);
}

int32_t func_instr(int32_t start, zvs *s, zvs *search, int32_t passed) {
    if (!(passed & 1)) start = 1;
    if (start < 1) {
        error(5);
        return 0;
    }
    if (start > s->length) return 0;
    if (search->length == 0) return start;
    return find_from(s, search, start);
}

int32_t func__instrrev(int32_t start, zvs *s, zvs *search, int32_t passed) {
    int64_t last = int64_t(s->length) - search->length + 1; // last position a match can begin at
    if (passed & 1) {
        if (start < 1) return 0;
        if (start < last) last = start;
    }
    if (s->length == 0) return 0;
    if (search->length == 0) return int32_t(last > s->length ? s->length : last);
    for (int64_t i = last - 1; i >= 0; i--)
        if (memcmp(s->chars + i, search->chars, size_t(search->length)) == 0) return int32_t(i + 1);
    return 0;
}

void sub_mid(zvs *d, int32_t start, int32_t count, zvs *source, int32_t passed) {
    if (error_pending() || d == nothingstring || d->is_readonly) return;
    if (start < 1 || start > d->length || ((passed & 1) && count < 0)) {
        error(5);
        return;
    }
    int64_t n = source->length;
    if ((passed & 1) && count < n) n = count;
    if (n > d->length - start + 1) n = d->length - start + 1;
    memmove(d->chars + start - 1, source->chars, size_t(n));
}

void sub_lset(zvs *d, zvs *source) {
    if (error_pending() || d->is_readonly) return;
    int32_t n = source->length < d->length ? source->length : d->length;
    memmove(d->chars, source->chars, size_t(n));
    memset(d->chars + n, ' ', size_t(d->length - n));
}

void sub_rset(zvs *d, zvs *source) {
    if (error_pending() || d->is_readonly) return;
    if (source->length >= d->length) {
        memmove(d->chars, source->chars, size_t(d->length));
        return;
    }
    int32_t pad = d->length - source->length;
    memmove(d->chars + pad, source->chars, size_t(source->length));
    memset(d->chars, ' ', size_t(pad));
}

void swap_string(zvs *a, zvs *b) {
    zvs *t = zvs_new(a->length, 0);
    memcpy(t->chars, a->chars, size_t(a->length));
    zvs_set(a, b);
    zvs_set(b, t);
    zvs_free(t);
}
