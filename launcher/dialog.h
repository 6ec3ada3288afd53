// The launcher's dialog: three fields (handle name, port, relay server
// address), OK and Cancel. OK hands the typed values to Launcher::ok and
// closes on success; a failure is shown in the dialog, which stays open. Cancel,
// the close box and Escape hand them to Launcher::cancel and close. One file per
// toolkit implements it (dialog_gtk.cpp, dialog_windows.cpp); tests drive the
// real widgets through the same calls a user's typing and clicks make.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "launcher/launcher.h"

namespace launcher {

class Dialog {
 public:
  // Builds the dialog with the launcher's stored values in its fields. Throws
  // std::runtime_error when no display can be opened.
  explicit Dialog(const Launcher& launcher);
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Shows the dialog and waits until it closes: 0 after a started program or
  // a cancel.
  int run();

  // What the widgets hold and do, for tests.
  std::string field(Field which) const;
  void type(Field which, std::string_view text);
  void pressOk();
  void pressCancel();
  bool closed() const;
  std::string message() const;  // the failure shown, empty when none

 private:
  struct Widgets;
  std::unique_ptr<Widgets> widgets_;
};

}  // namespace launcher
