// The SQLite the core carries holds the rules its build promises, on every platform.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// SQLite can hand out a handle even when opening fails, and that handle has to be closed too.
// Owning it from here on closes it on every way out of the test.
Database openMemory() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return Database(db, &sqlite3_close);
}

// Runs all statements in the text up to the first error and returns that error's code. Rows are
// discarded.
int run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

} // namespace

TEST(SqliteBuild, KeepsItsRules) {
    EXPECT_EQ(sqlite3_threadsafe(), 1) << "the core's workers may share a connection";
    const Database db = openMemory();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(run(db.get(),
                  "create table disk(id integer primary key, serial text not null unique);"
                  "create table sample(disk integer not null references disk(id),"
                  " at integer, raw integer, primary key(disk, at)) without rowid;"
                  "insert into disk(serial) values ('S1');"),
              SQLITE_OK)
        << sqlite3_errmsg(db.get());
    // The cases share one database and run in order. The first stores a sample for disk 1, the id
    // the setup's insert received, and the later aggregate query reads it. Disk 2 does not exist,
    // hence the constraint error.
    const struct {
        const char* sql;
        int rc;
        const char* why;
    } cases[] = {
        {"insert into sample values (1, 10, 5) on conflict do update set raw = excluded.raw",
         SQLITE_OK, "a sample of a known disk"},
        {"insert into sample values (2, 10, 5)", SQLITE_CONSTRAINT, "foreign keys are enforced"},
        {"select \"serial\" from disk", SQLITE_OK, "a double-quoted name"},
        {"select \"no such column\" from disk", SQLITE_ERROR,
         "a double-quoted word is never a string"},
        {"with t(n) as (select max(raw) - min(raw) from sample group by disk) select sum(n) from t",
         SQLITE_OK, "the queries a history needs"},
        {"select load_extension('libm.so')", SQLITE_ERROR, "no extension is loaded into the core"},
        {"vacuum", SQLITE_OK, "a store can shrink"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(db.get(), c.sql), c.rc) << c.why << ": " << sqlite3_errmsg(db.get());
}
