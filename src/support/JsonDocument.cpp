#include "JsonDocument.h"

#include "NumberText.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <utility>

namespace talvix::support {

namespace {

// Number literals the library must not convert. It reads a fraction or an exponent with
// strtod, after writing the C locale's decimal point into the literal it hands on: under a host
// that called setlocale (every real host does) "13.7" would arrive as "13,7", and with a decimal
// point of several bytes it would not read at all. Numbers beyond the double range it refuses.
// Each such literal is replaced by "0" before parsing, and keeps its own text; numbers are
// counted in document order.
struct OwnNumbers {
    std::string text; // the document with each such literal replaced; empty when there is none
    std::vector<std::pair<size_t, std::string_view>> literals; // number's ordinal, its literal
};

bool isJsonNumber(std::string_view t) {
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < t.size() && t[i] == '.' && (++i, !digits())) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

OwnNumbers findOwnNumbers(std::string_view utf8) {
    OwnNumbers found;
    size_t ordinal = 0, copied = 0;
    for (size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        if (c == '"') {
            for (++i; i < utf8.size() && utf8[i] != '"'; ++i)
                if (utf8[i] == '\\') ++i;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i;
            while (end < utf8.size() &&
                   std::string_view("+-.0123456789eE").find(utf8[end]) != std::string_view::npos)
                ++end;
            const std::string_view token = utf8.substr(i, end - i);
            if (isJsonNumber(token) && (token.find_first_of(".eE") != std::string_view::npos ||
                                        beyondDoubleRange(token))) {
                found.text.append(utf8.substr(copied, i - copied));
                found.text += '0';
                copied = end;
                found.literals.emplace_back(ordinal, token);
            }
            ++ordinal;
            i = end;
        } else {
            ++i;
        }
    }
    if (!found.literals.empty()) found.text.append(utf8.substr(copied));
    return found;
}

// How many values a document holds and how many bytes their texts take at most (names,
// strings and number literals as written), so that the flat storage is made once at its size:
// grown by doubling, it would need up to three times its size while it grows. Only a hint for
// a document that is not valid, and none where a word is not JSON.
struct Extent {
    size_t values = 0, textBytes = 0;
};

Extent measure(std::string_view utf8) {
    Extent e;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        if (c == '"') {
            const size_t start = ++i;
            for (; i < utf8.size() && utf8[i] != '"'; ++i)
                if (utf8[i] == '\\') ++i;
            e.textBytes += std::min(i, utf8.size()) - start;
            ++i;
            size_t after = i;
            while (after < utf8.size() && blank(utf8[after]))
                ++after;
            if (after >= utf8.size() || utf8[after] != ':') ++e.values; // not a member name
        } else if (c == '{' || c == '[') {
            ++e.values;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
            const size_t start = i;
            while (i < utf8.size() &&
                   (utf8[i] == '-' || utf8[i] == '+' || utf8[i] == '.' ||
                    (utf8[i] >= '0' && utf8[i] <= '9') || (utf8[i] >= 'a' && utf8[i] <= 'z') ||
                    (utf8[i] >= 'A' && utf8[i] <= 'Z')))
                ++i;
            const std::string_view word = utf8.substr(start, i - start);
            // Not JSON: no hint, and the parser stops at once.
            if (c >= 'a' && word != "true" && word != "false" && word != "null") return {};
            ++e.values;
            if (c < 'a') e.textBytes += word.size();
        } else {
            ++i;
        }
    }
    return e;
}

} // namespace

// nlohmann/json's SAX parser is iterative; this handler keeps its own stack of open containers.
class JsonBuilder {
  public:
    using json = nlohmann::json;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    JsonBuilder(JsonDocument& doc, const OwnNumbers& own, JsonDocument::TextMap mapText)
        : doc_(doc), own_(own), mapText_(mapText) {}

    bool null() { return add(JsonKind::Null, {}); }
    bool boolean(bool v) { return add(v ? JsonKind::True : JsonKind::False, {}); }
    bool number_integer(number_integer_t v) { return number(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) { return number(std::to_string(v)); }
    // Only whole numbers beyond 64 bits arrive here, digits alone; every other literal that
    // would is one of our own (OwnNumbers).
    bool number_float(number_float_t, const string_t& literal) { return number(literal); }
    bool string(string_t& v) {
        return mapText_ != nullptr ? add(JsonKind::String, mapText_(v)) : add(JsonKind::String, v);
    }
    bool binary(binary_t&) { return false; }
    bool start_object(size_t) { return open(JsonKind::Object); }
    bool end_object() { return close(); }
    bool start_array(size_t) { return open(JsonKind::Array); }
    bool end_array() { return close(); }
    bool key(string_t& k) {
        pendingKey_ = mapText_ != nullptr ? mapText_(k) : k;
        return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

  private:
    using Node = JsonDocument::Node;
    static constexpr uint32_t NONE = JsonDocument::NONE;

    uint32_t store(std::string_view s) {
        if (doc_.pool_.size() + s.size() > std::numeric_limits<uint32_t>::max())
            throw std::length_error("document too large");
        const auto offset = static_cast<uint32_t>(doc_.pool_.size());
        doc_.pool_.append(s);
        return offset;
    }

    bool number(std::string_view literal) {
        const size_t ordinal = numbers_++;
        if (nextOwn_ < own_.literals.size() && own_.literals[nextOwn_].first == ordinal)
            return add(JsonKind::Number, own_.literals[nextOwn_++].second);
        return add(JsonKind::Number, literal);
    }

    bool add(JsonKind kind, std::string_view text) {
        if (doc_.nodes_.size() >= NONE - 1) return false;
        Node n{kind};
        const bool member =
            !stack_.empty() && doc_.nodes_[stack_.back().node].kind == JsonKind::Object;
        // The key and the text one after the other.
        n.keyOffset = store(member ? std::string_view(pendingKey_) : std::string_view());
        n.keyLength = member ? static_cast<uint32_t>(pendingKey_.size()) : 0;
        store(text);
        n.length = static_cast<uint32_t>(text.size());
        const auto index = static_cast<uint32_t>(doc_.nodes_.size());
        doc_.nodes_.push_back(n);
        if (!stack_.empty()) {
            Open& parent = stack_.back();
            if (parent.lastChild != NONE) doc_.nodes_[parent.lastChild].next = index;
            parent.lastChild = index;
            ++doc_.nodes_[parent.node].length;
        }
        return true;
    }

    bool open(JsonKind kind) {
        if (!add(kind, {})) return false;
        stack_.push_back({static_cast<uint32_t>(doc_.nodes_.size() - 1), NONE});
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    struct Open {
        uint32_t node;
        uint32_t lastChild;
    };
    JsonDocument& doc_;
    const OwnNumbers& own_;
    JsonDocument::TextMap mapText_;
    size_t numbers_ = 0, nextOwn_ = 0;
    std::vector<Open> stack_;
    std::string pendingKey_;
};

std::optional<JsonDocument> JsonDocument::parse(std::string_view utf8, TextMap mapText) {
    // The library skips a UTF-8 byte-order mark and stops at a NUL byte; neither belongs in a
    // document that is the value alone.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
    if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
    try {
        const OwnNumbers own = findOwnNumbers(utf8);
        if (!own.literals.empty()) utf8 = own.text;
        JsonDocument doc;
        const Extent extent = measure(utf8);
        if (extent.values < NONE) doc.nodes_.reserve(extent.values);
        doc.pool_.reserve(extent.textBytes);
        JsonBuilder builder(doc, own, mapText);
        if (!nlohmann::json::sax_parse(utf8.begin(), utf8.end(), &builder,
                                       nlohmann::json::input_format_t::json, true, false))
            return std::nullopt;
        if (doc.nodes_.empty()) return std::nullopt;
        // The document lives on while sections are made from it: no room of its growth is kept.
        doc.nodes_.shrink_to_fit();
        doc.pool_.shrink_to_fit();
        return doc;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// Reads nothing but where the text first fails.
struct ErrorPlace : nlohmann::json_sax<nlohmann::json> {
    size_t at = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        at = position > 0 ? position - 1 : 0;
        return false;
    }
};

} // namespace

size_t JsonDocument::firstErrorAt(std::string_view utf8) {
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") return 0;
    const size_t nul = utf8.find('\0');
    try {
        ErrorPlace place;
        place.at = utf8.size();
        nlohmann::json::sax_parse(utf8.begin(), utf8.end(), &place,
                                  nlohmann::json::input_format_t::json, true, false);
        return std::min(place.at, nul);
    } catch (...) {
        return std::min(utf8.size(), nul);
    }
}

JsonKind JsonValue::kind() const {
    return doc_->nodes_[index_].kind;
}

std::string_view JsonValue::text() const {
    const auto& n = doc_->nodes_[index_];
    if (n.kind == JsonKind::Array || n.kind == JsonKind::Object) return {};
    return std::string_view(doc_->pool_).substr(n.keyOffset + n.keyLength, n.length);
}

std::string_view JsonValue::key() const {
    const auto& n = doc_->nodes_[index_];
    return std::string_view(doc_->pool_).substr(n.keyOffset, n.keyLength);
}

size_t JsonValue::size() const {
    const auto& n = doc_->nodes_[index_];
    return n.kind == JsonKind::Array || n.kind == JsonKind::Object ? n.length : 0;
}

std::optional<JsonValue> JsonValue::find(std::string_view name) const {
    if (!isObject()) return std::nullopt;
    for (JsonValue member : *this)
        if (member.key() == name) return member;
    return std::nullopt;
}

JsonValue::Iterator& JsonValue::Iterator::operator++() {
    index_ = doc_->nodes_[index_].next;
    return *this;
}

JsonValue::Iterator JsonValue::begin() const {
    const auto& n = doc_->nodes_[index_];
    const bool container = n.kind == JsonKind::Array || n.kind == JsonKind::Object;
    return {doc_, container && n.length > 0 ? index_ + 1 : JsonDocument::NONE};
}

JsonValue::Iterator JsonValue::end() const {
    return {doc_, JsonDocument::NONE};
}

} // namespace talvix::support
