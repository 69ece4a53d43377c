// The watch on Linux: a timer and a service of the user's own systemd instance, in
// $XDG_CONFIG_HOME/systemd/user. Where no user instance runs (a container, a machine without
// systemd), the units wait for one, and the crontab line that does the same is given.
#include "watch/Schedule.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kyr {

namespace {

const std::string TIMER = "talvix-watch.timer";
const std::string SERVICE = "talvix-watch.service";
const std::string WANTS = "timers.target.wants";

std::string absolute(const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// Where the user's own units lie; empty where neither XDG_CONFIG_HOME nor HOME says.
std::string unitFolder() {
    if (const std::string config = absolute("XDG_CONFIG_HOME"); !config.empty())
        return config + "/systemd/user";
    if (const std::string home = absolute("HOME"); !home.empty())
        return home + "/.config/systemd/user";
    return {};
}

// A user instance of systemd listens on its private socket in the user's runtime folder.
bool userInstanceRuns() {
    const std::string runtime = absolute("XDG_RUNTIME_DIR");
    struct stat st = {};
    return !runtime.empty() && stat((runtime + "/systemd/private").c_str(), &st) == 0 &&
           S_ISSOCK(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0;
}

bool makeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

bool write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool written = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && written;
}

// systemd's quoting of one word of ExecStart; a "%" is its specifier's mark.
std::string unitWord(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    return out + "\"";
}

// The shell's quoting of one word, for the crontab line.
std::string shellWord(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string serviceUnit(const std::string& program) {
    return "[Unit]\n"
           "Description=Talvix: the disks' hourly sample, and a notice when one gets worse\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" +
           unitWord(program) +
           " watch run\n"
           // Behind the user's own work: a disk's sample may wait a little.
           "Nice=10\n";
}

const char* const TIMER_UNIT = "[Unit]\n"
                               "Description=Talvix: the disks' hourly watch\n"
                               "\n"
                               "[Timer]\n"
                               "OnCalendar=hourly\n"
                               "Persistent=true\n"
                               "\n"
                               "[Install]\n"
                               "WantedBy=timers.target\n";

} // namespace

int runCommand(const std::vector<std::string>& words) {
    std::vector<std::string> copy(words);
    std::vector<char*> argv;
    for (auto& w : copy)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScheduleOutcome scheduleWatch(bool on, const std::string& program, const CommandRunner& run) {
    const std::string folder = unitFolder();
    if (folder.empty())
        return {1, "neither XDG_CONFIG_HOME nor HOME is set: no place for the "
                   "watch's units\n"};
    const std::string timer = folder + "/" + TIMER, service = folder + "/" + SERVICE;
    const std::string wants = folder + "/" + WANTS, link = wants + "/" + TIMER;
    const bool instance = userInstanceRuns();
    const std::string cron = "0 * * * * " + shellWord(program) + " watch run";
    ScheduleOutcome out;
    if (!on) {
        if (instance) run({"systemctl", "--user", "disable", "--now", TIMER});
        for (const std::string& file : {link, timer, service})
            if (exists(file) && unlink(file.c_str()) != 0) {
                out.code = 1;
                out.text += "could not remove " + file + "\n";
            }
        rmdir(wants.c_str()); // where it is empty, as a folder of ours would be
        if (instance) run({"systemctl", "--user", "daemon-reload"});
        out.text += "watch off: " + folder +
                    " holds no unit of the watch\n"
                    "Where you added its line to your crontab, take it out (crontab -e):\n  " +
                    cron + "\n";
        return out;
    }
    if (!makeFolders(folder) || !write(service, serviceUnit(program)) || !write(timer, TIMER_UNIT))
        return {1, "could not write the watch's units in " + folder + "\n"};
    if (instance) {
        if (run({"systemctl", "--user", "daemon-reload"}) == 0 &&
            run({"systemctl", "--user", "enable", "--now", TIMER}) == 0)
            return {0, "watch on: " + timer + ", every hour\n"};
        return {1, "the units are in " + folder + ", but systemctl --user could not enable " +
                       TIMER + "\n"};
    }
    // What `systemctl --user enable` would make, so that the next user instance starts it.
    if (!makeFolders(wants) ||
        (!exists(link) && symlink(("../" + TIMER).c_str(), link.c_str()) != 0))
        return {1, "could not enable " + TIMER + " in " + wants + "\n"};
    return {0, "watch on: " + timer +
                   ", every hour once a systemd user instance runs.\n"
                   "No systemd user instance runs here now. To have cron run it instead, add this "
                   "line to your crontab (crontab -e):\n  " +
                   cron + "\n"};
}

std::string watchScheduleState() {
    const std::string folder = unitFolder();
    if (folder.empty() || !exists(folder + "/" + TIMER)) return "off";
    const bool enabled = exists(folder + "/" + WANTS + "/" + TIMER);
    return std::string("on (systemd user timer ") + TIMER + " in " + folder +
           (enabled ? "" : ", not enabled") +
           (userInstanceRuns() ? "" : "; no systemd user instance runs now") + ")";
}

} // namespace kyr
