// A parsed JSON document in flat storage: objects keep their members in document order and may
// hold a name twice (lookup finds the first), numbers keep their literal text, also those
// beyond the double range (1e400), which are no reason to refuse a document. Parsing and
// releasing use no recursion, so nesting depth cannot overflow the stack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvix::support {

enum class JsonKind : uint8_t { Null, False, True, Number, String, Array, Object };

class JsonDocument;

// A light reference to one value of a document; valid while the document lives.
class JsonValue {
  public:
    JsonKind kind() const;
    bool isObject() const { return kind() == JsonKind::Object; }
    bool isArray() const { return kind() == JsonKind::Array; }
    bool isString() const { return kind() == JsonKind::String; }
    bool isNumber() const { return kind() == JsonKind::Number; }
    // A string's text, or a number's literal; empty for the other kinds.
    std::string_view text() const;
    // The member name under which this value stands in its object; empty otherwise.
    std::string_view key() const;
    // The first member whose name is exactly equal, letter case included.
    std::optional<JsonValue> find(std::string_view name) const;
    size_t size() const; // members or elements
    bool operator==(const JsonValue& o) const { return doc_ == o.doc_ && index_ == o.index_; }

    class Iterator {
      public:
        JsonValue operator*() const { return {doc_, index_}; }
        Iterator& operator++();
        bool operator!=(const Iterator& o) const { return index_ != o.index_; }

      private:
        friend class JsonValue;
        Iterator(const JsonDocument* doc, uint32_t index) : doc_(doc), index_(index) {}
        const JsonDocument* doc_;
        uint32_t index_;
    };
    // Members or elements in document order.
    Iterator begin() const;
    Iterator end() const;

  private:
    friend class JsonDocument;
    JsonValue(const JsonDocument* doc, uint32_t index) : doc_(doc), index_(index) {}
    const JsonDocument* doc_;
    uint32_t index_;
};

class JsonDocument {
  public:
    // What becomes of each member name and string after parsing.
    using TextMap = std::string (*)(std::string_view);

    // Exactly one JSON value in UTF-8 with only space, tab, CR and LF around it; anything else
    // (a syntax error, trailing text, comments, a byte-order mark, invalid UTF-8) gives none.
    // mapText, when given, changes every member name and string value (escapes resolved); the
    // structure is read before, so it never changes what is a name, a value or a container.
    static std::optional<JsonDocument> parse(std::string_view utf8, TextMap mapText = nullptr);
    // Where parse first fails in a text it gives none for: a byte offset.
    static size_t firstErrorAt(std::string_view utf8);

    JsonValue root() const { return {this, 0}; }

    JsonDocument(JsonDocument&&) = default;
    JsonDocument& operator=(JsonDocument&&) = default;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

  private:
    friend class JsonValue;
    friend class JsonBuilder;
    JsonDocument() = default;

    static constexpr uint32_t NONE = UINT32_MAX;
    // A node's key and text lie one after the other in the pool (without a key, the text starts
    // at keyOffset); a container's first member or element is the node after it.
    struct Node {
        JsonKind kind;
        uint32_t keyOffset = 0, keyLength = 0;
        uint32_t length = 0; // a scalar's text, or a container's members or elements
        uint32_t next = NONE;
    };
    std::vector<Node> nodes_;
    std::string pool_; // every key, string and number literal
};

} // namespace talvix::support
