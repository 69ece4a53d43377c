/*
 * Decodes and encodes UTF-8 one code point at a time, and builds on that a copy that replaces
 * whatever does not decode. nextCodePoint classifies the lead byte, gathers the continuation bytes
 * and then checks the value; appendUtf8 does the reverse. appendValidUtf8 copies ASCII runs whole
 * and passes the rest through nextCodePoint, while sanitizeUtf8 is that same loop with the whole
 * text given at once.
 */
#include "Utf8.h"

namespace talvix::support {

// pos must lie inside the text, since the lead byte is read without a check.
char32_t nextCodePoint(std::string_view text, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    if (pos + length > text.size()) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is read again: E2 41
            // gives U+FFFD, then "A".
            ++pos;
            return REPLACEMENT_CHARACTER;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates (ED A0 80 gives 0xD800)
    // and values past the last code point.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    pos += length;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// How many bytes nextCodePoint looks at for this lead byte.
size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

} // namespace

size_t appendValidUtf8(std::string& out, std::string_view text, bool moreToCome) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80)
            ++pos;
        out.append(text.substr(start, pos - start));
        if (pos == text.size()) break;
        // The unfinished bytes are not counted in the result, so the caller must put them in front
        // of the next piece.
        if (moreToCome && pos + sequenceLength(static_cast<unsigned char>(text[pos])) > text.size())
            break;
        const size_t at = pos;
        const char32_t cp = nextCodePoint(text, pos);
        // A genuine U+FFFD in the text comes here too and is written back as the same three bytes.
        if (cp == REPLACEMENT_CHARACTER)
            appendUtf8(out, cp);
        else
            out.append(text.substr(at, pos - at));
    }
    return pos;
}

std::string sanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendValidUtf8(out, text, false);
    return out;
}

} // namespace talvix::support
