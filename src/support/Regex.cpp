/*
 * Wraps a PCRE2 pattern together with the match context and match data its searches use. The
 * constructor builds all three or leaves code_ null, and search then answers No. compileError
 * compiles separately, only to report the reason.
 */
#include "Regex.h"

#include <pcre2.h>

namespace talvix::support {

namespace {
// Bounds the work of one match, so that a pathological pattern cannot stall a tree build.
constexpr uint32_t MATCH_LIMIT = 1000000;
} // namespace

// Also frees a half-built set, as the PCRE2 free functions accept null.
struct Regex::Code {
    pcre2_code* code;
    pcre2_match_context* context;
    pcre2_match_data* data;
    ~Code() {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

Regex::Regex(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The options must stay equal to those in compileError, or it would judge patterns differently
    // from this constructor.
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_DOTALL | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (code == nullptr) return;
    code_.reset(new Code{code, pcre2_match_context_create(nullptr),
                         pcre2_match_data_create_from_pattern(code, nullptr)});
    if (code_->context == nullptr || code_->data == nullptr) {
        code_.reset();
        return;
    }
    pcre2_set_match_limit(code_->context, MATCH_LIMIT);
}

std::string Regex::compileError(std::string_view pattern, size_t* offset) {
    int error = 0;
    PCRE2_SIZE at = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_DOTALL | PCRE2_MATCH_INVALID_UTF, &error, &at, nullptr);
    if (code != nullptr) {
        pcre2_code_free(code);
        return {};
    }
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    if (offset != nullptr) *offset = at;
    return reinterpret_cast<const char*>(message);
}

// Defaulted here, where Code is complete, because unique_ptr must be able to delete it.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

Regex::Found Regex::search(std::string_view text) const {
    if (!code_) return Found::No;
    // Writes into the shared match data although the method is const, so one Regex must not search
    // on two threads at once.
    const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               0, 0, code_->data, code_->context);
    if (rc >= 0) return Found::Yes;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
        return Found::TooCostly;
    // Every other error counts as no match.
    return Found::No;
}

} // namespace talvix::support
