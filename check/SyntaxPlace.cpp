/*
 * Turns a failed JSON parse into a place a person can find: a line and column, or the path of the
 * member being read. For the path the text is parsed again with a SAX handler that keeps one Level
 * per open container. Each completed value updates the innermost level, and parse_error then reads
 * the stack from the outside in.
 */
#include "SyntaxPlace.h"
#include "Report.h"

#include <nlohmann/json.hpp>

namespace talvix::check {

namespace {

// Follows a parse to the member it fails in: names and array positions of the open
// containers, as the problems above name members.
class MemberPath : public nlohmann::json_sax<nlohmann::json> {
  public:
    bool null() override { return done(); }
    bool boolean(bool) override { return done(); }
    bool number_integer(number_integer_t) override { return done(); }
    bool number_unsigned(number_unsigned_t) override { return done(); }
    bool number_float(number_float_t, const string_t&) override { return done(); }
    bool string(string_t&) override { return done(); }
    bool binary(binary_t&) override { return done(); }
    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        // A key arrives only inside an object, so a level is open; clearing the flag marks the new
        // member as unfinished until its value is complete.
        levels_.back().key = k;
        levels_.back().read = false;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        std::string path, after;
        for (const Level& l : levels_) {
            if (l.array) {
                // The count of completed elements is also the index of the one being read: in
                // {"lists":[{"id":1},{"id":}]} one element is complete, which gives "lists[1].id".
                path += "[" + std::to_string(l.count) + "]";
            } else if (l.key.empty()) {
                // The object has no member yet, so the path ends at the object itself.
                break;
            } else if (l.read) { // between members: after the last one read
                // For {"a":1 "b":2} the failure comes after a was read, and the text becomes: the
                // top object, after "a".
                after = l.key;
                break;
            } else {
                path += (path.empty() ? "" : ".") + l.key;
            }
        }
        if (!after.empty())
            where = (path.empty() ? std::string("the top object") : path) + ", after " +
                    check::quoted(after);
        else
            where = path;
        // False ends the parse; where is set by now.
        return false;
    }

    std::string where;

  private:
    struct Level {
        bool array = false;
        size_t count = 0;  // elements completed
        std::string key;   // the member being read, or the last one read
        bool read = false; // that member's value is complete
    };
    // Marks one value as complete in the container around it; with no level open, the value was
    // the whole document.
    bool done() {
        if (levels_.empty()) return true;
        if (levels_.back().array)
            ++levels_.back().count;
        else
            levels_.back().read = true;
        return true;
    }
    bool open(bool array) {
        Level level;
        level.array = array;
        levels_.push_back(std::move(level));
        return true;
    }
    bool close() {
        // The closed container goes first, so that done() counts it as one finished value of its
        // parent.
        levels_.pop_back();
        return done();
    }
    std::vector<Level> levels_;
};

} // namespace

std::string position(const std::string& text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line, column = 1;
        else
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string memberAtError(const std::string& text) {
    MemberPath path;
    // The result can be ignored: where is filled only by parse_error and stays empty if the text
    // parses.
    nlohmann::json::sax_parse(text, &path);
    return path.where;
}

} // namespace talvix::check
