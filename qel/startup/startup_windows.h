// The Windows helpers behind the start-up services, for the Windows files of
// the other programs and their tests: conversion between the system's UTF-16
// and the UTF-8 used everywhere else, the system's reason for an error code,
// and the operating system's own split of a command line (CommandLineToArgvW).
// Conversions of malformed text throw std::runtime_error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel::startup {

std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);
std::string systemMessage(unsigned long code);
std::vector<std::string> splitCommandLine(const wchar_t* line);

// The call showError makes: MessageBoxW with no owner window, the message,
// the title "Error" and the style MB_OK | MB_ICONEXCLAMATION (0x30). Tests
// put a recorder here to see the box without showing it.
using MessageBoxCall = int (*)(void* owner, const wchar_t* text, const wchar_t* title,
                               unsigned style);
MessageBoxCall& messageBox();

// Whether a started program shares its starter's console. `none`: it is
// attached to no console and is in a process group of its own, so closing the
// starter's console, or Ctrl+C in it, does not end the program with the
// starter (the relay server's host client plays on and saves at its end).
enum class Console { shared, none };

// Starts a program as startProgram does and hands over its process handle (a
// HANDLE the caller closes) for waiting on its end; null when it could not be
// started, the system's reason then in `error`.
void* startWatchedProgram(const std::vector<std::string>& args, std::string& error,
                          Console console = Console::shared);

}  // namespace qel::startup
