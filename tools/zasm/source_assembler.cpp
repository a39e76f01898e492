#include "tools/zasm/source_assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "tools/zasm/line_syntax.h"

namespace zor::zasm {

namespace {

// One line of the image text and where it was written.
struct SourceLine {
    std::string text;
    std::string file;
    int32_t line;
    int32_t indent;     // where `text` starts in the written line (0-based)
    bool verbatim;      // the inside of a [RESOURCE] section: data, not syntax
    bool label = false; // a label definition, which the image text leaves out
};

// Thrown inside the assembler, caught by Assemble.
struct Failure {
    Error error;
};

[[noreturn]] void Fail(const std::string& file, int32_t line, const std::string& message,
                       int32_t column = 0) {
    throw Failure{Error{file, line, message, column}};
}

[[noreturn]] void Fail(const SourceLine& at, const std::string& message) {
    Fail(at.file, at.line, message);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

size_t Indent(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    return first;
}

std::string Trim(const std::string& text) {
    size_t first = Indent(text), last = text.size();
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAbsolute(const std::string& path) {
    // A drive prefix such as "C:" counts as absolute as well as a leading separator.
    return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

// Appends one part of a path: ".." takes back the part before it, and at the
// root, its own parent, it is dropped.
void AddPathPart(std::vector<std::string>& parts, const std::string& part, bool rooted) {
    if (part.empty() || part == ".") return;
    // So "a/../b" gives "b", "../../a" keeps both "..", and "/../a" gives "/a".
    if (part != "..")
        parts.push_back(part);
    else if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
    else if (!rooted)
        parts.push_back(part);
}

// Collapses "." and ".." parts and repeated separators, so that one file is
// always named the same way (the include cycle check compares names).
std::string NormalizePath(const std::string& path) {
    bool rooted = !path.empty() && IsSeparator(path[0]);
    std::vector<std::string> parts;
    // Runs once more when start equals the size, for the empty part after a trailing separator,
    // which AddPathPart drops. Both kinds of separator come out as "/".
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        AddPathPart(parts, path.substr(start, end - start), rooted);
        start = end + 1;
    }
    std::string normal = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        normal += (i ? "/" : "") + parts[i];
    return normal;
}

// Where an include may be, in order: relative to the directory of the
// including file, then to each folder of the search path.
std::vector<std::string> IncludeCandidates(const std::string& includingFile,
                                           const std::string& name, const SearchPath& search) {
    if (IsAbsolute(name)) return {NormalizePath(name)};
    size_t slash = includingFile.find_last_of("/\\");
    std::string directory = slash == std::string::npos ? "" : includingFile.substr(0, slash + 1);
    std::vector<std::string> candidates{NormalizePath(directory + name)};
    for (const std::string& folder : search)
        if (!folder.empty()) candidates.push_back(NormalizePath(folder + "/" + name));
    return candidates;
}

bool IsIncludeLine(const std::string& text) {
    // The word must end there: a line starting with "included" is not an include.
    return text.compare(0, 7, "include") == 0 && (text.size() == 7 || IsBlank(text[7]));
}

// The quoted file name of `include "name"`.
std::string IncludeName(const std::string& text, const std::string& file, int32_t line) {
    std::string rest = Trim(text.substr(7));
    // Three characters is the least that holds a name, so an empty pair of quotes fails. The next
    // quote after the first must be the last character, which rules out text after the name.
    if (rest.size() < 3 || rest.front() != '"' || rest.back() != '"' ||
        rest.find('"', 1) != rest.size() - 1)
        Fail(file, line, "include needs one quoted file name: include \"file\"");
    return rest.substr(1, rest.size() - 2);
}

// Reads a source file and its includes into image lines, without comments,
// blank lines and surrounding blanks.
struct Expander {
    const Reader& read;
    const SearchPath& search;
    std::vector<SourceLine>& lines;
    std::vector<std::string> open_files; // the include chain, outermost first

    void ExpandFile(const std::string& path) {
        std::string contents;
        if (!read(path, contents)) Fail(path, 0, "cannot read the file");
        ExpandContents(path, contents);
    }

    // The first candidate that can be read is the include.
    void ExpandInclude(const std::string& name, const std::string& fromFile, int32_t fromLine) {
        std::vector<std::string> candidates = IncludeCandidates(fromFile, name, search);
        for (const std::string& path : candidates) {
            std::string contents;
            if (!read(path, contents)) continue;
            CheckNotOpen(path, fromFile, fromLine);
            return ExpandContents(path, contents);
        }
        std::string tried = "'" + candidates[0] + "'";
        for (size_t i = 1; i < candidates.size(); ++i)
            tried += (i + 1 < candidates.size() ? ", '" : " or '") + candidates[i] + "'";
        Fail(fromFile, fromLine, "cannot read the include file " + tried);
    }

    void ExpandContents(const std::string& path, const std::string& contents) {
        open_files.push_back(path);
        ExpandText(path, contents);
        open_files.pop_back();
    }

    void CheckNotOpen(const std::string& path, const std::string& fromFile, int32_t fromLine) {
        if (std::find(open_files.begin(), open_files.end(), path) == open_files.end()) return;
        std::string chain;
        for (const std::string& open : open_files)
            chain += open + " -> ";
        Fail(fromFile, fromLine, "include cycle: " + chain + path);
    }

    void ExpandText(const std::string& path, const std::string& contents) {
        int32_t resourceLine = 0; // the open [RESOURCE] header, 0 outside one
        int32_t number = 0;
        for (size_t start = 0; start < contents.size();) {
            size_t end = contents.find('\n', start);
            if (end == std::string::npos) end = contents.size();
            std::string raw = contents.substr(start, end - start);
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            start = end + 1;
            ++number;
            std::string text = Trim(raw);
            if (resourceLine && text != "[/RESOURCE]") {
                lines.push_back({raw, path, number, 0, true});
                continue;
            }
            if (text.empty() || text[0] == ';') continue;
            if (IsIncludeLine(text)) {
                ExpandInclude(IncludeName(text, path, number), path, number);
                continue;
            }
            resourceLine = text == "[RESOURCE]" ? number : 0;
            lines.push_back({text, path, number, int32_t(Indent(raw)), false});
        }
        if (resourceLine) Fail(path, resourceLine, "[RESOURCE] section without [/RESOURCE]");
    }
};

// Cuts the comments off the lines of source sections and refuses the lines
// that the loader would read otherwise than they are written.
void CheckLines(std::vector<SourceLine>& lines) {
    enum class Section { None, Metadata, Source } section = Section::None;
    for (SourceLine& line : lines) {
        if (line.verbatim) continue;
        if (section == Section::Source) CutComment(line.text);
        std::optional<SyntaxProblem> problem;
        if (line.text == "[METADATA]")
            section = Section::Metadata;
        else if (line.text == "[SOURCE]")
            section = Section::Source;
        else if (line.text == "[/METADATA]" || line.text == "[/SOURCE]")
            section = Section::None;
        else if (section == Section::Metadata)
            problem = CheckMetadataLine(line.text);
        else if (section == Section::Source && line.text[0] != '@')
            problem = CheckInstruction(line.text);
        if (problem) Fail(line.file, line.line, problem->message, line.indent + problem->column);
    }
}

bool IsLabelName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
    });
}

// "@name:" gives name; other lines give the empty string.
std::string DefinedLabel(const SourceLine& line) {
    const std::string& text = line.text;
    // The text is never empty here: Expander drops blank lines, and Resolve skips verbatim ones.
    // Any other line starting with "@" must be a proper definition or it fails.
    if (text[0] != '@') return "";
    std::string name =
        text.size() >= 3 && text.back() == ':' ? text.substr(1, text.size() - 2) : "";
    if (!IsLabelName(name)) Fail(line, "a label line is written @name: (letters, digits, _)");
    return name;
}

std::string Mnemonic(const std::string& text) {
    return text.substr(0, text.find(' '));
}

bool TakesLabel(const std::string& mnemonic) {
    static const char* const kJumps[] = {"cmp", "jmp", "cmpjmp", "try", "catch"};
    return std::find(std::begin(kJumps), std::end(kJumps), mnemonic) != std::end(kJumps);
}

// Replaces the @name operands of the [SOURCE] sections by instruction indexes
// counted from the method header (index 0). Labels belong to one method.
struct LabelResolver {
    // Labels and references point into the vector given to Resolve, which therefore must not grow
    // or move while they are held.
    struct Label {
        int32_t index;
        const SourceLine* definition;
    };
    struct Reference {
        SourceLine* line;
        size_t operandStart, operand_length;
    };

    bool in_method = false;
    int32_t next_index = 0; // the index of the method's next instruction
    std::map<std::string, Label> labels;
    std::vector<const SourceLine*> waiting; // labels not yet followed by an instruction
    std::vector<Reference> references;

    // One pass over the lines, with references patched whenever a method ends. A method ends at
    // the next method line, at either [SOURCE] marker or at the end of the text, so the last one
    // is checked too.
    void Resolve(std::vector<SourceLine>& lines) {
        bool inSource = false;
        for (SourceLine& line : lines) {
            if (line.verbatim) continue;
            if (line.text == "[SOURCE]" || line.text == "[/SOURCE]") {
                CloseMethod();
                inSource = line.text == "[SOURCE]";
            } else if (std::string name = DefinedLabel(line); !name.empty()) {
                DefineLabel(name, line);
            } else if (inSource) {
                AddInstruction(line);
            }
        }
        CloseMethod();
    }

    void DefineLabel(const std::string& name, SourceLine& line) {
        if (!in_method) Fail(line, "label @" + name + " outside a method");
        auto found = labels.find(name);
        if (found != labels.end()) {
            const SourceLine& first = *found->second.definition;
            Fail(line, "duplicate label @" + name + " (first defined at " + first.file + ":" +
                           std::to_string(first.line) + ")");
        }
        // The label takes the index of the instruction to come, so several labels in a row share
        // one index. The line itself takes up no index.
        labels[name] = {next_index, &line};
        line.label = true;
        waiting.push_back(&line);
    }

    void AddInstruction(SourceLine& line) {
        std::string mnemonic = Mnemonic(line.text);
        if (mnemonic == "method") {
            CloseMethod();
            in_method = true;
            // The header is index 0, so a label right after it gets 1.
            next_index = 1;
            return;
        }
        // Any instruction gives all the labels before it their target.
        waiting.clear();
        ++next_index;
        // The operand starts after a single space. A mnemonic alone puts start past the end of the
        // line, and the next test returns.
        size_t start = mnemonic.size() + 1;
        if (start >= line.text.size() || line.text[start] != '@') return;
        if (!TakesLabel(mnemonic))
            Fail(line, "only cmp, jmp, cmpjmp, try and catch take a label operand");
        if (!in_method) Fail(line, "label operand outside a method");
        size_t end = std::min(line.text.find(' ', start), line.text.size());
        // Only noted, as the label may be defined further down. For "cmp @end" start is 4 and the
        // length 4, the "@" included.
        references.push_back({&line, start, end - start});
    }

    // Ends the current method: every reference now has its label or none.
    void CloseMethod() {
        // A label left waiting would get an index past the method's last instruction.
        if (!waiting.empty()) {
            const std::string& label = waiting.front()->text;
            Fail(*waiting.front(), "label " + label.substr(0, label.size() - 1) +
                                       " is not followed by an instruction of its method");
        }
        for (const Reference& reference : references) {
            std::string& text = reference.line->text;
            std::string name =
                text.substr(reference.operandStart + 1, reference.operand_length - 1);
            auto found = labels.find(name);
            if (found == labels.end()) Fail(*reference.line, "undefined label @" + name);
            // With loop at index 3, "jmp @loop" becomes "jmp 3". A line has at most one reference,
            // so a replacement of another length shifts no other.
            text.replace(reference.operandStart, reference.operand_length,
                         std::to_string(found->second.index));
        }
        references.clear();
        labels.clear();
        in_method = false;
    }
};

} // namespace

// Appends to `contents`, so the caller passes an empty string, as ExpandFile does. Binary mode
// leaves line endings to ExpandText, and ferror tells a failed read from the end of the file.
bool ReadFile(const std::string& path, std::string& contents) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        contents.append(chunk, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

std::string Error::Text() const {
    std::string place = file;
    if (line > 0) place += ":" + std::to_string(line);
    if (line > 0 && column > 0) place += ":" + std::to_string(column);
    return place + ": error: " + message;
}

bool Assemble(const std::string& path, const Reader& read, std::string& text, Error& error,
              LineMap* origins, const SearchPath& search) {
    std::vector<SourceLine> lines;
    try {
        Expander{read, search, lines, {}}.ExpandFile(NormalizePath(path));
        CheckLines(lines);
        LabelResolver().Resolve(lines);
    } catch (const Failure& failure) {
        error = failure.error;
        return false;
    }
    text.clear();
    if (origins) origins->clear();
    for (const SourceLine& line : lines) {
        if (line.label) continue;
        text += line.text + "\r\n";
        if (origins) origins->push_back({line.file, line.line});
    }
    text += '\0';
    return true;
}

} // namespace zor::zasm
