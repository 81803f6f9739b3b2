#pragma once
// A private, writable view of a byte range of a file: the file's pages as the
// system already holds them, read without a copy. Writes go to private copies
// of the pages written (copy on write); the file is never changed through it.
//
// The view outlives the file's name: a file replaced under the same name (a new
// file renamed over it) leaves the view with the bytes it was opened on. A
// file cut shorter while viewed would end the process at the first read past
// its new end (SIGBUS); every view is guarded against that instead: such a page
// is replaced by a page of zeros, the read goes on and the view reports cut().
// A file rewritten in place by another program (same name, same file) may
// show its new bytes in pages not yet written through the view.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace core {

class FileView {
  public:
    // Maps bytes [offset, offset + bytes) of the file at path. Null (and why in
    // *error) when the file cannot be opened, is shorter than the range, is not
    // a regular file, or the system refuses the mapping; bytes must not be 0.
    static std::shared_ptr<FileView> open(const std::string& path, std::int64_t offset, std::size_t bytes,
                                          std::string* error = nullptr);
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    std::byte* data() const { return data_; }
    std::size_t size() const { return bytes_; }
    // Part of the file went away while viewed: those pages read as zeros.
    bool cut() const;

  private:
    FileView() = default;
    void* base_ = nullptr;        // start of the mapping (page boundary)
    std::size_t mapped_ = 0;      // length of the mapping
    std::byte* data_ = nullptr;   // the first byte asked for
    std::size_t bytes_ = 0;
    int slot_ = -1;               // entry in the guard's table
};

}  // namespace core
