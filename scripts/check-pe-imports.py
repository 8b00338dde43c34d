#!/usr/bin/env python3
"""Reads built Windows programs and DLLs and fails on any import slot that
would send a call nowhere.

Usage: check-pe-imports.py LIST   (a file naming one PE file a line)
       check-pe-imports.py FILE...

For the normal import table, each slot must name a function (the loader fills
it). For the table of libraries bound at the first call, each slot must hold
the address of code inside the image (the stub that loads the library). The
linker we use does not enter that table in the header, so its descriptors are
found by their shape as well. It reads the files only, so it catches what only
an i686 build would show on a machine that cannot run one.
"""
import mmap
import struct
import sys


class Image:
    def __init__(self, path):
        # Mapped, not read: the test programs carry many megabytes of debug
        # information that is never looked at.
        with open(path, "rb") as f:
            self.data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("not a PE file")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections, opt_size = struct.unpack_from("<H12xH", d, pe + 6)
        opt = pe + 24
        magic = struct.unpack_from("<H", d, opt)[0]
        if magic == 0x10B:
            self.ptr = 4
            self.base = struct.unpack_from("<I", d, opt + 28)[0]
            dirs = opt + 96
        elif magic == 0x20B:
            self.ptr = 8
            self.base = struct.unpack_from("<Q", d, opt + 24)[0]
            dirs = opt + 112
        else:
            raise ValueError("unknown optional header")
        self.size = struct.unpack_from("<I", d, opt + 56)[0]
        count = struct.unpack_from("<I", d, dirs - 4)[0]
        self.dirs = [struct.unpack_from("<II", d, dirs + 8 * i) for i in range(min(count, 16))]
        self.sections = []
        at = opt + opt_size
        for i in range(sections):
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", d, at + 40 * i + 8)
            flags = struct.unpack_from("<I", d, at + 40 * i + 36)[0]
            self.sections.append((va, max(vsize, raw_size), raw, raw_size, flags))

    def offset(self, rva, length=1):
        """File offset of rva, or None where the bytes are not in the file."""
        for va, size, raw, raw_size, _ in self.sections:
            if va <= rva and rva + length <= va + min(size, raw_size):
                return raw + rva - va
        return None

    def code(self, rva):
        return any(va <= rva < va + size and flags & 0x20000000
                   for va, size, _, _, flags in self.sections)

    def word(self, rva):
        at = self.offset(rva, self.ptr)
        if at is None:
            return None
        return struct.unpack_from("<I" if self.ptr == 4 else "<Q", self.data, at)[0]

    def string(self, rva, limit=256):
        at = self.offset(rva)
        if at is None:
            return None
        end = self.data.find(b"\0", at, at + limit)
        if end < 0:
            return None
        return self.data[at:end].decode("latin-1")

    def ordinal_flag(self):
        return 1 << (8 * self.ptr - 1)

    def entry_name(self, entry):
        if entry & self.ordinal_flag():
            return "#%d" % (entry & 0xFFFF)
        return self.string(entry + 2) or "?"


def normal_slots(img):
    """(dll, function, problem) of every bad slot of the normal import table."""
    rva, size = img.dirs[1] if len(img.dirs) > 1 else (0, 0)
    bad = []
    while rva and size:
        at = img.offset(rva, 20)
        if at is None:
            bad.append(("?", "?", "import descriptor outside the file"))
            break
        names, _, _, name, slots = struct.unpack_from("<IIIII", img.data, at)
        if not (names or name or slots):
            break
        dll = img.string(name) or "?"
        for i in range(100000):
            entry = img.word((names or slots) + i * img.ptr)
            slot = img.word(slots + i * img.ptr)
            if entry is None or slot is None:
                bad.append((dll, "?", "table outside the file"))
                break
            if entry == 0:
                if slot != 0:
                    bad.append((dll, "?", "more slots than names"))
                break
            if slot != entry:
                bad.append((dll, img.entry_name(entry), "slot 0x%x does not name its function" % slot))
        rva += 20
    return bad


def delay_descriptors(img):
    """Offsets of the late-bound libraries' descriptors: the header's table
    where the linker entered it, else every record of their shape."""
    found = []
    rva, size = img.dirs[13] if len(img.dirs) > 13 else (0, 0)
    if rva and size:
        for i in range(size // 32):
            at = img.offset(rva + 32 * i, 32)
            if at is None or not any(img.data[at:at + 32]):
                break
            found.append(at)
        return found
    d = img.data
    for va, vsize, raw, raw_size, flags in img.sections:
        if flags & 0x02000080:  # uninitialised data, or discarded at load (debug information)
            continue
        end = raw + min(vsize, raw_size) - 32
        at = d.find(b"\1\0\0\0", raw, end + 4)
        while 0 <= at <= end:
            here, at = at, d.find(b"\1\0\0\0", at + 1, end + 4)
            if (here - raw) % 4:
                continue
            attrs, name, module, slots, names, bound, unload, stamp = struct.unpack_from("<8I", d, here)
            if bound or unload or stamp or not (name and module and slots and names):
                continue
            if not all(0 < r < img.size for r in (name, module, slots, names)):
                continue
            dll = img.string(name, 64)
            if not dll or not dll.lower().endswith((".dll", ".drv", ".exe")):
                continue
            if not all(32 < ord(c) < 127 for c in dll):
                continue
            found.append(here)
    return found


def delay_slots(img):
    bad = []
    for at in delay_descriptors(img):
        _, name, _, slots, names = struct.unpack_from("<5I", img.data, at)
        dll = img.string(name) or "?"
        for i in range(100000):
            entry = img.word(names + i * img.ptr)
            slot = img.word(slots + i * img.ptr)
            if entry is None or slot is None:
                bad.append((dll, "?", "table outside the file"))
                break
            if entry == 0:
                break
            function = img.entry_name(entry)
            if slot == 0:
                bad.append((dll, function, "empty slot"))
            elif not (img.base <= slot < img.base + img.size) or not img.code(slot - img.base):
                bad.append((dll, function, "slot 0x%x is not code of the image" % slot))
    return bad


def main(args):
    if len(args) == 1 and not args[0].lower().endswith((".exe", ".dll", ".drv")):
        with open(args[0]) as f:
            files = [line.strip() for line in f if line.strip()]
    else:
        files = args
    if not files:
        print("check-pe-imports: no files to read")
        return 2
    failures = 0
    for path in sorted(set(files)):
        try:
            img = Image(path)
        except (OSError, ValueError, struct.error) as e:
            print("%s: cannot read: %s" % (path, e))
            failures += 1
            continue
        bad = normal_slots(img) + delay_slots(img)
        for dll, function, problem in bad:
            print("%s: %s %s: %s" % (path, dll, function, problem))
        failures += len(bad)
    print("check-pe-imports: %d files, %d bad import slots" % (len(set(files)), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
