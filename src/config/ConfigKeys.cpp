/*
 * Describes the configuration's nesting as linked tables: a key has a name and a kind, and a
 * Records key also points to the table for the records it holds. A walk from TOP_KEYS passes
 * through lists and contents down to values and calibration records.
 */
#include "ConfigKeys.h"

namespace talvix::config {

using K = KeyKind;

// The tables hold vectors, so they are filled at run time; an initializer of a global in another
// source file must not rely on them.
const ConfigSchema CALIBRATION_KEYS{
    {{key::PATTERN, K::Text}, {key::EXPRESSION, K::Text}, {key::UNIT, K::Text}}};
const ConfigSchema VALUE_KEYS{{{key::ID, K::Text},
                               {key::NAME, K::Text},
                               {key::PATH, K::TextList},
                               {key::LABEL, K::Text},
                               {key::UNIT, K::Text},
                               {key::SCALE, K::Text},
                               {key::HIDDEN, K::Truth},
                               {key::UNLESS_SAME_AS, K::Text}}};
// NUMBER is Text because it names an attribute instead of giving a number.
const ConfigSchema CONTENTS_KEYS{{{key::ID, K::Text},
                                  {key::PATH, K::TextList},
                                  {key::PRIMARY, K::TextList},
                                  {key::DISPLAY, K::Text},
                                  {key::CALIBRATION, K::Records, &CALIBRATION_KEYS},
                                  {key::VALUES, K::Records, &VALUE_KEYS},
                                  {key::EXEC, K::TextList},
                                  {key::EXEC_PARAMS, K::TextList},
                                  {key::EXEC_SEPARATOR, K::Text},
                                  {key::TEXT, K::Text},
                                  {key::NUMBER, K::Text},
                                  {key::WHERE, K::Text},
                                  {key::FILE, K::TextList},
                                  {key::FILE_EXTENSION, K::Text},
                                  {key::EMPTY_REASON, K::TextList}}};
const ConfigSchema LIST_KEYS{{{key::ID, K::Text},
                              {key::CMD, K::TextList},
                              {key::TIMELIMIT, K::Whole},
                              {key::WAITTIMER, K::Whole},
                              {key::CONTENTS, K::Records, &CONTENTS_KEYS}}};
// The reader asks only for LISTS at this level; the other two are listed so that they count as
// known keys.
const ConfigSchema TOP_KEYS{
    {{key::LISTS, K::Records, &LIST_KEYS}, {key::DRIVES, K::Ignored}, {key::DRIVEID, K::Ignored}}};

} // namespace talvix::config
