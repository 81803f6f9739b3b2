// What the command window's buttons call (CommandActions), bound to the recorder,
// the loaders and the output dispatcher.
#include "app/application.h"

#include "acquisition/reference.h"
#include "acquisition/spectrometer_settings.h"
#include "app/main_window/command_logic.h"
#include "instruments/depth/cryn_depth.h"
#include "output/dispatch/output_dispatcher.h"

namespace app {

// The overrides add no checks of their own and only forward; CommandLogic has already limited the
// reference indexes and asked the operator's questions.
class Application::CommandActionsImpl : public CommandActions {
  public:
    explicit CommandActionsImpl(Application& app) : app_(app) {}
    void acquireReference(int index) override { app_.references().AcquireReference(index); }
    void recordStart() override { app_.recorder().RecordLog_Start(); }
    void recordEnd() override { app_.recorder().RequestStop(); }
    void openLog(bool /*colour*/) override { app_.loadLog(""); }
    // Narrowing to 16 bits loses nothing for the indexes CommandLogic lets through, 0 to 5.
    void acquireColorReference(int index) override {
        app_.specSettings_->AcquireColorReference(static_cast<std::int16_t>(index));
    }
    void output(int kind, bool shift, bool ctrl) override { app_.outputs().outputButton(kind, shift, ctrl); }
    void setUpAcquire(bool on) override { app_.hub().cDepth().setUpAcquire(on); }

  private:
    Application& app_;
};

// The caller owns the returned object. It keeps a reference to this Application, so it must not be
// used once the Application is gone.
std::unique_ptr<CommandActions> Application::makeCommandActions() { return std::make_unique<CommandActionsImpl>(*this); }

}  // namespace app
