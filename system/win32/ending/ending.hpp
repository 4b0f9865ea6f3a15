// How the program ends: at the end of its text, on a failure, and by Ctrl-C,
// always with the console as it found it.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace win32 {

// What Windows' own Ctrl-C handling ends a console program with.
inline constexpr DWORD CTRL_C_EXIT_STATUS = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Ctrl-C and Ctrl-Break, wherever the program is, end it as Windows' own
// handler does, with the status it gives, after the console is restored.
// Some consoles' default handler (Wine's) ends the program with status 0.
void take_ctrl_c();

// Ctrl-C handed over as a key, where the console does not process it.
[[noreturn]] void end_by_ctrl_c();

// Shows what is left of the text, restores the console and ends.
[[noreturn]] void end_program(uint8_t status);

// "BRAMTOK: `what`: the system's reason" on standard error, status 1.
[[noreturn]] void fail_with_system_error(const wchar_t* what);

}  // namespace win32
