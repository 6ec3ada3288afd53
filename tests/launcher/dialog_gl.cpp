// The GTK dialog's real widgets under the virtual X server.
#include "launcher/dialog.h"

#include <gtk/gtk.h>

#include "stub_fixture.h"

namespace {

using launcher::Values;
using launcher::test::StubFolder;
namespace fs = std::filesystem;

// StubFolder supplies make(), program(), recorded() and started() over stub programs in a test
// folder.
class DialogRun : public StubFolder {};

TEST_F(DialogRun, ShowsTheStoredValuesAndStartsTheClientOnOk) {
  launcher::Launcher run = make();
  launcher::Dialog dialog(run);
  // With no stored file yet, the fields show the default values.
  EXPECT_EQ(dialog.field(launcher::handleName), "Mr.X");
  EXPECT_EQ(dialog.field(launcher::port), "30000");
  EXPECT_EQ(dialog.field(launcher::address), "127.0.0.1");

  // The spaces around the handle are trimmed when OK is pressed, and the quotes stay inside one
  // argument.
  dialog.type(launcher::handleName, " \"Big\" Bob ");
  dialog.type(launcher::port, "4000");
  dialog.pressOk();
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(dialog.message(), "");
  auto args = recorded("qel");
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{program("qel").string(), "\"Big\" Bob", "4000",
                                             "127.0.0.1"}));

  // A second dialog on the same launcher reads back the values that OK saved.
  launcher::Dialog again(run);
  EXPECT_EQ(again.field(launcher::handleName), "\"Big\" Bob");
  EXPECT_EQ(again.field(launcher::port), "4000");
}

TEST_F(DialogRun, EscapeCancelsAndStoresWhatWasTyped) {
  launcher::Launcher run = make();
  launcher::Dialog dialog(run);
  dialog.type(launcher::address, "");
  // A real key press through GTK's event handling, on the shown window.
  GtkWidget* window = nullptr;
  // The dialog's window is taken to be the toplevel that has a title; if several have one, the
  // last in the list is used.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next)
    if (gtk_window_get_title(GTK_WINDOW(l->data))) window = GTK_WIDGET(l->data);
  g_list_free(toplevels);
  ASSERT_NE(window, nullptr);
  gtk_widget_show(window);
  GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
  key->key.keyval = GDK_KEY_Escape;
  // The event holds a reference on its window, because gdk_event_free drops one.
  key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  gtk_widget_event(window, key);
  gdk_event_free(key);
  EXPECT_TRUE(dialog.closed());
  // A fresh launcher reads the stored file, which shows that Escape saved the cleared address.
  EXPECT_EQ(make().initialValues(), (Values{"Mr.X", "30000", ""}));
  EXPECT_FALSE(started("qel-server"));
  EXPECT_FALSE(started("qel"));
}

TEST_F(DialogRun, AFailedStartIsShownAndTheDialogStaysOpen) {
  // Without qel-server, the start fails; the address " " trims to empty and so chooses the server.
  fs::remove(program("qel-server"));
  launcher::Launcher run = make();
  launcher::Dialog dialog(run);
  dialog.type(launcher::address, " ");
  dialog.pressOk();
  EXPECT_FALSE(dialog.closed());
  EXPECT_NE(dialog.message().find("couldn't start"), std::string::npos) << dialog.message();
  // Putting the program back and pressing OK again starts it.
  fs::copy_file(QEL_STUB_PROGRAM, program("qel-server"));
  // The same dialog retries with its current values once the stub is back.
  dialog.pressOk();
  EXPECT_TRUE(dialog.closed());
  EXPECT_TRUE(recorded("qel-server"));
}

TEST_F(DialogRun, CancelButtonStartsNothing) {
  launcher::Launcher run = make();
  launcher::Dialog dialog(run);
  dialog.type(launcher::handleName, "Carol");
  dialog.pressCancel();
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(make().initialValues()[launcher::handleName], "Carol");
  EXPECT_FALSE(started("qel"));
}

}  // namespace
