#include "mac/app_layout.h"

AppLayout app_layout(bool jar_beside_app, bool jar_in_bundle) {
    // A jar beside the app wins, so the folder layout works as it always has.
    if (jar_beside_app) return AppLayout::beside_jar;
    return jar_in_bundle ? AppLayout::self_contained : AppLayout::no_jar;
}

JavaFolderChoice java_folder_choice(bool app_folder_has_java, bool app_folder_writable,
                                    bool user_folder_known) {
    if (app_folder_has_java || app_folder_writable || !user_folder_known)
        return JavaFolderChoice::app_folder;
    return JavaFolderChoice::user_folder;
}
