#include "Queries_linux.h"
#include "Report.h"

namespace kyr {

ReportQueries reportQueries() {
    ReportQueries queries;
    queries.computer = [] { return computerInfo("", systemName()); };
    return queries;
}

} // namespace kyr
