#include "pe_imports.h"

#include <fstream>
#include <iterator>

namespace {

// Little-endian fields of the file image; a read past its end gives 0 and
// marks the file bad, so a malformed file ends every walk.
struct Bytes {
    std::string data;
    bool bad = false;

    uint64_t Read(uint64_t offset, int size) {
        if (offset > data.size() || data.size() - offset < static_cast<uint64_t>(size)) {
            bad = true;
            return 0;
        }
        uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i) {
            const auto byte = static_cast<unsigned char>(data[offset + static_cast<uint64_t>(i)]);
            value = (value << 8) | byte;
        }
        return value;
    }
    uint32_t U16(uint64_t offset) { return static_cast<uint32_t>(Read(offset, 2)); }
    uint32_t U32(uint64_t offset) { return static_cast<uint32_t>(Read(offset, 4)); }
    uint64_t U64(uint64_t offset) { return Read(offset, 8); }

    std::string Text(uint64_t offset, size_t most) {
        std::string text;
        while (offset < data.size() && data[offset] != '\0' && text.size() < most) {
            text += data[offset++];
        }
        return text;
    }
};

struct Section {
    uint32_t rva, size, rawOffset;
};

// File offset of a relative virtual address, or 0 when no section's raw data holds it.
uint64_t OffsetOf(const std::vector<Section>& sections, uint32_t rva) {
    for (const Section& s : sections) {
        if (rva >= s.rva && rva - s.rva < s.size) return uint64_t{s.rawOffset} + (rva - s.rva);
    }
    return 0;
}

// One directory of library descriptors; each names its library and points
// at a zero-ended list of 64-bit thunks, an ordinal when the top bit is set,
// otherwise the place of a hint and a name.
void ReadDirectory(Bytes& file, const std::vector<Section>& sections, uint32_t rva,
                   uint32_t descriptorSize, uint32_t nameField, uint32_t thunksField,
                   bool delayed, std::vector<PeImport>& imports) {
    const uint64_t table = rva == 0 ? 0 : OffsetOf(sections, rva);
    if (table == 0) return;
    for (uint64_t d = table; !file.bad && imports.size() < 4096; d += descriptorSize) {
        const uint32_t nameRva = file.U32(d + nameField);
        if (nameRva == 0) break;
        const std::string library = file.Text(OffsetOf(sections, nameRva), 256);
        uint32_t thunks = file.U32(d + thunksField);
        if (thunks == 0 && !delayed) thunks = file.U32(d + 16);  // no name table: the address table
        const uint64_t list = OffsetOf(sections, thunks);
        if (list == 0) {
            file.bad = true;
            return;
        }
        for (uint64_t t = list; !file.bad && imports.size() < 4096; t += 8) {
            const uint64_t thunk = file.U64(t);
            if (thunk == 0) break;
            std::string function = "#";
            if ((thunk >> 63) != 0) {
                function += std::to_string(thunk & 0xffff);
            } else {
                function = file.Text(OffsetOf(sections, static_cast<uint32_t>(thunk)) + 2, 512);
            }
            imports.push_back({library, function, delayed});
        }
    }
}

}  // namespace

PeImports ReadPeImports(const std::string& path) {
    PeImports pe;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        pe.error = "cannot open " + path;
        return pe;
    }
    Bytes file{std::string(std::istreambuf_iterator<char>(stream), {}), false};
    const uint64_t header = file.U32(0x3c);
    if (file.U16(0) != 0x5a4d || file.U32(header) != 0x00004550) {
        pe.error = "not a program file";
        return pe;
    }
    const uint32_t sectionCount = file.U16(header + 6);
    pe.symbolCount = file.U32(header + 16);
    const uint64_t optional = header + 24;
    if (file.U16(optional) != 0x20b) {
        pe.error = "not a 64-bit program file";
        return pe;
    }
    const uint32_t directoryCount = file.U32(optional + 108);
    auto directory = [&](uint32_t index) {
        return index < directoryCount ? file.U32(optional + 112 + 8 * uint64_t{index}) : 0u;
    };

    std::vector<Section> sections;
    const uint64_t table = optional + file.U16(header + 20);
    for (uint32_t i = 0; i < sectionCount && !file.bad; ++i) {
        const uint64_t s = table + 40 * uint64_t{i};
        pe.sectionNames.push_back(file.Text(s, 8));
        sections.push_back({file.U32(s + 12), file.U32(s + 16), file.U32(s + 20)});
    }

    // A descriptor is 20 bytes with its name at 12 and its name table at 0;
    // a delay-load one is 32, with its name at 4 and its name table at 16.
    constexpr uint32_t kImportDirectory = 1, kDelayImportDirectory = 13;
    ReadDirectory(file, sections, directory(kImportDirectory), 20, 12, 0, false, pe.imports);
    ReadDirectory(file, sections, directory(kDelayImportDirectory), 32, 4, 16, true, pe.imports);
    if (file.bad) pe.error = "the file is cut short or malformed";
    return pe;
}
