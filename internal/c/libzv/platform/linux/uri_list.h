// The text/uri-list format that drag sources offer dropped files in: one URI a line, lines ending in
// CR LF, '#' lines are comments. Only local file URIs become paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The local path a URI names: "file://" with an empty host or "localhost" (either case), then the path
// with its %XX escapes decoded. False for any other URI, a bad escape, or a zero byte (raw or escaped).
bool file_uri_to_path(std::string_view uri, std::string *path);
// The local paths of every file URI in the list, in order; other URIs are skipped. The last line may
// lack its line end, and a bare LF ends a line too.
std::vector<std::string> uri_list_local_paths(std::string_view list);
