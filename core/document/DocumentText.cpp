// The document as text, as nlohmann/json's dump writes it (the same bytes), but faster where it
// counts: a disk's history brings thousands of ASCII lines, which go out a run at a time rather
// than through the library's check of each byte as UTF-8. Every other string, and every
// floating-point number, is written by the library itself.
#include "document/Document.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace kyr {

namespace {

// Whether any of the 8 bytes of `w` needs a look of its own: one below 0x20, a quote, a
// backslash, or one of UTF-8 (0x80 and above). Eight at a time: the history's lines are long.
bool special(std::uint64_t w) {
    constexpr std::uint64_t ONES = 0x0101010101010101, HIGH = 0x8080808080808080;
    const auto zero = [](std::uint64_t v) { return (v - ONES) & ~v & HIGH; };
    return ((w - ONES * 0x20) & ~w & HIGH) | zero(w ^ (ONES * '"')) | zero(w ^ (ONES * '\\')) |
           (w & HIGH);
}

class Writer {
  public:
    Writer(std::string& out, int indent) : out_(out), indent_(indent) {}

    void value(const Json& j, int depth) {
        switch (j.type()) {
        case Json::value_t::object:
            container(j, depth, '{', '}', true);
            break;
        case Json::value_t::array:
            container(j, depth, '[', ']', false);
            break;
        case Json::value_t::string:
            string(j.get_ref<const std::string&>());
            break;
        case Json::value_t::number_integer:
            integer(j.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            integer(j.get<std::uint64_t>());
            break;
        case Json::value_t::boolean:
            out_ += j.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::null:
            out_ += "null";
            break;
        default: // floating-point numbers, binary
            out_ += j.dump(-1, ' ', false, Json::error_handler_t::replace);
            break;
        }
    }

  private:
    void container(const Json& j, int depth, char open, char close, bool members) {
        out_ += open;
        if (j.empty()) {
            out_ += close;
            return;
        }
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out_ += ',';
            first = false;
            newline(depth + 1);
            if (members) {
                string(it.key());
                out_ += indent_ >= 0 ? ": " : ":";
            }
            value(*it, depth + 1);
        }
        newline(depth);
        out_ += close;
    }

    void newline(int depth) {
        if (indent_ < 0) return;
        out_ += '\n';
        out_.append(static_cast<size_t>(depth) * static_cast<size_t>(indent_), ' ');
    }

    // ASCII as the library escapes it; any other text by the library itself, which also
    // replaces what is not UTF-8.
    void string(const std::string& s) {
        const size_t start = out_.size();
        out_ += '"';
        size_t from = 0, i = 0;
        while (i < s.size()) {
            if (s.size() - i >= 8) {
                std::uint64_t w;
                std::memcpy(&w, s.data() + i, sizeof w);
                if (!special(w)) {
                    i += 8;
                    continue;
                }
            }
            const auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80) {
                out_.resize(start);
                out_ += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
                return;
            }
            if (c >= 0x20 && c != '"' && c != '\\') {
                ++i;
                continue;
            }
            out_.append(s, from, i - from);
            from = ++i;
            switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default: {
                static constexpr char HEX[] = "0123456789abcdef";
                const char escaped[] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 15]};
                out_.append(escaped, sizeof escaped);
            }
            }
        }
        out_.append(s, from, std::string::npos);
        out_ += '"';
    }

    template <typename Integer> void integer(Integer n) {
        char text[24];
        const auto r = std::to_chars(text, text + sizeof text, n);
        out_.append(text, static_cast<size_t>(r.ptr - text));
    }

    std::string& out_;
    const int indent_;
};

} // namespace

std::string documentText(const Json& document, int indent) {
    std::string out;
    Writer(out, indent).value(document, 0);
    return out;
}

} // namespace kyr
