// A made-up /sys of many SATA disks, each with its drivetemp sensor, for the tests and the
// benchmark of a run's cost as the disks grow.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kyr::test {

// sda ... sdz, sdaa ...: as the kernel names them.
inline std::string sataName(int index) {
    std::string letters;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('a' + (n - 1) % 26));
    return "sd" + letters;
}

// A new folder for a made-up tree, in memory where there is room for one: tens of thousands of
// files on a disk shared with other builds take minutes to remove. Empty when none could be made.
inline std::string scratchFolder(const std::string& stem) {
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
    std::string pattern = base + stem + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
}

// Under root/sys: disks whole SATA disks in /sys/block and one drivetemp monitor for each in
// /sys/class/hwmon, linked as the kernel links them.
inline void writeFakeSys(const std::string& root, int disks) {
    namespace fs = std::filesystem;
    const fs::path sys = fs::path(root) / "sys";
    fs::create_directories(sys / "block");
    fs::create_directories(sys / "class/hwmon");
    for (int i = 0; i < disks; ++i) {
        const std::string n = std::to_string(i), name = sataName(i);
        const std::string scsi = n + ":0:0:0";
        const std::string devicePath = "devices/pci0000:00/0000:00:17.0/ata" + n + "/host" + n +
                                       "/target" + n + ":0:0/" + scsi;
        const fs::path device = sys / devicePath;
        writeFile(device / "model", "Disk " + n);
        writeFile(device / "vendor", "ATA");
        writeFile(device / "rev", "1.0");
        writeFile(device / "serial", "FAKE" + n);
        const fs::path block = device / "block" / name;
        writeFile(block / "size", std::to_string(1953525168 + i));
        writeFile(block / "removable", "0");
        writeFile(block / "queue/rotational", "1");
        fs::create_directory_symlink("../../../" + scsi, block / "device");
        const fs::path hwmon = device / "hwmon" / ("hwmon" + n);
        writeFile(hwmon / "name", "drivetemp");
        writeFile(hwmon / "temp1_input", std::to_string(30000 + i % 20 * 1000));
        writeFile(hwmon / "temp1_max", "70000");
        fs::create_directory_symlink("../../../" + scsi, hwmon / "device");
        fs::create_directory_symlink("../" + devicePath + "/block/" + name, sys / "block" / name);
        fs::create_directory_symlink("../../" + devicePath + "/hwmon/hwmon" + n,
                                     sys / "class/hwmon" / ("hwmon" + n));
    }
}

} // namespace kyr::test
