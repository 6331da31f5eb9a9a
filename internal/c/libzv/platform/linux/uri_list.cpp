// Reading the text/uri-list of a drop.
#include "uri_list.h"

#include <cctype>

namespace {

// The prefix must be given in lower case, since only the text is lowered before comparing.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); i++)
        if (tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Returns -1 for a non-hex character, which the decoder takes as a bad escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool file_uri_to_path(std::string_view uri, std::string *path) {
    if (!starts_with_nocase(uri, "file://")) return false;
    std::string_view rest = uri.substr(7);
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    std::string_view host = rest.substr(0, slash);
    // The length test turns the prefix match into equality, so "localhost2" is refused.
    if (!host.empty() && !(host.size() == 9 && starts_with_nocase(host, "localhost"))) return false;
    std::string_view encoded = rest.substr(slash);

    // Decoding goes into a local string, so *path stays untouched on failure.
    std::string decoded;
    decoded.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); i++) {
        char c = encoded[i];
        if (c == 0) return false; // no path holds a zero byte
        if (c != '%') {
            decoded.push_back(c);
            continue;
        }
        // Both digits must lie inside the text: a trailing "%4" fails here.
        if (i + 2 >= encoded.size()) return false;
        int high = hex_value(encoded[i + 1]), low = hex_value(encoded[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
        // For "%2F", 2 * 16 + 15 = 47, a '/'.
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    *path = std::move(decoded);
    return true;
}

std::vector<std::string> uri_list_local_paths(std::string_view list) {
    std::vector<std::string> paths;
    while (!list.empty()) {
        size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        // Moves past the line before any continue below; otherwise a blank or comment line would
        // loop forever.
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::string path;
        if (file_uri_to_path(line, &path)) paths.push_back(std::move(path));
    }
    return paths;
}
