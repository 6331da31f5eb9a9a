// A differential driver for the string operations: it runs statements built from a byte source against
// the runtime's strings and against a plain std::string model side by side, and reports the first
// difference. Shared by the unit tests (fed from a random generator) and the fuzz target (fed from the
// fuzzer's input).
#pragma once

#include "libzv/src/errors/error_handle.h"
#include "libzv/src/storage/cmem.h"
#include "libzv/src/strings/zvs.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zvs_differential {

// Numbers for the driver's choices; yields 0 once the input runs out.
struct byte_source {
    const uint8_t *data;
    size_t size, at = 0;
    uint32_t next(uint32_t below) {
        uint32_t v = 0;
        for (int i = 0; i < 3 && at < size; i++) v = v << 8 | data[at++];
        return below ? v % below : v;
    }
    bool done() const { return at >= size; }
};

// The string's bytes where they are: comparing every variable after every statement makes no copies,
// which under the sanitizers (each large block its own mapping) cost more than the statements.
inline std::string_view view_of(const zvs *s) {
    return {reinterpret_cast<const char *>(s->chars), size_t(s->length)};
}
inline std::string text_of(const zvs *s) {
    return std::string(view_of(s));
}

struct value {
    zvs *s;
    std::string model;
};

// The longest value a statement may build. Joining is the one operation that makes a value longer than
// its operands, and the fuzz target's variables live from one input to the next, so a statement like
// A$ = A$ + A$ + "x" run input after input doubles A$ until the model and the string heap pass the
// fuzzer's memory limit (the runtime itself would refuse it only past 2 GiB, a length's signed 32 bits).
// 1 MiB still takes six heap variables past the heap's first 1 MiB several times over.
constexpr size_t longest_value = size_t(1) << 20;

class driver {
  public:
    // Variables: heap strings, conventional-memory strings and one fixed-length string.
    driver() {
        for (int i = 0; i < 6; i++) vars.push_back({zvs_new(0, 0), ""});
        for (int i = 0; i < 2; i++) vars.push_back({zvs_new_cmem(0, 0), ""});
        vars.push_back(
            {zvs_new_fixed(fixed_memory, sizeof fixed_memory, 0), std::string(sizeof fixed_memory, ' ')});
        memset(fixed_memory, ' ', sizeof fixed_memory);
        mark = zvs_tmp_list_nexti;
    }

    // Runs one statement; returns an empty text, or a description of the first difference.
    std::string step(byte_source &in) {
        uint32_t what = in.next(10);
        if (what < 7) {
            size_t target = in.next(uint32_t(vars.size()));
            value v = expression(in, 0);
            // The conventional-memory area holds less than 64 KiB: long values go to a heap variable.
            if (vars[target].s->is_cmem && v.model.size() > 4096) target = 0;
            assign(vars[target], v);
        } else if (what == 7) {
            // A variable released and made anew, as a routine's local string would be.
            size_t target = in.next(6);
            zvs_free(vars[target].s);
            vars[target] = {zvs_new(0, 0), ""};
        } else if (what == 8) {
            size_t a = in.next(6), b = in.next(6);
            swap_string(vars[a].s, vars[b].s);
            std::swap(vars[a].model, vars[b].model);
        } else {
            // A long heap value, so that the heap fills, compacts and grows.
            size_t target = in.next(6);
            static_assert(200000 <= longest_value);
            int32_t length = int32_t(in.next(200000));
            char letter = char('A' + in.next(26));
            assign(vars[target], {func_string(length, letter), std::string(size_t(length), letter)});
        }
        zvs_cleanup_temps(mark, 0);
        clear_error();
        if (zvs_tmp_list_nexti != mark) return "temporaries left after the statement";
        std::string broken = strings_check_integrity();
        if (!broken.empty()) return broken;
        for (size_t i = 0; i < vars.size(); i++)
            if (view_of(vars[i].s) != vars[i].model)
                return "variable " + std::to_string(i) + " holds \"" + text_of(vars[i].s).substr(0, 60) +
                       "\", expected \"" + vars[i].model.substr(0, 60) + "\"";
        return "";
    }

    const std::string &model_of(size_t variable) const { return vars[variable].model; }

    void release() {
        for (value &v : vars) zvs_free(v.s);
        vars.clear();
    }

  private:
    std::vector<value> vars;
    uint8_t fixed_memory[12];
    uint32_t mark;
    static constexpr const char *literals[] = {
        "", " ", "x.png", "  padded  ", "\"quoted\"", "MixedCase 123", "tab\there"};

    void assign(value &to, value from) {
        zvs_set(to.s, from.s);
        if (to.s->is_fixed) {
            std::string m = from.model.substr(0, to.model.size());
            m.resize(to.model.size(), ' ');
            to.model = m;
        } else {
            to.model = from.model;
        }
    }

    value expression(byte_source &in, int depth) {
        uint32_t op = depth > 4 ? in.next(3) : in.next(14);
        switch (op) {
        case 0: {
            const char *lit = literals[in.next(7)];
            return {zvs_new_txt(lit), lit};
        }
        case 1: {
            // A variable's value as an operand: the variable itself, not a temporary.
            value &v = vars[in.next(uint32_t(vars.size()))];
            return {v.s, v.model};
        }
        case 2: {
            int32_t code = int32_t(in.next(256));
            return {func_chr(code), std::string(1, char(code))};
        }
        case 3: {
            value a = expression(in, depth + 1), b = expression(in, depth + 1);
            // Past the longest value the right operand is cut first, by the runtime as well as the model.
            size_t room = a.model.size() < longest_value ? longest_value - a.model.size() : 0;
            if (b.model.size() > room) b = {zvs_left(b.s, int32_t(room)), b.model.substr(0, room)};
            zvs *r = zvs_add(a.s, b.s);
            return {r, a.model + b.model};
        }
        case 4: {
            value a = expression(in, depth + 1);
            int32_t n = int32_t(in.next(40)) - 5;
            size_t k = size_t(n < 0 ? 0 : n) < a.model.size() ? size_t(n < 0 ? 0 : n) : a.model.size();
            return {zvs_left(a.s, n), a.model.substr(0, k)};
        }
        case 5: {
            value a = expression(in, depth + 1);
            int32_t n = int32_t(in.next(40)) - 5;
            size_t k = size_t(n < 0 ? 0 : n) < a.model.size() ? size_t(n < 0 ? 0 : n) : a.model.size();
            return {zvs_right(a.s, n), a.model.substr(a.model.size() - k)};
        }
        case 6: {
            value a = expression(in, depth + 1);
            int32_t start = int32_t(in.next(30)) - 5, count = int32_t(in.next(30)) - 5;
            int32_t passed = int32_t(in.next(2));
            return {func_mid(a.s, start, count, passed), mid_model(a.model, start, count, passed)};
        }
        case 7: {
            value a = expression(in, depth + 1);
            std::string m = a.model;
            m.erase(0, m.find_first_not_of(' ') == std::string::npos ? m.size() : m.find_first_not_of(' '));
            return {zvs_ltrim(a.s), m};
        }
        case 8: {
            value a = expression(in, depth + 1);
            std::string m = a.model;
            size_t end = m.find_last_not_of(' ');
            m.resize(end == std::string::npos ? 0 : end + 1);
            return {zvs_rtrim(a.s), m};
        }
        case 9: {
            value a = expression(in, depth + 1);
            std::string m = a.model;
            for (char &c : m)
                if (c >= 'a' && c <= 'z') c = char(c - 32);
            return {zvs_ucase(a.s), m};
        }
        case 10: {
            value a = expression(in, depth + 1);
            std::string m = a.model;
            for (char &c : m)
                if (c >= 'A' && c <= 'Z') c = char(c + 32);
            return {zvs_lcase(a.s), m};
        }
        case 11: {
            int32_t n = int32_t(in.next(70)) - 5;
            return {func_space(n), std::string(size_t(n > 0 ? n : 0), ' ')};
        }
        case 12: {
            value a = expression(in, depth + 1);
            return {zvs__trim(a.s), trim_model(a.model)};
        }
        default: {
            // A fresh temporary copy of a variable, as a function returning a string gives.
            value &v = vars[in.next(uint32_t(vars.size()))];
            zvs *t = zvs_new(v.s->length, 1);
            memcpy(t->chars, v.s->chars, size_t(v.s->length));
            return {t, v.model};
        }
        }
    }

    static std::string trim_model(std::string m) {
        size_t first = m.find_first_not_of(' ');
        if (first == std::string::npos) return "";
        size_t last = m.find_last_not_of(' ');
        return m.substr(first, last - first + 1);
    }

    static std::string mid_model(const std::string &s, int64_t start, int64_t count, int32_t passed) {
        int64_t len = int64_t(s.size());
        if (passed & 1) {
            if (start < 1) {
                count -= 1 - start;
                start = 1;
            }
            if (count <= 0 || start > len) return "";
            if (start + count - 1 > len) count = len - start + 1;
            return s.substr(size_t(start - 1), size_t(count));
        }
        if (start < 1) start = 1;
        if (start > len) return "";
        return s.substr(size_t(start - 1));
    }
};

} // namespace zvs_differential
