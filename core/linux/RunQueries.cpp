#include "document/RunQueries.h"
#include "linux/DBus.h"
#include "linux/Readers.h"
#include "linux/SysFile.h"
#include "linux/Udisks.h"

#include <memory>
#include <mutex>

namespace kyr {

namespace {

// What udisks2 may take of the run: a daemon that does not answer costs this much at most, and
// the disks' own reading still fits in the run after it.
constexpr auto UDISKS_BUDGET = std::chrono::milliseconds(600);

// A query whose refused reads go into the run's notes.
std::function<Json()> noting(std::shared_ptr<RunNotes> notes, std::function<Json()> query) {
    return [notes = std::move(notes), query = std::move(query)] {
        const NotesScope scope(notes.get());
        return query();
    };
}

// What every disk of a run needs once: udisks2's answer, which the first disk's query asks for
// while the others wait, and the hardware monitors, which it reads.
class DiskRun {
  public:
    DiskRun(std::string root, std::string udisksBus, std::shared_ptr<RunNotes> notes)
        : root_(std::move(root)), udisksBus_(std::move(udisksBus)), notes_(std::move(notes)) {
        unknown_.facts.noHealthData = "udisks2 knows no drive for this disk";
        late_.facts.noHealthData = "udisks2 did not answer within its time";
    }

    Json disk(const std::string& name) {
        std::call_once(once_, [this] { readShared(); });
        const UdisksDrive* drive = nullptr;
        if (udisksLate_) {
            drive = &late_;
        } else if (drives_) {
            const auto found = drives_->find(name);
            drive = found == drives_->end() ? &unknown_ : &found->second;
        }
        return diskInfo(root_, name, drive, &monitors_);
    }

  private:
    void readShared() {
        monitors_ = diskMonitors(root_);
        if (udisksBus_.empty()) return;
        const auto deadline = std::chrono::steady_clock::now() + UDISKS_BUDGET;
        drives_ = readUdisks(udisksBus_, deadline);
        // No answer by the deadline is not the same as no daemon: the document says which.
        if (!drives_ && std::chrono::steady_clock::now() >= deadline) {
            udisksLate_ = true;
            notes_->add("udisks2", "udisks2", "no answer within its time");
        }
    }

    const std::string root_, udisksBus_;
    const std::shared_ptr<RunNotes> notes_;
    std::once_flag once_;
    DiskMonitors monitors_;
    std::optional<UdisksDrives> drives_;
    bool udisksLate_ = false;
    UdisksDrive unknown_, late_;
};

} // namespace

ReportQueries linuxQueries(const std::string& root, const MountProbe& probe,
                           const std::string& udisksBus) {
    ReportQueries queries;
    const auto notes = queries.notes;
    queries.computer = noting(notes, [root] { return computerInfo(root, systemName()); });
    // Each mount point in its own query: statvfs on a dead network mount never returns.
    std::vector<Mount> mounts;
    {
        const NotesScope scope(notes.get());
        mounts = dataMounts(root);
    }
    for (const Mount& mount : mounts) {
        queries.volumes.push_back(
            {noting(notes, [mount, probe] { return volumeInfo(mount, probe); }), mount.mountPoint,
             knownVolume(mount)});
    }
    const auto disks = std::make_shared<DiskRun>(root, udisksBus, notes);
    std::vector<std::string> names;
    {
        const NotesScope scope(notes.get());
        names = diskNames(root);
    }
    for (const std::string& name : names) {
        Json known = Json::object();
        known[members::name] = name;
        known[members::device] = "/dev/" + name;
        queries.disks.push_back(
            {noting(notes, [disks, name] { return disks->disk(name); }), name, std::move(known)});
    }
    return queries;
}

ReportQueries reportQueries() {
    return linuxQueries("", probeMountPoint, systemBusAddress());
}

} // namespace kyr
