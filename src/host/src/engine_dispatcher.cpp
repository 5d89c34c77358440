// The commands a build without the account library can answer: the engine queries and the fixed
// configuration. Every other command is answered with an error.

#include <string>

#include "app/host/engine_dispatcher.hpp"
#include "kavranel/backend.hpp"

namespace app::host {

namespace {

class EngineDispatcher final : public CommandDispatcher {
 public:
  explicit EngineDispatcher(std::shared_ptr<kavranel::KavranelBackend> engine) : engine_(std::move(engine)) {}

  void dispatch(std::string_view command, std::string_view, Completion done) override {
    if (command == "get_status") return done({true, kavranel::to_json(engine_->get_status())});
    if (command == "get_alerts") return done({true, kavranel::to_json(engine_->get_alerts())});
    if (command == "get_metrics") return done({true, kavranel::to_json(engine_->get_metrics())});
    if (command == "get_config") return done({true, kavranel::get_config_json()});
    done({false, "the command " + std::string(command) + " is not available"});
  }

 private:
  std::shared_ptr<kavranel::KavranelBackend> engine_;
};

}  // namespace

std::unique_ptr<CommandDispatcher> make_engine_dispatcher(ShellServices services) {
  return std::make_unique<EngineDispatcher>(std::move(services.engine));
}

}  // namespace app::host
