/*
 * Wraps one prepared SQLite statement, owned by one object, so that a query reads as bind, step,
 * then columns. Parameters count from 1 and columns from 0, as in SQLite, and a column is read
 * only while step() last gave SQLITE_ROW. A prepare that fails leaves a null pointer, which step()
 * reports as SQLITE_ERROR, so a caller that looks only at step() still learns of it. Between two
 * runs of the same statement again() has to come first.
 */
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace kyr::store {

// A statement, finalised when it goes.
class Statement {
  public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // Ends its read and forgets its values, to be run again.
    void again() {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    Statement& bind(int i, long long v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT has SQLite copy the bytes, so a temporary string may be passed.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& blob(int i, const std::string& v) {
        sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // An empty optional is stored as NULL, which real() gives back as an empty one.
    Statement& bind(int i, const std::optional<double>& v) {
        if (v)
            sqlite3_bind_double(stmt_, i, *v);
        else
            sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the error.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    bool null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    long long integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::optional<double> real(int column) const {
        if (null(column)) return std::nullopt;
        // No figure is infinite or not a number: such a value is none.
        const double v = sqlite3_column_double(stmt_, column);
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    // The view points into SQLite's own memory: it ends with the next step, again() or the
    // statement itself. text() copies instead.
    std::string_view blob(int column) const {
        const void* b = sqlite3_column_blob(stmt_, column);
        return b ? std::string_view(static_cast<const char*>(b),
                                    static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string_view();
    }
    std::string text(int column) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace kyr::store
