// The supervisor's creation of the Java process, in a file of its own so that
// a test build can hold a start at this point, between the supervisor's look
// for a stop request and Java's first instruction.
#pragma once
#include <windows.h>

#include "win/java_process.h"

// create_java_process_in_job (win/java_process.h) for the supervisor.
bool start_supervised_java(HANDLE job, wchar_t* command_line, DWORD creation_flags,
                           JavaPipes* pipes, PROCESS_INFORMATION* process, DWORD* error,
                           DWORD* job_error);
