/*
 * Turns a fixture's text into one byte string per DiskQuestion and answers ask() from those
 * strings. load() goes line by line, carrying the current section and base offset; each field line
 * becomes bytes that overwrite part of the zero-filled answer. Helpers throw on malformed words,
 * and load() adds path and line number.
 */
#include "RecordedDisk.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace talvix::test {

namespace {

using kyr::DiskQuestion;

// load() looks names up with at(), so a misspelt section throws instead of being skipped.
const std::map<std::string, DiskQuestion> SECTIONS = {
    {"descriptor", DiskQuestion::Descriptor},
    {"geometry", DiskQuestion::Geometry},
    {"power-state", DiskQuestion::PowerState},
    {"predict-failure", DiskQuestion::PredictFailure},
    {"smart-thresholds", DiskQuestion::SmartThresholds},
    {"nvme-health-log", DiskQuestion::NvmeHealthLog},
    {"nvme-self-test-log", DiskQuestion::NvmeSelfTestLog},
    {"temperature", DiskQuestion::Temperature},
};

// Base 0 lets the prefix decide: "0x10" is 16, but "010" is octal 8. Comparing `used` refuses
// trailing characters, as in "12a".
unsigned long long number(const std::string& word) {
    size_t used = 0;
    const unsigned long long n = std::stoull(word, &used, 0);
    if (used != word.size()) throw std::invalid_argument(word);
    return n;
}

// The bytes of a quoted text with \xNN escapes; `rest` starts at the opening quote.
std::string quotedBytes(const std::string& rest) {
    if (rest.size() < 2 || rest.front() != '"') throw std::invalid_argument(rest);
    std::string out;
    for (size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] == '"') return out;
        // An escape takes four characters, i to i + 3; the loop's own ++i steps over the last.
        if (rest[i] == '\\' && i + 3 < rest.size() && rest[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(rest.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += rest[i];
        }
    }
    throw std::invalid_argument(rest);
}

std::string withoutComment(const std::string& line) {
    bool inText = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // A quote inside a text must be written \x22, since a bare one ends the text here as in
        // quotedBytes.
        if (line[i] == '"') inText = !inText;
        if (line[i] == '#' && !inText) return line.substr(0, i);
    }
    return line;
}

} // namespace

RecordedDisk RecordedDisk::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    RecordedDisk disk;
    std::string* answer = nullptr;
    size_t base = 0;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        try {
            std::istringstream words(withoutComment(line));
            std::string first, type;
            if (!(words >> first)) continue;
            if (first.front() == '[') {
                // Creates the entry at once, so a section without a size answers with an empty
                // string. The pointer survives later insertions, as std::map does not move its
                // elements.
                answer = &disk.answers_[SECTIONS.at(first.substr(1, first.size() - 2))];
                base = 0;
                continue;
            }
            if (answer == nullptr) throw std::invalid_argument("no section");
            std::string value;
            if (first == "size" && words >> value) {
                // Refills the answer with zeros, so size must come before the fields.
                answer->assign(number(value), '\0');
                continue;
            }
            if (first == "base" && words >> value) {
                base = number(value);
                continue;
            }
            if (!(words >> type)) throw std::invalid_argument("no type");
            std::string bytes;
            if (type == "text") {
                std::getline(words >> std::ws, value);
                bytes = quotedBytes(value);
            } else if (type == "bytes") {
                while (words >> value)
                    bytes += static_cast<char>(std::stoi(value, nullptr, 16));
            } else {
                const size_t width = type == "u8"    ? 1
                                     : type == "u16" ? 2
                                     : type == "u32" ? 4
                                     : type == "u64" ? 8
                                                     : 0;
                if (width == 0 || !(words >> value)) throw std::invalid_argument(type);
                unsigned long long n = number(value);
                // Lowest byte first: u16 0x1234 gives 34 12.
                for (size_t i = 0; i < width; ++i, n >>= 8)
                    bytes += static_cast<char>(n & 0xFF);
            }
            const size_t at = base + number(first);
            // Without this check replace() would lengthen the answer.
            if (at + bytes.size() > answer->size()) throw std::out_of_range("past the size");
            answer->replace(at, bytes.size(), bytes);
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    return disk;
}

std::optional<std::string> RecordedDisk::ask(kyr::DiskQuestion question) {
    // Recorded before the lookup, so refused questions count too.
    asked.push_back(question);
    const auto found = answers_.find(question);
    if (found == answers_.end()) return std::nullopt;
    return found->second;
}

} // namespace talvix::test
