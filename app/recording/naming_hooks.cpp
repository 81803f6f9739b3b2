// What the naming of a new log asks of the windows and the GPS: the caption, the position of a
// GPS-named log.
#include "app/application.h"
#include "app/main_window/main_procedures.h"
#include "instruments/gps/cryn_gps.h"

namespace app {

class Application::NamingHooksImpl : public modFileIO::NamingHooks {
  public:
    explicit NamingHooksImpl(Application& app) : app_(app) {}
    float latitudeDec() override { return app_.hub().cGPS().Latitude_Dec(); }
    float longitudeDec() override { return app_.hub().cGPS().Longitude_Dec(); }
    core::DateTime now() override { return core::localNow(); }
    void Caption_Set() override {
        std::string none;
        modGUI::Caption_Set(app_, none);
    }

  private:
    Application& app_;
};

std::unique_ptr<modFileIO::NamingHooks> Application::makeNamingHooks() {
    return std::make_unique<NamingHooksImpl>(*this);
}

}  // namespace app
