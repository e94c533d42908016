"""The launcher is an arm64 macOS executable that Apple Silicon accepts: the
header, the load commands dyld needs and an ad-hoc signature whose page hashes
match the bytes."""
import hashlib
import os
import struct
import unittest

from macho_file import PROGRAM, commands_of, load_commands, mach_header, read_bytes

CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CSSLOT_CODEDIRECTORY = 0
CS_ADHOC = 0x2
CS_LINKER_SIGNED = 0x20000
CS_HASHTYPE_SHA256 = 2
CS_EXECSEG_MAIN_BINARY = 0x1


def code_directory(data, offset):
    """The fields of the code directory in the signature blob at offset."""
    magic, _, count = struct.unpack_from(">III", data, offset)
    assert magic == CSMAGIC_EMBEDDED_SIGNATURE, hex(magic)
    slots = dict(struct.unpack_from(">II", data, offset + 12 + 8 * i) for i in range(count))
    at = offset + slots[CSSLOT_CODEDIRECTORY]
    (magic, length, version, flags, hash_offset, ident_offset, special_slots, code_slots,
     code_limit, hash_size, hash_type, _, page_shift) = struct.unpack_from(">9I4B", data, at)
    assert magic == CSMAGIC_CODEDIRECTORY, hex(magic)
    fields = {
        "version": version, "flags": flags, "special_slots": special_slots,
        "code_slots": code_slots, "code_limit": code_limit, "hash_size": hash_size,
        "hash_type": hash_type, "page_size": 1 << page_shift,
        "identifier": data[at + ident_offset:data.index(b"\0", at + ident_offset)],
        "hashes": [data[at + hash_offset + i * hash_size:at + hash_offset + (i + 1) * hash_size]
                   for i in range(code_slots)],
    }
    if version >= 0x20400:
        _, _, exec_flags = struct.unpack_from(">QQQ", data, at + 64)
        fields["exec_segment_flags"] = exec_flags
    return fields


class MachO(unittest.TestCase):
    def test_header(self):
        header = mach_header()
        self.assertEqual(("MH_MAGIC_64", "ARM64", "EXECUTE"),
                         (header["magic"], header["cputype"], header["filetype"]))
        self.assertLessEqual({"PIE", "TWOLEVEL", "DYLDLINK", "NOUNDEFS"}, header["flags"])

    def test_load_commands_for_dyld(self):
        self.assertEqual(["/usr/lib/dyld (offset 12)"],
                         [c["name"] for c in commands_of("LC_LOAD_DYLINKER")])
        self.assertEqual(1, len(commands_of("LC_MAIN")))
        builds = commands_of("LC_BUILD_VERSION")
        self.assertEqual([("macos", "11.0")], [(b["platform"], b["minos"]) for b in builds])
        self.assertEqual(1, len(commands_of("LC_UUID")))
        # Nothing that makes dyld look for libraries in other places.
        kinds = {c["cmd"] for c in load_commands()}
        self.assertFalse(kinds & {"LC_RPATH", "LC_LOAD_WEAK_DYLIB", "LC_REEXPORT_DYLIB",
                                  "LC_LAZY_LOAD_DYLIB", "LC_DYLD_ENVIRONMENT"}, kinds)

    def test_ad_hoc_signature_covers_every_page(self):
        data = read_bytes()
        (signature,) = commands_of("LC_CODE_SIGNATURE")
        offset, size = int(signature["dataoff"]), int(signature["datasize"])
        self.assertEqual(len(data), offset + size, "the signature ends the file")
        directory = code_directory(data, offset)
        self.assertEqual(CS_ADHOC | CS_LINKER_SIGNED, directory["flags"])
        self.assertEqual(os.path.basename(PROGRAM).encode(), directory["identifier"])
        self.assertEqual(CS_EXECSEG_MAIN_BINARY, directory.get("exec_segment_flags"))
        self.assertEqual((CS_HASHTYPE_SHA256, 32), (directory["hash_type"],
                                                    directory["hash_size"]))
        self.assertEqual(offset, directory["code_limit"])
        page = directory["page_size"]
        self.assertEqual(-(-offset // page), directory["code_slots"])
        for i, recorded in enumerate(directory["hashes"]):
            chunk = data[i * page:min((i + 1) * page, offset)]
            self.assertEqual(hashlib.sha256(chunk).digest(), recorded, "page %d" % i)


if __name__ == "__main__":
    unittest.main()
