// The launcher's dialog as a GTK 3 window (Linux).
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <stdexcept>

#include "launcher/dialog.h"

namespace launcher {
namespace {

constexpr const char* TITLE = "ノルヴェザグランオンラインモード";
constexpr const char* LABELS[FIELD_COUNT] = {"ハンドルネーム", "ポート番号", "接続先IPアドレス"};

}  // namespace

// Each handler receives the address of this struct as its signal data, so the struct must stay at
// one place for the window's whole life; the unique_ptr in Dialog keeps it on the heap.
struct Dialog::Widgets {
  const Launcher* launcher = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* entries[FIELD_COUNT] = {};
  GtkWidget* ok = nullptr;
  GtkWidget* cancel = nullptr;
  GtkWidget* message = nullptr;
  bool closed = false;

  // Reads the entries in Field order; the same Values go to both Launcher::ok and
  // Launcher::cancel.
  Values typed() const {
    Values values;
    for (int i = 0; i < FIELD_COUNT; ++i) values[i] = gtk_entry_get_text(GTK_ENTRY(entries[i]));
    return values;
  }

  // Only hides the window, so the widgets can still be read until the destructor destroys it;
  // run's loop ends once closed is set.
  void close() {
    closed = true;
    gtk_widget_hide(window);
  }

  // After a successful OK, later presses do nothing. A failure text shows the hidden message label
  // and leaves the window open for another try.
  void onOk() {
    if (closed) return;
    std::string failure = launcher->ok(typed());
    if (failure.empty()) {
      close();
      return;
    }
    gtk_label_set_text(GTK_LABEL(message), failure.c_str());
    gtk_widget_show(message);
  }

  // Closes whatever Launcher::cancel does with the values.
  void onCancel() {
    if (closed) return;
    launcher->cancel(typed());
    close();
  }

  static void okClicked(GtkButton*, gpointer self) { static_cast<Widgets*>(self)->onOk(); }
  static void cancelClicked(GtkButton*, gpointer self) { static_cast<Widgets*>(self)->onCancel(); }
  // Returning TRUE stops GTK from destroying the window on the close box, so the pointers in
  // Widgets stay valid until ~Dialog.
  static gboolean deleted(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<Widgets*>(self)->onCancel();
    return TRUE;  // the window is ours to destroy
  }
  static gboolean keyPressed(GtkWidget*, GdkEventKey* event, gpointer self) {
    // Other keys return FALSE so they still reach the focused entry as typing.
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    static_cast<Widgets*>(self)->onCancel();
    return TRUE;
  }
};

Dialog::Dialog(const Launcher& launcher) : widgets_(std::make_unique<Widgets>()) {
  // Fails before any widget exists, so the throw leaks no window.
  if (!gtk_init_check(nullptr, nullptr))
    throw std::runtime_error("launcher: couldn't open display");
  Widgets& w = *widgets_;
  w.launcher = &launcher;
  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w.window), TITLE);
  gtk_window_set_resizable(GTK_WINDOW(w.window), FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(w.window), 8);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 12);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  // Equal columns give the OK and Cancel buttons the same width.
  gtk_grid_set_column_homogeneous(GTK_GRID(grid), TRUE);
  gtk_container_add(GTK_CONTAINER(w.window), grid);

  Values values = launcher.initialValues();
  for (int i = 0; i < FIELD_COUNT; ++i) {
    GtkWidget* label = gtk_label_new(LABELS[i]);
    gtk_widget_set_halign(label, GTK_ALIGN_END);
    gtk_grid_attach(GTK_GRID(grid), label, 0, i, 1, 1);
    w.entries[i] = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(w.entries[i]), values[i].c_str());
    // Enter in any entry activates the window's default widget, which is set to OK further down.
    gtk_entry_set_activates_default(GTK_ENTRY(w.entries[i]), TRUE);
    gtk_grid_attach(GTK_GRID(grid), w.entries[i], 1, i, 1, 1);
  }
  w.ok = gtk_button_new_with_label("開始");
  w.cancel = gtk_button_new_with_label("キャンセル");
  gtk_grid_attach(GTK_GRID(grid), w.ok, 0, FIELD_COUNT, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), w.cancel, 1, FIELD_COUNT, 1, 1);
  w.message = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(w.message), TRUE);
  gtk_label_set_selectable(GTK_LABEL(w.message), TRUE);
  gtk_grid_attach(GTK_GRID(grid), w.message, 0, FIELD_COUNT + 1, 2, 1);

  gtk_widget_set_can_default(w.ok, TRUE);
  gtk_window_set_default(GTK_WINDOW(w.window), w.ok);
  g_signal_connect(w.ok, "clicked", G_CALLBACK(Widgets::okClicked), &w);
  g_signal_connect(w.cancel, "clicked", G_CALLBACK(Widgets::cancelClicked), &w);
  g_signal_connect(w.window, "delete-event", G_CALLBACK(Widgets::deleted), &w);
  g_signal_connect(w.window, "key-press-event", G_CALLBACK(Widgets::keyPressed), &w);
  // Only the grid is shown here; the window itself appears when run is called.
  gtk_widget_show_all(grid);
  gtk_widget_hide(w.message);  // shown with the first failure
}

Dialog::~Dialog() {
  // Pending events are drained so the destruction is finished on screen before the Dialog is gone.
  gtk_widget_destroy(widgets_->window);
  while (gtk_events_pending()) gtk_main_iteration();
}

// Pumps GTK events one at a time until a handler sets closed; a failed OK keeps the loop running.
int Dialog::run() {
  gtk_widget_show(widgets_->window);
  gtk_widget_grab_focus(widgets_->entries[handleName]);
  while (!widgets_->closed) gtk_main_iteration();
  return 0;
}

std::string Dialog::field(Field which) const {
  return gtk_entry_get_text(GTK_ENTRY(widgets_->entries[which]));
}

void Dialog::type(Field which, std::string_view text) {
  GtkEntry* entry = GTK_ENTRY(widgets_->entries[which]);
  // The string_view may lack a terminator, so it is copied into a std::string first.
  gtk_entry_set_text(entry, std::string(text).c_str());
}

// gtk_button_clicked emits "clicked", so tests go through okClicked exactly as a mouse click does.
void Dialog::pressOk() { gtk_button_clicked(GTK_BUTTON(widgets_->ok)); }
void Dialog::pressCancel() { gtk_button_clicked(GTK_BUTTON(widgets_->cancel)); }
bool Dialog::closed() const { return widgets_->closed; }

std::string Dialog::message() const {
  // The label stays hidden until the first failure, so this returns an empty string until then.
  if (!gtk_widget_get_visible(widgets_->message)) return {};
  return gtk_label_get_text(GTK_LABEL(widgets_->message));
}

}  // namespace launcher
