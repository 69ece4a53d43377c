// The document's text: the same bytes as the JSON library's own dump, for every kind of value
// and every string the core may meet, on one line and indented.
#include "document/Document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using kyr::Json;

// Builds one object whose members cover the string, number, literal and nesting cases, so that a
// single comparison in the test below reaches them all.
Json everyKind() {
    Json doc = Json::object();
    doc["plain"] = "2026-11-02T10:00:00Z,good,36,36,1000";
    doc["empty"] = "";
    // The last two strings are not valid UTF-8: a lone \xe9 and a three-byte sequence cut after
    // two. They are why the test dumps with the replace handler; the library's default handler
    // throws on them.
    doc["escaped"] =
        Json::array({"say \"hi\"", "back\\slash", "tab\tand\nnewline\r\b\f", "\x01\x1f", "del\x7f",
                     "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x92\xbe", "latin1-\xe9", "cut \xe2\x82"});
    // NaN and infinity have no JSON number, so the library writes null for both. 1e16 and 1e-05
    // lie just past the range it writes without an exponent.
    doc["numbers"] =
        Json::array({0, -1, std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::uint64_t>::max(), 0.1, 38.9, 1650.0, -0.0, 1e16,
                     1234567890123456.0, 1e-05, 0.0001234, 6.02e23, std::nan(""), INFINITY});
    doc["flags"] = Json::array({true, false, nullptr});
    doc["nested"] = {{"a", Json::object()}, {"b", Json::array()}, {"c", {{"d", {1, {2, 3}}}}}};
    doc["key \"quoted\" \xc3\xa9\t"] = 1;
    doc["last"] = Json::array({Json::object(), Json::array({Json::array()})});
    return doc;
}

} // namespace

TEST(DocumentText, IsTheLibrarysOwnTextByteForByte) {
    const Json doc = everyKind();
    // An indent of -1 means one line, while 0 still breaks lines but indents nothing.
    for (const int indent : {-1, 0, 2, 4}) {
        SCOPED_TRACE(indent);
        EXPECT_EQ(kyr::documentText(doc, indent),
                  doc.dump(indent, ' ', false, Json::error_handler_t::replace));
    }
    for (const Json& scalar : {Json("x"), Json(1), Json(2.5), Json(nullptr), Json::array()})
        EXPECT_EQ(kyr::documentText(scalar), scalar.dump());
}
