#include "win/supervisor_java_start.h"

bool start_supervised_java(wchar_t* command_line, DWORD creation_flags, JavaPipes* pipes,
                           PROCESS_INFORMATION* process, DWORD* error) {
    return create_java_process(command_line, creation_flags, pipes, process, error);
}
