/*
 * Loads a whole 64-bit Windows program file into memory and turns its headers, section table,
 * import tables and resource tree into a PeFile. ReadPeFile checks the signatures, then fills a
 * Layout from the section table; this must come before the import and resource walks, which use it
 * to turn addresses into file offsets. One Image passes through all of them, and its failure flag
 * stops their loops and becomes the error text at the end.
 */
#include "pe_file.h"

#include <fstream>
#include <iterator>

namespace {

// Reads little-endian fields of the file image, failing softly past its end.
struct Image {
    std::string bytes;
    // Nothing clears this once set, so one check after all the walks is enough.
    bool bad = false;

    uint64_t Read(uint64_t offset, int size) {
        // Subtracting only after the offset is known to be in range keeps a huge offset from
        // wrapping round. With 10 bytes, a 4-byte read at 8 fails because only 2 remain.
        if (offset > bytes.size() || bytes.size() - offset < static_cast<uint64_t>(size)) {
            bad = true;
            return 0;
        }
        uint64_t value = 0;
        // Starts at the highest byte, so the bytes 4d 5a become 0x5a4d.
        for (int i = size - 1; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<uint64_t>(i)]);
        }
        return value;
    }
    uint16_t U16(uint64_t offset) { return static_cast<uint16_t>(Read(offset, 2)); }
    uint32_t U32(uint64_t offset) { return static_cast<uint32_t>(Read(offset, 4)); }
    uint64_t U64(uint64_t offset) { return Read(offset, 8); }
};

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
};

struct Layout {
    std::vector<Section> sections;

    // File offset of a relative virtual address, or 0 when no section holds it.
    uint64_t Offset(uint32_t rva) const {
        for (const Section& s : sections) {
            const uint32_t size = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
            // The first comparison keeps the unsigned subtraction from wrapping. With a section at
            // address 0x1000 and raw offset 0x400, address 0x1010 gives 0x410.
            if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
                return static_cast<uint64_t>(s.rawOffset) + (rva - s.virtualAddress);
            }
        }
        return 0;
    }
};

// Unlike Read, this never marks the image bad: an offset past the end gives an empty string.
std::string StringAt(Image& image, uint64_t offset, size_t most = 512) {
    std::string text;
    while (offset < image.bytes.size() && image.bytes[offset] != '\0' && text.size() < most) {
        text += image.bytes[offset++];
    }
    return text;
}

// One directory of library descriptors; each names its library and points
// at a zero-ended list of 64-bit thunks, an ordinal when the top bit is set,
// otherwise the place of a hint and a name.
void ReadImports(Image& image, const Layout& layout, uint32_t rva, uint32_t descriptorSize,
                 uint32_t nameField, uint32_t thunksField, bool delayed,
                 std::vector<PeImport>& imports) {
    const uint64_t table = rva == 0 ? 0 : layout.Offset(rva);
    if (table == 0) return;
    // The limit counts ordinary and delay-loaded imports together, and bounds a table that lacks
    // its zero end.
    for (uint64_t d = table; !image.bad && imports.size() < 4096; d += descriptorSize) {
        const uint32_t nameRva = image.U32(d + nameField);
        if (nameRva == 0) break;
        const std::string library = StringAt(image, layout.Offset(nameRva), 256);
        uint32_t thunks = image.U32(d + thunksField);
        if (thunks == 0 && !delayed) thunks = image.U32(d + 16);  // no name table: the address table
        const uint64_t list = layout.Offset(thunks);
        if (list == 0) {
            image.bad = true;
            return;
        }
        for (uint64_t t = list; !image.bad && imports.size() < 4096; t += 8) {
            const uint64_t thunk = image.U64(t);
            if (thunk == 0) break;
            std::string function = "#";
            // 0x8000000000000010 becomes "#16".
            if ((thunk >> 63) != 0) {
                function += std::to_string(thunk & 0xffff);
            } else {
                // Adding 2 steps over the hint to the name.
                function = StringAt(image, layout.Offset(static_cast<uint32_t>(thunk)) + 2);
            }
            imports.push_back({library, function, delayed});
        }
    }
}

// Three levels below the root: type, name, language.
void ReadResources(Image& image, const Layout& layout, uint64_t root, uint64_t directory,
                   int level, PeResource path, std::vector<PeResource>& resources) {
    // Named and numbered entries are counted separately but stand in one array, after a 16-byte
    // header.
    const uint32_t entries = image.U16(directory + 12) + image.U16(directory + 14);
    for (uint32_t i = 0; i < entries && !image.bad && resources.size() < 256; ++i) {
        const uint64_t entry = directory + 16 + 8 * static_cast<uint64_t>(i);
        const uint32_t name = image.U32(entry);
        const uint32_t target = image.U32(entry + 4);
        // A copy for each entry, so that siblings do not inherit each other's fields.
        PeResource here = path;
        const uint32_t value = name & 0x7fffffffu;
        if (level == 0) here.type = value;
        if (level == 1) here.id = value;
        if (level == 2) here.language = value;
        if ((name & 0x80000000u) != 0 && level < 2) here.named = true;
        // The top bit marks a subdirectory, placed relative to the root, not to this directory:
        // 0x80000018 is root + 0x18. Descending only below level 2 ends the recursion even if
        // directories point back at each other.
        if ((target & 0x80000000u) != 0) {
            if (level < 2) {
                ReadResources(image, layout, root, root + (target & 0x7fffffffu), level + 1, here,
                              resources);
            }
            continue;
        }
        const uint64_t leaf = root + target;
        // The leaf itself is found relative to the root, but the address inside it is relative to
        // the image and needs the section table.
        const uint64_t data = layout.Offset(image.U32(leaf));
        const uint32_t size = image.U32(leaf + 4);
        // Checked before substr, which throws when its start is past the end and silently shortens
        // a run that overshoots.
        if (data == 0 || data + size > image.bytes.size()) {
            image.bad = true;
            return;
        }
        here.data = image.bytes.substr(data, size);
        resources.push_back(here);
    }
}

}  // namespace

PeFile ReadPeFile(const std::string& path) {
    PeFile pe;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        pe.error = "cannot open " + path;
        return pe;
    }
    Image image{std::string(std::istreambuf_iterator<char>(file), {}), false};
    // An empty file ends here too, since the failed read gives 0.
    if (image.U16(0) != 0x5a4d) {
        pe.error = "no MZ header";
        return pe;
    }
    const uint64_t header = image.U32(0x3c);
    if (image.U32(header) != 0x00004550) {
        pe.error = "no PE signature";
        return pe;
    }
    pe.machine = image.U16(header + 4);
    const uint16_t sectionCount = image.U16(header + 6);
    pe.symbolCount = image.U32(header + 16);
    const uint16_t optionalSize = image.U16(header + 20);
    const uint64_t optional = header + 24;
    // The directory offsets used below, 108 and 112, hold only for this 64-bit layout.
    if (image.U16(optional) != 0x20b) {
        pe.error = "not a 64-bit program file";
        return pe;
    }
    pe.subsystem = image.U16(optional + 68);
    const uint32_t directoryCount = image.U32(optional + 108);
    auto directoryRva = [&](uint32_t index) {
        // An index past the count reads as 0, which means the directory is absent.
        return index < directoryCount ? image.U32(optional + 112 + 8 * static_cast<uint64_t>(index)) : 0u;
    };

    Layout layout;
    // The optional header's length comes from the file, so the section table is found from that
    // and not from a fixed size.
    const uint64_t sections = optional + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const uint64_t s = sections + 40 * static_cast<uint64_t>(i);
        // A name of exactly 8 characters has no terminating zero, hence the limit.
        pe.sectionNames.push_back(StringAt(image, s, 8));
        layout.sections.push_back(
            Section{image.U32(s + 12), image.U32(s + 8), image.U32(s + 20), image.U32(s + 16)});
    }

    constexpr uint32_t kImportDirectory = 1, kResourceDirectory = 2, kDelayImportDirectory = 13;
    // A descriptor is 20 bytes with its name at 12 and its name table at 0;
    // a delay-load one is 32, with its name at 4 and its name table at 16.
    ReadImports(image, layout, directoryRva(kImportDirectory), 20, 12, 0, false, pe.imports);
    ReadImports(image, layout, directoryRva(kDelayImportDirectory), 32, 4, 16, true, pe.imports);
    if (const uint32_t rva = directoryRva(kResourceDirectory); rva != 0) {
        const uint64_t root = layout.Offset(rva);
        if (root != 0) ReadResources(image, layout, root, root, 0, PeResource{}, pe.resources);
    }
    // What was gathered before the failure stays in the result, so callers must look at the error
    // first.
    if (image.bad) pe.error = "the file is cut short or malformed";
    return pe;
}
