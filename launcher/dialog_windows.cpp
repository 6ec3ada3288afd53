// The launcher's dialog on Windows: dialog resource 101 of launcher.rc, run
// modelessly so that the failure line can be filled while it stays open.
#include <windows.h>

#include <stdexcept>

#include "launcher/dialog.h"
#include "qel/startup/startup_windows.h"

namespace launcher {
namespace {

constexpr int DIALOG_ID = 101;
constexpr int FIELD_IDS[FIELD_COUNT] = {1001, 1002, 1003};
constexpr int MESSAGE_ID = 1004;

}  // namespace

struct Dialog::Widgets {
  const Launcher* launcher = nullptr;
  HWND dialog = nullptr;
  bool closed = false;
  std::string message;

  std::string text(int id) const {
    HWND control = ::GetDlgItem(dialog, id);
    // Read whole, however long the text typed.
    std::wstring buffer(size_t(::GetWindowTextLengthW(control)) + 1, L'\0');
    int length = ::GetWindowTextW(control, buffer.data(), int(buffer.size()));
    buffer.resize(size_t(length > 0 ? length : 0));
    return qel::startup::utf8(buffer);
  }

  Values typed() const {
    Values values;
    for (int i = 0; i < FIELD_COUNT; ++i) values[i] = text(FIELD_IDS[i]);
    return values;
  }

  void close() {
    closed = true;
    ::ShowWindow(dialog, SW_HIDE);
  }

  void onOk() {
    if (closed) return;
    message = launcher->ok(typed());
    if (message.empty()) {
      close();
      return;
    }
    ::SetDlgItemTextW(dialog, MESSAGE_ID, qel::startup::wide(message).c_str());
  }

  void onCancel() {
    if (closed) return;
    launcher->cancel(typed());
    close();
  }

  static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
      auto* self = reinterpret_cast<Widgets*>(l);
      ::SetWindowLongPtrW(dialog, DWLP_USER, l);
      self->dialog = dialog;
      Values values = self->launcher->initialValues();
      for (int i = 0; i < FIELD_COUNT; ++i)
        ::SetDlgItemTextW(dialog, FIELD_IDS[i], qel::startup::wide(values[i]).c_str());
      return TRUE;
    }
    auto* self = reinterpret_cast<Widgets*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self || message != WM_COMMAND) return FALSE;
    // The close box and Escape arrive as IDCANCEL.
    switch (LOWORD(w)) {
      case IDOK: self->onOk(); return TRUE;
      case IDCANCEL: self->onCancel(); return TRUE;
      default: return FALSE;
    }
  }
};

Dialog::Dialog(const Launcher& launcher) : widgets_(std::make_unique<Widgets>()) {
  widgets_->launcher = &launcher;
  HWND dialog =
      ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DIALOG_ID), nullptr,
                           Widgets::procedure, reinterpret_cast<LPARAM>(widgets_.get()));
  if (!dialog)
    throw std::runtime_error("launcher: couldn't create the dialog: " +
                             qel::startup::systemMessage(::GetLastError()));
}

Dialog::~Dialog() { ::DestroyWindow(widgets_->dialog); }

int Dialog::run() {
  ::ShowWindow(widgets_->dialog, SW_SHOW);
  MSG message;
  while (!widgets_->closed && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(widgets_->dialog, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

std::string Dialog::field(Field which) const { return widgets_->text(FIELD_IDS[which]); }

void Dialog::type(Field which, std::string_view text) {
  ::SetDlgItemTextW(widgets_->dialog, FIELD_IDS[which], qel::startup::wide(text).c_str());
}

void Dialog::pressOk() {
  ::SendMessageW(widgets_->dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(widgets_->dialog, IDOK)));
}

void Dialog::pressCancel() {
  ::SendMessageW(widgets_->dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(widgets_->dialog, IDCANCEL)));
}

bool Dialog::closed() const { return widgets_->closed; }
std::string Dialog::message() const { return widgets_->closed ? std::string() : widgets_->message; }

}  // namespace launcher
