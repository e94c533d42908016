# Writes DIST_DIR/SHA256SUMS for every file that dist/ holds. The Windows and
# macOS deliverables come from different builds, each of which calls this
# after copying its own, so the list ends up naming all that were built.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${DIST_DIR} ${DIST_DIR}/*)
list(REMOVE_ITEM files SHA256SUMS)
# Signed copies (scripts/sign_windows.sh) carry their own list: a signature
# holds a time and is not part of the reproducible build.
list(FILTER files EXCLUDE REGEX "^signed/")
list(SORT files)
set(sums "")
foreach(file ${files})
    file(SHA256 ${DIST_DIR}/${file} hash)
    string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE ${DIST_DIR}/SHA256SUMS "${sums}")
