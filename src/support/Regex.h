// A compiled Perl-compatible pattern (PCRE2, UTF-8, case-sensitive, dot-all).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace talvix::support {

class Regex {
  public:
    // An invalid pattern gives a Regex that matches nothing.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    bool valid() const { return code_ != nullptr; }
    // Why a pattern does not compile, and where; empty when it compiles.
    static std::string compileError(std::string_view pattern, size_t* offset);
    enum class Found { No, Yes, TooCostly };
    // A match anywhere in text; TooCostly when the search exceeds the engine's limits, so that
    // nobody knows whether the pattern matches.
    Found search(std::string_view text) const;

  private:
    struct Code;
    std::unique_ptr<Code> code_;
};

} // namespace talvix::support
