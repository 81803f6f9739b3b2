#pragma once
// INI-style files: the options file, raw log headers, plot schemes, the catalogue,
// reference files.
//
// Rules (those of the Windows profile functions):
//  - "[Section]" lines start sections; "Key=Value" lines are keys. Section and key
//    names match without regard to letter case; the first section / key of a name wins.
//    Blanks at either end of a name are not part of it, in the file or in a look-up.
//  - A value reads as the text after the first "=", blanks trimmed and one pair of
//    enclosing quotes (' or ") removed. Values are read whole, however long.
//  - Writing an existing key replaces its line; a new key goes after the last line of
//    its section; a new section goes at the end of the text part. Every other byte of
//    the file stays as it was.
//  - Text part: a raw log's header ends with the line "DATA=Binary Appended", after
//    which binary data follows. Nothing past that line is read as text; edits keep the
//    bytes after it unchanged, in order (shifted by the change in length of the text).
//    A new key of the section holding that line goes just before it, and a new section
//    just before that section, so the line stays the last line of the text.
//  - Windows-1252 on disk, UTF-8 in memory.
//  - Files are written to a temporary file in the same folder and renamed over the
//    target; a read-only file or a missing folder makes the write fail.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace core {

// The parsed text part of an INI-style file (names and values in UTF-8 here,
// Windows-1252 bytes in text()).
class IniDocument {
public:
    IniDocument() = default;
    // Parses Windows-1252 bytes. Text after a "DATA=Binary Appended" line is not part
    // of the document (see textLength()). With wholeText every line of bytes is, an
    // earlier such line then being an ordinary key (the caller knows where the text ends).
    explicit IniDocument(std::string_view bytes, bool wholeText = false);

    // True for the line that ends a raw log's text part (without its line ending).
    static bool isTerminatorLine(std::string_view line);

    // The value of section/key: trimmed, quotes removed, UTF-8. nullopt when absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Whether a section and key of these names can be written so that a read finds them
    // again: not blank, no line ending, no "]" in a section name, no "=" in a key name,
    // and a key name that does not start as a section ("[") or a comment (";").
    static bool canHold(std::string_view section, std::string_view key);
    // Writes section/key = value (UTF-8; the value written as given, no trimming or
    // encoding; the names without blanks at either end). Returns false when the text did
    // not change (the same value was there, or the names or a value holding a line feed
    // cannot be held).
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    // Remove a key's line, or a section's header with all its lines. False when absent.
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

    bool hasSection(std::string_view section) const;
    // Key names of the first section of that name, in file order; empty when absent.
    std::vector<std::string> keyNames(std::string_view section) const;
    // Section names in file order (each name once).
    std::vector<std::string> sectionNames() const;

    // The text part as Windows-1252 bytes, and its length in the parsed input.
    std::string text() const;
    bool terminated() const { return terminator_ >= 0; }

private:
    struct SectionSpan {
        size_t header;  // line index of "[name]"
        size_t end;     // one past the last line of the section
    };
    // Lower-case (Windows-1252) names to the first section of a name and the first key
    // line of a name inside it; rebuilt after lines are added or removed.
    struct Index {
        std::unordered_map<std::string, SectionSpan> sections;
        std::unordered_map<std::string, size_t> keys;  // section + '\n' + key
    };
    const Index& index() const;
    std::optional<SectionSpan> findSection(std::string_view section) const;
    std::optional<size_t> findKey(std::string_view section, std::string_view key) const;
    void insertLine(size_t at, std::string line);
    void recountTerminator();

    std::vector<std::string> lines_;  // raw bytes, each with its own line ending
    long terminator_ = -1;            // index of the terminator line, or -1
    mutable std::optional<Index> index_;
};

// What a window offers to SaveFormPosition / LoadFormPosition (twips).
class IniWindow {
public:
    virtual ~IniWindow() = default;
    virtual int windowState() const = 0;  // 0 normal, 1 minimised, 2 maximised
    virtual void setWindowState(int state) = 0;
    virtual std::int32_t left() const = 0;
    virtual std::int32_t top() const = 0;
    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    virtual void move(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) = 0;
};

struct IniScreen {
    std::int32_t width = 0, height = 0;  // twips
    std::int32_t twipsPerPixelX = 15, twipsPerPixelY = 15;
};

// One INI-style file with a current section and key. Set path, Section and Key,
// then read or write value(). Reads come from the file's parsed text part, kept
// until the file changes on disk. Between BeginUpdate() and EndUpdate() writes are
// collected and written once at the end (same resulting bytes as writing each).
class cInifile {
public:
    cInifile() = default;
    ~cInifile();
    cInifile(const cInifile&) = delete;
    cInifile& operator=(const cInifile&) = delete;

    // Result of the last write or delete: non-zero on success. Reads leave it alone.
    std::int32_t LastReturnCode() const { return lastReturnCode_; }
    bool Success() const { return lastReturnCode_ != 0; }

    const std::string& Default() const { return default_; }
    void setDefault(std::string sDefault) { default_ = std::move(sDefault); }
    const std::string& path() const { return path_; }
    void setPath(std::string sPath);
    const std::string& Key() const { return key_; }
    void setKey(std::string sKey) { key_ = std::move(sKey); }
    const std::string& Section() const { return section_; }
    void setSection(std::string sSection) { section_ = std::move(sSection); }
    // Kept for callers that set it before long lists; values are read whole either way.
    // A raw log whose header holds a "DATA=Binary Appended" line ahead of the one that
    // ends it: reads of `path` take its text part as the first `length` bytes (0: up
    // to the first such line again). Other paths read as usual.
    void setTextLength(const std::string& path, std::uint64_t length);
    // The length set for the current path, or 0.
    std::uint64_t fixedTextLength() const { return path_ == fixedPath_ ? fixedLength_ : 0; }
    // Held: reads take the text part as it was last read (the first read
    // reads it) and do not look at the file again until the path changes or
    // the hold ends; for a reader that reads many keys of one file and checks
    // itself that the file stayed the same meanwhile. Writes are not held.
    void setHeld(bool on) { held_ = on; }
    // The text part as the last read took it from the file (Windows-1252
    // bytes, from the file's start); "" before a read.
    std::string textRead() const { return cache_ ? cache_->doc.text() : std::string(); }
    bool BigGetString() const { return big_; }
    void setBigGetString(bool bValue) { big_ = bValue; }

    // Reads Section/Key: Default when absent; each character of code 3 becomes CR LF.
    std::string value();
    // Writes Section/Key: "" is stored as " ", NUL and LF are removed, CR becomes code 3.
    // Names the file cannot hold (IniDocument::canHold) fail the write.
    void setValue(std::string_view sValue);

    void DeleteKey();
    // Removes the first section named Section (a file edited by hand may hold more).
    void DeleteSection();
    // Whether the file holds a section named Section.
    bool SectionExists();

    // The key names of Section, each followed by a NUL ("" for a missing section).
    std::string INISection();
    // Removes the whole of Section (the text is not stored).
    void setINISection(std::string_view sSection);
    // The section names of the file, each followed by a NUL.
    std::string Sections();

    // Key names of Section in file order (an empty name for a key line "=x" included).
    std::vector<std::string> EnumerateCurrentSection();
    // Section names of the file in file order.
    std::vector<std::string> EnumerateAllSections();

    void SaveFormPosition(const IniWindow& frmThis);
    void LoadFormPosition(IniWindow& frmThis, const IniScreen& screen, std::int32_t lMinWidth = 3000,
                          std::int32_t lMinHeight = 3000);

    // Text to a 32-bit integer ("." or "," decimal sign, halves to even); lDefault on failure.
    static std::int32_t CLngDefault(std::string_view sString, std::int32_t lDefault = 0);

    // Collects writes until EndUpdate(); nested calls count. EndUpdate() returns false
    // (and sets LastReturnCode to 0) when the collected writes could not be written.
    void BeginUpdate();
    bool EndUpdate();

    // Writes kept in memory: the file at `path` counts as empty and is never read, and every write
    // changes its text here only (the bytes a write to disk would give). memoryText() gives them;
    // endMemory() gives them and ends it (the path stays; the next read looks at the disk again).
    // For a file written whole elsewhere (a log saved on a thread of its own).
    void beginMemory(std::string path);
    // The same, the file counting as holding `text` (its Windows-1252 bytes, read elsewhere: on a
    // thread that may wait for its disk).
    void beginMemory(std::string path, std::string_view text);
    std::string memoryText() const;
    std::string endMemory();

    // The system's reason why the last write or delete failed ("" after a success).
    const std::string& LastError() const { return lastError_; }

    // A link at the path is followed by default (a file linked on purpose is
    // written where it lies; a dangling link is replaced by a file of its own,
    // its target is never created). With following off, a link at the path
    // reads as no file and is replaced by the written file.
    void setFollowLinks(bool follow) { followLinks_ = follow; }
    bool followLinks() const { return followLinks_; }
    // Permission bits of a file the writer creates (less the umask); a file it
    // replaces keeps its own.
    void setNewFileMode(unsigned mode) { newFileMode_ = mode; }

    // For an object whose writes run in a work that its owner may stop waiting for (a disk that does
    // not answer): once the owner has given the gate up, no write of the object renames its file over
    // the target any more; the write fails (ECANCELED) and the file stays as it is, so a later write
    // of the same file is never replaced by this older text when the disk answers at last.
    class WriteGate {
      public:
        void giveUp() { state_.store(GivenUp); }
        // Before a rename: false once given up. A claimed gate is given back by release().
        bool claim() {
            int open = Open;
            return state_.compare_exchange_strong(open, Renaming);
        }
        void release() {
            int renaming = Renaming;
            state_.compare_exchange_strong(renaming, Open);
        }

      private:
        enum : int { Open, Renaming, GivenUp };
        std::atomic<int> state_{Open};
    };
    void setWriteGate(std::shared_ptr<WriteGate> gate) { gate_ = std::move(gate); }

private:
    struct Stamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Loaded {
        std::string path;
        Stamp stamp;
        IniDocument doc;
        std::uint64_t textLength = 0;  // bytes of the text part in the file on disk
        std::uint64_t fixedLength = 0;  // the length set by setTextLength, or 0
    };
    enum class OpKind { Set, DeleteKey, DeleteSection };
    struct Op {
        OpKind kind;
        std::string section, key, value;
    };

    static Stamp stampOf(const std::string& path, bool follow = true);
    const Loaded& load();
    bool apply(const Op& op);
    bool flush();
    static bool applyTo(IniDocument& doc, const Op& op);

    std::string path_, key_, section_, default_;
    std::int32_t lastReturnCode_ = 0;
    std::string lastError_;
    bool big_ = false;
    bool followLinks_ = true;
    bool held_ = false;
    unsigned newFileMode_ = 0666;
    std::optional<Loaded> cache_;
    int updateDepth_ = 0;
    std::vector<Op> pending_;
    std::string fixedPath_;
    std::string memoryPath_;  // writes of this path stay in memory ("": none)
    std::uint64_t fixedLength_ = 0;
    std::shared_ptr<WriteGate> gate_;
};

}  // namespace core
