#pragma once
// The clipboard, the user's programs for documents and folders, and the trash, on Qt.

#include "core/desktop.h"

namespace app {

class QtDesktop : public core::Desktop {
  public:
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() override;
    bool openDocument(const std::string& path) override;
    bool openFolder(const std::string& folder) override;
    bool moveToRecycleBin(const std::string& path) override;
};

}  // namespace app
