// The process around a run: what the program sets up before anything else.
#pragma once

namespace kesp {

// Makes descriptors 0, 1 and 2 exist (on /dev/null where one is closed), so that
// no file opened later takes the place of the console; makes a file-size limit a
// write failure instead of a signal; and has SIGINT, SIGTERM and SIGHUP remove the
// hidden files of an interrupted write phase; and keeps large blocks in the heap.
// On Windows (process_windows.cpp): NUL for a missing stream, the three streams in
// binary mode, and Ctrl-C and the console's closing handled as the signals are.
void prepareProcess();

// Whether the descriptor is a terminal (for progress shown only to a person).
bool isTerminal(int fd);

// The program's arguments as UTF-8, as the program holds names: on Windows they
// are taken from the command line's UTF-16 (argv has them in the system's code
// page); elsewhere they are the bytes given, and nothing changes.
void useUtf8Arguments(int& argc, char**& argv);

}  // namespace kesp
