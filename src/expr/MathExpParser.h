// Infix arithmetic with ^ * / + -, parentheses and SQRT, SQR, TRUNC and ROUND.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvix::expr {

// Every failure of an evaluation.
class ExpressionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TAssociativity { asNone, asLeft, asRight };

struct TOperatorRec {
    char iOperator;
    int32_t Precedence;
    TAssociativity associativity;
};

class TExpressionParser {
  public:
    // Numbers in expressions are read with ADecimalSeperator; results are written with at most
    // AMaxDecimals decimals.
    TExpressionParser(char ADecimalSeperator, int32_t AMaxDecimals);

    // The value in the result format, with the default number format's decimal separator.
    std::string ParseExpressionToString(std::string_view Expression) const;
    double ParseExpressionToFloat(std::string_view Expression) const;

    char DecimalSeperator() const { return FDecimalSeperator; }
    void SetDecimalSeperator(char separator) { FDecimalSeperator = separator; }
    int32_t MaxDecimals() const { return FMaxDec; }
    void SetMaxDecimals(int32_t maxDecimals) { FMaxDec = maxDecimals; }

  private:
    // The function arguments one evaluation has evaluated so far, and what each replacing pass
    // made of them.
    struct Evaluations;
    struct Evaluated;
    struct PassRecord;

    double evaluate(std::string_view expression, int depth, Evaluations& done,
                    PassRecord* passes) const;
    // The value in the result format with the parser's own separator, so that it can be put
    // back into an expression and read again.
    const Evaluated& evaluateToText(const std::string& expression, int depth,
                                    Evaluations& done) const;
    std::string ConvertToPostfix(std::string_view expression, int depth, Evaluations& done,
                                 PassRecord* passes) const;
    void ReplaceFunction(std::string& text, size_t pass, int depth, Evaluations& done,
                         PassRecord& record) const;
    double EvaluatePostfix(const std::string& postfix) const;
    double readToken(std::string_view token) const; // a number token, in the parser's format
    std::string formatResult(double value, std::string_view separator) const;

    char FDecimalSeperator;
    int32_t FMaxDec;
};

const TOperatorRec& FindOperator(char c);

} // namespace talvix::expr
