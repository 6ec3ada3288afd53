// Start-up services of the three programs (qel, qel-server, launcher): the
// command-line arguments as UTF-8, the running program's own path, starting
// another program from an argument vector (never a command string that a shell
// could split), and the report of an error that ends a program. One file per
// platform implements the system side (startup_posix.cpp, startup_windows.cpp);
// the quoting of a Windows command line is plain text work, in startup.cpp, so
// it is tested everywhere. Nothing here keeps state or throws across a report.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel::startup {

// What the platform appends to a program's name: "" on Linux, ".exe" on Windows.
extern const std::string_view PROGRAM_SUFFIX;

// The program's arguments, program path first, each in UTF-8. On Windows they
// come from the UTF-16 command line and argc/argv are not used.
std::vector<std::string> arguments(int argc, char** argv);

// The full path of the running executable; throws std::runtime_error when the
// system cannot tell it.
std::string executablePath();
// The folder of the running executable: its path cut at the last separator.
std::string executableFolder();

// Starts args[0] with exactly these arguments, the caller's environment and
// working folder, inheriting none of its handles; does not wait for it. False,
// with the system's reason in `error`, when the program could not be started.
bool startProgram(const std::vector<std::string>& args, std::string& error);

// Shows the message of an error that ends the program: "Error: " and the
// message on the error output on Linux, a message box titled "Error" on Windows
// (and the same line on the error output, which the log keeps).
void showError(std::string_view message);

// Runs `body` and returns its result; an exception that escapes it is handed
// to `report` with its message, and the result is then 1.
int runGuarded(const std::function<int()>& body,
               const std::function<void(std::string_view)>& report = showError);

// The log of a run. On Windows what the program prints on its standard and
// error outputs is also written to "<name>.log" in the ".qel" folder of the
// user's files (beside the program when that folder can be written, else in
// "QEL" in the local application data folder, which the log then says once),
// since a window program's error output reaches nobody and a console closes
// with its program. The two runs before are kept in "<name>.1.log" and
// "<name>.2.log"; a run writes at most LOG_LIMIT bytes. A log another running
// program writes is left alone: a second game started from the same folder
// logs to "<name>-2.log" (and its own ".1" and ".2" runs), a third to
// "<name>-3.log". A log that cannot be made leaves the error output as it
// was. A console the outputs went to is shown every character as printed
// (UTF-8), whatever its code page. On Linux nothing happens: the error output
// is the terminal's. stopLog
// waits until everything printed is written, and runs by itself at exit.
inline constexpr unsigned long LOG_LIMIT = 1024 * 1024;
void startLog(std::string_view name, std::string_view version);
void stopLog();

// The Windows command line that splits back into exactly `args`, both by the
// C runtime and by CommandLineToArgvW: the program token is quoted whole (a
// program path cannot hold a quotation mark), every other argument is quoted
// when it is empty or holds a blank, tab, line break or quotation mark, with
// backslashes doubled only where they precede a quotation mark.
std::string windowsCommandLine(const std::vector<std::string>& args);

}  // namespace qel::startup
