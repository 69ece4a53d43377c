// The disk history's tests: the core's document through runs at a clock the test sets, on
// recorded disks whose figures change from run to run, with the store in a scratch folder.
#pragma once

#include "FakeSysTree.h"
#include "document/Document.h"
#include "history/HistoryStore.h"

#include "../unit/HistoryDisks.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kyr::test {

using namespace kyr;
namespace fs = std::filesystem;

constexpr UnixTime T0 = 1793613600; // 2026-11-02T10:00:00Z
constexpr UnixTime HOUR = 3600, DAY = 86400;

using talvix::test::ata;
using talvix::test::Disk;
using talvix::test::Figures;
using talvix::test::nvme;

class History : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = kyr::test::scratchFolder("kyr-history");
        ASSERT_FALSE(folder_.empty());
        store_ = folder_ + "/history.sqlite";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }

    // One run of the core at `now` over the disks, in this order of their indexes.
    Json run(UnixTime now, const std::vector<Disk>& disks, HistoryMode mode = HistoryMode::Record) {
        ReportQueries queries = queriesFor(disks);
        last_ = openHistory(store_, now, mode);
        queries.history = last_;
        return assemble(std::move(queries));
    }

    static Json assemble(ReportQueries queries) {
        return assembleDocument(std::move(queries),
                                std::chrono::steady_clock::now() + std::chrono::seconds(20));
    }

    // The queries of a run over the recorded disks.
    ReportQueries queriesFor(const std::vector<Disk>& disks) {
        return talvix::test::historyQueries(folder_, disks);
    }

    // Runs SQL on the store, as another program would.
    void change(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }

    long long count(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_stmt* s = nullptr;
        long long n = -1;
        if (sqlite3_open(store_.c_str(), &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }

    // The store's integrity check, read without changing the store: "ok" when it is whole.
    std::string integrity() {
        sqlite3* db = nullptr;
        sqlite3_stmt* s = nullptr;
        std::string out = "cannot open";
        if (sqlite3_open_v2(store_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }

    std::string folder_, store_;
    std::shared_ptr<RunHistory> last_;
};

} // namespace kyr::test
