// Acting on one item: properties, open (refresh and actions), copy-out; put and delete refused.
#include "Barrier.h"
#include "Exports.h"
#include "FindData.h"
#include "PluginState.h"
#include "RefreshThread.h"
#include "plgMain.h"

#include "support/Ansi.h"
#include "support/CommaText.h"
#include "support/FileCreate.h"
#include "support/WideText.h"

#include <string>

using namespace talvix;
using namespace talvix::plugin;

namespace {

constexpr wchar_t ABOUT_TITLE[] = L"Talvix";
constexpr wchar_t ABOUT_TEXT[] =
    L"Talvix: the computer's drives as folders, written by the Talvix developers.\r\n"
    L"Questions and reports: the Talvix project's issue tracker.";
constexpr int PARAMETER_CHARS = 255;

struct Resolved {
    bool found = false;
    tree::StringList sl;
    bool canUpdate = false;
    bool tryExec = false;
    tree::StringList execParams;
    std::string value;
    bool isCmd = false;
};

Resolved resolve(tree::tdtDriveInfoList& t, const WCHAR* path) {
    Resolved r;
    r.found = t.getPath(support::narrow(path != nullptr ? path : L""), r.sl, r.canUpdate, r.tryExec,
                        r.execParams, r.value, r.isCmd);
    return r;
}

int properties(HWND owner, const std::wstring& remoteName) {
    if (remoteName == L"\\") {
        if (state().requestProc != nullptr)
            state().requestProc(state().pluginNr, RT_MsgOK, const_cast<WCHAR*>(ABOUT_TITLE),
                                const_cast<WCHAR*>(ABOUT_TEXT), nullptr, 0);
        return FS_EXEC_OK;
    }
    tree::tdtDriveInfoList* t = treeInUse();
    if (t == nullptr) return FS_EXEC_ERROR;
    const Resolved r = resolve(*t, remoteName.c_str());
    if (!r.found || r.isCmd) return FS_EXEC_ERROR;
    TplgFrm::ShowModal(r.sl, owner);
    return FS_EXEC_OK;
}

int open(WCHAR* remoteName) {
    tree::tdtDriveInfoList* t = treeInUse();
    if (t == nullptr) return FS_EXEC_ERROR;
    Resolved r = resolve(*t, remoteName);
    if (!r.found) return FS_EXEC_ERROR;
    if (r.isCmd) {
        state().listingHandles.clear();
        // The parent folder: up to and including the last backslash.
        std::wstring parent = remoteName;
        parent = parent.substr(0, parent.find_last_of(L'\\') + 1);
        copyWide(remoteName, PARAMETER_CHARS + 1, parent);
        TUpdateThread refresh;
        refresh.delay = 1500;
        refresh.Start();
        return FS_EXEC_SYMLINK;
    }
    if (!r.canUpdate) return FS_EXEC_ERROR;

    WCHAR buffer[PARAMETER_CHARS + 1] = {};
    copyWide(buffer, PARAMETER_CHARS + 1, support::widen(support::commaText(r.execParams)));
    if (state().requestProc == nullptr ||
        !state().requestProc(state().pluginNr, RT_Other, const_cast<WCHAR*>(L"Refresh routine"),
                             const_cast<WCHAR*>(L"Select param"), buffer, PARAMETER_CHARS))
        return FS_EXEC_YOURSELF;
    buffer[PARAMETER_CHARS] = L'\0';
    Resolved run;
    run.tryExec = true;
    run.execParams = {support::narrow(buffer)}; // one parameter, commas and all
    t->getPath(support::narrow(remoteName), run.sl, run.canUpdate, run.tryExec, run.execParams,
               run.value, run.isCmd);
    return FS_EXEC_OK;
}

int execute(HWND owner, WCHAR* remoteName, const WCHAR* verb) {
    if (remoteName == nullptr || verb == nullptr) return FS_EXEC_YOURSELF;
    const std::wstring v = verb;
    if (v == L"properties") return properties(owner, remoteName);
    if (v == L"open") return open(remoteName);
    return FS_EXEC_YOURSELF;
}

int getFile(const WCHAR* remoteName, const WCHAR* localName, int copyFlags) {
    tree::tdtDriveInfoList* t = treeInUse();
    if (t == nullptr) return FS_FILE_NOTFOUND;
    const Resolved r = resolve(*t, remoteName);
    if (!r.found || r.isCmd) return FS_FILE_NOTFOUND;
    std::string text;
    for (const auto& line : r.sl) {
        text += line;
        text += "\r\n";
    }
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
    if (remoteName == nullptr || localName == nullptr) return FS_FILE_NOTFOUND;
    return barrier(FS_FILE_WRITEERROR, [&] { return getFile(remoteName, localName, copyFlags); });
}

TALVIX_EXPORT int WINAPI FsPutFileW(WCHAR*, WCHAR*, int) {
    return FS_FILE_NOTSUPPORTED;
}

TALVIX_EXPORT BOOL WINAPI FsDeleteFileW(WCHAR*) {
    return FALSE;
}
