/*
 * Decodes a drive's SMART data block into attribute entries and joins each with its threshold,
 * which comes in a separate answer. decodeAtaSmart indexes the thresholds by attribute id, then
 * walks the block's slots once, writing each used slot both as JSON and as facts and classifying
 * it on the way. smartThresholdsRequest builds the request for that separate answer. The self-test
 * and model decoders stand on their own and give nullopt for bytes they cannot interpret.
 */
#include "decode/AtaSmart.h"

#include "decode/DeviceRecords.h"
#include "decode/RecordRead.h"

#include <array>
#include <utility>

namespace kyr {

namespace {

using namespace records;

// Each attribute id's threshold, from SENDCMDOUTPARAMS with the thresholds block behind it.
std::array<std::optional<int>, 256> thresholdsById(std::string_view answer, bool& read) {
    std::array<std::optional<int>, 256> byId;
    const auto head = readRecord<SendCmdOutParams>(answer);
    // `read` tells a block that could not be read from one that merely lacks an attribute; both
    // leave that id's threshold empty.
    read = head && head->driverError == 0;
    if (!read) return byId;
    for (std::size_t i = 0; i < SMART_ENTRIES; ++i) {
        const auto t = readRecord<SmartThreshold>(answer, SEND_CMD_OUT_DATA + SMART_FIRST_ENTRY +
                                                              i * SMART_ENTRY_BYTES);
        // Stored by id, not by slot, so the two tables need not list attributes in the same order.
        // Id 0 marks an unused slot.
        if (t && t->id != 0) byId[t->id] = t->threshold;
    }
    return byId;
}

// The self-test execution status values, by the high four bits of the byte.
constexpr struct {
    // Compared with the high four bits already shifted down, so 0 to 15.
    unsigned status;
    SelfTestFacts::Result result;
    const char* what;
} SELF_TEST_STATUS[] = {
    {0, SelfTestFacts::Result::Passed, "passed"},
    {1, SelfTestFacts::Result::Aborted, "aborted by the host"},
    {2, SelfTestFacts::Result::Aborted, "interrupted by a reset"},
    {3, SelfTestFacts::Result::Failed, "fatal error"},
    {4, SelfTestFacts::Result::Failed, "unknown failure"},
    {5, SelfTestFacts::Result::Failed, "electrical failure"},
    {6, SelfTestFacts::Result::Failed, "servo failure"},
    {7, SelfTestFacts::Result::Failed, "read failure"},
    {8, SelfTestFacts::Result::Failed, "handling damage"},
    {15, SelfTestFacts::Result::Running, "in progress"},
};

} // namespace

void nameByMaker(const std::string& model, Json& entry, AtaAttributeFacts& fact) {
    // Where the maker has no meaning of its own, the standard name stays. Otherwise the fact and
    // the JSON entry change together, so reasons and document agree.
    if (const char* meaning = makersMeaning(model, fact.id)) {
        fact.name = meaning;
        entry[members::name] = meaning;
    }
}

std::optional<SelfTestFacts> ataSelfTest(unsigned statusByte) {
    // 0x73 shifts down to 7, "read failure"; the low four bits are ignored. 9 to 14 are not in the
    // table and give nullopt.
    for (const auto& s : SELF_TEST_STATUS)
        if (s.status == ((statusByte >> 4) & 0x0F)) return SelfTestFacts{s.result, s.what};
    return std::nullopt;
}

std::optional<std::string> ataIdentifyModel(std::string_view page) {
    // Page code 89h; the IDENTIFY DEVICE data at byte 60, its model in words 27 to 46, each
    // word's two characters high byte first.
    constexpr std::size_t IDENTIFY = 60, MODEL = IDENTIFY + 27 * 2, MODEL_BYTES = 40;
    // MODEL is 60 + 54 = 114, so at least 154 bytes are needed; testing the size first also guards
    // page[1].
    if (page.size() < MODEL + MODEL_BYTES || static_cast<unsigned char>(page[1]) != 0x89)
        return std::nullopt;
    std::string model;
    // Each pair is swapped back: stored "BA" becomes "AB". Trimming has to wait until after this,
    // as padding is swapped too.
    for (std::size_t i = 0; i < MODEL_BYTES; i += 2) {
        model += page[MODEL + i + 1];
        model += page[MODEL + i];
    }
    for (char c : model)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return std::nullopt; // ATA strings are printable ASCII
    const auto first = model.find_first_not_of(' ');
    // An all-blank model counts as none; past this test find_last_not_of is sure to find a
    // character.
    if (first == std::string::npos) return std::nullopt;
    return model.substr(first, model.find_last_not_of(' ') - first + 1);
}

namespace {

// The ATA standard's normalised values and thresholds run from 1 to 253; 0 and 254, 255 are
// none (a threshold of 0 never trips).
bool valid(const std::optional<int>& value) {
    return value && *value >= 1 && *value <= 253;
}

} // namespace

// The order of the tests decides. Threshold 36 with current 30 is FailingNow whatever the worst;
// current 80 with worst 30 is FailedInThePast. An unusable worst does not prevent Ok.
AtaState ataAttributeState(const AtaAttributeFacts& a) {
    if (!valid(a.threshold)) return AtaState::NoThreshold;
    if (!valid(a.current)) return AtaState::NoValidValue;
    if (*a.current <= *a.threshold) return AtaState::FailingNow;
    if (valid(a.worst) && *a.worst <= *a.threshold) return AtaState::FailedInThePast;
    return AtaState::Ok;
}

bool ataPredictsFailure(const AtaAttributeFacts& a) {
    // Reads the stored state, so ataAttributeState must have filled it first.
    return a.preFailure && a.state == AtaState::FailingNow;
}

std::optional<AtaSmart> decodeAtaSmart(std::string_view block,
                                       std::optional<std::string_view> thresholdsAnswer) {
    AtaSmart smart;
    const auto thresholds =
        thresholdsById(thresholdsAnswer.value_or(std::string_view()), smart.thresholdsRead);
    for (std::size_t i = 0; i < SMART_ENTRIES; ++i) {
        const auto e = readRecord<SmartAttribute>(block, SMART_FIRST_ENTRY + i * SMART_ENTRY_BYTES);
        // Skips rather than stops, as used slots may follow an empty one.
        if (!e || e->id == 0) continue;
        const bool preFailure = (e->flags[0] & 1) != 0;
        const std::uint64_t raw = littleEndian(e->raw, sizeof e->raw);
        Json a = Json::object();
        a[members::id] = e->id;
        a[members::name] = ataAttributeName(e->id);
        a[members::current] = e->current;
        a[members::worst] = e->worst;
        // Tests whether a threshold was read, not its value: a threshold of 0 is still written, an
        // unread one leaves the member out.
        if (const auto threshold = thresholds[e->id]) a[members::threshold] = *threshold;
        a[members::raw] = raw;
        addAtaFigures(a, e->id, raw);
        smart.attributes.push_back(std::move(a));
        AtaAttributeFacts fact{e->id,
                               ataAttributeName(e->id),
                               e->current,
                               e->worst,
                               thresholds[e->id],
                               raw,
                               preFailure,
                               std::string()};
        // Needs the completed fact, and must precede ataPredictsFailure, which reads the state set
        // here.
        fact.state = ataAttributeState(fact);
        if (ataPredictsFailure(fact)) smart.thresholdReached = true;
        smart.facts.push_back(std::move(fact));
    }
    // A block without a used slot counts as no SMART data, even if the thresholds were read.
    if (smart.attributes.empty()) return std::nullopt;
    // A block cut short of the status byte still gives its attributes, only without a self-test.
    if (block.size() > SMART_SELF_TEST_STATUS)
        smart.selfTest = ataSelfTest(static_cast<unsigned char>(block[SMART_SELF_TEST_STATUS]));
    return smart;
}

std::string smartThresholdsRequest() {
    SendCmdInParams in{};
    in.bufferSize = SMART_BLOCK_BYTES;
    in.featuresReg = ATA_SMART_READ_THRESHOLDS;
    in.sectorCountReg = 1;
    in.sectorNumberReg = 1;
    // The SMART signature in the cylinder registers; the drive head register picks the master.
    in.cylLowReg = 0x4F;
    in.cylHighReg = 0xC2;
    in.driveHeadReg = 0xA0;
    in.commandReg = ATA_SMART_COMMAND;
    // The length is passed explicitly because the record contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(&in), sizeof in);
}

} // namespace kyr
