/*
 * Reads one small file whole and hands on either a usable value or nullopt, so a caller has a
 * single failure case to handle.
 */
#include "SysFile_linux.h"

#include "support/FileRead.h"
#include "support/Trim.h"

#include <charconv>
#include <filesystem>

namespace kyr {

std::optional<std::string> readAttribute(const std::string& path) {
    const auto text = talvix::support::readFileShared(path);
    if (!text) return std::nullopt;
    std::string value(talvix::support::trimBlanks(*text));
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<long long> readNumber(const std::string& path) {
    const auto text = readAttribute(path);
    if (!text) return std::nullopt;
    long long n = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), n);
    // Both tests are needed: from_chars stops without error at the first non-digit, so "42 kB"
    // would pass as 42, while overflow shows only in the error.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return n;
}

std::optional<std::string> resolvedPath(const std::string& path) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return resolved.string();
}

} // namespace kyr
