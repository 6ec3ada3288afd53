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
// message on the error output on Linux, a message box titled "Error" on Windows.
void showError(std::string_view message);

// Runs `body` and returns its result; an exception that escapes it is handed
// to `report` with its message, and the result is then 1.
int runGuarded(const std::function<int()>& body,
               const std::function<void(std::string_view)>& report = showError);

// The Windows command line that splits back into exactly `args`, both by the
// C runtime and by CommandLineToArgvW: the program token is quoted whole (a
// program path cannot hold a quotation mark), every other argument is quoted
// when it is empty or holds a blank, tab, line break or quotation mark, with
// backslashes doubled only where they precede a quotation mark.
std::string windowsCommandLine(const std::vector<std::string>& args);

}  // namespace qel::startup
