#!/usr/bin/env python3
# Lists an executable's resources with an independent PE reader (pefile):
# one line "type name language size" each; with a second argument, writes the
# data of the "BIN" RCDATA resource to that file.
import sys

import pefile

pe = pefile.PE(sys.argv[1])
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for name in kind.directory.entries:
        for language in name.directory.entries:
            entry = language.data.struct
            label = str(name.name) if name.name is not None else str(name.id)
            print(kind.id, label, language.id, entry.Size)
            if len(sys.argv) > 2 and kind.id == 10 and label == "BIN":
                with open(sys.argv[2], "wb") as out:
                    out.write(pe.get_data(entry.OffsetToData, entry.Size))
