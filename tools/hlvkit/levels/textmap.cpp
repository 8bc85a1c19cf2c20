// The text map format: a legend of cell characters, each standing for a (plane 0, plane 1)
// pair, followed by the 64 x 64 grid. Floor written as `area` is numbered automatically, one
// area per connected stretch of such floor, so rooms can be redrawn without renumbering; an
// optional second grid, `areas:`, gives those tiles their areas instead (the writer uses it,
// so any map reads back exactly).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "halvard.h"
#include "levels.h"

namespace hlv {
namespace {

// Converts levels between the editable text map and the two plane arrays, and loads a source
// tree's level files into the data set. ParseTextMap walks the lines as a small state machine,
// gathers legend and grid rows, and turns cells into plane values only after the reading loop has
// ended. Floor marked `area` travels as kAutoArea until the areas grid or, without one,
// NumberAreas replaces it. Faults are collected in a list, so one run can report many.
// WriteTextMap does the reverse, and AddLevels, handed to kLevelsStep, parses the files and ends
// the program if there was a fault.
constexpr int kCells = kMapSize * kMapSize;
// ParseCode can yield this value too, so ParseTextMap rejects a typed 65535 for plane 0; otherwise
// a plain number would pass for floor that awaits an area.
constexpr uint16_t kAutoArea = 0xFFFF;  // legend value `area`, resolved after the grid is read

struct LegendEntry {
    uint16_t plane0 = 0;
    uint16_t plane1 = 0;
};

// The casts matter: isspace is undefined for negative values, which a char above 127 can have.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Takes decimal digits only, so signs and hex prefixes are refused. The five-digit limit keeps the
// sum at 99999 or below, long before it could overflow: "65535" passes, "65536" gives nullopt and
// "00107" is read as 107.
std::optional<uint16_t> ParseCode(const std::string& word)
{
    if (word.empty() || word.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value > 0xFFFF)
        return std::nullopt;
    return uint16_t(value);
}

// Legend lines are trimmed and a leading ';' makes them comments, so neither a space nor ';' could
// ever be defined there. That leaves 93 printable ASCII characters.
bool IsCellChar(char c)
{
    return c > ' ' && c < 127 && c != ';';
}

// Area symbols of the `areas:` grid: area n is kAreaSymbols[n].
constexpr std::string_view kAreaSymbols = "0123456789abcdefghijklmnopqrstuvwxyzA";
// Ties the symbols to codes 107..143, which are 37 areas. A symbol's index is its area number when
// reading and when writing, so 'a' is area 10, code 117.
static_assert(kAreaSymbols.size() == kLastAreaCode - kFirstAreaCode + 1);

// Numbers every connected stretch of `area` floor with the lowest area number that no explicit
// floor code uses. Area 0 (code 107) is never given out: under the elevator switch it would turn
// the level's exit into a secret exit.
bool NumberAreas(std::vector<uint16_t>& plane0, const std::string& source,
                 std::vector<std::string>& errors)
{
    // Explicit codes are claimed first, so an automatic number cannot join a stretch to a room
    // numbered by hand. Stretches then get numbers in the order their first cells come up: with
    // 108 and 110 written out, the first two receive 109 and 111.
    std::array<bool, kLastAreaCode - kFirstAreaCode + 1> used{};
    used[0] = true;
    for (uint16_t c : plane0)
        if (c >= kFirstAreaCode && c <= kLastAreaCode)
            used[c - kFirstAreaCode] = true;

    std::vector<int> stack;
    int components = 0;
    bool ok = true;
    for (int start = 0; start < kCells; ++start) {
        if (plane0[start] != kAutoArea)
            continue;
        ++components;
        size_t area = 0;
        while (area < used.size() && used[area])
            ++area;
        uint16_t code = 0;  // 0 marks "out of area numbers"; the fill still runs to count
        if (area < used.size()) {
            used[area] = true;
            code = uint16_t(kFirstAreaCode + area);
        } else {
            ok = false;
        }
        // Cells are overwritten when pushed, not when popped, so each is stacked once at most.
        // Code 0 also differs from kAutoArea, which lets the fill finish when the numbers have run
        // out.
        plane0[start] = code;
        stack.push_back(start);
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            int x = i % kMapSize, y = i / kMapSize;
            const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (auto& n : next) {
                // Without the column test, the neighbour right of x = 63 would be the first cell
                // of the next row, and rooms at opposite edges would merge. Stretches that touch
                // only at a corner stay separate.
                if (n[0] < 0 || n[0] >= kMapSize || n[1] < 0 || n[1] >= kMapSize)
                    continue;
                int j = n[1] * kMapSize + n[0];
                if (plane0[j] != kAutoArea)
                    continue;
                plane0[j] = code;
                stack.push_back(j);
            }
        }
    }
    if (!ok) {
        int explicitAreas = 0;
        for (size_t a = 1; a < used.size(); ++a)
            explicitAreas += used[a] ? 1 : 0;
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "%s: too many floor areas: %d stretches of `area` floor, but only 36 area "
                      "numbers (codes 108..143) are free",
                      source.c_str(), components);
        errors.push_back(buf);
    }
    return ok;
}

}  // namespace

// Returns false if this call added anything to `errors`; earlier entries are kept and do not
// count. `level` is untouched when a section is missing or short, but a bad cell or failed
// numbering leaves it partly filled, so use it only after true.
bool ParseTextMap(const std::string& text, const std::string& source, Level& level,
                  std::vector<std::string>& errors)
{
    const size_t errorsBefore = errors.size();
    auto fault = [&](int line, const std::string& what) {
        errors.push_back(source + ":" + std::to_string(line) + ": " + what);
    };

    enum class Section {
        header,
        legend,
        grid,
        afterGrid,
        areas,
        afterAreas
    } section = Section::header;
    std::map<char, LegendEntry> legend;
    std::vector<std::string> rows, areaRows;
    std::vector<int> rowLines, areaLines;
    int areasLine = 0;
    std::string name;

    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    int mapLine = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // Grid rows are taken before trimming and comment skipping: a blank line or one starting
        // with ';' counts as a row, and shows up later as a wrong width or an unknown character.
        if (section == Section::grid) {
            rows.push_back(raw);
            rowLines.push_back(lineNo);
            if (int(rows.size()) == kMapSize)
                section = Section::afterGrid;
            continue;
        }
        if (section == Section::areas) {
            areaRows.push_back(raw);
            areaLines.push_back(lineNo);
            if (int(areaRows.size()) == kMapSize)
                section = Section::afterAreas;
            continue;
        }
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';')
            continue;
        if (section == Section::afterGrid && line == "areas:") {
            section = Section::areas;
            areasLine = lineNo;
            continue;
        }
        // Stops at the first stray line, since a grid with too many rows would otherwise give a
        // fault for each of them.
        if (section == Section::afterGrid || section == Section::afterAreas) {
            fault(lineNo, section == Section::afterGrid ? "text after the 64 rows of the map"
                                                        : "text after the 64 rows of the areas");
            break;
        }
        if (line == "legend:") {
            if (section != Section::header)
                fault(lineNo, "a second `legend:`");
            section = Section::legend;
            continue;
        }
        if (line == "map:") {
            // The section changes even after this fault, so the rows that follow are read as rows
            // and not reported one by one as bad header lines.
            if (section != Section::legend)
                fault(lineNo, "`map:` before `legend:`");
            section = Section::grid;
            mapLine = lineNo;
            continue;
        }
        if (section == Section::header) {
            if (line.rfind("name:", 0) == 0) {
                name = Trim(line.substr(5));
                if (name.empty())
                    fault(lineNo, "empty level name");
            } else {
                fault(lineNo, "expected `name: ...` or `legend:`, found \"" + line + "\"");
            }
            continue;
        }
        // Legend entry: CHAR PLANE0 PLANE1 [description]
        std::istringstream words(line);
        std::string cell, p0, p1;
        // Words after the third are not read, which leaves room for a description. Testing p1
        // alone is enough to find a missing value, because it is the last to be filled.
        words >> cell >> p0 >> p1;
        if (cell.size() != 1 || !IsCellChar(cell[0])) {
            fault(lineNo,
                  "a legend entry starts with one cell character (not ';' or a space), "
                  "found \"" +
                      cell + "\"");
            continue;
        }
        if (p1.empty()) {
            fault(lineNo, "legend entry '" + cell + "' needs a plane-0 value and a plane-1 code");
            continue;
        }
        LegendEntry e;
        if (p0 == "area") {
            e.plane0 = kAutoArea;
        } else if (auto v = ParseCode(p0); v && *v != kAutoArea) {
            e.plane0 = *v;
        } else {
            fault(lineNo, "legend entry '" + cell + "': plane-0 value \"" + p0 +
                              "\" is neither a number 0..65534 nor `area`");
            continue;
        }
        if (auto v = ParseCode(p1)) {
            e.plane1 = *v;
        } else {
            fault(lineNo, "legend entry '" + cell + "': plane-1 code \"" + p1 +
                              "\" is not a number 0..65535");
            continue;
        }
        if (legend.count(cell[0])) {
            fault(lineNo, "legend entry '" + cell + "' is defined twice");
            continue;
        }
        legend[cell[0]] = e;
    }

    // Skipped when this call has already listed a fault, because an empty or misspelt `name:` line
    // has been reported by then.
    if (name.empty() && errors.size() == errorsBefore)
        errors.push_back(source + ": the level has no `name:` line");
    if (section == Section::header || section == Section::legend) {
        errors.push_back(source + ": no `map:` section");
        return false;
    }
    if (rows.size() < size_t(kMapSize)) {
        errors.push_back(source + ":" + std::to_string(mapLine) + ": the map has " +
                         std::to_string(rows.size()) + " rows, it needs 64");
        return false;
    }
    // The 64th areas row moves the section on, so being here still means that the grid was begun
    // and cut short. A file without `areas:` stopped at afterGrid and passes.
    if (section == Section::areas) {
        errors.push_back(source + ":" + std::to_string(areasLine) + ": the areas grid has " +
                         std::to_string(areaRows.size()) + " rows, it needs 64");
        return false;
    }

    level = Level{};
    level.name = name;
    level.planes[0].assign(kCells, 0);
    level.planes[1].assign(kCells, 0);
    // Holds the characters already reported, so a symbol missing from the legend gives one fault
    // at its first cell instead of one for each use.
    std::string unknown;
    for (int y = 0; y < kMapSize; ++y) {
        const std::string& row = rows[y];
        if (row.size() != size_t(kMapSize)) {
            fault(rowLines[y], "map row " + std::to_string(y) + " has " +
                                   std::to_string(row.size()) + " cells, it needs 64");
            continue;
        }
        for (int x = 0; x < kMapSize; ++x) {
            auto it = legend.find(row[x]);
            if (it == legend.end()) {
                if (unknown.find(row[x]) == std::string::npos) {
                    unknown += row[x];
                    fault(rowLines[y], "cell character '" + std::string(1, row[x]) + "' at (" +
                                           std::to_string(x) + ", " + std::to_string(y) +
                                           ") is not in the legend");
                }
                continue;
            }
            level.planes[0][y * kMapSize + x] = it->second.plane0;
            level.planes[1][y * kMapSize + x] = it->second.plane1;
        }
    }
    for (int y = 0; y < int(areaRows.size()); ++y) {
        const std::string& row = areaRows[y];
        if (row.size() != size_t(kMapSize)) {
            fault(areaLines[y], "areas row " + std::to_string(y) + " has " +
                                    std::to_string(row.size()) + " cells, it needs 64");
            continue;
        }
        for (int x = 0; x < kMapSize; ++x) {
            uint16_t& code = level.planes[0][y * kMapSize + x];
            // Only floor still marked kAutoArea consults its areas cell; elsewhere any character
            // is accepted. Symbol '0' is honoured here and gives code 107, which NumberAreas never
            // hands out.
            if (code != kAutoArea)
                continue;
            size_t area = kAreaSymbols.find(row[x]);
            if (area == std::string_view::npos) {
                fault(areaLines[y], "`area` floor at (" + std::to_string(x) + ", " +
                                        std::to_string(y) + ") has no area symbol (0-9, a-z, A)");
                continue;
            }
            code = uint16_t(kFirstAreaCode + area);
        }
    }
    // Numbering waits for a grid without faults, since skipped cells hold 0 and would split rooms.
    // After a complete areas grid no kAutoArea is left, and the call changes nothing.
    if (errors.size() != errorsBefore)
        return false;
    return NumberAreas(level.planes[0], source, errors);
}

// On failure `text` keeps its old content, and `error` may be null. Failure means planes of the
// wrong size or more distinct cells than there are characters.
bool WriteTextMap(const Level& level, std::string& text, std::string* error)
{
    if (level.planes[0].size() != size_t(kCells) || level.planes[1].size() != size_t(kCells)) {
        if (error)
            *error = "the level's planes are not 64 x 64";
        return false;
    }
    // Familiar characters for the commonest kinds of cell, the rest in ASCII order.
    std::string pool = "#.%@&*+=";
    for (char c = '!'; c < 127; ++c)
        if (IsCellChar(c) && pool.find(c) == std::string::npos)
            pool += c;

    // Floor is written as `area` and its areas go to the areas grid, which keeps the legend
    // down to walls, doors and the kinds of object.
    auto plane0 = [&](int i) {
        uint16_t c = level.planes[0][i];
        return (c >= kFirstAreaCode && c <= kLastAreaCode) ? kAutoArea : c;
    };
    std::map<std::pair<uint16_t, uint16_t>, int> counts;
    for (int i = 0; i < kCells; ++i)
        ++counts[{plane0(i), level.planes[1][i]}];
    if (counts.size() > pool.size()) {
        if (error)
            *error = "the level has " + std::to_string(counts.size()) +
                     " distinct cells; the text map format has " + std::to_string(pool.size()) +
                     " cell characters";
        return false;
    }
    // counts is ordered by plane values and the sort is stable, so equally common cells keep that
    // order and the same level gives the same legend each time. The commonest cell gets '#'.
    std::vector<std::pair<std::pair<uint16_t, uint16_t>, int>> order(counts.begin(), counts.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::map<std::pair<uint16_t, uint16_t>, char> cellOf;
    std::ostringstream out;
    // A name read from a data file may hold anything; keep it on its one line.
    std::string name = Trim(level.name);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < ' ' || c == 127)
            c = '?';
    // ParseTextMap refuses an empty name, so a nameless level is written as `untitled`.
    out << "name: " << (name.empty() ? "untitled" : name) << "\n\nlegend:\n";
    for (size_t i = 0; i < order.size(); ++i) {
        cellOf[order[i].first] = pool[i];
        uint16_t p0 = order[i].first.first;
        out << "  " << pool[i] << "  "
            << (p0 == kAutoArea ? std::string("area") : std::to_string(p0)) << "  "
            << order[i].first.second << "\n";
    }
    out << "\nmap:\n";
    for (int y = 0; y < kMapSize; ++y) {
        for (int x = 0; x < kMapSize; ++x) {
            int i = y * kMapSize + x;
            out << cellOf[{plane0(i), level.planes[1][i]}];
        }
        out << "\n";
    }
    out << "\nareas:\n";
    for (int y = 0; y < kMapSize; ++y) {
        for (int x = 0; x < kMapSize; ++x) {
            int i = y * kMapSize + x;
            out << (plane0(i) == kAutoArea ? kAreaSymbols[level.planes[0][i] - kFirstAreaCode]
                                           : '#');
        }
        out << "\n";
    }
    text = out.str();
    return true;
}

// Gathers the faults of all slots before ending with status 1, so a single run names each broken
// map. A level is stored only if its parse succeeded.
void AddLevels(DataSet& data, const std::string& assetsDir)
{
    std::vector<std::string> errors;
    for (int slot = 0; slot < kMapSlots; ++slot) {
        std::string file = "level" + std::to_string(slot) + ".map";
        std::string path = assetsDir + "/halvard/maps/" + file;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            // Only levels 0 and 1 are required; a later slot without a file is left as it was in
            // `data`.
            if (slot < 2)
                errors.push_back(path + ": cannot open the map of level " + std::to_string(slot));
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        Level level;
        if (ParseTextMap(text.str(), path, level, errors))
            data.levels[slot] = std::move(level);
    }
    if (!errors.empty()) {
        for (const auto& e : errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        std::exit(1);
    }
}

static const ContentStep kLevelsStep("levels", 20, &AddLevels);

}  // namespace hlv
