// Acting on one item: properties, open (refresh and actions), copy-out; put and delete refused.
#include "Barrier.h"
#include "Exports.h"
#include "FindData.h"
#include "HostConventions.h"
#include "HostOperation.h"
#include "MemoText.h"
#include "PluginState.h"
#include "Requests.h"
#include "Resolve.h"
#include "plgMain.h"

#include "Version.h"

#include "config/ConfigFile.h"
#include "support/Ansi.h"
#include "support/AsciiFold.h"
#include "support/CommaText.h"
#include "support/FileCreate.h"
#include "support/WideText.h"

#include <mutex>
#include <string>
#include <vector>

using namespace talvix;
using namespace talvix::plugin;

namespace {

constexpr char ABOUT_TITLE[] = "Talvix";
constexpr const char* ABOUT_LINES[] = {
    "Talvix " TALVIX_VERSION_TEXT ": the computer's drives as folders, by the Talvix developers.",
    "Questions and reports: the Talvix project's issue tracker."};
constexpr int PARAMETER_CHARS = 255;

int properties(HWND owner, const std::string& path) {
    if (path == "\\") {
        std::string text = std::string(ABOUT_LINES[0]) + LINE_END + ABOUT_LINES[1];
        // Where the drive is empty for want of a configuration, the box says why; the first
        // listing would make the file from the sample, so this use does too.
        const std::string why =
            config::whyNoConfiguration(config::prepareConfiguration(state().pluginDir));
        if (!why.empty()) text += std::string(LINE_END) + LINE_END + "No configuration: " + why;
        showMessage(ABOUT_TITLE, text);
        return FS_EXEC_OK;
    }
    const TreeShare t = treeInUse();
    if (!t) return FS_EXEC_ERROR;
    const Resolved r = resolve(*t, path);
    if (!r.found || r.isCmd) return FS_EXEC_ERROR;
    TplgFrm::ShowModal(r.sl, owner);
    return FS_EXEC_OK;
}

// The refresh entry: the tree is dropped and the host sent to the entry's folder, to list it
// afresh.
int refresh(WCHAR* remoteName) {
    state().listingHandles.dropTree();
    // The parent folder: up to and including the last separator.
    const support::WideString remote = remoteName;
    copyWide(remoteName, PARAMETER_CHARS + 1, remote.substr(0, lastNameStart(remote)));
    askHostToReread();
    return FS_EXEC_SYMLINK;
}

// A refresh entry's path, read without a tree: it ends every list of the drive, a drive and a
// section, so it is the last name at one of those depths.
bool namesTheRefresh(const std::string& path) {
    const std::vector<std::string> names = tree::tdtDriveInfoList::splitPath(path);
    return !names.empty() && names.size() <= 3 &&
           support::equalsFoldAZ(names.back(), tree::COMMAND_NAME);
}

int open(WCHAR* remoteName) {
    const std::string path = treePath(remoteName);
    const TreeShare t = treeInUse();
    // The refresh entry refreshes wherever it is opened: also a second press before the host
    // has listed again (no tree held), and in a folder the tree in use no longer has (the
    // panel still shows one listed from an older tree).
    if (!t) return namesTheRefresh(path) ? refresh(remoteName) : FS_EXEC_ERROR;
    Resolved r = resolve(*t, path);
    if (!r.found) return namesTheRefresh(path) ? refresh(remoteName) : FS_EXEC_ERROR;
    if (r.isCmd) return refresh(remoteName);
    if (!r.canUpdate) return FS_EXEC_ERROR;

    WCHAR buffer[PARAMETER_CHARS + 1] = {};
    copyWide(buffer, PARAMETER_CHARS + 1, support::widen(support::commaText(r.execParams)));
    if (!askText("Refresh routine", "Select param", buffer, PARAMETER_CHARS))
        return FS_EXEC_YOURSELF;
    buffer[PARAMETER_CHARS] = 0;
    Resolved run;
    run.tryExec = true;
    run.execParams = {support::narrow(buffer)}; // one parameter, commas and all
    const std::lock_guard runs(state().coreRuns);
    t->getPath(path, run.sl, run.canUpdate, run.tryExec, run.execParams, run.value, run.isCmd);
    return FS_EXEC_OK;
}

int execute(HWND owner, WCHAR* remoteName, const WCHAR* verb) {
    if (remoteName == nullptr || verb == nullptr) return FS_EXEC_YOURSELF;
    const std::string v = support::narrow(verb);
    if (v == "properties") return properties(owner, treePath(remoteName));
    if (v == "open") return open(remoteName);
    return FS_EXEC_YOURSELF;
}

int getFile(const WCHAR* remoteName, const WCHAR* localName, int copyFlags) {
    const TreeShare t = treeInUse();
    const std::string path = treePath(remoteName);
    const Resolved r = t ? resolve(*t, path) : Resolved();
    std::string text;
    if (r.found && !r.isCmd) {
        // A file-like item's own lines; any other item's, the same text as the properties
        // window shows.
        const tree::TdtSectionValues* item = t->findItem(path);
        text = item != nullptr && item->file ? *item->file : memoText(r.sl);
    } else if (!(insideFileOperation() && (r.isCmd || namesTheRefresh(path)))) {
        return FS_FILE_NOTFOUND;
    }
    // The refresh entry, selected with the items ("select all", then copy), copies as the
    // empty file it is listed as: an error would stop the host's copy with a message box.
    switch (support::writeFile(support::narrow(localName), support::utf8ToAnsi(text),
                               (copyFlags & FS_COPYFLAGS_OVERWRITE) != 0)) {
    case support::FileWrite::written:
        return FS_FILE_OK;
    case support::FileWrite::exists:
        return FS_FILE_EXISTS;
    default:
        return FS_FILE_WRITEERROR;
    }
}

} // namespace

TALVIX_EXPORT int WINAPI FsExecuteFileW(HWND owner, WCHAR* remoteName, WCHAR* verb) {
    return barrier(FS_EXEC_ERROR, [&] { return execute(owner, remoteName, verb); });
}

TALVIX_EXPORT int WINAPI FsGetFileW(WCHAR* remoteName, WCHAR* localName, int copyFlags,
                                    RemoteInfo*) {
    return barrier(FS_FILE_WRITEERROR, [&] {
        if (remoteName == nullptr || localName == nullptr) return FS_FILE_NOTFOUND;
        return getFile(remoteName, localName, copyFlags);
    });
}

TALVIX_EXPORT int WINAPI FsPutFileW(WCHAR*, WCHAR*, int) {
    return barrier(FS_FILE_NOTSUPPORTED, [] { return FS_FILE_NOTSUPPORTED; });
}

TALVIX_EXPORT BOOL WINAPI FsDeleteFileW(WCHAR*) {
    return barrier(FALSE, [] { return FALSE; });
}
