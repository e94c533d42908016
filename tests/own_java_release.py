"""The release an own-Java folder's marker names, for the test beds of both
launchers: None when there is no marker (or no folder), "" when the marker
names none."""
import os


def release_in(folder):
    try:
        with open(os.path.join(folder, "mavroftp-java.txt")) as f:
            for line in f:
                if line.startswith("release="):
                    return line[len("release="):].strip()
    except (FileNotFoundError, NotADirectoryError):
        return None
    return ""
