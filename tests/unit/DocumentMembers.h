// A document held to the table of the document's members: every member it holds, at any depth,
// is one the table names for the object it stands in.
#pragma once

#include "support/DocumentMembers.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace talvix::test {

// The members of `j` (an object of `holder`, or a list of them) that the table does not name
// there, as "disks[1].changes.lastDay".
template <class J>
void membersOutsideTheTable(const J& j, members::Holder holder, const std::string& at,
                            std::vector<std::string>& outside) {
    if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i)
            membersOutsideTheTable(j[i], holder, at + "[" + std::to_string(i) + "]", outside);
        return;
    }
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string where = at.empty() ? it.key() : at + "." + it.key();
        const members::Member* m = members::findMember(holder, it.key());
        if (m == nullptr)
            outside.push_back(where);
        else if (m->holds != members::Holder::None)
            membersOutsideTheTable(it.value(), m->holds, where, outside);
    }
}

template <class J> std::vector<std::string> membersOutsideTheTable(const J& document) {
    std::vector<std::string> outside;
    membersOutsideTheTable(document, members::Holder::Document, "", outside);
    return outside;
}

} // namespace talvix::test
