// Any text as an expression: a result or an ExpressionError, nothing else.
#include "expr/MathExpParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace talvix::expr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TExpressionParser parser('.', 2);
    try {
        (void)parser.ParseExpressionToString({reinterpret_cast<const char*>(data), size});
    } catch (const ExpressionError&) {
    }
    return 0;
}
