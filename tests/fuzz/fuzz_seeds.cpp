// fuzz_seeds DATA_DIR OUT_DIR: seed corpora for the fuzz targets from the
// real services files in DATA_DIR (which stay as they are):
//   OUT_DIR/reader/  each file cut into pieces of kChunkLines lines, small
//                    enough for quick mutation;
//   OUT_DIR/edit/    lines of the files (every kEditStride-th, and the
//                    first kLongLines of those too long for the line
//                    field), each with a record whose service name is the
//                    line's first word.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "edit_input.h"

namespace {

// Reads the .services files of one directory and writes two sets of seeds from their lines. For
// each file, main loads the lines once and hands them to readerSeeds, which joins them again in
// pieces, and to editSeeds, which wraps chosen lines in the byte layout of formatEditInput. Output
// names are built from the file name and a number, so a second run over the same data overwrites
// its seeds. The first failed save ends the run with status 1.
constexpr std::size_t kChunkLines = 48;
constexpr std::size_t kEditStride = 23;
constexpr std::size_t kLongLine = 132;
constexpr std::size_t kLongLines = 20;

std::vector<std::string> servicesFiles(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            // The size must exceed 9, the length of the suffix, so a file named just ".services"
            // is left out and the subtraction cannot wrap.
            if (name.size() > 9 && name.compare(name.size() - 9, 9, ".services") == 0) names.push_back(name);
        }
        closedir(d);
    }
    // readdir gives no fixed order; sorting makes runs handle the files in the same order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    // getline drops the newline, so readerSeeds and formatEditInput have to supply their own.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool save(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

bool readerSeeds(const std::string& name, const std::vector<std::string>& lines, const std::string& dir) {
    // With 100 lines this writes pieces 0 and 1 of 48 lines and piece 2 of 4. A file without lines
    // gives no piece and still counts as success.
    for (std::size_t first = 0, piece = 0; first < lines.size(); first += kChunkLines, ++piece) {
        std::string text;
        for (std::size_t i = first; i < lines.size() && i < first + kChunkLines; ++i) text += lines[i] + "\n";
        if (!save(dir + "/" + name + "." + std::to_string(piece), text)) return false;
    }
    return true;
}

bool editSeeds(const std::string& name, const std::vector<std::string>& lines, const std::string& dir) {
    std::size_t longLines = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The cap of 20 counts long lines that also fall on the stride. Once it is reached, isLong
        // stays false and further long lines are taken only at stride positions.
        const bool isLong = lines[i].size() > kLongLine && longLines < kLongLines;
        if (i % kEditStride != 0 && !isLong) continue;
        if (isLong) ++longLines;
        qelfuzz::EditInput input;
        input.port = 50000 + static_cast<uint32_t>(i % 15000);
        input.suppressComment = static_cast<int32_t>(i % 2);
        std::istringstream words(lines[i]);
        // Extraction skips leading blanks, and a blank line leaves the service name empty, which
        // formatEditInput pads with NULs.
        words >> input.serviceName;
        input.serviceName = input.serviceName.substr(0, qelfuzz::kServiceBytes);
        input.instanceName = "db" + std::to_string(i % 100);
        input.line = lines[i];
        // The suffix is the line's index, not a running count, so the numbers have gaps but cannot
        // collide within one file.
        if (!save(dir + "/" + name + "." + std::to_string(i), qelfuzz::formatEditInput(input))) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds DATA_DIR OUT_DIR\n");
        return 1;
    }
    const std::string data = argv[1], out = argv[2];
    const std::string readerDir = out + "/reader", editDir = out + "/edit";
    // The parent comes first because mkdir does not create missing parents. The result is not
    // checked, so directories left from an earlier run do not stop this one.
    for (const std::string& dir : {out, readerDir, editDir}) mkdir(dir.c_str(), 0755);
    const std::vector<std::string> files = servicesFiles(data);
    if (files.empty()) {
        std::fprintf(stderr, "fuzz_seeds: no services files in %s\n", data.c_str());
        return 1;
    }
    for (const std::string& name : files) {
        const std::vector<std::string> lines = linesOf(data + "/" + name);
        if (!readerSeeds(name, lines, readerDir) || !editSeeds(name, lines, editDir)) {
            std::fprintf(stderr, "fuzz_seeds: cannot write the seeds of %s to %s\n", name.c_str(), out.c_str());
            return 1;
        }
    }
    return 0;
}
