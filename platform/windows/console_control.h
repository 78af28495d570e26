#pragma once
// The console's control events as the program's console events. Within the
// Windows side of the platform only.
//
// How the two sides deliver what the program knows as console events
// (the POSIX side's signals are in platform/posix/signals.h):
//   event           Windows                     POSIX
//   control-C       CTRL_C_EVENT                SIGINT
//   control-BREAK   CTRL_BREAK_EVENT            SIGQUIT
//   window-CLOSE    CTRL_CLOSE_EVENT            SIGHUP
//   logoff          CTRL_LOGOFF_EVENT           (none: never arrives)
//   shutdown        CTRL_SHUTDOWN_EVENT         (none: never arrives)
// What each side cannot deliver: POSIX has no logoff or shutdown of its
// own (a session's end is a hang-up, so window-CLOSE). Windows gives the
// two only to services, never to a console program started by a user, and
// a process started with control-C disabled (a new process group) gets no
// control-C at all, as a POSIX process that starts with SIGINT ignored.
// Windows runs each event's handler on a thread it makes for the event.

namespace relax19::platform {

// The console event a control event stands for, by its number; -1 for a
// control event the program does not know.
int consoleEventOfControl(unsigned long controlType);

// The console's handler: hands the event to the one registered with
// startConsoleEvents and answers whether it was taken; control-C and
// control-BREAK are handed over on a thread of the program's own and taken
// at once. Signal-safe in the console's sense: it runs on the system's
// thread, concurrently with the run.
int __stdcall onConsoleControl(unsigned long controlType);

// For as long as it lives, a command run at the pause owns the console:
// control-C and control-BREAK are the command's (the handler takes them as
// done with), and the console's input mode comes back as it was found.
struct ConsoleLentToCommand {
    ConsoleLentToCommand();
    ~ConsoleLentToCommand();
    ConsoleLentToCommand(const ConsoleLentToCommand&) = delete;
    ConsoleLentToCommand& operator=(const ConsoleLentToCommand&) = delete;
    bool modeKept = false;
    unsigned long inputMode = 0;
};

}  // namespace relax19::platform
