// Presenting an item whose contents entry asks for it: units, labels, hidden attributes, the
// shown value made from a template, the item's number and its verdict.
#pragma once

#include "DataStorage.h"

#include <string>
#include <vector>

namespace talvix::tree {

// from: for each attribute of item.attrs, in order, the index of the value entry it came
// from; calibration: the index of the calibration applied to "value", or -1.
void presentItem(const config::TcfDataListContents& entry, const std::vector<size_t>& from,
                 int calibration, TdtSectionValues& item);

// A template's text with each {name} replaced by that attribute's short text; a part in
// [brackets] is left out when an attribute it names is missing; a part that starts (ends) in ", "
// loses it where nothing is shown before (after) it. Texts of a name missing outside brackets
// are empty.
std::string expandTemplate(std::string_view text, const StringDict& shortTexts);

// What is wrong with a template (an unclosed brace or bracket, a nested bracket), or empty;
// names receives every attribute name it uses.
std::string templateProblem(std::string_view text, std::vector<std::string>* names = nullptr);

} // namespace talvix::tree
