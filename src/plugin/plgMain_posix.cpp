// The properties window in Double Commander: a form shown through the host's extension
// interface, its memo filled when the dialog starts. Without that interface, a message box
// through the request callback.
#include "plgMain.h"

#include "Barrier.h"
#include "Extension.h"
#include "MemoText.h"
#include "Requests.h"

#include <cstring>

namespace talvix::plugin {

namespace {

// Modal, centred, 418 x 281, a read-only memo with a vertical scroll bar filling it. The host
// calls the dialog procedure at the start only because the form names its OnShow handler.
// Esc and Enter close it, as on Windows: the form's cancel and default button, laid out below
// the client area so that only the memo shows; the memo leaves Enter to it.
constexpr char FORM[] = R"(object DialogBox: TDialogBox
  Left = 0
  Height = 281
  Top = 0
  Width = 418
  BorderIcons = [biSystemMenu]
  Caption = 'Vescara'
  ClientHeight = 281
  ClientWidth = 418
  Position = poScreenCenter
  OnShow = DialogBoxShow
  object Memo: TMemo
    Left = 0
    Height = 281
    Top = 0
    Width = 418
    Align = alClient
    ReadOnly = True
    ScrollBars = ssVertical
    WantReturns = False
    TabOrder = 0
  end
  object Close: TButton
    Left = 0
    Height = 25
    Top = 300
    Width = 75
    Cancel = True
    Default = True
    ModalResult = 1
    TabStop = False
    TabOrder = 1
  end
end
)";
constexpr char MEMO[] = "Memo";

struct Showing {
    const std::string* text = nullptr;
    SendDlgMsgFn sendDlgMsg = nullptr;
};
thread_local Showing showing;

intptr_t dialogProc(uintptr_t dialog, char*, intptr_t msg, intptr_t, intptr_t) {
    barrier([&] {
        if (msg == DN_INITDIALOG && showing.text != nullptr)
            showing.sendDlgMsg(dialog, MEMO, DM_SETTEXT,
                               reinterpret_cast<intptr_t>(showing.text->c_str()), 0);
    });
    return 0;
}

} // namespace

// Double Commander centres its dialog itself; it needs no owner.
void TplgFrm::ShowModal(const std::vector<std::string>& lines, HWND) {
    const std::string text = memoText(lines);
    const std::optional<HostDialogs>& dialogs = hostDialogs();
    if (!dialogs) {
        showMessage(PROPERTIES_CAPTION, text);
        return;
    }
    const Showing outer = showing;
    showing = {&text, dialogs->sendDlgMsg};
    dialogs->dialogBoxLFM(reinterpret_cast<intptr_t>(FORM), std::strlen(FORM), dialogProc);
    showing = outer;
}

} // namespace talvix::plugin
