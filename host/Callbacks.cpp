// The callbacks the stand-in hands to the plugin. The request callback prints what it was
// asked and answers as the command line says.
#include "Output.h"
#include "Session.h"
#include "StandInExtension.h"

#include "support/WideText.h"

#include <algorithm>
#include <string>

namespace talvix::host {

namespace {

// Holds the one answer that setRequestAnswer replaces and requestProc reads; it stays in force for
// each later request until replaced.
RequestAnswer& answer() {
    static RequestAnswer a;
    return a;
}

bool echo = true;

std::string quoted(const WCHAR* text) {
    return text == nullptr ? "(none)" : "\"" + support::narrow(text) + "\"";
}

// Zero tells the plugin to carry on; a progress callback asks for an abort with a nonzero value.
int WINAPI progressProc(int, WCHAR*, WCHAR*, int) {
    return 0;
}

void WINAPI logProc(int, int msgType, WCHAR* text) {
    print("log: " + std::to_string(msgType) + " " + quoted(text));
}

// The record is taken before any reply is written, so it keeps the default text the plugin passed
// in, not the answer.
BOOL WINAPI requestProc(int pluginNr, int requestType, WCHAR* title, WCHAR* text, WCHAR* returned,
                        int maxlen) {
    requests().push_back({pluginNr, requestType, support::narrow(title), support::narrow(text),
                          support::narrow(returned), returned != nullptr, maxlen});
    if (echo)
        print("request: plugin " + std::to_string(pluginNr) + ", type " +
              std::to_string(requestType) + ", title " + quoted(title) + ", text " + quoted(text) +
              ", default " + quoted(returned) + ", maxlen " + std::to_string(maxlen));
    const RequestAnswer& a = answer();
    if (!a.confirm) {
        if (echo) print("request answer: cancel");
        return FALSE;
    }
    if (a.text && returned != nullptr && maxlen > 0) {
        const support::WideString reply = support::widen(*a.text);
        // maxlen counts the closing zero: with maxlen 5 a reply of seven characters is cut to
        // four, and the zero goes to index 4.
        const size_t n = std::min(reply.size(), static_cast<size_t>(maxlen - 1));
        std::copy_n(reply.data(), n, returned);
        returned[n] = 0;
    }
    // Without a reply text the buffer still holds the plugin's default, which is then what gets
    // confirmed.
    if (echo) print("request answer: confirm " + quoted(returned));
    return TRUE;
}

} // namespace

void setRequestAnswer(RequestAnswer a) {
    answer() = std::move(a);
}

std::vector<RequestRecord>& requests() {
    static std::vector<RequestRecord> r;
    return r;
}

// Silences only the printing; requests are still recorded and answered.
void setRequestEcho(bool on) {
    echo = on;
}

// The extension is offered first, so that this has happened by the time FsInitW runs.
void initPlugin(Plugin& plugin, int pluginNr) {
    offerExtension(plugin);
    if (plugin.FsInitW != nullptr) plugin.FsInitW(pluginNr, progressProc, logProc, requestProc);
}

} // namespace talvix::host
