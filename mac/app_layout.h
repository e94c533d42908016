// Which folders a start uses: the app's layout and where its own Java lives.
#pragma once

// beside_jar: MavroTest.jar lies next to the app, which works in that folder.
// self_contained: no jar next to it, Contents/app/MavroTest.jar inside it;
// the per-user folder is its working folder and nothing beside it is read.
// no_jar: neither; the start cannot go on.
enum class AppLayout { beside_jar, self_contained, no_jar };
AppLayout app_layout(bool jar_beside_app, bool jar_in_bundle);

// Where an app beside its jar keeps its own Java: in the app folder when it
// already holds one or this user may write there, else in this user's own
// folder (when there is one), so that a standard user's start can provision.
enum class JavaFolderChoice { app_folder, user_folder };
JavaFolderChoice java_folder_choice(bool app_folder_has_java, bool app_folder_writable,
                                    bool user_folder_known);
