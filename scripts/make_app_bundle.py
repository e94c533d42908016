#!/usr/bin/env python3
"""Lays out MavroTest.app around the arm64 macOS launcher, and the zip that
hands it over.

    make_app_bundle.py [--jar <MavroTest.jar>] <mac_launcher> <folder>

writes <folder>/MavroTest.app and <folder>/MavroTest-macos-arm64.zip. With
--jar, the maker's jar lies in Contents/app/, so that the app is
self-contained: it starts with nothing beside it, and signing the app seals
the jar with it. Every value has one source: the names and the bundle
identifier come from mac/app_identity.h, the version and the copyright line
from common/product_version.h (which the Windows version resources use too),
the minimum macOS from the program's own
LC_BUILD_VERSION, the icon from resources/macos/MavroTest.icns (drawn by
make_icns.py). The zip keeps the Unix modes, so that the executable stays
executable once unzipped, and holds its entries sorted with one fixed time:
the same inputs give the same bytes.
"""
import os
import plistlib
import re
import shutil
import stat
import struct
import sys
import zipfile

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ICON = os.path.join(SOURCE, "resources", "macos", "MavroTest.icns")

# Mach-O (mach-o/loader.h, mach/machine.h): a 64-bit executable for arm64.
MH_MAGIC_64 = 0xFEEDFACF
MH_EXECUTE = 2
CPU_TYPE_ARM64 = 0x0100000C
LC_BUILD_VERSION = 0x32
PLATFORM_MACOS = 1

# The time every zip entry carries: the earliest a zip entry can hold.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)
ZIP_UNIX = 3  # "version made by" host: Unix, whose modes the external attributes hold


def header_constant(path, name):
    """The string of `constexpr const char* name = "...";` in a header."""
    with open(path, encoding="utf-8") as f:
        match = re.search(r'\b%s\s*=\s*"([^"]*)"' % re.escape(name), f.read())
    if not match:
        sys.exit("make_app_bundle: no %s in %s" % (name, path))
    return match.group(1)


def header_define_text(path, name):
    """The string of `#define name "..."` in a header."""
    with open(path, encoding="utf-8") as f:
        match = re.search(r'^#define\s+%s\s+"([^"]*)"\s*$' % re.escape(name), f.read(), re.M)
    if not match:
        sys.exit("make_app_bundle: no %s in %s" % (name, path))
    return match.group(1)


def header_number(path, name):
    with open(path, encoding="utf-8") as f:
        match = re.search(r"^#define\s+%s\s+(\d+)\s*$" % re.escape(name), f.read(), re.M)
    if not match:
        sys.exit("make_app_bundle: no %s in %s" % (name, path))
    return int(match.group(1))


def product_version():
    path = os.path.join(SOURCE, "common", "product_version.h")
    return ".".join(str(header_number(path, "PRODUCT_VERSION_" + part))
                    for part in ("MAJOR", "MINOR", "PATCH"))


def minimum_macos(program):
    """The minimum macOS of an arm64 executable, from its LC_BUILD_VERSION
    (minos packs X.Y.Z as xxxx.yy.zz in nibbles)."""
    with open(program, "rb") as f:
        data = f.read()
    magic, cpu, _, filetype, ncmds, _ = struct.unpack_from("<IiiIII", data, 0)
    if (magic, cpu & 0xFFFFFFFF, filetype) != (MH_MAGIC_64, CPU_TYPE_ARM64, MH_EXECUTE):
        sys.exit("make_app_bundle: %s is no arm64 Mach-O executable" % program)
    offset = 32  # sizeof(mach_header_64)
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, offset)
        if cmd == LC_BUILD_VERSION:
            platform, minos = struct.unpack_from("<II", data, offset + 8)
            if platform == PLATFORM_MACOS:
                major, minor, patch = minos >> 16, (minos >> 8) & 0xFF, minos & 0xFF
                return "%d.%d" % (major, minor) + (".%d" % patch if patch else "")
        offset += size
    sys.exit("make_app_bundle: %s names no minimum macOS" % program)


def info_plist(app_name, identifier, version, minimum, copyright_text):
    return plistlib.dumps({
        "CFBundleDisplayName": app_name,
        "CFBundleExecutable": app_name,
        "CFBundleIconFile": app_name,
        "CFBundleIdentifier": identifier,
        "CFBundleInfoDictionaryVersion": "6.0",
        "CFBundleName": app_name,
        "CFBundlePackageType": "APPL",
        "CFBundleShortVersionString": version,
        "CFBundleVersion": version,
        "LSMinimumSystemVersion": minimum,
        "NSHighResolutionCapable": True,
        "NSHumanReadableCopyright": copyright_text,
    }, fmt=plistlib.FMT_XML, sort_keys=True)


def bundle_files(program, jar=None):
    """(path inside the folder, bytes, mode) of every file of the bundle."""
    identity = os.path.join(SOURCE, "mac", "app_identity.h")
    app_name = header_constant(identity, "kAppName")
    identifier = header_constant(identity, "kBundleIdentifier")
    with open(program, "rb") as f:
        executable = f.read()
    with open(ICON, "rb") as f:
        icon = f.read()
    contents = app_name + ".app/Contents/"
    version_header = os.path.join(SOURCE, "common", "product_version.h")
    plist = info_plist(app_name, identifier, product_version(), minimum_macos(program),
                       header_define_text(version_header, "PRODUCT_COPYRIGHT_TEXT"))
    files = [
        (contents + "Info.plist", plist, 0o644),
        (contents + "MacOS/" + app_name, executable, 0o755),
        (contents + "PkgInfo", b"APPL????", 0o644),
        (contents + "Resources/" + app_name + ".icns", icon, 0o644),
    ]
    if jar is not None:
        with open(jar, "rb") as f:
            data = f.read()
        if data[:4] != b"PK\x03\x04":
            sys.exit("make_app_bundle: %s is no jar" % jar)
        # The launcher starts this jar when none lies beside the app.
        files.append((contents + "app/" + header_constant(identity, "kJarName"), data, 0o644))
    return app_name, sorted(files)


def folders_of(files):
    folders = set()
    for path, _, _ in files:
        parts = path.split("/")[:-1]
        folders.update("/".join(parts[:i]) for i in range(1, len(parts) + 1))
    return sorted(folders)


def write_zip(target, files):
    entries = [(folder + "/", None, 0o755) for folder in folders_of(files)]
    entries += [(path, data, mode) for path, data, mode in files]
    with zipfile.ZipFile(target, "w") as archive:
        for name, data, mode in sorted(entries):
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.create_system = ZIP_UNIX
            if data is None:
                info.external_attr = (stat.S_IFDIR | mode) << 16 | 0x10  # MS-DOS directory bit
                archive.writestr(info, b"", zipfile.ZIP_STORED)
            else:
                info.external_attr = (stat.S_IFREG | mode) << 16
                archive.writestr(info, data, zipfile.ZIP_DEFLATED, 9)


def main():
    args = sys.argv[1:]
    jar = None
    if len(args) == 4 and args[0] == "--jar":
        jar, args = args[1], args[2:]
    if len(args) != 2:
        sys.exit("usage: make_app_bundle.py [--jar <MavroTest.jar>] <mac_launcher> <folder>")
    program, folder = args
    app_name, files = bundle_files(program, jar)
    os.makedirs(folder, exist_ok=True)
    # Laid out beside the old one and then put in its place.
    fresh = os.path.join(folder, "." + app_name + ".app.new")
    if os.path.lexists(fresh):
        shutil.rmtree(fresh)
    for path, data, mode in files:
        target = os.path.join(fresh, path.split("/", 1)[1])
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        os.chmod(target, mode)
    for root, dirs, _ in os.walk(fresh):
        for name in dirs:
            os.chmod(os.path.join(root, name), 0o755)
    os.chmod(fresh, 0o755)
    app = os.path.join(folder, app_name + ".app")
    if os.path.islink(app) or os.path.isfile(app):
        os.unlink(app)
    elif os.path.isdir(app):
        shutil.rmtree(app)
    os.rename(fresh, app)

    zip_path = os.path.join(folder, app_name + "-macos-arm64.zip")
    write_zip(zip_path + ".new", files)
    os.replace(zip_path + ".new", zip_path)


if __name__ == "__main__":
    main()
