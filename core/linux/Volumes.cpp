// Mounted file systems, as /proc/self/mountinfo lists them, with their space from statvfs.
#include "document/Space.h"
#include "linux/Readers.h"
#include "linux/SysFile.h"
#include "linux/VolumeTitles.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace kyr {

namespace {

// File systems that hold no data of the user's: the kernel's windows on itself, memory, and
// triggers that mount something else when touched.
constexpr std::string_view PSEUDO_FILE_SYSTEMS[] = {
    "autofs",          "binfmt_misc", "bpf",         "cgroup",    "cgroup2",
    "configfs",        "debugfs",     "devpts",      "devtmpfs",  "efivarfs",
    "fuse.gvfsd-fuse", "fuse.lxcfs",  "fuse.portal", "fusectl",   "hugetlbfs",
    "mqueue",          "nfsd",        "nsfs",        "proc",      "pstore",
    "ramfs",           "rpc_pipefs",  "securityfs",  "selinuxfs", "sysfs",
    "tmpfs",           "tracefs",
};

// Thousands of mounts, as a busy container host has, fit many times over.
constexpr size_t MOUNTINFO_LIMIT = 16 << 20;

bool isPseudo(std::string_view type) {
    return std::find(std::begin(PSEUDO_FILE_SYSTEMS), std::end(PSEUDO_FILE_SYSTEMS), type) !=
           std::end(PSEUDO_FILE_SYSTEMS);
}

int octalDigit(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// mountinfo writes space, tab, newline and backslash as \ and three octal digits.
std::string decodeOctalEscapes(std::string_view field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octalDigit(field[i + 1]) >= 0 &&
            octalDigit(field[i + 2]) >= 0 && octalDigit(field[i + 3]) >= 0) {
            text += static_cast<char>(octalDigit(field[i + 1]) * 64 + octalDigit(field[i + 2]) * 8 +
                                      octalDigit(field[i + 3]));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// udev names the links in /dev/disk/by-label with \x and two hex digits for unsafe bytes.
std::string decodeHexEscapes(std::string_view name) {
    std::string text;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexDigit(name[i + 2]) >= 0 && hexDigit(name[i + 3]) >= 0) {
            text += static_cast<char>(hexDigit(name[i + 2]) * 16 + hexDigit(name[i + 3]));
            i += 3;
        } else {
            text += name[i];
        }
    }
    return text;
}

// Each labelled device's resolved path, with its label.
std::map<std::string, std::string> labels(const std::string& root) {
    std::map<std::string, std::string> byDevice;
    std::error_code error;
    for (const auto& link :
         std::filesystem::directory_iterator(root + "/dev/disk/by-label", error)) {
        if (const auto device = resolvedPath(link.path().string()))
            byDevice.emplace(*device, decodeHexEscapes(link.path().filename().string()));
    }
    return byDevice;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        fields.push_back(w);
    return fields;
}

// A name one can recognise and type: "root" for "/", else the mount point without its
// leading slashes.
std::string volumeName(const std::string& mountPoint) {
    const size_t start = mountPoint.find_first_not_of('/');
    return start == std::string::npos ? std::string("root") : mountPoint.substr(start);
}

// One file system: its device number, and for btrfs the subvolume, which df counts as a
// volume of its own.
std::string fileSystemKey(const std::string& device, const std::string& superOptions) {
    std::string key = device;
    std::istringstream options(superOptions);
    for (std::string option; std::getline(options, option, ',');)
        if (option.compare(0, 7, "subvol=") == 0) key += " " + option;
    return key;
}

// What a user does not mean by a volume: the overlays that container runtimes mount for each
// container (an overlay at "/" is a live system's own root), and squashfs images, which snap
// mounts one of per package.
std::string kindOf(const std::string& filesystem, const std::string& mountPoint) {
    if ((filesystem == "overlay" || filesystem == "fuse.fuse-overlayfs") && mountPoint != "/")
        return "container";
    if (filesystem == "squashfs") return "image";
    return {};
}

} // namespace

std::vector<Mount> dataMounts(const std::string& root) {
    std::vector<Mount> mounts;
    const auto text = readSmallFile(root + "/proc/self/mountinfo", MOUNTINFO_LIMIT);
    if (!text) return mounts;
    const auto labelOf = labels(root);
    // A file system mounted again (a bind mount of it or of a folder in it) is the same
    // volume, as df counts: one entry, at the mount of its widest root.
    std::map<std::string, size_t> byFileSystem;
    std::vector<size_t> rootLength;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mount-point options [optional...] - type source options
        const auto f = words(line);
        const auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3) continue;
        Mount m;
        m.filesystem = decodeOctalEscapes(*(dash + 1));
        if (isPseudo(m.filesystem)) continue;
        m.mountPoint = decodeOctalEscapes(f[4]);
        const std::string fsRoot = decodeOctalEscapes(f[3]);
        const auto [at, isNew] =
            byFileSystem.emplace(fileSystemKey(f[2], *(dash + 3)), mounts.size());
        if (!isNew) {
            Mount& first = mounts[at->second];
            if (fsRoot.size() < rootLength[at->second]) {
                first.otherMountPoints.push_back(first.mountPoint);
                first.mountPoint = m.mountPoint;
                rootLength[at->second] = fsRoot.size();
            } else {
                first.otherMountPoints.push_back(m.mountPoint);
            }
            continue;
        }
        m.kind = kindOf(m.filesystem, m.mountPoint);
        m.device = decodeOctalEscapes(*(dash + 2));
        // Only device nodes are looked up: resolving any other path could touch a dead mount
        // before the volumes' threads exist.
        if (m.device.compare(0, 5, "/dev/") == 0) {
            if (const auto device = resolvedPath(root + m.device)) {
                const auto label = labelOf.find(*device);
                if (label != labelOf.end()) m.label = label->second;
                const auto name = std::filesystem::path(*device).filename().string();
                if (const auto sectors = readNumber(root + "/sys/class/block/" + name + "/size");
                    sectors && *sectors > 0)
                    m.deviceBytes = static_cast<unsigned long long>(*sectors) * 512;
            }
        }
        mounts.push_back(std::move(m));
        rootLength.push_back(fsRoot.size());
    }
    std::vector<TitleSource> sources;
    for (const Mount& m : mounts)
        sources.push_back({m.mountPoint, m.label});
    const auto titles = volumeTitles(sources);
    for (size_t i = 0; i < mounts.size(); ++i)
        mounts[i].title = titles[i];
    return mounts;
}

Probe probeMountPoint(const std::string& mountPoint) {
    Probe probe;
    struct stat s = {};
    probe.isDirectory = stat(mountPoint.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
    struct statvfs v = {};
    if (probe.isDirectory && statvfs(mountPoint.c_str(), &v) == 0) {
        const unsigned long long unit = v.f_frsize != 0 ? v.f_frsize : v.f_bsize;
        probe.space = Space{v.f_blocks * unit, v.f_bfree * unit, v.f_bavail * unit};
    }
    return probe;
}

Json knownVolume(const Mount& mount) {
    Json j = Json::object();
    j[members::name] = volumeName(mount.mountPoint);
    if (!mount.title.empty()) j[members::title] = mount.title;
    j[members::mountPoint] = mount.mountPoint;
    if (!mount.otherMountPoints.empty()) {
        std::string others;
        for (const auto& point : mount.otherMountPoints)
            others += (others.empty() ? "" : ", ") + point;
        j[members::otherMountPoints] = others;
    }
    if (!mount.kind.empty()) j[members::kind] = mount.kind;
    if (!mount.device.empty()) j[members::device] = mount.device;
    j[members::filesystem] = mount.filesystem;
    if (!mount.label.empty()) j[members::label] = mount.label;
    return j;
}

Json volumeInfo(const Mount& mount, const MountProbe& probe) {
    const Probe p = probe(mount.mountPoint);
    if (!p.isDirectory) return nullptr;
    Json j = knownVolume(mount);
    if (p.space) {
        putSpace(j, p.space->total, p.space->free, p.space->available);
        // The device's bytes that the file system counts in no size: its journal, its tables.
        if (mount.deviceBytes > p.space->total)
            j[members::keptByFileSystem] = mount.deviceBytes - p.space->total;
    }
    return j;
}

} // namespace kyr
