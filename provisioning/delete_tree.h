// Removal of a whole folder that follows no link.
#pragma once

// Removes `folder` with everything in it. Read-only files go too; junctions
// and folder links are removed, never followed. Returns whether the folder
// itself is gone; errors on single entries are ignored.
bool delete_tree(const wchar_t* folder);
