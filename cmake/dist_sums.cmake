# Writes DIST_DIR/SHA256SUMS for the delivered programs that dist/ holds. The
# Windows and macOS programs come from different builds, each of which calls
# this after copying its own, so the list ends up naming all that were built.
set(programs service_launcher.exe gui_launcher.exe mac_launcher)
set(sums "")
foreach(program ${programs})
    if(EXISTS ${DIST_DIR}/${program})
        file(SHA256 ${DIST_DIR}/${program} hash)
        string(APPEND sums "${hash}  ${program}\n")
    endif()
endforeach()
file(WRITE ${DIST_DIR}/SHA256SUMS "${sums}")
