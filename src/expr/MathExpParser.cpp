#include "MathExpParser.h"

#include "support/NumberFormat.h"
#include "support/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

constexpr std::string_view OPERATOR_CHARS = "^*/+-()";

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

void upperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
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

std::string TExpressionParser::ParseExpressionToString(std::string_view Expression) const {
    return formatResult(evaluate(Expression, 0), support::defaultNumberFormat().decimalSeparator);
}

double TExpressionParser::ParseExpressionToFloat(std::string_view Expression) const {
    return evaluate(Expression, 0);
}

std::string TExpressionParser::evaluateToText(std::string_view expression, int depth) const {
    return formatResult(evaluate(expression, depth), std::string_view(&FDecimalSeperator, 1));
}

double TExpressionParser::evaluate(std::string_view expression, int depth) const {
    if (depth > MAX_DEPTH) fail("Expression nested too deeply");
    return EvaluatePostfix(ConvertToPostfix(expression, depth));
}

void TExpressionParser::ReplaceFunction(std::string& text, std::string_view name, int depth) const {
    upperAscii(text); // values put back hold no letters, so the text stays upper-case
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(name, start);
        if (at == std::string::npos) return;
        const size_t open = text.find('(', at);
        if (open == std::string::npos) fail("Missing argument list");
        size_t close = open + 1;
        for (int level = 1; close < text.size(); ++close) {
            if (text[close] == '(') ++level;
            if (text[close] == ')' && --level == 0) break;
        }
        if (close >= text.size()) fail("Unclosed argument list");

        std::string argument = text.substr(open + 1, close - open - 1);
        const std::string call = std::string(name) + "(" + argument + ")";
        if (argument.find_first_of(OPERATOR_CHARS) != std::string::npos)
            argument = evaluateToText(argument, depth + 1);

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

        const size_t found = text.find(call);
        if (found != std::string::npos)
            text.replace(found, call.size(),
                         formatResult(value, std::string_view(&FDecimalSeperator, 1)));
        start = at + 1;
    }
}

std::string TExpressionParser::ConvertToPostfix(std::string_view expression, int depth) const {
    std::string text;
    text.reserve(expression.size());
    for (size_t i = 0; i < expression.size(); ++i) {
        if (expression[i] == '-' && i + 1 < expression.size() && expression[i + 1] == '-') {
            text += '+';
            ++i;
        } else {
            text += expression[i];
        }
    }
    std::erase(text, ' ');
    // Without a letter the text holds no function call, and upper-casing changes nothing.
    const bool letters = std::any_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (letters)
        for (std::string_view name : {"SQRT", "SQR", "TRUNC", "ROUND"})
            ReplaceFunction(text, name, depth);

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
        if (OPERATOR_CHARS.find(c) == std::string_view::npos) continue; // foreign: skipped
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

double TExpressionParser::EvaluatePostfix(const std::string& postfix) const {
    std::vector<double> stack;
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
            const auto value = support::readNumber(token, std::string_view(&FDecimalSeperator, 1));
            if (!value || token.find_first_not_of("0123456789.,") != std::string_view::npos)
                fail("Not a valid floating point value");
            stack.push_back(checked(*value));
        }
        first = false;
    }
    if (stack.empty()) fail("No number in expression");
    return stack.back();
}

} // namespace talvix::expr
