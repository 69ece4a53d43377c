/*
 * Evaluates expression texts with TExpressionParser and compares the resulting text, or the
 * failure, with a table. Two separators are involved: the parser's own, which it expects in the
 * expression, and the process-wide default number format, in which the final result is written.
 * The table therefore runs once with "." and once with "," as the default, and the fixture puts
 * "." back afterwards. Further tests cover changing the parser's settings, the unrounded
 * floating-point result, and expressions with very deep nesting or very many terms.
 */
#include "expr/MathExpParser.h"
#include "support/NumberFormat.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace talvix::expr;
using talvix::support::setDefaultNumberFormat;

namespace {

struct Case {
    std::string expression;
    std::optional<std::string> dot;   // with "." as the user's separator; none: fails
    std::optional<std::string> comma; // with ","
};

// Turns an ExpressionError into an empty optional, so that failures can stand in the table beside
// results. Any other exception passes through and fails the test.
std::optional<std::string> evaluate(const TExpressionParser& p, const std::string& e) {
    try {
        return p.ParseExpressionToString(e);
    } catch (const ExpressionError&) {
        return std::nullopt;
    }
}

// levels times open, then inner, then the closing parentheses.
std::string nested(const std::string& open, int levels, const std::string& inner) {
    std::string e;
    for (int i = 0; i < levels; ++i)
        e += open;
    // Adds one closing parenthesis per level. If open contains two, as in "SQRTX(ROUND(", the
    // caller has to append the other ones.
    return e + inner + std::string(static_cast<size_t>(levels), ')');
}

class DefaultSeparator : public ::testing::Test {
  protected:
    // The default format is global state and would otherwise leak into later tests. TearDown also
    // runs after a failed assertion.
    void TearDown() override { setDefaultNumberFormat({"."}); }
};

} // namespace

TEST_F(DefaultSeparator, TheSystemsParser) {
    const std::optional<std::string> fails;
    // Some rows show the order of the steps. 2^3^2 is 2^9 = 512, as powers group from the right.
    // SQRT(2)*10 is 14.1, not 14.14, because the root goes back into the text as 1.41.
    // TRUNC(8.997/3) is 3 because the argument 2.999 is rounded to two decimals first. ROUND takes
    // halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. SQR(46340) still fits a signed
    // 32-bit integer, SQR(46341) = 2147488281 does not.
    const std::vector<Case> cases = {
        {"(100-32)*5/9", "37.78", "37,78"},
        {"7/2", "3.5", "3,5"},
        {"2/3", "0.67", "0,67"},
        {"2^3^2", "512", "512"},
        {"2^3*4", "32", "32"},
        {"10--5", "15", "15"},
        {"10 - -5", fails, fails},
        {"-5", fails, fails},
        {"0-5", "-5", "-5"},
        {"7/0", fails, fails},
        {"0/0", fails, fails},
        {"1 000", "1000", "1000"},
        {"12abc3", "123", "123"},
        {"", fails, fails},
        {"abc", fails, fails},
        {"sqrt(16)", "4", "4"},
        {"SQRT(2*8)+1", "5", "5"},
        {"SQRT(2)", "1.41", "1,41"},
        {"SQRT(2.25)", fails, fails},
        {"ROUND(2.5)", "2", "2"},
        {"ROUND(3.5)", "4", "4"},
        {"TRUNC(7/2)", "3", "3"},
        {"TRUNC(8.997/3)", "3", "3"},
        {"1,5*2", fails, fails},
        // Function values go back into the text with the parser's separator, so these work
        // wherever the user's separator is ",".
        {"SQRT(2)*10", "14.1", "14,1"},
        {"ROUND(10/3)", "3", "3"},
        {"TRUNC(7/2)+SQRT(2)", "4.41", "4,41"},
        {"SQRT(SQRT(16))", "2", "2"},
        {"SQR(3)+sqr(4)", "25", "25"},
        {"SQR(46340)", "2147395600", "2147395600"},
        {"SQR(46341)", fails, fails},
        {"SQRT(0-4)", fails, fails},
        {"SQRT", fails, fails},
        {"SQRT(4", fails, fails},
        {"(1+2", fails, fails},
        {"1+2)", fails, fails},
        {"2*(3+4)", "14", "14"},
        {"10-2-3", "5", "5"},
        {"2^0.5", "1.41", "1,41"},
        {"0^2", "0", "0"},
        {"0^0", "1", "1"},
        {"2^(0-1)", "0.5", "0,5"},
        {"(0-8)^0.5", fails, fails},
        {"10^400", fails, fails},
        {"1.2.3", fails, fails},
        {"1+*2", fails, fails},
        {"2.675", "2.68", "2,68"},
        {"0-0.001", "0", "0"},
        {"3 4", "34", "34"},
        {"ROUND()", fails, fails},
        {"TRUNC(99999999999999999999)", fails, fails},
        // A name not directly followed by "(" still has its argument evaluated, and a call of
        // the same text further on is replaced by that value.
        {"SQRTX(SQRT(16))", "4", "4"},
        {"SQRTX(2.5)", fails, fails},
        {"SQRTX(9)+SQRT(9)", "12", "12"},
        {"sqrtx(SQR(3)+1)*2", "20", "20"},
        {"SQRTSQRT(9)", fails, fails},
        // Each level's argument is evaluated again inside every outer one: this many levels
        // must not take exponential time. Arguments nest at most 64 deep.
        {nested("SQRTX(", 40, "16"), "16", "16"},
        {nested("SQRTX(ROUND(", 20, "2.5") + std::string(20, ')'), "2", "2"},
        {nested("SQRTX(", 65, "16"), "16", "16"},
        {nested("SQRTX(", 66, "16"), fails, fails},
        {nested("SQRT(", 65, "1"), "1", "1"},
    };
    const TExpressionParser parser('.', 2);
    for (const Case& c : cases) {
        // Set before each evaluation, since the default format is consulted when the result is
        // written, not when the parser is constructed.
        setDefaultNumberFormat({"."});
        EXPECT_EQ(evaluate(parser, c.expression), c.dot) << c.expression << " with '.'";
        setDefaultNumberFormat({","});
        EXPECT_EQ(evaluate(parser, c.expression), c.comma) << c.expression << " with ','";
    }
}

// The reverse pairing: the parser reads "," while the default format stays ".".
TEST_F(DefaultSeparator, CommaAsTheParsersSeparator) {
    TExpressionParser parser(',', 2);
    EXPECT_EQ(evaluate(parser, "1,5*2"), "3");
    EXPECT_EQ(evaluate(parser, "SQRT(2)*10"), "14.1") << "written with the user's '.'";
    // The parser accepts its own separator alone; the user's "." is refused until the setter below
    // makes it the parser's.
    EXPECT_EQ(evaluate(parser, "1.5*2"), std::nullopt);
    parser.SetDecimalSeperator('.');
    EXPECT_EQ(evaluate(parser, "1.5*2"), "3");
}

// Runs without the fixture and expects "." in its results, so it relies on the other tests having
// restored the default format.
TEST(MathExpParser, MaxDecimalsAndFloatResult) {
    TExpressionParser parser('.', 4);
    EXPECT_EQ(parser.ParseExpressionToString("2/3"), "0.6667");
    // The limit applies to the written result: 3.5 becomes "4" at zero decimals, while
    // ParseExpressionToFloat below still returns 3.5.
    parser.SetMaxDecimals(0);
    EXPECT_EQ(parser.ParseExpressionToString("7/2"), "4");
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("7/2"), 3.5);
    EXPECT_THROW(parser.ParseExpressionToFloat("7/0"), ExpressionError);
}

TEST(MathExpParser, InvalidOperatorKeepsItsText) {
    try {
        // The lookup has to throw for a character without a row; if it returned, the next line
        // would fail the test.
        FindOperator('%');
        FAIL() << "no row for %";
    } catch (const ExpressionError& e) {
        EXPECT_STREQ(e.what(), "Invalid operator!");
    }
}

TEST(MathExpParser, DeepAndLongExpressionsFailOrWorkWithoutCrashing) {
    const TExpressionParser parser('.', 2);
    std::string nested;
    // 100000 nested calls are far beyond the 64 levels allowed for arguments, so this has to end
    // in an ExpressionError and not in a stack overflow.
    for (int i = 0; i < 100000; ++i)
        nested += "SQRT(";
    nested += "1";
    nested.append(100000, ')');
    EXPECT_THROW(parser.ParseExpressionToString(nested), ExpressionError);

    // Plain parentheses are not function arguments and do not fall under that limit, so even
    // 200000 of them evaluate.
    const std::string parens = std::string(200000, '(') + "1" + std::string(200000, ')');
    EXPECT_EQ(parser.ParseExpressionToString(parens), "1");

    // Length without nesting: 1 plus 100000 further ones makes 100001.
    std::string sum = "1";
    for (int i = 0; i < 100000; ++i)
        sum += "+1";
    EXPECT_EQ(parser.ParseExpressionToString(sum), "100001");
}
