#include "MathExpParser.h"

#include "support/NumberFormat.h"
#include "support/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <list>
#include <unordered_map>
#include <vector>

namespace talvix::expr {

namespace {

constexpr TOperatorRec OPERATORS[] = {
    {'^', 4, TAssociativity::asRight}, {'*', 3, TAssociativity::asLeft},
    {'/', 3, TAssociativity::asLeft},  {'+', 2, TAssociativity::asLeft},
    {'-', 2, TAssociativity::asLeft},  {'(', 1, TAssociativity::asNone},
    {')', 1, TAssociativity::asNone},
};

// Function arguments are evaluated recursively; this bounds the recursion.
constexpr int MAX_DEPTH = 64;

bool isOperatorChar(char c) {
    switch (c) {
    case '^':
    case '*':
    case '/':
    case '+':
    case '-':
    case '(':
    case ')':
        return true;
    default:
        return false;
    }
}

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ',';
}

[[noreturn]] void fail(const char* message) {
    throw ExpressionError(message);
}

double checked(double value) {
    if (std::isnan(value)) fail("Invalid floating point operation");
    if (std::isinf(value)) fail("Floating point overflow");
    return value;
}

double power(double a, double b) {
    if (b == 0) return 1;
    if (a == 0 && b > 0) return 0;
    if (b == std::trunc(b) && std::fabs(b) <= 2147483647.0) {
        auto n = static_cast<int64_t>(std::fabs(b));
        double result = 1, base = a;
        while (n > 0) {
            if (n & 1) result *= base;
            base *= base;
            n >>= 1;
        }
        if (b < 0) {
            if (result == 0) fail("Division by zero");
            result = 1 / result;
        }
        return checked(result);
    }
    if (a < 0) fail("Invalid floating point operation");
    return checked(std::exp(b * std::log(a)));
}

double ApplyOperator(char op, double a, double b) {
    switch (op) {
    case '+':
        return checked(a + b);
    case '-':
        return checked(a - b);
    case '*':
        return checked(a * b);
    case '/':
        if (b == 0) fail(a == 0 ? "Invalid floating point operation" : "Division by zero");
        return checked(a / b);
    case '^':
        return power(a, b);
    default:
        fail("Invalid operator!");
    }
}

int32_t readWholeNumber(std::string_view text) {
    int32_t value = 0;
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        fail("Not a valid integer value");
    return value;
}

double toInt64Range(double value) {
    // Doubles in [-2^63, 2^63) convert to a 64-bit integer.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        fail("Invalid floating point operation");
    return value;
}

} // namespace

const TOperatorRec& FindOperator(char c) {
    for (const TOperatorRec& row : OPERATORS)
        if (row.iOperator == c) return row;
    fail("Invalid operator!");
}

TExpressionParser::TExpressionParser(char ADecimalSeperator, int32_t AMaxDecimals)
    : FDecimalSeperator(ADecimalSeperator), FMaxDec(AMaxDecimals) {}

std::string TExpressionParser::formatResult(double value, std::string_view separator) const {
    // The pattern "0." followed by one "#" per decimal that may show.
    return support::formatDecimals(value, FMaxDec, separator);
}

constexpr std::string_view FUNCTION_NAMES[] = {"SQRT", "SQR", "TRUNC", "ROUND"};
constexpr size_t PASSES = std::size(FUNCTION_NAMES);

// An argument's text is evaluated again wherever it turns up (an outer argument holds the inner
// ones, and a name that is not followed by "(" still has its argument evaluated), so that
// without these the work grows exponentially with nesting. Every evaluation of one text gives
// the same value; only how deep it reaches differs with where it starts.
//
// The text of an argument is also replaced again, pass by pass, as part of the text around
// it. A pass does inside a balanced group what it does to the group's text alone, except that
// a call found nowhere else in the group is looked for further on: so the group's text after
// the pass, and those calls, stand in for the work when the same text comes again.
struct TExpressionParser::PassRecord {
    using Call = std::pair<std::string, std::string>; // call text, its value's text
    std::string before, after;
    std::list<Call> own;                // this pass's calls found nowhere
    std::vector<const Call*> unmatched; // these and those of the groups inside, in order
};

struct TExpressionParser::Evaluated {
    std::string text;
    int height; // how many levels of arguments below it the evaluation reached
    PassRecord passes[PASSES];
};

struct TExpressionParser::Evaluations {
    std::unordered_map<std::string, Evaluated> byText;
    int reached = 0; // the deepest level reached so far
};

std::string TExpressionParser::ParseExpressionToString(std::string_view Expression) const {
    Evaluations done;
    return formatResult(evaluate(Expression, 0, done, nullptr),
                        support::defaultNumberFormat().decimalSeparator);
}

double TExpressionParser::ParseExpressionToFloat(std::string_view Expression) const {
    Evaluations done;
    return evaluate(Expression, 0, done, nullptr);
}

const TExpressionParser::Evaluated& TExpressionParser::evaluateToText(const std::string& expression,
                                                                      int depth,
                                                                      Evaluations& done) const {
    if (const auto it = done.byText.find(expression); it != done.byText.end()) {
        // Evaluated again from here, it would reach this deep.
        if (depth + it->second.height > MAX_DEPTH) fail("Expression nested too deeply");
        done.reached = std::max(done.reached, depth + it->second.height);
        return it->second;
    }
    const int outer = done.reached;
    done.reached = depth;
    Evaluated result;
    result.text = formatResult(evaluate(expression, depth, done, result.passes),
                               std::string_view(&FDecimalSeperator, 1));
    result.height = done.reached - depth;
    done.reached = std::max(outer, done.reached);
    return done.byText.emplace(expression, std::move(result)).first->second;
}

double TExpressionParser::evaluate(std::string_view expression, int depth, Evaluations& done,
                                   PassRecord* passes) const {
    if (depth > MAX_DEPTH) fail("Expression nested too deeply");
    return EvaluatePostfix(ConvertToPostfix(expression, depth, done, passes));
}

void TExpressionParser::ReplaceFunction(std::string& text, size_t pass, int depth,
                                        Evaluations& done, PassRecord& record) const {
    const std::string_view name = FUNCTION_NAMES[pass];
    // The group of the last argument evaluated on its own, while the text is unchanged since.
    struct Group {
        size_t open = 0, close = 0;
        const Evaluated* evaluated = nullptr; // none: no such group
    } group;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(name, start);
        if (at == std::string::npos) return;
        if (group.evaluated != nullptr && at > group.open && at < group.close) {
            const PassRecord& inside = group.evaluated->passes[pass];
            const size_t length = group.close - group.open - 1;
            if (text.compare(group.open + 1, length, inside.before) == 0) {
                text.replace(group.open + 1, length, inside.after);
                const size_t after = group.open + 2 + inside.after.size();
                for (const PassRecord::Call* c : inside.unmatched) {
                    if (const size_t found = text.find(c->first, after); found != std::string::npos)
                        text.replace(found, c->first.size(), c->second);
                    else
                        record.unmatched.push_back(c);
                }
                group = Group{};
                start = after;
                continue;
            }
        }
        group = Group{};
        const size_t open = text.find('(', at);
        if (open == std::string::npos) fail("Missing argument list");
        size_t close = open + 1;
        for (int level = 1; close < text.size(); ++close) {
            if (text[close] == '(') ++level;
            if (text[close] == ')' && --level == 0) break;
        }
        if (close >= text.size()) fail("Unclosed argument list");

        std::string argument = text.substr(open + 1, close - open - 1);
        // A call is replaced where its text first stands. Directly followed by "(", the name
        // is that place: every call before it has been replaced already, and a replacement
        // (digits) never makes a new one. Otherwise the call's text can only stand further on.
        const bool direct = open == at + name.size();
        const std::string call = direct ? std::string() : std::string(name) + "(" + argument + ")";
        const Evaluated* evaluated = nullptr;
        if (std::any_of(argument.begin(), argument.end(), isOperatorChar)) {
            evaluated = &evaluateToText(argument, depth + 1, done);
            argument = evaluated->text;
        }

        double value = 0;
        if (name == "SQRT") {
            value = checked(std::sqrt(static_cast<double>(readWholeNumber(argument))));
        } else if (name == "SQR") {
            const int64_t n = readWholeNumber(argument);
            const int64_t square = n * n;
            if (square > INT32_MAX) fail("Integer overflow");
            value = static_cast<double>(square);
        } else {
            const auto number =
                support::readNumber(argument, std::string_view(&FDecimalSeperator, 1));
            if (!number) fail("Not a valid floating point value");
            value = toInt64Range(name == "TRUNC" ? std::trunc(*number) : std::nearbyint(*number));
        }

        std::string replacement = formatResult(value, std::string_view(&FDecimalSeperator, 1));
        if (direct) {
            text.replace(at, close - at + 1, replacement);
        } else if (const size_t found = text.find(call, at + 1); found != std::string::npos) {
            text.replace(found, call.size(), replacement);
        } else {
            record.unmatched.push_back(&record.own.emplace_back(call, std::move(replacement)));
            group = Group{open, close, evaluated};
        }
        start = at + 1;
    }
}

std::string TExpressionParser::ConvertToPostfix(std::string_view expression, int depth,
                                                Evaluations& done, PassRecord* passes) const {
    // "--" becomes "+" (left to right, without overlap), then spaces go; names count in any
    // letter case. The values put back hold no letters, so the text stays upper-case through
    // every pass, and without a letter it holds no function call.
    std::string text(expression.size(), '\0');
    size_t length = 0;
    bool letters = false;
    for (size_t i = 0; i < expression.size(); ++i) {
        char c = expression[i];
        if (c == '-' && i + 1 < expression.size() && expression[i + 1] == '-') {
            c = '+';
            ++i;
        } else if (c == ' ') {
            continue;
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
            letters = true;
        } else if (c >= 'A' && c <= 'Z') {
            letters = true;
        }
        text[length++] = c;
    }
    text.resize(length);
    if (letters) {
        PassRecord unused;
        for (size_t pass = 0; pass < PASSES; ++pass) {
            PassRecord& record = passes != nullptr ? passes[pass] : unused;
            if (passes != nullptr) record.before = text;
            ReplaceFunction(text, pass, depth, done, record);
            if (passes != nullptr) record.after = text;
            unused.own.clear();
            unused.unmatched.clear();
        }
    }

    std::string output;
    std::vector<TOperatorRec> stack;
    std::string number;
    const auto emit = [&](std::string_view token) {
        output += token;
        output += ' ';
    };
    for (char c : text) {
        if (isNumberChar(c)) {
            number += c;
            continue;
        }
        if (!isOperatorChar(c)) continue; // foreign: skipped
        if (!number.empty()) {
            emit(number);
            number.clear();
        }
        const TOperatorRec& op = FindOperator(c);
        if (c == '(') {
            stack.push_back(op);
        } else if (c == ')') {
            while (!stack.empty() && stack.back().iOperator != '(') {
                emit(std::string_view(&stack.back().iOperator, 1));
                stack.pop_back();
            }
            if (stack.empty()) fail("Unbalanced parentheses");
            stack.pop_back();
        } else {
            while (!stack.empty() && stack.back().iOperator != '(' &&
                   (stack.back().Precedence > op.Precedence ||
                    (stack.back().Precedence == op.Precedence &&
                     op.associativity == TAssociativity::asLeft))) {
                emit(std::string_view(&stack.back().iOperator, 1));
                stack.pop_back();
            }
            stack.push_back(op);
        }
    }
    if (!number.empty()) emit(number);
    while (!stack.empty()) {
        if (stack.back().iOperator == '(') fail("Unbalanced parentheses");
        emit(std::string_view(&stack.back().iOperator, 1));
        stack.pop_back();
    }
    return output;
}

double TExpressionParser::readToken(std::string_view token) const {
    // Most numbers are whole and short, and read the same either way.
    if (token.size() <= 15 &&
        std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int64_t whole = 0;
        for (char c : token)
            whole = whole * 10 + (c - '0');
        return static_cast<double>(whole);
    }
    const auto value = support::readNumber(token, std::string_view(&FDecimalSeperator, 1));
    if (!value) fail("Not a valid floating point value");
    return checked(*value);
}

double TExpressionParser::EvaluatePostfix(const std::string& postfix) const {
    std::vector<double> stack;
    stack.reserve(8); // deeper stacks are rare
    size_t start = 0;
    bool first = true;
    while (start < postfix.size()) {
        size_t end = postfix.find(' ', start);
        if (end == std::string::npos) end = postfix.size();
        const std::string_view token(postfix.data() + start, end - start);
        start = end + 1;
        if (token.empty()) continue;
        const bool isOperator = token.size() == 1 && !isNumberChar(token[0]);
        if (isOperator && !first) {
            if (stack.size() < 2) fail("Missing operand");
            const double b = stack.back();
            stack.pop_back();
            stack.back() = ApplyOperator(token[0], stack.back(), b);
        } else {
            if (!std::all_of(token.begin(), token.end(), isNumberChar))
                fail("Not a valid floating point value");
            stack.push_back(readToken(token));
        }
        first = false;
    }
    if (stack.empty()) fail("No number in expression");
    return stack.back();
}

} // namespace talvix::expr
