// What the naming of a new log asks of the windows: the caption.
#include "app/application.h"

#include "app/main_window/main_procedures.h"

namespace app {

class Application::NamingHooksImpl : public modFileIO::NamingHooks {
  public:
    explicit NamingHooksImpl(Application& app) : app_(app) {}
    void Caption_Set() override {
        std::string none;
        modGUI::Caption_Set(app_, none);
    }

  private:
    Application& app_;
};

std::unique_ptr<modFileIO::NamingHooks> Application::makeNamingHooks() { return std::make_unique<NamingHooksImpl>(*this); }

}  // namespace app
