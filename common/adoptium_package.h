// What makes the package of an Adoptium asset answer usable, the same for
// both launchers: the scan of the answer is json_scan's, this is the check.
#pragma once

#include <string_view>

// The archive's file name is a name alone: neither '/' nor '\' (which
// Windows takes for a separator, and which on macOS would name a file that
// no Windows launcher accepts), so that it can never lead out of the folder
// it is named in.
bool is_plain_archive_name(std::string_view name);

// A download link, a checksum of exactly 64 bytes (the length of a SHA-256 in
// hexadecimal: any other can never match, so the answer is refused before the
// download) and a plain archive name. Whether the checksum's characters are
// hexadecimal shows in the comparison after the download.
bool package_is_complete(std::string_view link, std::string_view checksum, std::string_view name);
