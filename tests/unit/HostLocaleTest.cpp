// The C locale belongs to the host: a real one calls setlocale(LC_ALL, "") at start, and a
// German user's decimal point then is ",". Nothing we compute may follow it: every number text
// (an item's attributes and shown value, what calibration reads, the configuration's numbers)
// is the same under the German C locale as under "C".
#include "TreeFixture.h"

#include "config/ConfigTypes.h"
#include "expr/MathExpParser.h"
#include "support/JsonDocument.h"
#include "support/JsonText.h"

#include <clocale>
#include <string>
#include <vector>

using namespace talvix;
using talvix::test::TreeTest;

namespace {

// The German locale, by the names each C library knows it under.
#ifdef _WIN32
constexpr const char* GERMAN_LOCALES[] = {"German_Germany.1252", "de-DE", "German"};
#else
constexpr const char* GERMAN_LOCALES[] = {"de_DE.UTF-8", "de_DE.utf8"};
#endif

// Sets the host's C locale for as long as it lives, as a host does at start.
class HostLocale {
  public:
    HostLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~HostLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    HostLocale(const HostLocale&) = delete;
    HostLocale& operator=(const HostLocale&) = delete;
    bool german() {
        for (const char* name : GERMAN_LOCALES)
            if (std::setlocale(LC_ALL, name) != nullptr) return true;
        return false;
    }

  private:
    std::string saved_;
};

// One item per literal: its raw value as an attribute, its shown value calibrated where the id
// asks for it (the "$VALUE*2" rows), and the literal's text again through a number member.
const char* LITERALS[] = {"13.7",     "0.5",      "-2.25", "1e3",    "1.5E-7",
                          "62.125",   "1E16",     "-0.0",  "3",      "123456789012.5",
                          "0.000001", "2.5e-400", "1e400", "99.995", "12345678901234567890",
                          "7.0"};

std::string document() {
    std::string doc = R"({"items": [)";
    for (size_t i = 0; i < std::size(LITERALS); ++i) {
        if (i > 0) doc += ", ";
        doc += R"({"id": ")" + std::string(i % 2 == 0 ? "x" : "raw") + std::to_string(i) +
               R"(", "value": )" + LITERALS[i] + R"(, "more": {"n": )" + LITERALS[i] + "}}";
    }
    return doc + "]}";
}

const char* CONFIG = R"({"lists": [{"id": "S", "timelimit": 1500, "contents": [
    {"path": ["items"], "primary": ["id"], "display": "value",
     "calibration": [{"pattern": "^x", "expression": "$VALUE*2"}],
     "values": [{"id": "id"}, {"id": "value"}, {"id": "n", "path": ["more"]}]}]},
    {"id": 2.5, "contents": [{"id": 0.25, "values": [{"id": "items"}]}]}]})";

// Records what calibration reads, as the doctor's trace shows it.
class CalibrationInput : public tree::BuildObserver {
  public:
    std::vector<std::string> seen;
    void listOutput(const config::TcfDataListRec&, const std::string&, bool, bool) override {}
    void contentsNode(const config::TcfDataListContents&, tree::NodeReached) override {}
    void item(const config::TcfDataListContents&, const tree::TdtSectionValues&, bool) override {}
    void calibration(const config::TcfDataListContents&, const std::string& id,
                     const std::string& raw, int pattern, const std::string& result,
                     bool failed) override {
        seen.push_back(id + ": " + raw + " -> " + std::to_string(pattern) + " " + result +
                       (failed ? " failed" : ""));
    }
    void section(const config::TcfDataListRec&, size_t) override {}
};

struct NumberTexts {
    std::vector<std::string> driveLines; // every item's lines: attributes and shown value
    std::vector<std::string> calibrationInput;
    std::vector<std::string> configuration; // what the reader made of the numbers in it
    std::vector<std::string> documentTexts; // each number's text, read straight
    std::string expression;
    bool operator==(const NumberTexts&) const = default;
};

void PrintTo(const NumberTexts& t, std::ostream* os) {
    *os << ::testing::PrintToString(t.driveLines) << "\n"
        << ::testing::PrintToString(t.calibrationInput) << "\n"
        << ::testing::PrintToString(t.configuration) << "\n"
        << ::testing::PrintToString(t.documentTexts) << "\n"
        << t.expression;
}

class HostLocaleTest : public TreeTest {
  protected:
    NumberTexts numberTexts() {
        NumberTexts out;
        test::runnerDouble().reset();
        {
            std::ofstream file(configPath(), std::ios::binary | std::ios::trunc);
            file << CONFIG;
        }
        test::runnerDouble().always(document());
        CalibrationInput observer;
        auto t = tree::tdtDriveInfoList::dtGetDriveInfoList("C:\\plugin\\core\\kyr.exe",
                                                            configPath(), &observer);
        out.driveLines = lines(*t, "\\Local");
        out.calibrationInput = observer.seen;
        if (const auto lists = config::TcfDataList::cfReadDataLists(configPath())) {
            for (const auto& l : lists->items) {
                out.configuration.push_back(l.id + " " + std::to_string(l.timelimit));
                for (const auto& c : l.contents)
                    out.configuration.push_back(c.id);
            }
        }
        const std::string text = document();
        if (const auto doc = support::JsonDocument::parse(text)) {
            const auto items = doc->root().find("items");
            for (const auto item : *items)
                out.documentTexts.push_back(
                    support::jsonText(*item.find("value")).value_or("(none)"));
        }
        const expr::TExpressionParser parser('.', 2);
        out.expression = parser.ParseExpressionToString("1.5*3+0.25/7");
        return out;
    }
};

} // namespace

TEST_F(HostLocaleTest, EveryNumberTextIsTheSameUnderTheHostsGermanLocale) {
    for (const char* separator : {".", ","}) {
        support::setDefaultNumberFormat({separator});
        const NumberTexts underC = numberTexts();
        ASSERT_FALSE(underC.driveLines.empty());
        ASSERT_EQ(underC.documentTexts.size(), std::size(LITERALS));
        HostLocale host;
        ASSERT_TRUE(host.german()) << "no German locale to set";
        ASSERT_STREQ(std::localeconv()->decimal_point, ",")
            << "the German locale's decimal point is not \",\"";
        EXPECT_EQ(numberTexts(), underC) << "separator " << separator;
    }
}
