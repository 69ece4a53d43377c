// The callbacks the stand-in hands to the plugin. The request callback prints what it was
// asked and answers as the command line says.
#include "Output.h"
#include "Session.h"

#include <algorithm>
#include <string>

namespace talvix::host {

namespace {

RequestAnswer& answer() {
    static RequestAnswer a;
    return a;
}

bool echo = true;

std::wstring quoted(const WCHAR* text) {
    return text == nullptr ? L"(none)" : L"\"" + std::wstring(text) + L"\"";
}

int WINAPI progressProc(int, WCHAR*, WCHAR*, int) {
    return 0;
}

void WINAPI logProc(int, int msgType, WCHAR* text) {
    printWide(L"log: " + std::to_wstring(msgType) + L" " + quoted(text));
}

BOOL WINAPI requestProc(int pluginNr, int requestType, WCHAR* title, WCHAR* text, WCHAR* returned,
                        int maxlen) {
    requests().push_back({pluginNr, requestType, title != nullptr ? title : L"",
                          text != nullptr ? text : L"", returned != nullptr ? returned : L"",
                          returned != nullptr, maxlen});
    if (echo)
        printWide(L"request: plugin " + std::to_wstring(pluginNr) + L", type " +
                  std::to_wstring(requestType) + L", title " + quoted(title) + L", text " +
                  quoted(text) + L", default " + quoted(returned) + L", maxlen " +
                  std::to_wstring(maxlen));
    const RequestAnswer& a = answer();
    if (!a.confirm) {
        if (echo) print("request answer: cancel");
        return FALSE;
    }
    if (a.text && returned != nullptr && maxlen > 0) {
        const size_t n = std::min(a.text->size(), static_cast<size_t>(maxlen - 1));
        std::copy_n(a.text->data(), n, returned);
        returned[n] = L'\0';
    }
    if (echo) printWide(L"request answer: confirm " + quoted(returned));
    return TRUE;
}

} // namespace

std::vector<RequestRecord>& requests();

void setRequestAnswer(RequestAnswer a) {
    answer() = std::move(a);
}

std::vector<RequestRecord>& requests() {
    static std::vector<RequestRecord> r;
    return r;
}

void setRequestEcho(bool on) {
    echo = on;
}

void initPlugin(Plugin& plugin, int pluginNr) {
    if (plugin.FsInitW != nullptr) plugin.FsInitW(pluginNr, progressProc, logProc, requestProc);
}

} // namespace talvix::host
