#pragma once
// The desktop services the program uses: the clipboard, opening a document or a
// folder with the user's programs, and the recycle bin. The program wires a Qt
// implementation at start; tests use RecordingDesktop.

#include <string>
#include <vector>

namespace core {

class Desktop {
public:
    virtual ~Desktop() = default;
    // Clears the clipboard and puts text on it.
    virtual void setClipboardText(const std::string& text) = 0;
    virtual std::string clipboardText() = 0;
    // Opens a document (or a URL) with its usual program ("open" of the shell).
    virtual bool openDocument(const std::string& path) = 0;
    // Shows a folder in the file manager.
    virtual bool openFolder(const std::string& folder) = 0;
    // Moves a file to the recycle bin (trash) without asking.
    virtual bool moveToRecycleBin(const std::string& path) = 0;
};

// Test double: remembers everything and answers `result`.
class RecordingDesktop : public Desktop {
public:
    std::string clipboard;
    std::vector<std::string> opened, folders, recycled;
    bool result = true;

    void setClipboardText(const std::string& text) override { clipboard = text; }
    std::string clipboardText() override { return clipboard; }
    bool openDocument(const std::string& path) override {
        opened.push_back(path);
        return result;
    }
    bool openFolder(const std::string& folder) override {
        folders.push_back(folder);
        return result;
    }
    bool moveToRecycleBin(const std::string& path) override {
        recycled.push_back(path);
        return result;
    }
};

}  // namespace core
