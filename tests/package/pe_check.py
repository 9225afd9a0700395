#!/usr/bin/python3
"""The Windows programs as Explorer and the loader see them, read with
pefile (not with the tools that made them): machine, subsystem, address
space layout randomisation and DEP, imports from Windows' own DLLs only,
and the version resource with project()'s version and LICENSE's copyright
line; with --stripped, no symbols and no debug sections either.

usage: pe_check.py --bits 32|64 --version VERSION --licence LICENSE [--stripped] EXE...
"""
import argparse
import os
import sys

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from checking import check, finish  # noqa: E402

# What each program says of itself, and the subsystem it runs in.
PROGRAMS = {
    "qzflash.exe": ("青禾坊QQ空间FLASH模块提取器", pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]),
    "qzflash-cli.exe": ("青禾坊QQ空间FLASH模块提取器（命令行）", pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]),
}
# DLLs every Windows from 7 on has in its system folder.
WINDOWS_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "gdi32.dll", "imm32.dll",
    "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll", "winhttp.dll", "wininet.dll", "winmm.dll", "ws2_32.dll",
}
MACHINES = {32: pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"], 64: pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]}
SIMPLIFIED_CHINESE_UTF16 = "080404b0"


def strings(pe):
    """The version resource's string tables by language and code page, and its translations."""
    tables, translations = {}, []
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode().lower()] = {k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                translations += var.entry.get(b"Translation", "").split()
    return tables, translations


def section_names(path, pe):
    """The sections' names; a long one (/N, such as i686's .eh_frame) is at N
    in the string table after the symbols, which a stripped program keeps for it."""
    with open(path, "rb") as f:
        data = f.read()
    strings = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode()
        if name.startswith("/") and pe.FILE_HEADER.PointerToSymbolTable:
            at = strings + int(name[1:])
            name = data[at:data.index(b"\0", at)].decode()
        names.append(name)
    return names


def check_program(path, args, copyright_line):
    name = os.path.basename(path)
    description, subsystem = PROGRAMS[name]
    pe = pefile.PE(path)
    check("%s: machine for %d bits" % (name, args.bits), MACHINES[args.bits], pe.FILE_HEADER.Machine)
    check("%s: subsystem" % name, subsystem, pe.OPTIONAL_HEADER.Subsystem)
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    wanted = ["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE", "IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]
    if args.bits == 64:
        wanted.append("IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA")
    check("%s: %s" % (name, ", ".join(w.split("_", 2)[2] for w in wanted)), [],
          [w for w in wanted if not flags & pefile.DLL_CHARACTERISTICS[w]])

    imported = [entry.dll.decode() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    imported += [entry.dll.decode() for entry in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
    check("%s imports only Windows' own DLLs (%s)" % (name, ", ".join(imported)), [],
          [dll for dll in imported if dll.lower() not in WINDOWS_DLLS])

    if args.stripped:
        check("%s: no symbols" % name, 0, pe.FILE_HEADER.NumberOfSymbols)
        check("%s: no debug sections" % name, [], [s for s in section_names(path, pe) if s.startswith(".debug")])

    major, minor, patch = (int(n) for n in args.version.split("."))
    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    check("%s: fixed file and product version" % name, [major << 16 | minor, patch << 16] * 2,
          [fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS] if fixed else None)
    tables, translations = strings(pe)
    check("%s: one string table, in Simplified Chinese and UTF-16" % name, [SIMPLIFIED_CHINESE_UTF16], list(tables))
    check("%s: its translation says so" % name, ["0x0804", "0x04b0"], translations)
    check("%s: version strings" % name, {
        "FileDescription": description,
        "FileVersion": args.version,
        "InternalName": name[:-len(".exe")],
        "LegalCopyright": copyright_line,
        "OriginalFilename": name,
        "ProductName": "qzflash",
        "ProductVersion": args.version,
    }, tables.get(SIMPLIFIED_CHINESE_UTF16))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--licence", required=True)
    parser.add_argument("--stripped", action="store_true")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    with open(args.licence, encoding="utf-8") as f:
        copyright_line = next(line.strip() for line in f if line.startswith("Copyright "))
    for path in args.programs:
        check_program(path, args, copyright_line)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
