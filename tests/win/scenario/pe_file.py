"""A small reader of 64-bit PE files: headers, imports and the resource tree,
enough to check what the launchers' builds put into their programs."""
import struct

RT_ICON = 3
RT_MESSAGETABLE = 11
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, sections, self.timestamp, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", d, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", d, optional)[0]
        if self.magic != 0x20B:
            raise ValueError("not PE32+")
        self.subsystem = struct.unpack_from("<H", d, optional + 68)[0]
        directory_count = struct.unpack_from("<I", d, optional + 108)[0]
        self.directories = [struct.unpack_from("<II", d, optional + 112 + 8 * i)
                            for i in range(directory_count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, vaddr, raw_size, raw_pointer = struct.unpack_from(
                "<8sIIII", d, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), vaddr, vsize, raw_pointer,
                                  raw_size))

    def offset(self, rva):
        for _, vaddr, vsize, raw_pointer, raw_size in self.sections:
            if vaddr <= rva < vaddr + max(vsize, raw_size):
                return raw_pointer + rva - vaddr
        raise ValueError("RVA %#x outside every section" % rva)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imported_dlls(self):
        rva, size = self.directories[1]
        names = []
        at = self.offset(rva)
        while True:
            lookup, stamp, chain, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if name == 0:
                return names
            names.append(self.c_string(name))
            at += 20

    def resources(self):
        """{(type, name, language): bytes} and the time stamps of every directory."""
        rva, size = self.directories[2]
        base = self.offset(rva)
        found = {}
        stamps = []

        def walk(at, path):
            _, stamp, _, _, named, ids = struct.unpack_from("<IIHHHH", self.data, base + at)
            stamps.append(stamp)
            for i in range(named + ids):
                ident, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                if ident & 0x80000000:
                    name_at = base + (ident & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, name_at)[0]
                    ident = self.data[name_at + 2:name_at + 2 + 2 * length].decode("utf-16-le")
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + (ident,))
                else:
                    data_rva, data_size, _, _ = struct.unpack_from("<IIII", self.data,
                                                                  base + target)
                    start = self.offset(data_rva)
                    found[path + (ident,)] = self.data[start:start + data_size]

        if size:
            walk(0, ())
        return found, stamps

    def resource(self, kind, name):
        """The data of one resource whatever its language."""
        matches = [v for k, v in self.resources()[0].items() if k[0] == kind and k[1] == name]
        if len(matches) != 1:
            raise KeyError("%d resources of type %s named %s" % (len(matches), kind, name))
        return matches[0]


def message_table(data):
    """{message id: (text, is UTF-16)} of a message-table resource
    (MESSAGE_RESOURCE_DATA: blocks of ids, each entry a length, a flag for
    UTF-16 and the text)."""
    count = struct.unpack_from("<I", data, 0)[0]
    messages = {}
    for block in range(count):
        low, high, at = struct.unpack_from("<III", data, 4 + 12 * block)
        for ident in range(low, high + 1):
            length, flags = struct.unpack_from("<HH", data, at)
            text = data[at + 4:at + length]
            unicode = bool(flags & 1)
            messages[ident] = ((text.decode("utf-16-le") if unicode
                                else text.decode("latin-1")).rstrip("\0"), unicode)
            at += length
    return messages


def _version_node(data, at):
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    if kind == 1:  # text, length in characters with the terminator
        value = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        value_end = value_at + 2 * value_length
    else:
        value = data[value_at:value_at + value_length]
        value_end = value_at + value_length
    children = []
    child = (value_end + 3) & ~3
    while child < end:
        node, child_end = _version_node(data, child)
        children.append(node)
        child = (child_end + 3) & ~3
    return (key, value, children), end


def version_info(data):
    """(fixed file info as a dict, {string name: text}, translations)."""
    (key, fixed, children), _ = _version_node(data, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError("not a version resource")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise ValueError("bad fixed file info signature")

    def four(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    fixed_info = {"file": four(file_ms, file_ls), "product": four(product_ms, product_ls)}
    strings = {}
    translations = []
    for name, _, blocks in children:
        if name == "StringFileInfo":
            for table, _, entries in blocks:
                for entry, text, _ in entries:
                    strings[(table, entry)] = text
        elif name == "VarFileInfo":
            for _, value, _ in blocks:
                translations += [struct.unpack_from("<HH", value, i)
                                 for i in range(0, len(value), 4)]
    return fixed_info, strings, translations


def icon_group(data):
    """[(width, height, bit count, size, icon id)] of an RT_GROUP_ICON."""
    _, kind, count = struct.unpack_from("<HHH", data)
    if kind != 1:
        raise ValueError("not an icon group")
    entries = []
    for i in range(count):
        width, height, _, _, _, bits, size, ident = struct.unpack_from("<BBBBHHIH", data,
                                                                       6 + 14 * i)
        entries.append((width or 256, height or 256, bits, size, ident))
    return entries


def ico_images(data):
    """[(width, height, bit count, image bytes)] of an .ico file."""
    _, kind, count = struct.unpack_from("<HHH", data)
    images = []
    for i in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data,
                                                                        6 + 16 * i)
        images.append((width or 256, height or 256, bits, data[offset:offset + size]))
    return images
