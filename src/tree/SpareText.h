// A text that most of a tree's items leave empty: 8 bytes where a string of its own takes 32,
// and its bytes on the heap only while it holds some. A tree of many items holds several.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace talvix::tree {

class SpareText {
  public:
    SpareText() = default;
    SpareText(const SpareText& other) { *this = other.view(); }
    SpareText& operator=(const SpareText& other) {
        if (this != &other) *this = other.view();
        return *this;
    }
    SpareText(SpareText&&) noexcept = default;
    SpareText& operator=(SpareText&&) noexcept = default;

    SpareText& operator=(std::string_view text) {
        if (text.empty())
            text_.reset();
        else if (text_)
            text_->assign(text);
        else
            text_ = std::make_unique<std::string>(text);
        return *this;
    }

    bool empty() const { return !text_; }
    size_t size() const { return text_ ? text_->size() : 0; }
    const std::string& str() const { return text_ ? *text_ : none(); }
    std::string_view view() const { return str(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }

    // The text passed through fix, which says whether it changed it.
    bool fix(bool (*fix)(std::string&)) {
        if (!text_) return false;
        const bool changed = fix(*text_);
        if (text_->empty()) text_.reset();
        return changed;
    }

    friend bool operator==(const SpareText& a, std::string_view b) { return a.view() == b; }

  private:
    static const std::string& none() {
        static const std::string empty;
        return empty;
    }
    std::unique_ptr<std::string> text_;
};

} // namespace talvix::tree
