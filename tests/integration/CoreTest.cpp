// Our real core program, through the real runner and on its own command line.
#include "PluginFolder.h"
#include "windows/ErrorMode.h"

#include "../unit/DocumentMembers.h"

#include "runner/PipeRunner.h"
#include "support/JsonDocument.h"
#include "support/Utf8.h"
#include "support/WideText.h"

#include "Version.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>

using namespace talvix;
using talvix::test::PluginFolder;

namespace {

// The core's exit code (or that of `program` beside it); with `output`, what it wrote to its
// standard output.
DWORD runCore(const std::wstring& arguments, std::string* output = nullptr,
              const wchar_t* program = L"kyr.exe") {
    std::wstring command =
        L"\"" + support::widen(test::binDirectory()) + program + L"\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (output != nullptr) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 9999;
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = writeEnd;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION pi = {};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, output != nullptr,
                       CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    if (writeEnd != nullptr) CloseHandle(writeEnd);
    if (!started) {
        if (readEnd != nullptr) CloseHandle(readEnd);
        return 9999;
    }
    if (output != nullptr) {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
            output->append(buffer, n);
        CloseHandle(readEnd);
    }
    WaitForSingleObject(pi.hProcess, 10000);
    DWORD code = 9999;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// The functions a program imports from each DLL, read from its PE import table.
std::map<std::string, std::set<std::string>> importsOf(const std::wstring& path) {
    std::ifstream in(support::narrow(path), std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each field is copied out by memcpy, as file offsets need not be aligned. A read past the end
    // throws and so fails the test: 4 bytes at 97 of a 100-byte file need 101.
    const auto read = [&](size_t at, auto& out) {
        if (at + sizeof out > image.size()) throw std::out_of_range("past the file");
        std::memcpy(&out, image.data() + at, sizeof out);
    };
    IMAGE_DOS_HEADER dos;
    read(0, dos);
    IMAGE_FILE_HEADER file;
    // e_lfanew leads to the 4-byte PE signature; the file header comes right after it, then the
    // optional header.
    read(dos.e_lfanew + 4, file);
    const size_t optional = dos.e_lfanew + 4 + sizeof file;
    WORD magic = 0;
    read(optional, magic);
    // The magic decides both where the data directories lie and how wide the import thunks are, 8
    // bytes or 4.
    const bool pe32plus = magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    IMAGE_DATA_DIRECTORY importDirectory;
    read(optional +
             (pe32plus ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                       : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory)) +
             IMAGE_DIRECTORY_ENTRY_IMPORT * sizeof(IMAGE_DATA_DIRECTORY),
         importDirectory);
    // Turns an address in the loaded image into an offset in the file, by way of the section
    // holding it. With a section at 0x1000, raw size 0x200 and raw data at 0x400, 0x1010 becomes
    // 0x410, while 0x1200 is past its end and the search goes on.
    const auto offsetOf = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < file.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section;
            read(optional + file.SizeOfOptionalHeader + i * sizeof section, section);
            if (rva >= section.VirtualAddress &&
                rva < section.VirtualAddress + section.SizeOfRawData)
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        throw std::out_of_range("no section");
    };
    const auto text = [&](size_t at) { return std::string(image.c_str() + at); };

    std::map<std::string, std::set<std::string>> imports;
    // The descriptor array carries no count; an entry whose Name is zero ends it.
    for (size_t d = offsetOf(importDirectory.VirtualAddress);;
         d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        read(d, descriptor);
        if (descriptor.Name == 0) break;
        auto& names = imports[text(offsetOf(descriptor.Name))];
        // OriginalFirstThunk may be zero; in the file FirstThunk then holds the same list of
        // names, before the loader overwrites it with addresses.
        const DWORD thunks = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk
                                                                : descriptor.FirstThunk;
        for (size_t t = offsetOf(thunks);; t += pe32plus ? 8 : 4) {
            ULONGLONG thunk = 0;
            if (pe32plus) {
                read(t, thunk);
            } else {
                DWORD thunk32 = 0;
                read(t, thunk32);
                thunk = thunk32;
            }
            if (thunk == 0) break;
            // The top bit marks an import by number, kept in the low 16 bits: 0x80000011 in a
            // 32-bit image is stored as "#17". Otherwise the thunk points to a 2-byte hint with
            // the name behind it, hence the + 2.
            const ULONGLONG byOrdinal = pe32plus ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32;
            names.insert((thunk & byOrdinal) != 0 ? "#" + std::to_string(thunk & 0xFFFF)
                                                  : text(offsetOf(static_cast<DWORD>(thunk)) + 2));
        }
    }
    return imports;
}

} // namespace

TEST(Core, DeliversItsDocumentThroughThePipe) {
    PluginFolder folder;
    // The runner starts the program at the folder's corePath(), so the real core is put there in
    // place of a scripted one.
    folder.copyIn(test::binDirectory() + "kyr.exe", "core/kyr.exe");
    std::string text;
    const ULONGLONG start = GetTickCount64();
    runner::RunCommand(folder.corePath(), text, 10000, 50);
    // Its budget is under 2 s; a loaded machine adds the start of a process under Wine, but a
    // core that did not bound itself would run into the runner's 10 s.
    EXPECT_LT(GetTickCount64() - start, 9000u) << "the core bounds its own run";

    const auto doc = support::JsonDocument::parse(text);
    ASSERT_TRUE(doc) << text;
    const support::JsonValue root = doc->root();
    ASSERT_TRUE(root.isObject());
    ASSERT_TRUE(root.find("computer") && root.find("computer")->isObject());
    const auto volumes = root.find("volumes");
    ASSERT_TRUE(volumes && volumes->isArray());
    EXPECT_GT(volumes->size(), 0u) << "Wine has at least C: and Z:";
    for (support::JsonValue v : *volumes) {
        ASSERT_TRUE(v.isObject());
        ASSERT_TRUE(v.find("root") && v.find("letter"));
        // Dropping the first character leaves the part that is the same for each drive: "C:\"
        // becomes ":\".
        EXPECT_EQ(v.find("root")->text().substr(1), ":\\");
        // A volume may come without sizes, but one that gives its total must give free and used as
        // well.
        if (const auto total = v.find("total")) {
            EXPECT_TRUE(total->isNumber());
            EXPECT_TRUE(v.find("free") && v.find("used"));
        }
    }
    const auto disks = root.find("disks");
    // An empty list passes here; the test of --print is the one that asks for at least one disk.
    ASSERT_TRUE(disks && disks->isArray());
    for (support::JsonValue d : *disks) {
        ASSERT_TRUE(d.isObject());
        EXPECT_TRUE(d.find("index") && d.find("index")->isNumber());
    }
    const auto health = root.find("health");
    ASSERT_TRUE(health && health->isArray());
    for (support::JsonValue a : *health)
        EXPECT_TRUE(a.find("disk") && (a.find("id") || a.find("key")) && a.find("name") &&
                    a.find("raw"));
}

TEST(Core, PrintsItsDocumentAsUtf8Json) {
    std::string text;
    ASSERT_EQ(runCore(L"--print", &text), 0u);
    EXPECT_EQ(support::sanitizeUtf8(text), text);
    const auto doc = support::JsonDocument::parse(text);
    ASSERT_TRUE(doc) << text;
    const support::JsonValue root = doc->root();
    ASSERT_TRUE(root.find("computer") && root.find("computer")->find("os")) << text;
    for (const char* list : {"volumes", "disks", "health", "nvme"})
        ASSERT_TRUE(root.find(list) && root.find(list)->isArray()) << list;
    EXPECT_GT(root.find("volumes")->size(), 0u);
    EXPECT_GT(root.find("disks")->size(), 0u) << "Wine has one disk";
    // Wine's disk has no serial number, so no history: the disk says why, and the document
    // says once why no disk has one, for the History list's place in the drive's properties.
    for (support::JsonValue disk : *root.find("disks")) {
        if (disk.find("serial") || disk.find("index")->text() != "0") continue;
        const auto history = root.find("history");
        ASSERT_TRUE(history) << text;
        if (history->find("note")) continue; // a store in trouble says that instead
        ASSERT_TRUE(disk.find("history")) << text;
        EXPECT_EQ(disk.find("history")->text(),
                  "none: the disk has no serial number to know it by");
        ASSERT_TRUE(history->find("empty")) << text;
        EXPECT_EQ(std::string(history->find("empty")->text())
                      .rfind("no disk has a history yet: disk 0 has no serial number", 0),
                  0u)
            << text;
    }
}

// Every member of the real core's document is one of the table of members, in the object the
// table gives it: the computer and the volumes as the system gives them too.
TEST(Core, ItsDocumentHoldsOnlyTheTablesMembers) {
    std::string text;
    ASSERT_EQ(runCore(L"--print", &text), 0u);
    const auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << text;
    ASSERT_TRUE(doc.at("computer").contains("osBuild")) << text;
    ASSERT_GT(doc.at("volumes").size(), 0u) << text;
    EXPECT_EQ(talvix::test::membersOutsideTheTable(doc), std::vector<std::string>{}) << text;
}

// A volume query quiets the system's error boxes on its own thread only: another thread's
// query that has just begun must not lose that mode when this one ends.
TEST(Core, QuietErrorModeStaysOnItsThread) {
    // Taken before the thread starts, as the baseline for the check inside the guard's scope and
    // the one after the join.
    const UINT process = GetErrorMode();
    std::thread([&] {
        {
            const kyr::QuietErrorMode quiet;
            EXPECT_EQ(GetThreadErrorMode() & SEM_FAILCRITICALERRORS, UINT{SEM_FAILCRITICALERRORS});
            EXPECT_EQ(GetErrorMode(), process) << "the process's mode is untouched";
        }
        // The guard was destroyed at the brace above, so this sees what its destructor put back.
        // Only the one flag is compared.
        EXPECT_EQ(GetThreadErrorMode() & SEM_FAILCRITICALERRORS, 0u) << "and restored after";
    }).join();
    EXPECT_EQ(GetErrorMode(), process);
}

TEST(Core, CommandLine) {
    EXPECT_EQ(runCore(L"--version"), 0u);
    EXPECT_EQ(runCore(L"--print"), 0u);
    // Code 2 answers a command line the core does not accept, a malformed pipe name included; 3
    // means the name was well formed but the pipe could not be reached.
    EXPECT_EQ(runCore(L""), 2u);
    EXPECT_EQ(runCore(L"PIPE"), 2u);
    EXPECT_EQ(runCore(L"PIPE ..\\..\\somewhere"), 2u) << "only a pipe name of ours";
    EXPECT_EQ(runCore(L"PIPE kyr_abc"), 2u);
    EXPECT_EQ(runCore(L"PIPE kyr_FFFF0001"), 3u) << "no such pipe";
}

// What the watch's scheduled task starts: kyrw.exe, without a console, starts kyr.exe beside it
// with its own words, and ends with its exit code.
TEST(Core, LauncherStartsTheCoreWithItsWords) {
    EXPECT_EQ(runCore(L"--version", nullptr, L"kyrw.exe"), 0u);
    EXPECT_EQ(runCore(L"", nullptr, L"kyrw.exe"), 2u);
    EXPECT_EQ(runCore(L"PIPE kyr_FFFF0001", nullptr, L"kyrw.exe"), 3u) << "its words, in order";
    EXPECT_EQ(runCore(L"\"PIPE\"   kyr_FFFF0001", nullptr, L"kyrw.exe"), 3u);
    const auto imports = importsOf(support::widen(test::binDirectory()) + L"kyrw.exe");
    std::set<std::string> dlls;
    for (const auto& [dll, names] : imports)
        dlls.insert(dll);
    EXPECT_EQ(dlls, (std::set<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

// The SQLite the core carries is the one its build pinned, and it says so.
TEST(Core, VersionNamesItsSqlite) {
    EXPECT_STREQ(sqlite3_libversion(), SQLITE_VERSION) << "the header and the library differ";
    std::string text;
    ASSERT_EQ(runCore(L"--version", &text), 0u);
    // Standard output in text mode ends lines with \r\n, while the expected text has bare \n.
    std::erase(text, '\r');
    EXPECT_EQ(text,
              std::string("kyr ") + TALVIX_VERSION_TEXT + "\nSQLite " + SQLITE_VERSION + "\n");
}

// A reader that takes the connection but neither reads nor closes its end: the core's write
// would wait for good, so the core ends itself.
TEST(Core, EndsItselfWhenTheReaderNeverReads) {
    wchar_t name[16];
    // The fixed upper half keeps the number at eight hex digits, and the process id varies the
    // rest: id 0x1234 gives kyr_FEED1234, 12 characters and a terminator in the 16.
    std::swprintf(name, 16, L"kyr_%lX", 0xFEED0000ul | (GetCurrentProcessId() & 0xFFFFul));
    // With buffer sizes of 0 there is no room asked for in which an unread document could be
    // parked. Overlapped mode lets ConnectNamedPipe return before the core has been started.
    const HANDLE pipe = CreateNamedPipeW(
        (std::wstring(L"\\\\.\\pipe\\") + name).c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const HANDLE connected = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED ov = {};
    ov.hEvent = connected;
    // Usually the call is left pending and the system signals the event on connection. A client
    // that is already there gives ERROR_PIPE_CONNECTED and no signal, so the event is set by hand.
    if (ConnectNamedPipe(pipe, &ov) || GetLastError() == ERROR_PIPE_CONNECTED) SetEvent(connected);

    std::wstring command = L"\"" + support::widen(test::binDirectory()) + L"kyr.exe\" PIPE " + name;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &si, &pi));
    // The order matters: index 0 is the connection, so a core that exits without connecting
    // returns WAIT_OBJECT_0 + 1 and fails at once instead of after 30 s.
    const HANDLE waits[2] = {connected, pi.hProcess};
    EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0)
        << "the core connects before anything else";
    const DWORD ended = WaitForSingleObject(pi.hProcess, 30000);
    EXPECT_EQ(ended, WAIT_OBJECT_0) << "the core still waits on its channel";
    // Ends a stuck core so that the unlimited wait below returns. Its code is then 1, and the
    // check for 5 fails as well.
    if (ended != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 5u) << "the run did not end in time";
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // A connect still pending would refer to ov and its event, so it is cancelled before the
    // handles close and ov leaves the stack.
    CancelIo(pipe);
    CloseHandle(pipe);
    CloseHandle(connected);
}

// The core serves the same Windows versions as the modules, back to XP: a program that imports
// a function the system lacks does not start at all. Newer functions are bound at run time.
TEST(Core, ImportsNothingNewerThanWindowsXp) {
    // Only the static import table is read, so a function looked up at run time does not appear
    // and may be newer.
    const auto imports = importsOf(support::widen(test::binDirectory()) + L"kyr.exe");
    std::set<std::string> dlls;
    for (const auto& [dll, names] : imports)
        dlls.insert(dll);
    // An exact match, letter case included: linking one more DLL fails here until it is added on
    // purpose.
    EXPECT_EQ(dlls, (std::set<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
    // What the toolchain, its thread library and code like ours reach for, from Vista on.
    const char* newer[] = {
        "GetTickCount64",
        "SetThreadErrorMode",
        "GetThreadErrorMode",
        "GetErrorMode",
        "GetNamedPipeClientProcessId",
        "InitializeConditionVariable",
        "SleepConditionVariableCS",
        "SleepConditionVariableSRW",
        "WakeConditionVariable",
        "WakeAllConditionVariable",
        "InitializeSRWLock",
        "AcquireSRWLockExclusive",
        "AcquireSRWLockShared",
        "ReleaseSRWLockExclusive",
        "ReleaseSRWLockShared",
        "InitOnceExecuteOnce",
        "InitOnceBeginInitialize",
        "FlsAlloc",
        "FlsGetValue",
        "FlsSetValue",
        "GetLocaleInfoEx",
        "CompareStringEx",
        "LCMapStringEx",
        "GetUserDefaultLocaleName",
        "CancelIoEx",
        "CreateEventExW",
        "CreateSemaphoreExW",
        "CreateMutexExW",
        "GetFinalPathNameByHandleW",
        "QueryFullProcessImageNameW",
        "GetSystemTimePreciseAsFileTime",
        "GetCurrentProcessorNumber",
        "GetFileInformationByHandleEx",
        "SetFileInformationByHandle",
        "CreateSymbolicLinkW",
    };
    const auto found = imports.find("KERNEL32.dll");
    ASSERT_NE(found, imports.end());
    // Without this, an empty set of names would pass every check in the loop below.
    EXPECT_GT(found->second.size(), 10u) << "the table was read";
    for (const char* name : newer)
        EXPECT_EQ(found->second.count(name), 0u) << name;
}
