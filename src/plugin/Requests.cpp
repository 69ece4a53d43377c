/*
 * Passes the texts on to the host's request callback kept in the shared plugin state, widening
 * both first; without a callback the request counts as refused.
 */
#include "Requests.h"

#include "PluginState.h"

#include "support/WideText.h"

namespace talvix::plugin {

namespace {

bool request(int type, const std::string& title, const std::string& text, WCHAR* buffer,
             int maxlen) {
    const PluginState& s = state();
    if (s.requestProc == nullptr) return false;
    // Named copies, so that both texts outlive the callback, which gets bare pointers.
    support::WideString wideTitle = support::widen(title), wideText = support::widen(text);
    return s.requestProc(s.pluginNr, type, wideTitle.data(), wideText.data(), buffer, maxlen) !=
           FALSE;
}

} // namespace

void showMessage(const std::string& title, const std::string& text) {
    request(RT_MsgOK, title, text, nullptr, 0);
}

bool askText(const std::string& title, const std::string& text, WCHAR* buffer, int maxlen) {
    return request(RT_Other, title, text, buffer, maxlen);
}

} // namespace talvix::plugin
