// The Linux core reading udisks2 over D-Bus: a bus of the test's own (dbus-daemon), with our
// recording of the daemon (udisks-service.py), without any, with one that never answers, and
// with the real udisksd where this machine has it. The bus's address is the core's only seam.
#include "linux/Udisks.h"
#include "LinuxFixtures.h"
#include "RecordedBus.h"
#include "document/Document.h"
#include "linux/DBus.h"
#include "linux/Readers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

using namespace kyr;
using kyr::test::fixture;
using kyr::test::folderWithSpace;
using kyr::test::plain;
using kyr::test::PrivateBus;
using kyr::test::Process;
using kyr::test::RecordedUdisks;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* UDISKSD = "/usr/libexec/udisks2/udisksd";

// A bus that starts udisks2 when asked for it, as the system bus does: the "daemon" it starts
// only leaves a mark.
class ActivatingBus {
  public:
    // Builds a folder with one service file and a configuration, then starts the bus on them. Both
    // files must be written first, as the daemon reads its configuration when it starts.
    ActivatingBus() {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/kyr-activate-XXXXXX";
        dir_ = mkdtemp(pattern);
        // touch exits without claiming the bus name, so an activation shows as a file: for the
        // folder /tmp/kyr-activate-ab12cd, it is /tmp/kyr-activate-ab12cd/started.
        write(dir_ + "/org.freedesktop.UDisks2.service",
              "[D-BUS Service]\nName=org.freedesktop.UDisks2\nExec=/usr/bin/touch " + mark() +
                  "\n");
        // A session bus's rules, and our folder of services to start.
        write(dir_ + "/bus.conf", "<busconfig><include>/usr/share/dbus-1/session.conf</include>"
                                  "<servicedir>" +
                                      dir_ + "</servicedir></busconfig>");
        // The command line needs the folder's name, which is known only here in the body; the
        // pointer lets the process start this late and lets the destructor end it early.
        daemon_ = std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + dir_ + "/bus.conf",
                                     "--nofork", "--print-address=1"});
        address_ = daemon_->firstLine().value_or("");
    }
    ~ActivatingBus() {
        // The bus is stopped before its files go, so it can start nothing more in the folder.
        // rmdir removes only an empty folder, so the mark is unlinked too; where no start took
        // place that unlink just fails.
        daemon_.reset();
        for (const char* file : {"/org.freedesktop.UDisks2.service", "/bus.conf", "/started"})
            unlink((dir_ + file).c_str());
        rmdir(dir_.c_str());
    }
    const std::string& address() const { return address_; }
    std::string mark() const { return dir_ + "/started"; }

  private:
    static void write(const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return;
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    std::string dir_;
    std::unique_ptr<Process> daemon_;
    std::string address_;
};

// A socket that takes connections and never says a word: a bus that hangs in its handshake.
class MuteSocket {
  public:
    // Listens but never accepts. The kernel still completes connections into the queue of 8, so a
    // client's connect succeeds and its handshake then waits for an answer that does not come.
    MuteSocket() {
        char pattern[] = "/tmp/kyr-mute-XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/bus";
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The structure is zeroed and the copy stops one byte short of the array, so the path ends
        // in a zero whatever its length.
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 8) != 0)
            path_.clear();
    }
    // The socket's path is built again from dir_, because path_ is cleared when bind or listen
    // fails, and bind may have made the file by then.
    ~MuteSocket() {
        close(fd_);
        unlink((dir_ + "/bus").c_str());
        rmdir(dir_.c_str());
    }
    // An empty result tells the test that the socket could not be set up; otherwise this is the
    // D-Bus form of a Unix socket's address.
    std::string address() const { return path_.empty() ? "" : "unix:path=" + path_; }

  private:
    std::string dir_, path_;
    int fd_ = -1;
};

// googletest makes a new fixture object for each test, so each one has its own bus and its own
// recorded daemon.
class RecordedDaemon : public testing::Test {
  protected:
    // The checks sit here and not in a constructor because a fatal assertion needs a function
    // returning void; a failure here also keeps the test's body from running. The bus is checked
    // first, since without it the daemon cannot be ready either and the message would name the
    // wrong cause.
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
        ASSERT_TRUE(udisks_.ready()) << "the recorded udisks2 did not start";
    }
    // The order of these two members matters: udisks_ is built from the address of bus_, and in
    // the reverse order of destruction the daemon ends before its bus.
    PrivateBus bus_;
    RecordedUdisks udisks_{bus_.address(), "recorded"};
};

// What the verdict is given beside the entries: the attributes' own values are the entries'.
Json factsAsJson(const DiskFacts& facts) {
    // A fact that is missing leaves out its key, and an optional number inside a record becomes
    // -1, so the expected JSON can tell "not known" from 0 or false.
    Json j = Json::object();
    if (facts.smartFailing) j["smartFailing"] = *facts.smartFailing;
    Json preFailure = Json::array();
    // With attributes present the list is written even if empty; without any the key is left out.
    // In the recording, sda has the attributes 1, 5, 9, 194 and 197, of which 1 and 5 are marked,
    // giving [1, 5].
    for (const auto& a : facts.ata)
        if (a.preFailure) preFailure.push_back(a.id);
    if (!facts.ata.empty()) j["preFailure"] = preFailure;
    if (facts.nvme) {
        const auto& n = *facts.nvme;
        j["nvme"] = {{"criticalWarning", n.criticalWarning},
                     {"availableSpare", n.availableSpare.value_or(-1)},
                     {"availableSpareThreshold", n.availableSpareThreshold.value_or(-1)},
                     {"percentageUsed", n.percentageUsed.value_or(-1)},
                     {"mediaErrors", n.mediaErrors.value_or(-1)}};
    }
    // Each row is name, degrees, warning limit and critical limit: a drive that gives no limits
    // shows as ["Temperature", 31.0, -1, -1]. A disk without temperatures gets no key.
    for (const auto& t : facts.temperatures)
        j["temperatures"].push_back(
            {t.name, t.celsius, t.warning.value_or(-1), t.critical.value_or(-1)});
    if (!facts.noHealthData.empty()) j["noHealthData"] = facts.noHealthData;
    return j;
}

// The drive's entries and NVMe log as the document shows them under the disk's name.
Json entriesOf(const UdisksDrive& d, const std::string& name) {
    return healthEntries(name, d.health, d.facts.ata);
}

Json nvmeOf(const UdisksDrive& d, const std::string& name) {
    return d.health.nvme ? nvmeLogObject(name, *d.health.nvme) : Json();
}

Json drivesAsJson(const UdisksDrives& drives) {
    Json j = Json::object();
    for (const auto& [name, d] : drives) {
        Json drive = Json::object();
        if (d.failurePredicted) drive["failurePredicted"] = *d.failurePredicted;
        if (d.failing) drive["failing"] = *d.failing;
        drive["health"] = entriesOf(d, name);
        if (d.health.nvme) drive["nvme"] = nvmeOf(d, name);
        drive["facts"] = factsAsJson(d.facts);
        j[name] = std::move(drive);
    }
    return j;
}

} // namespace

TEST_F(RecordedDaemon, EachDriveByItsWholeDisksBlockDevice) {
    const auto drives = readUdisks(bus_.address(), Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(drives);
    const std::map<std::string, std::string> verdicts = {
        {"sda", "good"}, {"sdb", "caution"}, {"sdc", "bad"}, {"nvme0n1", "bad"}};
    for (const auto& [name, drive] : *drives) {
        if (verdicts.count(name)) {
            EXPECT_EQ(verdictText(judgeDisk(drive.facts).verdict), verdicts.at(name)) << name;
        }
    }
    // Not the partitions, which name their disk's drive too, nor the loop device without one.
    EXPECT_EQ(plain(drivesAsJson(*drives)), nlohmann::json::parse(R"({
        "sda": {"failurePredicted": false, "failing": false, "health": [
            {"disk": "sda", "id": 1, "name": "Raw Read Error Rate", "current": 200, "worst": 200,
             "threshold": 51, "raw": 0, "number": "01", "value": 0},
            {"disk": "sda", "id": 5, "name": "Reallocated Sectors Count", "current": 200,
             "worst": 200, "threshold": 140, "raw": 0, "number": "05", "value": 0},
            {"disk": "sda", "id": 9, "name": "Power-On Hours", "current": 71, "worst": 71,
             "threshold": 0, "raw": 21345, "number": "09", "value": 21345},
            {"disk": "sda", "id": 194, "name": "Temperature", "current": 119, "worst": 103,
             "threshold": 0, "raw": 31, "number": "C2", "value": 31},
            {"disk": "sda", "id": 197, "name": "Current Pending Sector Count", "current": 200,
             "worst": 200, "threshold": 0, "raw": 0, "number": "C5", "value": 0}],
         "facts": {"smartFailing": false, "preFailure": [1, 5],
             "temperatures": [["Temperature", 31.0, -1, -1]]}},
        "sdb": {"failurePredicted": false, "failing": false, "health": [
            {"disk": "sdb", "id": 5, "name": "Reallocated Sectors Count", "current": 100,
             "worst": 100, "threshold": 10, "raw": 0, "number": "05", "value": 0},
            {"disk": "sdb", "id": 9, "name": "Power-On Hours", "current": 65, "worst": 65,
             "threshold": 0, "raw": 30712, "number": "09", "value": 30712},
            {"disk": "sdb", "id": 197, "name": "Current Pending Sector Count", "current": 100,
             "worst": 100, "threshold": 0, "raw": 8, "number": "C5", "value": 8},
            {"disk": "sdb", "id": 198, "name": "Offline Uncorrectable Sector Count",
             "current": 100, "worst": 100, "threshold": 0, "raw": 8, "number": "C6", "value": 8}],
         "facts": {"smartFailing": false, "preFailure": [5],
             "temperatures": [["Temperature", 36.0, -1, -1]]}},
        "sdc": {"failurePredicted": true, "failing": true, "health": [
            {"disk": "sdc", "id": 5, "name": "Reallocated Sectors Count", "current": 1,
             "worst": 1, "threshold": 36, "raw": 4104, "number": "05", "value": 4104},
            {"disk": "sdc", "id": 9, "name": "Power-On Hours", "current": 55, "worst": 55,
             "threshold": 0, "raw": 40210, "number": "09", "value": 40210},
            {"disk": "sdc", "id": 240, "name": "Head Flying Hours", "raw": 39000, "number": "F0", "value": 39000}],
         "facts": {"smartFailing": true, "preFailure": [5],
             "temperatures": [["Temperature", 39.0, -1, -1]]}},
        "nvme0n1": {"failurePredicted": true, "failing": true, "health": [
            {"disk": "nvme0n1", "key": "criticalWarning", "name": "Critical Warning", "number": "01", "raw": 1, "value": 1,
             "text": "available spare below threshold"},
            {"disk": "nvme0n1", "key": "temperature", "name": "Temperature", "number": "02", "raw": 39, "value": 39},
            {"disk": "nvme0n1", "key": "availableSpare", "name": "Available Spare", "number": "03", "raw": 5, "value": 5},
            {"disk": "nvme0n1", "key": "availableSpareThreshold",
             "name": "Available Spare Threshold", "number": "04", "raw": 10, "value": 10},
            {"disk": "nvme0n1", "key": "percentageUsed", "name": "Percentage Used", "number": "05", "raw": 97, "value": 97},
            {"disk": "nvme0n1", "key": "dataUnitsRead", "name": "Data Read", "number": "06", "raw": 123456, "value": 63209472000},
            {"disk": "nvme0n1", "key": "dataUnitsWritten", "name": "Data Written",
"number": "07",
             "raw": 654321, "value": 335012352000},
            {"disk": "nvme0n1", "key": "powerCycles", "name": "Power Cycles", "number": "0B", "raw": 1500, "value": 1500},
            {"disk": "nvme0n1", "key": "powerOnHours", "name": "Power-On Hours", "number": "0C", "raw": 8123, "value": 8123},
            {"disk": "nvme0n1", "key": "unsafeShutdowns", "name": "Unsafe Shutdowns",
"number": "0D",
             "raw": 77, "value": 77},
            {"disk": "nvme0n1", "key": "mediaErrors", "name": "Media and Data Integrity Errors",
"number": "0E",
             "raw": 0, "value": 0},
            {"disk": "nvme0n1", "key": "errorLogEntries", "name": "Error Log Entries",
"number": "0F",
             "raw": 3, "value": 3}],
         "nvme": {"disk": "nvme0n1", "criticalWarning": 1, "spareBelowThreshold": true,
             "temperatureOutOfRange": false, "reliabilityDegraded": false, "readOnly": false,
             "volatileBackupFailed": false, "persistentMemoryReadOnly": false,
             "temperature": 39, "availableSpare": 5, "availableSpareThreshold": 10,
             "percentageUsed": 97, "dataUnitsRead": 123456, "dataUnitsWritten": 654321,
             "controllerBusyMinutes": 1234, "powerCycles": 1500, "powerOnHours": 8123,
             "unsafeShutdowns": 77, "mediaErrors": 0, "errorLogEntries": 3,
             "warningTemperatureMinutes": 0, "criticalTemperatureMinutes": 0,
             "temperatureSensor1": 39, "temperatureSensor2": 45},
         "facts": {"nvme": {"criticalWarning": 1, "availableSpare": 5,
             "availableSpareThreshold": 10, "percentageUsed": 97, "mediaErrors": 0},
             "temperatures": [["Composite", 39.0, 85.0, 85.0]]}}
    })"));
}

TEST_F(RecordedDaemon, TheCoresDocumentCarriesItUnderTheDisksOfSysBlock) {
    // Joins one recorded /sys tree with the same recorded daemon. Each call takes a deadline of
    // its own, so the second document does not pay for the time of the first.
    const auto document = [&](const char* tree) {
        return assembleDocument(linuxQueries(fixture(tree), folderWithSpace, bus_.address()),
                                Clock::now() + std::chrono::seconds(5));
    };
    // sda and sdb are in /sys/block and in udisks2; sdc and nvme0n1 only in udisks2.
    const Json sata = document("devices-with-and-without-backing");
    // Both maps are keyed by disk name, so the order of allDisks does not matter, and "-" stands
    // for a key the disk does not have.
    std::map<std::string, std::string> status, verdict;
    EXPECT_EQ(sata["disks"].size(), 3u) << "loop1, ram0, zram0 and zram1 only in allDisks";
    for (const auto& disk : sata["allDisks"]) {
        // Health entries stand in one list at the top of the document, each naming its disk, and
        // not inside the disks.
        EXPECT_FALSE(disk.contains("health"));
        status[disk["name"].get<std::string>()] = disk.value("status", "-");
        verdict[disk["name"].get<std::string>()] = disk.value("verdict", "-");
    }
    EXPECT_EQ(status, (std::map<std::string, std::string>{{"loop1", "-"},
                                                          {"ram0", "-"},
                                                          {"sda", "ok"},
                                                          {"sdb", "ok"},
                                                          {"vdc", "-"},
                                                          {"zram0", "-"},
                                                          {"zram1", "-"}}));
    EXPECT_EQ(verdict, (std::map<std::string, std::string>{{"loop1", "unknown"},
                                                           {"ram0", "unknown"},
                                                           {"zram0", "unknown"},
                                                           {"sda", "good"},
                                                           {"sdb", "caution"},
                                                           {"vdc", "unknown"},
                                                           {"zram1", "unknown"}}));
    // Counting by name shows two things at once: the 5 entries of sda and 4 of sdb all arrive, and
    // those of sdc, a drive this tree lacks, are left out.
    std::map<std::string, int> entries;
    for (const auto& entry : sata["health"])
        ++entries[entry["disk"].get<std::string>()];
    EXPECT_EQ(entries, (std::map<std::string, int>{{"sda", 5}, {"sdb", 4}}));
    // The daemon does tell of nvme0n1 here, but this tree has no such disk, so its record must not
    // appear.
    EXPECT_EQ(sata["nvme"].size(), 0u);

    // The hardware monitor's sensors and the controller's state, then what udisks2 told.
    const Json nvme = document("nvme-with-hwmon");
    ASSERT_EQ(nvme["disks"].size(), 1u);
    EXPECT_EQ(nvme["disks"][0]["status"], "failure predicted");
    EXPECT_EQ(nvme["disks"][0]["failurePredicted"], true);
    EXPECT_EQ(nvme["disks"][0]["verdict"], "bad");
    EXPECT_EQ(nvme["disks"][0]["temperature"], 39) << "the controller's, before the sensors'";
    // Three entries come from the /sys tree and twelve from the daemon, in that order, so index 3
    // below is the first of the daemon's. The assertion is fatal because the lines after it index
    // into the list.
    ASSERT_EQ(nvme["health"].size(), 3u + 12u);
    EXPECT_EQ(nvme["health"][0]["id"], "temp1");
    EXPECT_EQ(nvme["health"][2]["id"], "state");
    EXPECT_EQ(nvme["health"][3]["key"], "criticalWarning");
    ASSERT_EQ(nvme["nvme"].size(), 1u);
    EXPECT_EQ(nvme["nvme"][0]["disk"], "nvme0n1");
    EXPECT_EQ(nvme["nvme"][0]["availableSpare"], 5);
}

// The verdict's table on what udisks2 tells: a drive for each rule and fact that only it gives,
// or that it gives in its own way.
TEST(UdisksVerdict, EachRuleOnTheDriveThatShowsIt) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    RecordedUdisks udisks(bus.address(), "rules");
    ASSERT_TRUE(udisks.ready());
    const auto drives = readUdisks(bus.address(), Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(drives);
    const struct {
        const char* disk;
        const char* verdict;
        std::vector<std::string> reasons;
    } cases[] = {
        {"sdd",
         "caution",
         {"Airflow Temperature (BE) value 44 <= threshold 45: old-age attribute at its threshold "
          "(temperature)"}},
        {"sde",
         "good",
         {"no warnings", "Airflow Temperature (BE) worst 40 <= threshold 45: old-age attribute "
                         "at its threshold in the past"}},
        {"sdf", "good", {"no warnings"}},
        {"sdg", "good", {"no warnings"}},
        {"sdh", "good", {"no warnings"}},
        {"sdi", "bad", {"last self-test: read failure"}},
        {"sdj", "good", {"no warnings", "last self-test: aborted"}},
        {"sdk", "caution", {"Bad sectors 16 > 0"}},
        {"sdl", "good", {"no warnings"}},
        {"sdm",
         "bad",
         {"SMART status: failing",
          "Reallocated Sectors Count (05) value 1 <= threshold 36: failing now",
          "Reallocated Sectors Count (05) raw 4104 > 0",
          "udisks2 gave 1 attribute row that could not be read: left out"}},
        {"sdn",
         "good",
         {"no warnings",
          "Spin Retry Count (0A) value 0, threshold 10: no valid value, not judged"}},
        {"nvme1n1", "bad", {"Critical Warning bit 5: persistent memory region read-only"}},
        {"nvme2n1", "bad", {"NVMe controller state: dead"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        const auto drive = drives->find(c.disk);
        ASSERT_NE(drive, drives->end());
        const DiskVerdict v = judgeDisk(drive->second.facts);
        EXPECT_EQ(verdictText(v.verdict), std::string(c.verdict));
        std::vector<std::string> reasons;
        for (const auto& r : v.reasons)
            reasons.push_back(r.text);
        EXPECT_EQ(reasons, c.reasons);
        // When udisks2 read the drive, as a user reads it.
        EXPECT_EQ(drive->second.readAt, "read 4 min ago");
    }
    // The drive's own status agrees with the verdict on every critical warning bit but the
    // temperature's.
    EXPECT_EQ(drives->at("nvme1n1").failurePredicted, true);
    // A value of 0 against its threshold is none: the status does not call it failing either.
    EXPECT_EQ(drives->at("sdn").failing, false);
    EXPECT_EQ(drives->at("sdm").failing, true);
    EXPECT_EQ(entriesOf(drives->at("sdf"), "sdf")[1]["name"], "Total Count of Read Sectors");
    EXPECT_FALSE(entriesOf(drives->at("sdh"), "sdh")[1].contains("raw"))
        << "a pretty value of unknown unit";
    // udisks2's own name where ours has none; its power-on time where no attribute gives it.
    const Json named = entriesOf(drives->at("sdl"), "sdl");
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0]["name"], "read-error-retry-rate");
    EXPECT_EQ(named[1]["key"], "powerOnHours");
    EXPECT_EQ(named[1]["raw"], 7200);
    // The odd row costs itself alone; the power-on time then comes from the drive's property.
    const Json odd = entriesOf(drives->at("sdm"), "sdm");
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[0]["id"], 5);
    EXPECT_EQ(odd[1]["key"], "powerOnHours");
}

// udisks2's figures past their type's range, and numbers of a type its interface does not
// have: the count as the drive gave it, no temperature no whole degree holds, no age for a time
// no clock reaches, and a row or figure of the wrong type left out.
TEST(UdisksVerdict, FiguresPastTheirRangeAreLeftOutOrKept) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    RecordedUdisks udisks(bus.address(), "hostile");
    ASSERT_TRUE(udisks.ready());
    const auto drives = readUdisks(bus.address(), Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(drives);
    const auto& nvme = drives->at("nvme3n1");
    ASSERT_TRUE(nvme.facts.nvme);
    EXPECT_EQ(nvme.facts.nvme->mediaErrors, 18446744073709551615u);
    EXPECT_EQ(nvmeOf(nvme, "nvme3n1")["mediaErrors"], 18446744073709551615u);
    const DiskVerdict v = judgeDisk(nvme.facts);
    ASSERT_FALSE(v.reasons.empty());
    EXPECT_EQ(v.reasons[0].text, "Media and Data Integrity Errors 18446744073709551615 > 0");
    for (const char* disk : {"sdn", "sdo", "sdp"}) {
        SCOPED_TRACE(disk);
        EXPECT_TRUE(drives->at(disk).facts.temperatures.empty());
        EXPECT_EQ(judgeDisk(drives->at(disk).facts).temperature, std::nullopt);
    }
    EXPECT_EQ(drives->at("sdq").readAt, "");
    const auto& odd = drives->at("sdr");
    EXPECT_EQ(odd.facts.badSectors, std::nullopt);
    ASSERT_EQ(odd.facts.ata.size(), 1u);
    EXPECT_EQ(odd.facts.ata[0].id, 9);
    ASSERT_FALSE(odd.facts.unreadable.empty());
    EXPECT_EQ(odd.facts.unreadable[0],
              "udisks2 gave 1 attribute row that could not be read: left out");
    const auto& freezing = drives->at("sds");
    ASSERT_EQ(freezing.facts.ata.size(), 2u);
    EXPECT_EQ(freezing.facts.ata[1].raw, std::nullopt) << "no count below zero";
    const Json entries = entriesOf(freezing, "sds");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]["raw"], -5);
    EXPECT_FALSE(entries[1].contains("value")) << entries[1].dump();
}

// Where no udisks2 answers, the core gives what it gives without one, and is not held up; one
// that does not answer in its time is named as such, in the disks' reasons and the document's
// "incomplete" list.
TEST(NoUdisks, TheDocumentIsTheOneWithoutTheBus) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    RecordedUdisks silent(bus.address(), "silent");
    ASSERT_TRUE(silent.ready());
    PrivateBus emptyBus;
    MuteSocket mute;
    const struct {
        const char* what;
        std::string address;
        bool late;
    } cases[] = {
        {"no bus at the address", "unix:path=/tmp/kyr-no-such-bus/socket", false},
        {"an address that names no bus", "nonsense", false},
        {"a bus without the daemon", emptyBus.address(), false},
        {"a daemon that never answers", bus.address(), true},
        {"a bus that never finishes its handshake", mute.address(), true},
    };
    const auto deadline = [] { return Clock::now() + std::chrono::seconds(5); };
    const auto withoutBus = plain(
        assembleDocument(linuxQueries(fixture("nvme-with-hwmon"), folderWithSpace), deadline()));
    auto lateBus = withoutBus;
    for (const char* list : {"disks", "allDisks"}) {
        auto& disk = lateBus[list][0];
        disk["reasons"].back() = "udisks2 did not answer within its time";
        disk["reason"] = "udisks2 did not answer within its time";
        disk["explained"][std::to_string(disk["reasons"].size())] =
            "udisks2 did not answer within its time";
        disk.erase("healthHelp"); // udisks2 is there, only late: nothing to install
    }
    lateBus["incomplete"] = nlohmann::json::parse(
        R"([{"part": "udisks2", "name": "udisks2", "reason": "no answer within its time"}])");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.address.empty());
        const auto start = Clock::now();
        EXPECT_FALSE(readUdisks(c.address, start + std::chrono::milliseconds(300)));
        // Its own deadline ends it, however the bus behaves; the margin is only the thread's.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(
            plain(assembleDocument(
                linuxQueries(fixture("nvme-with-hwmon"), folderWithSpace, c.address), deadline())),
            c.late ? lateBus : withoutBus);
    }
}

// A reply is the daemon's word, not ours: one that holds no value costs what it would have
// told, and neither the reader nor the core.
TEST(OddUdisks, AReplyWithoutAValueIsNoAnswer) {
    {
        // The inner block ends this bus and its daemon before the second pair starts. Here the
        // reply as a whole holds no value, so there is no answer at all.
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty());
        RecordedUdisks valueless(bus.address(), "valueless");
        ASSERT_TRUE(valueless.ready());
        EXPECT_FALSE(readUdisks(bus.address(), Clock::now() + std::chrono::seconds(5)));
    }
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    // Here the list of drives arrives and the SMART attributes are what is missing, so the drives
    // must still be there, without attributes.
    RecordedUdisks valueless(bus.address(), "valueless-smart");
    ASSERT_TRUE(valueless.ready());
    const auto drives = readUdisks(bus.address(), Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(drives);
    // Without this check an empty answer would pass, as the loop below would have nothing to look
    // at.
    EXPECT_FALSE(drives->empty());
    for (const auto& [name, drive] : *drives) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(drive.facts.ata.empty());
    }
}

// Starting the system's disk daemon is not a file manager's business, and would cost more than
// the whole run.
TEST(NoUdisks, NoDaemonIsStartedForUs) {
    ActivatingBus bus;
    ASSERT_FALSE(bus.address().empty());
    // Nobody owns the name on this bus, so the reader gives no answer. A call that allowed
    // activation would make the bus run touch.
    EXPECT_FALSE(readUdisks(bus.address(), Clock::now() + std::chrono::milliseconds(500)));
    // What a start would have left has had its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // F_OK asks whether the file exists, so a result other than 0 means that the mark was never
    // made.
    EXPECT_NE(access(bus.mark().c_str(), F_OK), 0) << "the bus started udisks2 for the core";
}

// The real daemon on a bus of our own: here it sees no drive of its own (no udev), so it shows
// its manager, and what it shows of drives belongs to the disks of /sys/block.
TEST(RealUdisksd, AnswersThroughTheSameReader) {
    if (access(UDISKSD, X_OK) != 0) GTEST_SKIP() << "udisks2 is not installed";
    if (geteuid() != 0) GTEST_SKIP() << "udisksd runs as root only";
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    Process daemon({UDISKSD}, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address()});
    const auto client = DBusClient::connect(bus.address());
    ASSERT_TRUE(client);
    std::optional<Json> objects;
    const DBusClient::Method getObjects{"org.freedesktop.UDisks2", "/org/freedesktop/UDisks2",
                                        "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"};
    for (const auto until = Clock::now() + std::chrono::seconds(10);
         !objects && Clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        objects = client->call(getObjects, false, Clock::now() + std::chrono::seconds(1));
    ASSERT_TRUE(objects) << "udisksd did not take its name";
    const Json& manager = (*objects)[0]["/org/freedesktop/UDisks2/Manager"];
    ASSERT_TRUE(manager.contains("org.freedesktop.UDisks2.Manager")) << objects->dump();
    EXPECT_TRUE(manager["org.freedesktop.UDisks2.Manager"]["Version"].is_string());
    EXPECT_TRUE(manager["org.freedesktop.UDisks2.Manager"]["SupportedFilesystems"].is_array());

    const auto names = diskNames("");
    const auto drives = readUdisks(bus.address(), Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(drives);
    for (const auto& [name, drive] : *drives) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        for (const auto& entry : entriesOf(drive, name))
            EXPECT_EQ(entry["disk"], name);
    }
}
